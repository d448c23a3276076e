#!/usr/bin/env bash
# Installs what is missing, builds, generates the sample data tree when it is missing
# and starts Solvane on it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh >/dev/null
if [ ! -f sample/syspath.def ] && [ -x build/tools/cli/solvane-tool ] && build/tools/cli/solvane-tool help 2>/dev/null | grep -q mkdata; then
  echo "Generating the sample data tree into sample/ ..."
  rm -rf sample.partial
  build/tools/cli/solvane-tool mkdata sample.partial --preset standard
  mv sample.partial sample
fi
mkdir -p sample
# The map program starts the forecast viewer as ./Varivaro.exe: link the built viewer there
# (a file of that name that is not a link is left alone).
viewer="$PWD/build/viewer/app/solvane-forecast"
if [ -x "$viewer" ] && { [ -L sample/Varivaro.exe ] || [ ! -e sample/Varivaro.exe ]; }; then
  ln -sfn "$viewer" sample/Varivaro.exe
fi
cd sample
exec ../build/shell/app/solvane "$@"
