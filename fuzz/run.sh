#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS: one fuzzer, one job, seeded from fuzz/corpus/TARGET.
# The growing corpus stays in build-fuzz/corpus/TARGET; findings go to
# build-fuzz/artifacts/TARGET/ and, once fixed, into fuzz/regressions/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"
seconds="${2:-600}"
work="$root/build-fuzz/corpus/$target"
artifacts="$root/build-fuzz/artifacts/$target/"
mkdir -p "$work" "$artifacts"
# Inputs found earlier, once fixed, are kept under regressions/ and fed back.
dirs=("$work" "$root/fuzz/corpus/$target")
[ -d "$root/fuzz/regressions/$target" ] && dirs+=("$root/fuzz/regressions/$target")
dict=()
[ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
# Small malloc and memory limits so that an allocation sized by a number in
# the input shows up as a finding.
TMPDIR=/dev/shm ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
"$root/build-fuzz/fuzz_$target" "${dirs[@]}" \
    "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts"
