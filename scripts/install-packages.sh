#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and benchmarks with.
# Runs as root, or through sudo when that is available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  zlib1g-dev libjpeg-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libpugixml-dev
  libimage-exiftool-perl rawtran-doc libraw-bin hyperfine
  liblensfun-dev liblensfun-data-v1 libglib2.0-dev
  libpng-dev libcairo2-dev libheif-dev libpango1.0-dev fonts-dejavu-core
  liblcms2-dev libtiff-dev libexif-dev libdeflate-dev
  graphviz
  dpkg-dev ca-certificates file lintian
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "install-packages: need root or sudo to run: $*" >&2; exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-packages: all ${#packages[@]} packages present"
  exit 0
fi
echo "install-packages: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -q
as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
