#!/usr/bin/env bash
# Sets up, builds and starts quorvel; arguments are passed on.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" >&2
exec "$top/build/src/app/quorvel" "$@"
