#!/usr/bin/env bash
# Paints a 100 000-point series (line and markers) with our plot engine and
# with QCustomPlot on an offscreen 1200 x 800 image, and a 21 x 21 surface
# with 1 000 points, plain and during one step of the rotation tool; prints
# the median times and the ratio to the peer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reps="${1:-7}"
work="${TMPDIR:-/tmp}/aquarix-bench"
mkdir -p "$work"
dpkg-query -W -f='${Status}' libqcustomplot-dev 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends libqcustomplot-dev; }

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target bench_plot >/dev/null
QT_QPA_PLATFORM=offscreen "$root/build-bench/bench_plot" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$work/plot.json" >/dev/null

/usr/bin/python3 - "$work/plot.json" <<'PY'
import json, sys
ms = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        ms[b["run_name"].replace("BM_", "").replace("/real_time", "")] = b["real_time"]
for name, t in ms.items():
    print(f"{name:22} {t:8.2f} ms")
ours, peer = ms["OursLineAndMarkers"], ms["PeerLineAndMarkers"]
print(f"100 000 points, ours / QCustomPlot: {ours / peer:.2f}")
print(f"rotation step: {ms['OursRotationStep']:.1f} ms (goal: under 16 ms)")
PY
