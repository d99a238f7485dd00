#!/usr/bin/env bash
# Makes the search's benchmark set again: the synthetic curves of known truth and set.json
# (vorn_benchmark_set make), then each curve's reference optimum from N random starts and a start
# at the truth (vorn_benchmark_set reference, default 300 starts; a few minutes on two cores for
# the first-order curves, about eight more for those of the other kinetics). The set is kept in
# the repository; make it again only when its design or the objective changes, then check it
# with the search's accuracy test. With the default folder and no ONLY it also makes the
# references of the measured curves of tests/analysis/data (vorn_benchmark_set measured, STARTS
# random starts and Vorn's answer for each count 1-6, objective and background, polished by the
# test tree's own bounded solver; four minutes on 15 cores) in
# tests/analysis/benchmark/measured.json, and checks Vorn against them.
#
# usage: scripts/make-benchmark-set.sh [FOLDER] [STARTS] [ONLY]
#   FOLDER defaults to tests/analysis/benchmark/set; VORN_BENCHMARK_SET=K makes another set of
#   the same design (to check that the search was not tuned to this one); BUILD_DIR as make's.
#   ONLY: one curve's name, or "new" to find the references of the curves that have none. A
#   curve that `make` writes as it was (the same truth, the same points) keeps its reference, so
#   that curves added to the design are referenced without redoing the others'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/tests/analysis/benchmark/set}
starts=${2:-300}
only=${3:-}
build=${BUILD_DIR:-$root/build}

make -C "$root" build BUILD_DIR="$build" >/dev/null
tool=$build/tests/analysis/vorn_benchmark_set
[ -x "$tool" ] || { echo "make-benchmark-set: $tool was not built" >&2; exit 1; }

mkdir -p "$folder"
"$tool" make "$folder"
"$tool" reference "$folder" "$starts" ${only:+"$only"}
"$tool" evaluate "$folder"
if [ -z "$only" ] && [ "$folder" = "$root/tests/analysis/benchmark/set" ]; then
    measured=$root/tests/analysis/benchmark/measured.json
    "$tool" measured "$root/tests/analysis/data" "$measured" "$starts"
    "$tool" evaluate-measured "$root/tests/analysis/data" "$measured"
fi
