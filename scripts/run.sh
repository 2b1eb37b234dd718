#!/usr/bin/env bash
# The main job: build the project and describe a genuine camera raw file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target dravik
exec build/default/tools/dravik/dravik info "${@:-/usr/share/doc/rawtran/IMG_5952.CR2}"
