#!/usr/bin/env bash
# The libraries as another project uses them. One step per ctest test:
#   install        cmake --install of this build into a fresh prefix, and what
#                  the prefix must (and must not) hold
#   find-package   project/ configured with find_package against the prefix,
#                  built and run; a request for another major version refused
#   pkg-config     project/consume.cpp compiled with pkg-config's flags, run
#   render-find-package  render-project/ configured with find_package(Render)
#                  alone against the prefix (it brings Dravik and Lenticor),
#                  built, run: the raw file rendered to a PNG
#   render-pkg-config    render-project/render_picture.cpp compiled with
#                  dravik-render's flags alone, run
#   headers        each installed public header compiles on its own against
#                  the prefix's headers only
#   develop        the installed develop finds the installed lens archive
# The settings come from the environment (tests/consumer/CMakeLists.txt):
# CONSUMER_BUILD, CONSUMER_PREFIX, CONSUMER_WORK, CONSUMER_LIBDIR,
# CONSUMER_CXX, CONSUMER_SOURCE, CONSUMER_DNG_WRITER.
set -euo pipefail

step=${1:?usage: consumer-test.sh install|find-package|pkg-config|render-find-package|render-pkg-config|headers|develop}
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

# Runs the rendering consumer on the raw file: the PNG it wrote has the size
# the rendering reports, the visible area's (turned upright).
run_render_consumer() {
  local program=$1 expected
  choose_raw
  "$program" "$raw" "$work/picture.png" >"$work/render.txt" || fail "$program failed: $(cat "$work/render.txt")"
  cat "$work/render.txt"
  expected=$(sed -n 's/^sensor: .*, visible \(.*\)$/\1/p' <<<"$expected_sensor")
  expect_line "rendered: $expected" "$work/render.txt"
  expect_line "png: $expected" "$work/render.txt"
}

check_install() {
  local library file header_dir
  # The CMake package and header directory of each library, and its file's name.
  for library in Dravik:Dravik Lenticor:Lenticor Render:DravikRender; do
    file=${library#*:}
    library=${library%%:*}
    [ -f "$libdir/lib$file.so.1.0" ] || fail "no $libdir/lib$file.so.1.0"
    [ "$(readlink "$libdir/lib$file.so.1")" = "lib$file.so.1.0" ] || fail "lib$file.so.1 is not its SONAME link"
    [ "$(readlink "$libdir/lib$file.so")" = "lib$file.so.1" ] || fail "lib$file.so is not the link to lib$file.so.1"
    readelf -d "$libdir/lib$file.so.1.0" | grep -Fq "Library soname: [lib$file.so.1]" ||
      fail "lib$file.so.1.0 has no SONAME lib$file.so.1"
    # Exactly the public headers, nothing from src/ or the internal libraries.
    header_dir=$CONSUMER_SOURCE/$library/include/$library
    diff <(cd "$header_dir" && find . | sort) <(cd "$prefix/include/$library" && find . | sort) ||
      fail "include/$library differs from the public headers"
    # The exported link interface names no internal target and no decoder.
    if grep -Eq 'Common|LibRaw|ICU|PNG|ZLIB|Threads|Internal|Objects' "$libdir/cmake/$library/${library}Targets.cmake"; then
      fail "${library}Targets.cmake names a private dependency"
    fi
  done
  # The rendering's headers include Dravik's and Lenticor's: its interface is theirs too.
  grep -Eq 'INTERFACE_LINK_LIBRARIES "Dravik::Dravik;Lenticor::Lenticor"' "$libdir/cmake/Render/RenderTargets.cmake" ||
    fail "RenderTargets.cmake does not link Dravik::Dravik and Lenticor::Lenticor"
  # The rendering exports its interface only: every function it exports is
  # named in its public headers (the methods and helpers inside stay hidden).
  local name unlisted=()
  while read -r name; do
    grep -rqw -- "$name" "$prefix/include/Render" || unlisted+=("$name")
  done < <(nm -D --defined-only -C "$libdir/libDravikRender.so.1.0" |
             sed -n 's/^[0-9a-f]* [TW] render::\([^(]*\)(.*/\1/p' | sed 's/\[abi:[^]]*\]//g; s/.*:://' | sort -u)
  [ ${#unlisted[@]} -eq 0 ] || fail "libDravikRender.so exports functions its headers do not declare: ${unlisted[*]}"
  # nm's whole output first: grep -q stops reading at its first match, and
  # under pipefail nm's broken pipe would fail the check.
  local exported
  exported=$(nm -D --defined-only -C "$libdir/libDravikRender.so.1.0")
  for name in renderToFile renderToPng demosaicPicture asShotMultipliers; do
    grep -q " render::$name(" <<<"$exported" || fail "libDravikRender.so does not export render::$name"
  done
  if readelf -d "$libdir/libDravik.so.1.0" | grep -i 'NEEDED.*libraw'; then
    fail "libDravik.so needs a shared LibRaw"
  fi
  [ "$(ls "$prefix/include")" = "$(printf 'Dravik\nLenticor\nRender')" ] ||
    fail "include/ holds more than Dravik, Lenticor and Render"
  if find "$prefix" -name '*.a' | grep .; then
    fail "static archives were installed"
  fi
  local program
  for program in dravik lenticor develop; do
    [ -x "$prefix/bin/$program" ] || fail "no program $prefix/bin/$program"
  done
  [ "$(ls "$prefix/bin")" = "$(printf 'develop\ndravik\nlenticor')" ] || fail "bin/ holds more than the three programs"
  [ -f "$libdir/pkgconfig/dravik.pc" ] && [ -f "$libdir/pkgconfig/lenticor.pc" ] &&
    [ -f "$libdir/pkgconfig/dravik-render.pc" ] || fail "no pkg-config files"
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
  render-find-package)
    # Only the prefix is searched, and only the rendering is asked for.
    configure=(cmake -S "$CONSUMER_SOURCE/tests/consumer/render-project" -G Ninja -DCMAKE_CXX_COMPILER="$CONSUMER_CXX"
               -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
               -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
    "${configure[@]}" -B "$work/build" >"$work/configure.txt" 2>&1 || fail "configure failed: $(cat "$work/configure.txt")"
    for library in Render Dravik Lenticor; do
      expect_line "${library}_DIR:PATH=$libdir/cmake/$library" "$work/build/CMakeCache.txt"
    done
    cmake --build "$work/build" >"$work/build.txt" 2>&1 || fail "build failed: $(cat "$work/build.txt")"
    run_render_consumer "$work/build/render_picture"
    if "${configure[@]}" -B "$work/major-2" -DCONSUMER_RENDER_VERSION=2 >"$work/major-2.txt" 2>&1; then
      fail "find_package(Render 2) accepted version 1"
    fi
    grep -q 'version: 1.0' "$work/major-2.txt" || fail "find_package(Render 2) failed for another reason: $(cat "$work/major-2.txt")"
    ;;
  render-pkg-config)
    export PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH=
    pkg-config --print-errors --exists 'dravik-render >= 1.0' || fail "pkg-config does not find dravik-render"
    # Its Requires bring Dravik's and Lenticor's libraries.
    read -r -a flags <<<"$(pkg-config --cflags --libs dravik-render)"
    for flag in -lDravikRender -lDravik -lLenticor; do
      [[ " ${flags[*]} " == *" $flag "* ]] || fail "dravik-render's flags lack $flag: ${flags[*]}"
    done
    "$CONSUMER_CXX" -std=c++20 -o "$work/render_picture" "$CONSUMER_SOURCE/tests/consumer/render-project/render_picture.cpp" \
      "${flags[@]}" -Wl,-rpath,"$(pkg-config --variable=libdir dravik-render)" >"$work/build.txt" 2>&1 ||
      fail "build failed: $(cat "$work/build.txt")"
    run_render_consumer "$work/render_picture"
    ;;
  headers)
    # Each header alone in a translation unit, with the prefix's headers only:
    # none may lean on one included before it, or on a header left in the tree.
    count=0
    while read -r header; do
      printf '#include <%s>\n' "$header" >"$work/header.cpp"
      "$CONSUMER_CXX" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" "$work/header.cpp" \
        >"$work/header.txt" 2>&1 || fail "<$header> does not compile on its own: $(cat "$work/header.txt")"
      count=$((count + 1))
    done < <(cd "$prefix/include" && find Dravik Lenticor Render -name '*.h' | sort)
    [ "$count" -gt 0 ] || fail "no headers installed"
    echo "$count headers compile on their own"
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
