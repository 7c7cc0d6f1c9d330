#!/usr/bin/env bash
# Builds aquarix and runs it; arguments go to the program (none: the GUI).
source "$(dirname "$0")/scripts/common.sh"
aquarix_install_missing
aquarix_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
exec "$AQUARIX_ROOT/build/aquarix" "$@"
