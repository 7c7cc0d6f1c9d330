#!/usr/bin/env bash
# The prediction report of `aquarix predict` for one substance on the bundled
# case base, as a whole process: the prediction alone, then with a PDF and an
# HTML report, then with the gradient plots added. The report's own cost is
# the difference to the first line.
# Uses hyperfine when it can be installed, else a plain loop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target aquarix >/dev/null
exe="$root/build-bench/aquarix"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
base="$exe predict --seed 1 --cas 2921-88-2 --conc 0.2 --applications 3 --interval 7 --format json"
commands=("$base" "$base --report $out/r.pdf" "$base --report $out/r.html"
          "$base --report-gradient --report $out/g.pdf")
names=("predict" "predict --report PDF" "predict --report HTML" "predict --report PDF with gradient plots")

if ! command -v hyperfine >/dev/null; then
    { apt-get update -qq && apt-get install -y -qq hyperfine; } >/dev/null 2>&1 || true
fi
if command -v hyperfine >/dev/null; then
    args=()
    for i in "${!commands[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
    hyperfine -N --warmup 2 --runs "$runs" "${args[@]}"
else
    for i in "${!commands[@]}"; do
        start=$(date +%s%N)
        for _ in $(seq "$runs"); do ${commands[$i]} >/dev/null; done
        end=$(date +%s%N)
        echo "${names[$i]}: $(( (end - start) / runs / 1000000 )) ms per run (mean of $runs)"
    done
fi
