#!/usr/bin/env bash
# Leave-one-out cross-validation of an inverse-distance model on generated
# case bases of 1 000, 10 000 and 50 000 cases, ours against scikit-learn
# doing the same computation; checks that both predict the same and prints
# the median CPU and wall times of the repeated runs and their ratios.
# THREADS: the threads our cross-validation may use (default 1).
#   [THREADS=n] bench/cbr.sh [repetitions] [sizes...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reps="${1:-5}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
work="${TMPDIR:-/tmp}/aquarix-bench-cbr"
mkdir -p "$work"
dpkg-query -W -f='${Status}' python3-sklearn 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && apt-get install -y -qq python3-sklearn; }

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target bench_cbr >/dev/null

for n in "${sizes[@]}"; do
    [ -f "$work/cases$n.dat" ] || /usr/bin/python3 "$root/bench/gen_cbr.py" "$n" "$work/cases$n.dat" "$work/cases$n.csv"
    "$root/build-bench/bench_cbr" "$work/cases$n.dat" "$work/ours$n.csv" "$reps" "${THREADS:-1}" >"$work/ours$n.json"
    /usr/bin/python3 "$root/bench/cbr_peer.py" "$work/cases$n.csv" "$work/ours$n.csv" "$work/ours$n.json" "$reps" \
        | tee "$work/result$n.txt"
done
/usr/bin/python3 - "$work" "${sizes[@]}" <<'PY'
import json, sys
work, sizes = sys.argv[1], sys.argv[2:]
t = {n: json.load(open(f"{work}/ours{n}.json"))["median_cpu_s"] for n in sizes}
if len(sizes) > 1:
    a, b = sizes[0], sizes[-1]
    print(f"our growth from {a} to {b} cases: x{t[b] / t[a]:.1f} for x{int(b) / int(a):.0f} cases")
PY
