#!/usr/bin/env bash
# The main job: set up, build the develop program (with the lens archive it
# imports from lensfun's database) and walk the road of a raw development on
# the genuine Canon EOS 30D raw, writing developed/preview.jpg and
# developed/developed.jpg. Arguments go to develop (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target develop
exec build/default/bin/develop "$@"
