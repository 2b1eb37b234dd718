#!/usr/bin/env bash
# Whole-process preview extraction from a raw file: `dravik thumb` against the
# decoder's own sample extractor and exiftool, timed with hyperfine in one run.
#
# Usage: bench/preview_extraction.sh [DRAVIK_BINARY] [RAW_FILE]
# Prints the median of each command and its ratio to the decoder's extractor;
# with PREVIEW_BENCH_JSON set, hyperfine's own report is also copied there.
set -euo pipefail

dravik=${1:-build/default/bin/dravik}
raw=${2:-/usr/share/doc/rawtran/IMG_5952.CR2}
runs=${RUNS:-60}

for tool in hyperfine simple_dcraw exiftool python3; do
  command -v "$tool" >/dev/null || { echo "preview_extraction: $tool is missing (apt-get install hyperfine libraw-bin libimage-exiftool-perl)" >&2; exit 1; }
done
[ -x "$dravik" ] || { echo "preview_extraction: build $dravik first" >&2; exit 1; }
dravik=$(realpath "$dravik")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$raw" "$work/input.raw"
cd "$work"

hyperfine -N --warmup 5 --runs "$runs" --export-json times.json \
  -n "simple_dcraw -e" "simple_dcraw -e input.raw" \
  -n "dravik thumb" "$dravik thumb input.raw out.jpg" \
  -n "dravik thumb --no-companion" "$dravik thumb --no-companion input.raw out2.jpg" \
  -n "exiftool -b -PreviewImage" "exiftool -b -PreviewImage -w! %f.exif.jpg input.raw" >/dev/null

[ -n "${PREVIEW_BENCH_JSON:-}" ] && cp times.json "$PREVIEW_BENCH_JSON"

python3 - times.json <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
peer = next(r["median"] for r in results if r["command"] == "simple_dcraw -e")
print(f"{'command':32} {'median ms':>10} {'ratio':>7}")
for r in results:
    print(f"{r['command']:32} {r['median'] * 1000:10.2f} {r['median'] / peer:7.2f}")
PY
