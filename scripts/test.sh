#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. With --sanitize the build goes to
# build-asan/ (or $VEX_BUILD_DIR) with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the tests run with the suppressions of scripts/sanitizers/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ "${1:-}" == "--sanitize" ]]; then
    export VEX_BUILD_DIR=${VEX_BUILD_DIR:-$root/build-asan}
    export VEX_CMAKE_ARGS="${VEX_CMAKE_ARGS:-} -DVEX_SANITIZE=ON"
    sup=$root/scripts/sanitizers
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$sup/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-suppressions=$sup/ubsan.supp:print_stacktrace=1:halt_on_error=1}
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${VEX_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
