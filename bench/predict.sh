#!/usr/bin/env bash
# `aquarix predict` for one substance as a whole process, from start to the
# printed JSON: reading the case base, building the model, 500 bootstrap
# samples, the leave-one-out cross-validation and the cases. Runs on the
# bundled case base and on larger ones written by tools/make_casebase.py, and
# prints wall and CPU time (user + system) per run, the mean of RUNS runs.
# Usage: bench/predict.sh [RUNS]; BUILD=dir uses an existing build instead of
# configuring build-bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
source "$root/bench/process_timing.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Studies beyond one per substance: 160 is the bundled file (about 1 000
# experiments); the others give about 2 500, 5 000 and 10 000.
bases=("$root/data/Aquarix2010.dat")
for studies in 490 1080 2200; do
    python3 "$root/tools/make_casebase.py" --studies "$studies" "$work/cases$studies.dat" >/dev/null
    bases+=("$work/cases$studies.dat")
done

printf '%-12s %-28s %10s %10s\n' "experiments" "command" "wall ms" "CPU ms"
for base in "${bases[@]}"; do
    n=$(awk '/^\["Numrec" data\]/{on=1; next} /^\[/{on=0} on && /,Conc,/{c++} END{print c}' "$base")
    for mode in full quick; do
        args=(predict --casebase "$base" --seed 1 --cas 2921-88-2 --conc 0.2 --applications 3
              --interval 7 --format json)
        [[ "$mode" == quick ]] && args+=(--no-crossval)
        "$exe" "${args[@]}" >/dev/null  # warm-up
        read -r wall cpu < <(measure "$exe" "${args[@]}")
        label="predict"
        [[ "$mode" == quick ]] && label="predict --no-crossval"
        printf '%-12s %-28s %10s %10s\n' "$n" "$label" "$wall" "$cpu"
    done
done
