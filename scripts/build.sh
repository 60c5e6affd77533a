#!/usr/bin/env bash
# Configures and builds everything into build/ (or $VEX_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEX_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VEX_BUILD_TYPE:-RelWithDebInfo} >/dev/null
# Moc's bookkeeping can miss headers that a merge or checkout brought in: let it look again.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$(nproc)"
