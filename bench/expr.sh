#!/usr/bin/env bash
# Evaluates three formulas over 1 000 000 records with our expression parser,
# with muparser and as C++, and prints the median evaluations per second (CPU
# time, the machine may be busy) with the ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reps="${1:-7}"
work="${TMPDIR:-/tmp}/aquarix-bench"
mkdir -p "$work"
dpkg-query -W -f='${Status}' libmuparser-dev 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && apt-get install -y -qq libmuparser-dev; }

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target bench_expr >/dev/null
# Repetitions interleaved at random, so that a busy spell hits every variant.
"$root/build-bench/bench_expr" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$work/expr.json" >/dev/null

/usr/bin/python3 - "$work/expr.json" <<'PY'
import json, re, sys
rates = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    if "error_occurred" in b:
        sys.exit(f"{b['name']}: {b.get('error_message')}")
    kind, formula = re.match(r"BM_(\w+)<\(?.*?T(\w+)>", b["run_name"]).groups()
    rates.setdefault(formula, {})[kind] = b["items_per_second"]
print("million evaluations per second, median of the repetitions (CPU time)")
print(f"{'formula':10} {'ours/words':>10} {'ours/defs':>10} {'muparser':>10} {'C++':>10}"
      f" {'words/mu':>9} {'defs/mu':>8} {'words/C++':>10}")
for formula, r in rates.items():
    w, d, m, n = (r[k] / 1e6 for k in ("OursWords", "OursDefined", "MuParser", "Native"))
    print(f"{formula:10} {w:10.1f} {d:10.1f} {m:10.1f} {n:10.1f} {w / m:9.2f} {d / m:8.2f} {w / n:10.3f}")
PY
