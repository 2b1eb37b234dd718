#!/usr/bin/env bash
# The Debian packages, made by CPack from this build with the configuration
# scripts/package.sh uses (cmake/DebianPackages.cmake), then checked:
#   - the seven packages, with their sections, dependencies, shlibs and
#     ldconfig trigger, and what each holds (dpkg-deb)
#   - lintian reports no error
#   - apt would install the seven from the files with nothing else to fetch
#     (a simulation: nothing is installed on this machine)
#   - unpacked by dpkg into a throwaway root, they work together: the
#     pkg-config files name /usr, develop runs from there with its
#     libraries and finds the lens archive beside itself, and a program built
#     with the rendering's pkg-config flags alone renders from there
# Settings from the environment (tests/packaging/CMakeLists.txt):
# PACKAGES_BUILD, PACKAGES_WORK, PACKAGES_VERSION, PACKAGES_DNG_WRITER,
# PACKAGES_SOURCE, PACKAGES_CXX.
set -euo pipefail

work=$PACKAGES_WORK
raw_cr2=/usr/share/doc/rawtran/IMG_5952.CR2
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
architecture=$(dpkg --print-architecture)
version=$PACKAGES_VERSION

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
debs=$work/debs
cpack --config "$PACKAGES_BUILD/CPackConfig.cmake" -B "$debs" >"$work/cpack.txt" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.txt")"

packages=(libdravik1 libdravik-dev liblenticor1 liblenticor-dev libdravikrender1 libdravikrender-dev dravik-tools)
deb() { echo "$debs/${1}_${version}_${architecture}.deb"; }
for package in "${packages[@]}"; do
  [ -f "$(deb "$package")" ] || fail "no $(deb "$package"); cpack made: $(ls "$debs")"
done
[ "$(find "$debs" -maxdepth 1 -name '*.deb' | wc -l)" -eq ${#packages[@]} ] || fail "more packages than expected: $(ls "$debs")"

# --- control fields -----------------------------------------------------------
field() { dpkg-deb --field "$(deb "$1")" "$2"; }
expect_field() {  # package field text: the field contains the text
  field "$1" "$2" | grep -Fq -- "$3" || fail "$1: $2 lacks '$3': $(field "$1" "$2")"
}
expect_field libdravik1 Section libs
expect_field liblenticor1 Section libs
expect_field libdravik-dev Section libdevel
expect_field liblenticor-dev Section libdevel
expect_field libdravikrender1 Section libs
expect_field libdravikrender-dev Section libdevel
expect_field dravik-tools Section graphics
expect_field libdravik-dev Depends "libdravik1 (= $version)"
expect_field liblenticor-dev Depends "liblenticor1 (= $version)"
expect_field dravik-tools Depends "libdravik1 (= $version)"
expect_field dravik-tools Depends "liblenticor1 (= $version)"
expect_field dravik-tools Depends "libdravikrender1 (= $version)"
# The rendering's headers include Dravik's and Lenticor's.
for dependency in libdravikrender1 libdravik-dev liblenticor-dev; do
  expect_field libdravikrender-dev Depends "$dependency (= $version)"
done
expect_field libdravikrender1 Depends "libdravik1 (= $version)"
expect_field libdravikrender1 Depends "liblenticor1 (= $version)"
expect_field libdravikrender1 Depends libpng
expect_field libdravik1 Depends libstdc++6
expect_field liblenticor1 Depends libicu
if field libdravik1 Depends | grep -q libraw; then
  fail "libdravik1 depends on a LibRaw package: $(field libdravik1 Depends)"
fi
for library in Dravik Lenticor DravikRender; do
  package=lib${library,,}1
  dpkg-deb --info "$(deb "$package")" shlibs | grep -Fxq "lib$library 1 $package (>= $version)" ||
    fail "$package: no shlibs line for lib$library.so.1"
  dpkg-deb --info "$(deb "$package")" triggers | grep -Fxq "activate-noawait ldconfig" ||
    fail "$package: no ldconfig trigger"
done

# --- contents -----------------------------------------------------------------
contents() { dpkg-deb --contents "$(deb "$1")" | awk '{print $6}' | sed 's|^\./|/|'; }
expect_contents() {  # package path...
  local package=$1 path
  shift
  for path in "$@"; do
    contents "$package" | grep -Fxq -- "$path" || fail "$package does not hold $path"
  done
}
lib=/usr/lib/$multiarch
# The CMake package (and header directory) of each library, its file's name
# and its pkg-config name.
for library in Dravik:Dravik:dravik Lenticor:Lenticor:lenticor Render:DravikRender:dravik-render; do
  IFS=: read -r library file pc <<<"$library"
  runtime=lib${file,,}1
  development=lib${file,,}-dev
  expect_contents "$runtime" "$lib/lib$file.so.1.0" "$lib/lib$file.so.1" \
    "/usr/share/doc/$runtime/copyright" "/usr/share/doc/$runtime/changelog.gz"
  expect_contents "$development" "$lib/lib$file.so" "/usr/include/$library/$library.h" \
    "$lib/cmake/$library/${library}Config.cmake" "$lib/cmake/$library/${library}ConfigVersion.cmake" \
    "$lib/cmake/$library/${library}Targets.cmake" "$lib/pkgconfig/$pc.pc" \
    "/usr/share/doc/$development/copyright"
  # The runtime package holds the library and its documents, nothing to build with.
  if contents "$runtime" | grep -E '\.so$|/include/|/cmake/|/pkgconfig/'; then
    fail "$runtime holds development files"
  fi
done
expect_contents dravik-tools /usr/bin/dravik /usr/bin/lenticor /usr/bin/develop \
  /usr/share/dravik/lenses.ltarchive /usr/share/dravik/lenses.ltarchive.context /usr/share/doc/dravik-tools/copyright

# --- lintian --------------------------------------------------------------------
lintian_status=0
lintian --fail-on error "$debs"/*.deb >"$work/lintian.txt" 2>&1 || lintian_status=$?
cat "$work/lintian.txt"
if [ "$lintian_status" -ne 0 ] || grep -q '^E: ' "$work/lintian.txt"; then
  fail "lintian reports errors (status $lintian_status)"
fi

# --- installable ----------------------------------------------------------------
# Every dependency is met by this machine's packages or by the seven themselves.
# Debug::NoLocking: a simulation changes nothing and must not wait for apt.
apt-get install --simulate -o Debug::NoLocking=1 "$debs"/*.deb >"$work/apt.txt" 2>&1 ||
  fail "apt cannot install the packages: $(cat "$work/apt.txt")"
installs=$(grep '^Inst ' "$work/apt.txt" | awk '{print $2}' | sort | tr '\n' ' ')
[ "$installs" = "$(printf '%s\n' "${packages[@]}" | sort | tr '\n' ' ')" ] ||
  fail "installing them would also install other packages: $installs"

# A throwaway root with a dpkg database of its own. Unpacking runs no
# maintainer script (there is nothing to configure but the loader's cache) and
# leaves the dependencies to apt's check above.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --unpack "$debs"/*.deb >"$work/dpkg.txt" 2>&1 ||
  fail "dpkg cannot unpack the packages: $(cat "$work/dpkg.txt")"
for pc in dravik lenticor dravik-render; do
  grep -Fxq "prefix=/usr" "$root$lib/pkgconfig/$pc.pc" || fail "$pc.pc does not name /usr: $(cat "$root$lib/pkgconfig/$pc.pc")"
done

if [ -f "$raw_cr2" ]; then
  raw=$raw_cr2
else
  echo "check-packages: $raw_cr2 is not installed (rawtran-doc): using a DNG of our own"
  raw=$work/shot.dng
  "$PACKAGES_DNG_WRITER" "$raw"
fi
"$root/usr/bin/develop" "$raw" --out "$work/developed" >"$work/develop.txt" 2>"$work/develop-errors.txt" ||
  fail "develop from the packages failed: $(cat "$work/develop-errors.txt")"
grep -Fxq "lenses: $root/usr/share/dravik/lenses.ltarchive" "$work/develop.txt" &&
  grep -Fxq "    found: yes" "$work/develop.txt" ||
  fail "develop from the packages did not find its lens archive: $(cat "$work/develop.txt")"
for library in Dravik Lenticor DravikRender; do
  loaded=$(ldd "$root/usr/bin/develop" | awk -v name="lib$library.so.1" '$1 == name {print $3}')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$root$lib/lib$library.so.1")" ] ||
    fail "develop from the packages does not load the packaged lib$library.so.1: $(ldd "$root/usr/bin/develop")"
done

# The development packages together: a program built with the rendering's
# pkg-config flags alone (its Requires bring Dravik and Lenticor), the root
# standing in for /.
read -r -a flags <<<"$(PKG_CONFIG_LIBDIR=$root$lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=$root \
  pkg-config --cflags --libs dravik-render)"
"$PACKAGES_CXX" -std=c++20 -o "$work/render_picture" "$PACKAGES_SOURCE/tests/consumer/render-project/render_picture.cpp" \
  "${flags[@]}" -Wl,-rpath,"$root$lib" >"$work/render-build.txt" 2>&1 ||
  fail "a program cannot be built against the packages' rendering: $(cat "$work/render-build.txt")"
"$work/render_picture" "$raw" "$work/picture.png" >"$work/render.txt" ||
  fail "the program built against the packages' rendering failed: $(cat "$work/render.txt")"
grep -q '^png: ' "$work/render.txt" || fail "no picture rendered: $(cat "$work/render.txt")"
echo "check-packages: ${packages[*]} made, lintian clean of errors, unpacked and run"
