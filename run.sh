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
cd sample
exec ../build/shell/app/solvane "$@"
