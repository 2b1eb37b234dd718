#!/usr/bin/env bash
# The libraries as another project uses them. One step per ctest test:
#   install        cmake --install of this build into a fresh prefix, and what
#                  the prefix must (and must not) hold
#   find-package   project/ configured with find_package against the prefix,
#                  built and run; a request for another major version refused
#   pkg-config     project/consume.cpp compiled with pkg-config's flags, run
#   develop        the installed develop finds the installed lens archive
# The settings come from the environment (tests/consumer/CMakeLists.txt):
# CONSUMER_BUILD, CONSUMER_PREFIX, CONSUMER_WORK, CONSUMER_LIBDIR,
# CONSUMER_CXX, CONSUMER_SOURCE, CONSUMER_DNG_WRITER.
set -euo pipefail

step=${1:?usage: consumer-test.sh install|find-package|pkg-config|develop}
prefix=$CONSUMER_PREFIX
libdir=$prefix/$CONSUMER_LIBDIR
work=$CONSUMER_WORK/$step
raw_cr2=/usr/share/doc/rawtran/IMG_5952.CR2

fail() {
  echo "consumer-test $step: $*" >&2
  exit 1
}

# The genuine Canon EOS 30D raw, or a DNG of our own with its names when
# Debian's rawtran-doc is not installed. Sets raw and expected_sensor.
choose_raw() {
  if [ -f "$raw_cr2" ]; then
    raw=$raw_cr2
    expected_sensor="sensor: 3596 x 2360, visible 3504 x 2335"
  else
    echo "consumer-test: $raw_cr2 is not installed (rawtran-doc): using a DNG of our own"
    raw=$work/shot.dng
    "$CONSUMER_DNG_WRITER" "$raw"
    expected_sensor="sensor: 64 x 48, visible 64 x 48"
  fi
}

expect_line() {
  local line=$1 file=$2
  grep -Fxq -- "$line" "$file" || fail "expected the line '$line' in:
$(cat "$file")"
}

# Runs a consumer program on the raw file and the installed archive.
run_consumer() {
  local program=$1
  choose_raw
  "$program" "$raw" "$prefix/share/dravik/lenses.ltarchive" >"$work/consume.txt" ||
    fail "$program failed: $(cat "$work/consume.txt")"
  cat "$work/consume.txt"
  expect_line "libraries: 1 1" "$work/consume.txt"
  expect_line "camera: Canon EOS 30D" "$work/consume.txt"
  expect_line "$expected_sensor" "$work/consume.txt"
  expect_line "lens: Canon EF-S 18-55mm f/3.5-5.6" "$work/consume.txt"
}

check_install() {
  local library header_dir
  for library in Dravik Lenticor; do
    [ -f "$libdir/lib$library.so.1.0" ] || fail "no $libdir/lib$library.so.1.0"
    [ "$(readlink "$libdir/lib$library.so.1")" = "lib$library.so.1.0" ] || fail "lib$library.so.1 is not its SONAME link"
    [ "$(readlink "$libdir/lib$library.so")" = "lib$library.so.1" ] || fail "lib$library.so is not the link to lib$library.so.1"
    readelf -d "$libdir/lib$library.so.1.0" | grep -Fq "Library soname: [lib$library.so.1]" ||
      fail "lib$library.so.1.0 has no SONAME lib$library.so.1"
    # Exactly the public headers, nothing from src/ or the internal libraries.
    header_dir=$CONSUMER_SOURCE/$library/include/$library
    diff <(cd "$header_dir" && find . | sort) <(cd "$prefix/include/$library" && find . | sort) ||
      fail "include/$library differs from the public headers"
    # The exported link interface names no internal target and no decoder.
    if grep -Eq 'Common|LibRaw|ICU|Internal|Objects' "$libdir/cmake/$library/${library}Targets.cmake"; then
      fail "${library}Targets.cmake names a private dependency"
    fi
  done
  if readelf -d "$libdir/libDravik.so.1.0" | grep -i 'NEEDED.*libraw'; then
    fail "libDravik.so needs a shared LibRaw"
  fi
  [ "$(ls "$prefix/include")" = "$(printf 'Dravik\nLenticor')" ] || fail "include/ holds more than Dravik and Lenticor"
  if find "$prefix" -name '*.a' | grep .; then
    fail "static archives were installed"
  fi
  local program
  for program in dravik lenticor develop; do
    [ -x "$prefix/bin/$program" ] || fail "no program $prefix/bin/$program"
  done
  [ "$(ls "$prefix/bin")" = "$(printf 'develop\ndravik\nlenticor')" ] || fail "bin/ holds more than the three programs"
  [ -f "$libdir/pkgconfig/dravik.pc" ] && [ -f "$libdir/pkgconfig/lenticor.pc" ] || fail "no pkg-config files"
  [ -f "$prefix/share/dravik/lenses.ltarchive" ] && [ -f "$prefix/share/dravik/lenses.ltarchive.context" ] ||
    fail "the lens archive and its companion were not installed together"
}

rm -rf "$work"
mkdir -p "$work"
case $step in
  install)
    rm -rf "$prefix"
    cmake --install "$CONSUMER_BUILD" --prefix "$prefix" >"$work/install.txt" || fail "cmake --install failed: $(cat "$work/install.txt")"
    check_install
    echo "installed into $prefix"
    ;;
  find-package)
    # Only the prefix is searched: a copy installed elsewhere on the machine
    # must not stand in for it.
    configure=(cmake -S "$CONSUMER_SOURCE/tests/consumer/project" -G Ninja -DCMAKE_CXX_COMPILER="$CONSUMER_CXX"
               -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
               -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
    "${configure[@]}" -B "$work/build" >"$work/configure.txt" 2>&1 || fail "configure failed: $(cat "$work/configure.txt")"
    expect_line "Dravik_DIR:PATH=$libdir/cmake/Dravik" "$work/build/CMakeCache.txt"
    expect_line "Lenticor_DIR:PATH=$libdir/cmake/Lenticor" "$work/build/CMakeCache.txt"
    cmake --build "$work/build" >"$work/build.txt" 2>&1 || fail "build failed: $(cat "$work/build.txt")"
    run_consumer "$work/build/consume"
    # Same-major compatibility: a request for version 2 finds nothing.
    if "${configure[@]}" -B "$work/major-2" -DCONSUMER_DRAVIK_VERSION=2 >"$work/major-2.txt" 2>&1; then
      fail "find_package(Dravik 2) accepted version 1"
    fi
    grep -q 'version: 1.0' "$work/major-2.txt" || fail "find_package(Dravik 2) failed for another reason: $(cat "$work/major-2.txt")"
    ;;
  pkg-config)
    # Only the prefix's files, none installed elsewhere on the machine.
    export PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH=
    pkg-config --print-errors --exists 'dravik >= 1.0' 'lenticor >= 1.0' || fail "pkg-config does not find both"
    [ "$(pkg-config --variable=prefix dravik)" = "$prefix" ] || fail "dravik.pc names another prefix"
    read -r -a flags <<<"$(pkg-config --cflags --libs dravik lenticor)"
    "$CONSUMER_CXX" -std=c++20 -o "$work/consume" "$CONSUMER_SOURCE/tests/consumer/project/consume.cpp" "${flags[@]}" \
      -Wl,-rpath,"$(pkg-config --variable=libdir dravik)" >"$work/build.txt" 2>&1 || fail "build failed: $(cat "$work/build.txt")"
    run_consumer "$work/consume"
    ;;
  develop)
    # No --lenses: the default is the archive installed beside the program.
    choose_raw
    "$prefix/bin/develop" "$raw" --out "$work/developed" >"$work/develop.txt" 2>"$work/develop-errors.txt" ||
      fail "the installed develop failed: $(cat "$work/develop-errors.txt")"
    expect_line "lenses: $prefix/share/dravik/lenses.ltarchive" "$work/develop.txt"
    expect_line "    found: yes" "$work/develop.txt"
    expect_line "    match.model: Canon EF-S 18-55mm f/3.5-5.6" "$work/develop.txt"
    echo "the installed develop read $prefix/share/dravik/lenses.ltarchive"
    ;;
  *)
    fail "unknown step"
    ;;
esac
