#!/usr/bin/env bash
# `aquarix predict` for one substance as a whole process, from start to the
# printed JSON: reading the bundled case base, building the model, 500
# bootstrap samples, the leave-one-out cross-validation and the cases.
# Uses hyperfine when it can be installed, else a plain loop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-30}"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target aquarix >/dev/null
exe="$root/build-bench/aquarix"
full="$exe predict --seed 1 --cas 2921-88-2 --conc 0.2 --applications 3 --interval 7 --format json"
quick="$full --no-crossval"

if ! command -v hyperfine >/dev/null; then
    { apt-get update -qq && apt-get install -y -qq hyperfine; } >/dev/null 2>&1 || true
fi
if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs "$runs" -n "predict (bootstrap + cross-validation)" "$full" \
        -n "predict --no-crossval (bootstrap only)" "$quick"
else
    for cmd in "$full" "$quick"; do
        start=$(date +%s%N)
        for _ in $(seq "$runs"); do $cmd >/dev/null; done
        end=$(date +%s%N)
        echo "$cmd: $(( (end - start) / runs / 1000000 )) ms per run (mean of $runs)"
    done
fi
