#!/usr/bin/env bash
# Sets up and builds the default (RelWithDebInfo) configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -- -j"$(nproc)"
