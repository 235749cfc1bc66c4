#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, headless UI and end-to-end under Xvfb);
# before them the diagram renderer is fuzzed for a minute.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
# The diagram renderer under libFuzzer and AddressSanitizer, for a fixed minute.
bash "$top/scripts/fuzz.sh" 60
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
