#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/.
source "$(dirname "$0")/../scripts/common.sh"
aquarix_install_missing clang
CC=clang CXX=clang++ aquarix_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAQUARIX_FUZZ=ON -DAQUARIX_TESTS=OFF -DAQUARIX_WERROR=OFF
