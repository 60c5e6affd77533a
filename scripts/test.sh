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
    # The Firebird client unloads its engine and trace plugins before the process ends; GCC 12's
    # runtime keeps their thread-local blocks listed, and under load its leak tracer faults
    # reading them. Loaded from the start, their thread-locals are static and stay to the end.
    # The client is then not the first library, which the runtime would refuse by default.
    preload=yes
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$sup/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-suppressions=$sup/ubsan.supp:print_stacktrace=1:halt_on_error=1}
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${VEX_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [[ -n "${preload:-}" ]]; then
    plugins=$(ls -d /usr/lib/*/firebird/3.0/plugins | head -n 1)
    export LD_PRELOAD="libfbclient.so.2 $plugins/libEngine12.so $plugins/libfbtrace.so"
fi
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
