#!/usr/bin/env bash
# The Debian packages, made by CPack from this build with the configuration
# scripts/package.sh uses (cmake/DebianPackages.cmake), then checked:
#   - the five packages, with their sections, dependencies, shlibs and
#     ldconfig trigger, and what each holds (dpkg-deb)
#   - lintian reports no error
#   - apt would install the five from the files with nothing else to fetch
#     (a simulation: nothing is installed on this machine)
#   - unpacked by dpkg into a throwaway root, they work together: the
#     pkg-config files name /usr, and develop runs from there with its
#     libraries and finds the lens archive beside itself
# Settings from the environment (tests/packaging/CMakeLists.txt):
# PACKAGES_BUILD, PACKAGES_WORK, PACKAGES_VERSION, PACKAGES_DNG_WRITER.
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

packages=(libdravik1 libdravik-dev liblenticor1 liblenticor-dev dravik-tools)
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
expect_field dravik-tools Section graphics
expect_field libdravik-dev Depends "libdravik1 (= $version)"
expect_field liblenticor-dev Depends "liblenticor1 (= $version)"
expect_field dravik-tools Depends "libdravik1 (= $version)"
expect_field dravik-tools Depends "liblenticor1 (= $version)"
expect_field libdravik1 Depends libstdc++6
expect_field liblenticor1 Depends libicu
if field libdravik1 Depends | grep -q libraw; then
  fail "libdravik1 depends on a LibRaw package: $(field libdravik1 Depends)"
fi
for library in Dravik Lenticor; do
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
for library in Dravik Lenticor; do
  runtime=lib${library,,}1
  development=lib${library,,}-dev
  expect_contents "$runtime" "$lib/lib$library.so.1.0" "$lib/lib$library.so.1" \
    "/usr/share/doc/$runtime/copyright" "/usr/share/doc/$runtime/changelog.gz"
  expect_contents "$development" "$lib/lib$library.so" "/usr/include/$library/$library.h" \
    "$lib/cmake/$library/${library}Config.cmake" "$lib/cmake/$library/${library}ConfigVersion.cmake" \
    "$lib/cmake/$library/${library}Targets.cmake" "$lib/pkgconfig/${library,,}.pc" \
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
# Every dependency is met by this machine's packages or by the five themselves.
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
grep -Fxq "prefix=/usr" "$root$lib/pkgconfig/dravik.pc" || fail "dravik.pc does not name /usr: $(cat "$root$lib/pkgconfig/dravik.pc")"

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
for library in Dravik Lenticor; do
  loaded=$(ldd "$root/usr/bin/develop" | awk -v name="lib$library.so.1" '$1 == name {print $3}')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$root$lib/lib$library.so.1")" ] ||
    fail "develop from the packages does not load the packaged lib$library.so.1: $(ldd "$root/usr/bin/develop")"
done
echo "check-packages: ${packages[*]} made, lintian clean of errors, unpacked and run"
