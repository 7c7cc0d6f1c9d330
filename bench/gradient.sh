#!/usr/bin/env bash
# The gradient sweep (10 steps, 500 bootstrap samples each) of `aquarix
# gradient` on the bundled case base with 1 and 2 threads: wall and CPU time
# (user + system) per run, the mean of RUNS runs, and how much faster the
# wall clock runs with 2 threads. The start-up (reading the case base, one
# plain prediction) is measured apart and taken off, so that the sweep itself
# is compared. The figures mean little on a machine busy with other work.
# Usage: bench/gradient.sh [RUNS]; BUILD=dir uses an existing build instead of
# configuring build-bench; CASEBASE=file sweeps another case base (for
# instance a larger one from tools/make_casebase.py --studies N).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
source "$root/bench/process_timing.sh"
base="${CASEBASE:-$root/data/Aquarix2010.dat}"

common=(gradient --casebase "$base" --seed 1 --cas 2921-88-2 --conc 0.2 --no-crossval --format json)
"$exe" "${common[@]}" --steps 10 --bootstrap 500 >/dev/null  # warm-up
read -r startWall startCpu < <(measure "$exe" "${common[@]}" --steps 1 --bootstrap 0 --threads 1)
printf '%-34s %10s %10s\n' "run" "wall ms" "CPU ms"
printf '%-34s %10s %10s\n' "start-up (1 step, no bootstrap)" "$startWall" "$startCpu"
declare -A wall
for threads in 1 2; do
    read -r w c < <(measure "$exe" "${common[@]}" --steps 10 --bootstrap 500 --threads "$threads")
    wall[$threads]=$((w - startWall))
    printf '%-34s %10s %10s\n' "sweep, $threads thread(s), whole run" "$w" "$c"
    printf '%-34s %10s %10s\n' "sweep, $threads thread(s), less start-up" "${wall[$threads]}" "$((c - startCpu))"
done
awk -v a="${wall[1]}" -v b="${wall[2]}" \
    'BEGIN { if (b > 0) printf "wall-time scaling of the sweep on 2 threads: %.2f\n", a / b }'
