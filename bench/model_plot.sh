#!/usr/bin/env bash
# `aquarix model plot --kind relation` as a whole process on the bundled case
# base: reading it, the model of a saved prediction, the 21 x 21 relation
# surface and the PNG written; and the line of 101 predictions beside it.
# Uses hyperfine when it can be installed, else a plain loop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target aquarix >/dev/null
exe="$root/build-bench/aquarix"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$exe" predict --seed 1 --cas 2921-88-2 --conc 0.2 --applications 3 --interval 7 --save "$work/model.ker" >/dev/null
surface="'$exe' model plot --settings '$work/model.ker' --kind relation --x 'Peak ToxUnit' --y DT50 --z '(Is) Insects' --out '$work/surface.png'"
line="'$exe' model plot --settings '$work/model.ker' --kind relation --x 'Peak ToxUnit' --y '(Is) Insects' --out '$work/line.png'"

if ! command -v hyperfine >/dev/null; then
    { apt-get update -qq && apt-get install -y -qq hyperfine; } >/dev/null 2>&1 || true
fi
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$runs" -n "model plot: 21 x 21 surface" "$surface" -n "model plot: line of 101" "$line"
else
    for cmd in "$surface" "$line"; do
        start=$(date +%s%N)
        for _ in $(seq "$runs"); do bash -c "$cmd" >/dev/null; done
        end=$(date +%s%N)
        echo "$cmd: $(( (end - start) / runs / 1000000 )) ms per run (mean of $runs)"
    done
fi
