#!/usr/bin/env bash
# Everything the project needs on a fresh Debian machine: system packages and the
# decoder build (cached outside the build tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-packages.sh"
"$here/build-libraw.sh" >/dev/null
