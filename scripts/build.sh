#!/usr/bin/env bash
# Sets up and builds the default (RelWithDebInfo) configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default -DGAME_BUILD_TESTS=ON -DGAME_BUILD_BENCH=ON >/dev/null
cmake --build --preset default -- -j"$(nproc)"
