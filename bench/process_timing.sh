# Sourced by the benchmarks that time `aquarix` as a whole process. Expects
# `root` (the source tree) and `runs` (runs per measurement); sets `exe` to an
# aquarix built in build-bench (Release), or in $BUILD when that is set, and
# defines `measure`.

build="${BUILD:-}"
if [[ -z "$build" ]]; then
    build="$root/build-bench"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQUARIX_BENCH=ON -DAQUARIX_TESTS=OFF >/dev/null
    cmake --build "$build" --target aquarix >/dev/null
fi
exe="$build/aquarix"

# Prints "wall_ms cpu_ms" per run for a command run $runs times.
measure() {
    local t0 t1 c0 c1 self=$BASHPID
    # Fields 16 and 17: user and system time, in clock ticks, of the
    # children this shell has waited for.
    c0=$(awk '{print $16 + $17}' "/proc/$self/stat")
    t0=$(date +%s%N)
    for _ in $(seq "$runs"); do "$@" >/dev/null; done
    t1=$(date +%s%N)
    c1=$(awk '{print $16 + $17}' "/proc/$self/stat")
    local hz
    hz=$(getconf CLK_TCK)
    echo "$(( (t1 - t0) / runs / 1000000 )) $(( (c1 - c0) * 1000 / hz / runs ))"
}
