#!/usr/bin/env bash
# Reads and writes 100 000 cases as our data file, and the same cases as CSV
# with pandas, and prints both with their ratio: in the case base's layout
# (three linked tables) and in the generic one (a String key per case).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cases="${1:-100000}"
work="${TMPDIR:-/tmp}/aquarix-bench"
mkdir -p "$work"
dpkg-query -W -f='${Status}' python3-pandas 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && apt-get install -y -qq python3-pandas; }
[ -f "$work/bench.dat" ] || /usr/bin/python3 "$root/bench/gen_datafile.py" "$cases" "$work/bench.dat" "$work/bench.csv"
[ -f "$work/generic.dat" ] ||
    /usr/bin/python3 "$root/bench/gen_datafile.py" --generic "$cases" "$work/generic.dat" "$work/generic.csv"

cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target bench_datafile >/dev/null
AQUARIX_BENCH_DAT="$work/bench.dat" AQUARIX_BENCH_GENERIC_DAT="$work/generic.dat" "$root/build-bench/bench_datafile" \
    --benchmark_format=json --benchmark_out="$work/ours.json" >/dev/null

/usr/bin/python3 - "$work" <<'PY'
import json, sys, time
import pandas
work = sys.argv[1]
# CPU time on both sides: the machine may be busy with other work.
def best(f, n=3):
    times = []
    for _ in range(n):
        t = time.process_time(); f(); times.append(time.process_time() - t)
    return min(times)
ours = {b["name"]: b["cpu_time"] / 1000.0 for b in json.load(open(f"{work}/ours.json"))["benchmarks"]}
print(f"CPU time, best of 3 for pandas, mean of 3 for ours")
for layout, csv, name in [("case base", "bench", "DataFile"), ("generic", "generic", "GenericFile")]:
    df = pandas.read_csv(f"{work}/{csv}.csv")
    read = best(lambda: pandas.read_csv(f"{work}/{csv}.csv"))
    write = best(lambda: df.to_csv(f"{work}/bench-out.csv", index=False))
    r, w = ours[f"BM_Read{name}/iterations:3"], ours[f"BM_Write{name}/iterations:3"]
    print(f"{layout} layout, cases: {len(df)}")
    print(f"  read : ours {r:.3f} s, pandas read_csv {read:.3f} s, ratio {r / read:.2f}")
    print(f"  write: ours {w:.3f} s, pandas to_csv   {write:.3f} s, ratio {w / write:.2f}")
PY
