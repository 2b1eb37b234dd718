#!/usr/bin/env bash
# Builds the Debian packages of the libraries and programs (cmake/DebianPackages.cmake):
# a Release build with prefix /usr in its own directory, then CPack. The .deb
# files end up in BUILD_DIR/debs/, each one's path printed on its own line.
#
# Usage: scripts/package.sh [BUILD_DIR]   (default build/package)
# DRAVIK_PACKAGE_MAINTAINER="Name <address>" sets the packages' Maintainer.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
case $build in
  /*) ;;
  *) build=./$build ;;  # a relative name that starts with '-' stays a path
esac

scripts/setup.sh
configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
           -DDRAVIK_BUILD_TESTS=OFF)
if [ -n "${DRAVIK_PACKAGE_MAINTAINER:-}" ]; then
  configure+=("-DDRAVIK_PACKAGE_MAINTAINER=$DRAVIK_PACKAGE_MAINTAINER")
fi
"${configure[@]}"
cmake --build "$build"
rm -rf "$build/debs"
cpack --config "$build/CPackConfig.cmake" -B "$build/debs"
# CPack's staging area is no package.
rm -rf "$build/debs/_CPack_Packages"
realpath "$build"/debs/*.deb
