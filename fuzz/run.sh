#!/bin/sh
# Builds the number fuzzer, the reader fuzzer, the instrument fuzzer, the series list fuzzer and
# the folder fuzzer and runs each for RUNS inputs (default 1000000; the folder fuzzer, which
# builds a folder on disk for each, a tenth of them), keeping their corpora in fuzz-corpus/number,
# fuzz-corpus/reader, fuzz-corpus/instrument, fuzz-corpus/series-list and fuzz-corpus/folder. Further arguments go to libFuzzer, e.g. -max_total_time=600.
#   fuzz/run.sh 10000000
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_FUZZ_BUILD:-$root/build-fuzz}
corpus=$root/fuzz-corpus/number
readerCorpus=$root/fuzz-corpus/reader
instrumentCorpus=$root/fuzz-corpus/instrument
listCorpus=$root/fuzz-corpus/series-list
folderCorpus=$root/fuzz-corpus/folder
runs=${1:-1000000}
[ $# -gt 0 ] && shift

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DVORN_FUZZ=ON -DVORN_BUILD_UI=OFF
fi
cmake --build "$build" -j2 --target vorn_number_fuzz vorn_reader_fuzz vorn_instrument_fuzz \
    vorn_series_list_fuzz vorn_folder_fuzz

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

# The reader's starting corpus: the first lines of the measured test curves and the other
# formats it reads (each file starts with the byte that chooses the options).
mkdir -p "$readerCorpus"
if [ -z "$(ls -A "$readerCorpus")" ]; then
    for file in "$root"/tests/analysis/data/*.csv; do
        { printf '\000'; head -40 "$file"; } >"$readerCorpus/start-$(basename "$file" .csv)"
    done
    printf '\000T;I\r\n300,5;1,25\r\n301,5;2,5\r\n302,5;3\r\n' >"$readerCorpus/start-semicolons"
    printf '\002# run\n300,5 1,5\n301,5 2\n302,5 3\n' >"$readerCorpus/start-locale-comma"
    printf '\064n\tI\tT\n1\t10\t300\n2\t20\t301\n3\t30\t302\n' >"$readerCorpus/start-columns"
    { printf '\000'; printf '%s\r\n' 'トラップの面密度＝10000000000000(cm-2)' '温度上昇率＝2(K/mm)' \
        '断面積＝1(mm-2)' '温度(K)         放出電流(nA)' '200         1.13E-11' \
        '201         1.25E-11' '202         1.5E-11' 'ピーク値' | iconv -f UTF-8 -t CP932; } \
        >"$readerCorpus/start-saved"
fi

# The instrument readers' starting corpus: the sequence files of the tests, whole (the XSYG
# file's 58 KB set the longest input), and an XLUM file of a TL record (a programme in °C, a
# thermocouple in K, counts from an offset) after an OSL record.
mkdir -p "$instrumentCorpus"
if [ -z "$(ls -A "$instrumentCorpus")" ]; then
    for file in "$root"/tests/analysis/data/instrument/*.bin* "$root"/tests/analysis/data/instrument/*.xsyg; do
        cp "$file" "$instrumentCorpus/start-$(basename "$file")"
    done
    printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
        '<xlum formatVersion="1.0"><sample name="S"><sequence position="1" name="q">' \
        '<record recordType="OSL"><curve curveType="measured" vLabel="luminescence" tValues="1 2" xValues="0" yValues="0">9 4</curve></record>' \
        '<record recordType="TL" sequenceStepNumber="2">' \
        '<curve curveType="predefined" vLabel="temperature" vUnit="°C" tUnit="s" tValues="0 10 14">25 75 75</curve>' \
        '<curve curveType="measured" vLabel="temperature" vUnit="K" tUnit="ms" tValues="0 2000 4000 6000 8000 10000">298 308 318 328 338 348</curve>' \
        '<curve curveType="measured" vLabel="luminescence" vUnit="cts" offset="0.5" xValues="0" yValues="0" tValues="1 3 5 7 9 11">1 5 20 40 12 3</curve>' \
        '</record></sequence></sample></xlum>' >"$instrumentCorpus/start-tl.xlum"
fi

# The list reader's starting corpus: lists with and without a header, quoted names, areas,
# comments, other separators, preheats and isothermal curves.
mkdir -p "$listCorpus"
if [ -z "$(ls -A "$listCorpus")" ]; then
    printf 'file,beta_K_min\nrate1.txt,1\nrate3.txt,3\n' >"$listCorpus/start-header"
    printf '# three rates\n"a b.csv";0.5;2\n\nc.csv\t10\t1.5\n' >"$listCorpus/start-separators"
    printf 'x.csv,2,\r\n/abs/y.csv,4,0.25\r\n' >"$listCorpus/start-areas"
    printf 'file,beta_K_min,tstop_K\na.csv,60,320\nb.csv,60,335\n' >"$listCorpus/start-preheats"
    printf 'file,beta_K_min,iso_K\ntl.csv,60,\niso.csv,,440\n' >"$listCorpus/start-isothermal"
fi

# Crash inputs land in fuzz-corpus/ as crash-<sha1>.
cd "$root/fuzz-corpus"
"$build/fuzz/vorn_number_fuzz" -runs="$runs" -max_len=128 -print_final_stats=1 "$@" "$corpus"
"$build/fuzz/vorn_reader_fuzz" -runs="$runs" -max_len=2048 -print_final_stats=1 "$@" \
    "$readerCorpus"
"$build/fuzz/vorn_instrument_fuzz" -runs="$runs" -max_len=65536 -print_final_stats=1 "$@" \
    "$instrumentCorpus"
"$build/fuzz/vorn_series_list_fuzz" -runs="$runs" -max_len=4096 -print_final_stats=1 "$@" \
    "$listCorpus"
mkdir -p "$folderCorpus"
exec "$build/fuzz/vorn_folder_fuzz" -runs=$((runs / 10)) -max_len=64 -print_final_stats=1 "$@" \
    "$folderCorpus"
