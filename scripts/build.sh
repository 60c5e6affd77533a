#!/usr/bin/env bash
# Usage: scripts/build.sh [target...]
# Configures build/ (or $VEX_BUILD_DIR) and builds the targets given, or everything. Extra
# CMake settings come from $VEX_CMAKE_ARGS; $VEX_JOBS jobs run at once (default: one per
# processor). The build is incremental: an unchanged tree builds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEX_BUILD_DIR:-$root/build}
# Configured once, or again for new settings; afterwards the build itself re-runs CMake
# when a list file or a globbed folder changed.
if [[ ! -f "$build/build.ninja" || -n "${VEX_CMAKE_ARGS:-}" || -n "${VEX_BUILD_TYPE:-}" ]]; then
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VEX_BUILD_TYPE:-RelWithDebInfo} \
        ${VEX_CMAKE_ARGS:-} >/dev/null
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j "${VEX_JOBS:-$(nproc)}" "${targets[@]}"
