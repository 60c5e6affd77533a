#!/usr/bin/env bash
# Configures and builds everything into build/ (or $VEX_BUILD_DIR); extra CMake settings
# come from $VEX_CMAKE_ARGS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEX_BUILD_DIR:-$root/build}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VEX_BUILD_TYPE:-RelWithDebInfo} \
    ${VEX_CMAKE_ARGS:-} >/dev/null
# Moc's bookkeeping can miss headers that a merge or checkout brought in: let it look again.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$(nproc)"
