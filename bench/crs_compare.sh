#!/usr/bin/env bash
# Our controlled random search beside NLopt's CRS2-LM on shifted sphere and
# Rosenbrock functions; prints the table of best values and evaluations.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dpkg-query -W -f='${Status}' libnlopt-cxx-dev 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && apt-get install -y -qq libnlopt-cxx-dev; }
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target bench_crs_compare >/dev/null
"$root/build-bench/bench_crs_compare"
