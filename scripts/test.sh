#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, headless UI and end-to-end under Xvfb),
# then fuzzes the diagram renderer for a minute.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
# The diagram renderer under libFuzzer and AddressSanitizer, for a fixed minute.
bash "$top/scripts/fuzz.sh" 60
