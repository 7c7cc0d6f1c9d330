#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "$0")/scripts/common.sh"
aquarix_install_missing
jobs=$(nproc)
# The packages above include Qt: a window test that cannot be built must fail
# the run, not vanish from it.
aquarix_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAQUARIX_WERROR=ON -DAQUARIX_GUI=ON
ctest --test-dir "$AQUARIX_ROOT/build" --output-on-failure -j "$jobs"

aquarix_build build-asan -DCMAKE_BUILD_TYPE=Debug -DAQUARIX_WERROR=ON -DAQUARIX_SANITIZE=ON -DAQUARIX_GUI=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$AQUARIX_ROOT/build-asan" --output-on-failure -j "$jobs"
echo "All tests passed."
