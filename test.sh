#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. --sanitize builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
dir=$(./scripts/build.sh "$@" | tail -n 1)
cd "$dir"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc)"
