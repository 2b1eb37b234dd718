#!/usr/bin/env bash
# Builds the raw decoder as a position-independent static library, once per machine.
#
# Usage: build-libraw.sh [CACHE_ROOT]
# Prints the install prefix (holding include/libraw/*.h and lib/libraw_r.a) on its last line.
# The prefix also holds bin/dcraw_emu, the decoder's own converter built from the same patched
# source: tests and benchmarks compare the main job with it; nothing we ship links or runs it.
#
# The prefix lives outside any build tree, keyed by the decoder's version and the checksum of
# its source tarball, so a rebuild of the project neither downloads nor compiles it again.
# Debian's own security patches from the same source package are applied: apt checked them
# against the suite's signed source index.
set -euo pipefail

version=0.21.4
sha256=8baeb5253c746441fadad62e9c5c43ff4e414e41b0c45d6dcabccb542b2dff4b
here=$(cd "$(dirname "$0")" && pwd)

cache_root=${1:-${DRAVIK_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dravik-deps}}
prefix="$cache_root/libraw-$version-${sha256:0:16}"
stamp="$prefix/.complete"

mkdir -p "$cache_root"
exec 9>"$cache_root/.libraw.lock"
flock 9

if [ -f "$stamp" ] && [ -x "$prefix/bin/dcraw_emu" ]; then
  echo "build-libraw: cached" >&2
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/libraw-source.sh" "$work/src" >&2
tar -xzf "$work/src/libraw_${version}.orig.tar.gz" -C "$work"
tree="$work/LibRaw-$version"

applied=()
debian_tar=$(ls "$work/src"/libraw_"$version"-*.debian.tar.* 2>/dev/null | head -n 1 || true)
if [ -n "$debian_tar" ]; then
  tar -xf "$debian_tar" -C "$work"
  if [ -f "$work/debian/patches/series" ]; then
    while read -r patch_name _; do
      case "$patch_name" in ''|'#'*) continue ;; esac
      if ! patch -d "$tree" -p1 --forward --quiet < "$work/debian/patches/$patch_name" >&2; then
        echo "build-libraw: Debian patch $patch_name does not apply to LibRaw $version" >&2
        exit 1
      fi
      applied+=("$patch_name")
    done < "$work/debian/patches/series"
  fi
fi
echo "build-libraw: applied ${#applied[@]} Debian patches" >&2

cflags="-O2 -g -fPIC -I. -w -DUSE_ZLIB -DUSE_JPEG"
echo "build-libraw: compiling lib/libraw_r.a ($cflags)" >&2
make -C "$tree" -f Makefile.dist -j"$(nproc)" lib/libraw_r.a CFLAGS="$cflags" >"$work/make.log" 2>&1 || {
  tail -n 20 "$work/make.log" >&2
  echo "build-libraw: compiling the decoder failed" >&2
  exit 1
}

echo "build-libraw: compiling bin/dcraw_emu" >&2
mkdir -p "$tree/bin"
g++ -O2 -w -I"$tree" -DUSE_ZLIB -DUSE_JPEG "$tree/samples/dcraw_emu.cpp" -o "$tree/bin/dcraw_emu" \
  "$tree/lib/libraw_r.a" -ljpeg -lz -lm -pthread >>"$work/make.log" 2>&1 || {
  tail -n 20 "$work/make.log" >&2
  echo "build-libraw: compiling the decoder's converter failed" >&2
  exit 1
}

rm -rf "$prefix"
mkdir -p "$prefix/include/libraw" "$prefix/lib" "$prefix/bin"
cp "$tree/bin/dcraw_emu" "$prefix/bin/"
cp "$tree"/libraw/*.h "$prefix/include/libraw/"
cp "$tree/lib/libraw_r.a" "$prefix/lib/"
cp "$tree/LICENSE.LGPL" "$tree/LICENSE.CDDL" "$tree/COPYRIGHT" "$prefix/"
{
  echo "version $version"
  echo "orig-sha256 $sha256"
  [ -n "$debian_tar" ] && echo "debian $(basename "$debian_tar") $(sha256sum "$debian_tar" | cut -d' ' -f1)"
  for p in "${applied[@]}"; do echo "patch $p"; done
  echo "cflags $cflags"
} > "$prefix/BUILD-INFO"
touch "$stamp"
echo "build-libraw: installed into $prefix" >&2
echo "$prefix"
