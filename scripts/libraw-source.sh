#!/usr/bin/env bash
# Downloads the Debian source package of the raw decoder and checks its tarball.
#
# Usage: libraw-source.sh DEST_DIR
# Leaves DEST_DIR/libraw_0.21.4.orig.tar.gz, verified by SHA-256.
#
# The mirror address is read from this machine's own apt configuration; the
# system's apt state is left untouched (private sources list, lists and cache).
set -euo pipefail

version=0.21.4
tarball="libraw_${version}.orig.tar.gz"
sha256=8baeb5253c746441fadad62e9c5c43ff4e414e41b0c45d6dcabccb542b2dff4b
suite=trixie

dest=${1:?usage: libraw-source.sh DEST_DIR}
mkdir -p "$dest"

verify() {
  [ -f "$dest/$tarball" ] && echo "$sha256  $dest/$tarball" | sha256sum --check --status
}

if verify; then
  echo "libraw-source: $tarball already present and verified"
  exit 0
fi

# First Debian archive URI of the machine's apt configuration (deb822 or one-line form),
# skipping the security archive, which carries no source for other suites.
mirror_uri() {
  {
    grep -h -E '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
      | sed -E 's/^[[:space:]]*URIs:[[:space:]]*//' | tr ' ' '\n'
    grep -h -E '^[[:space:]]*deb(-src)?[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
      | sed -E 's/^[[:space:]]*deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?//' | awk '{print $1}'
  } | grep -E '^(https?|file)://' | grep -v -E 'security' | grep -E '/debian/?$' | head -n 1
}

mirror=$(mirror_uri || true)
if [ -z "$mirror" ]; then
  echo "libraw-source: no Debian archive found in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sourceparts"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} $suite main" > "$work/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=$work/sourceparts"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Get::List-Cleanup=0"
  -o "Acquire::Languages=none"
)

echo "libraw-source: fetching the $suite source index"
apt-get "${apt_opts[@]}" -q update >"$work/update.log" 2>&1 || {
  echo "libraw-source: apt-get update on the private sources list failed:" >&2
  tail -n 5 "$work/update.log" >&2
}

echo "libraw-source: downloading libraw/$suite"
( cd "$dest" && apt-get "${apt_opts[@]}" -q source --download-only "libraw/$suite" ) \
  >"$work/source.log" 2>&1 || echo "libraw-source: apt-get source reported an error; judging by the tarball"

if [ ! -f "$dest/$tarball" ]; then
  echo "libraw-source: $tarball did not arrive; apt said:" >&2
  tail -n 8 "$work/source.log" >&2
  exit 1
fi
if ! verify; then
  echo "libraw-source: $tarball has the wrong SHA-256 (expected $sha256, got $(sha256sum "$dest/$tarball" | cut -d' ' -f1))" >&2
  rm -f "$dest/$tarball"
  exit 1
fi
echo "libraw-source: $tarball verified"
