#!/bin/sh
# Builds the number fuzzer and runs it for RUNS inputs (default 1000000), keeping its corpus in
# fuzz-corpus/number. Further arguments go to libFuzzer, e.g. -max_total_time=600.
#   fuzz/run.sh 10000000
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_FUZZ_BUILD:-$root/build-fuzz}
corpus=$root/fuzz-corpus/number
runs=${1:-1000000}
[ $# -gt 0 ] && shift

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DVORN_FUZZ=ON -DVORN_BUILD_UI=OFF
fi
cmake --build "$build" -j2 --target vorn_number_fuzz

# A starting corpus of field texts from the input grammar, written once.
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
    i=0
    for text in '1e13' '0.8' ' 200 ' '+200' '200.' '2E+2' '0002e0002' '.5' '1e' '1e-' '.' '-.' \
        '1,5' '0,8' '1e400' '1e5000' '1e4933' '1e-400' '1.18973149535723176502e4932' \
        '2.4703282292062328e-324' '-0.0e0' '1.7976931348623158e308' '606.9196254075855'; do
        i=$((i + 1))
        printf '%s' "$text" >"$corpus/start-$i"
    done
fi

# Crash inputs land in fuzz-corpus/ as crash-<sha1>.
cd "$root/fuzz-corpus"
exec "$build/fuzz/vorn_number_fuzz" -runs="$runs" -max_len=128 -print_final_stats=1 "$@" "$corpus"
