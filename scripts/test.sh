#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, headless UI and end-to-end under Xvfb).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
