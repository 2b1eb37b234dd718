#!/usr/bin/env bash
# The main job's whole road against the decoder's own converter, as whole
# processes on the same files:
#   reference:  develop RAW --reference --out DIR   (bilinear, clipped highlights,
#               the sRGB curve alone; the build's lens archive included)
#     against   dcraw_emu -w -o 1 -q 0 -g 2.4 12.92 -W -H 0 RAW
#               (the same plain pipeline: camera balance, bilinear demosaic, sRGB
#               primaries and curve, no brightening, clipped highlights)
#   default:    develop RAW --out DIR   (its defaults: the best demosaic for the
#               sensor, reconstructed highlights, the camera look fitted to the
#               preview where there is one, lens corrections with autoscale, an
#               8-bit sRGB JPEG with its profile and the shot's EXIF)
#     against   dcraw_emu -w RAW        (the converter's defaults: AHD, BT.709
#               curve, automatic brightening)
#     and       the plain converter above
# on the genuine Canon EOS 30D CR2 (also without lens corrections, --lenses
# naming no file) and the develop benchmarks' synthetic 24 MP (6000x4000) and
# 60 MP (9504x6336) DNGs.
#
# Usage: bench/develop_road.sh [BUILD_DIR] [REPETITIONS]   (build/bench, 5)
# BUILD_DIR must hold develop, its lens archive and bench_write_dng; the
# converter is the one its decoder build holds. Runs are paired: each
# repetition runs ours and the peer back to back on an input, in alternating
# order, after one warm-up of each. Prints the medians of wall time and of peak
# resident memory (from the kernel's accounting of each child), their ratios
# ours / peer, the CPU time beside them (ours may use both cores, the converter
# one), and our 60 MP / 24 MP time ratio against the pixel ratio; with
# DEVELOP_ROAD_BENCH_JSON set, also writes them there for bench/table.py.
set -euo pipefail

build=${1:-build/bench}
reps=${2:-5}
raw=/usr/share/doc/rawtran/IMG_5952.CR2

command -v python3 >/dev/null || { echo "develop_road: python3 is missing (apt-get install python3)" >&2; exit 1; }
develop=$build/bin/develop
writer=$build/bench/bench_write_dng
for program in "$develop" "$writer"; do
  [ -x "$program" ] || { echo "develop_road: build $program first (cmake --build $build)" >&2; exit 1; }
done
prefix=$(sed -n 's/^DRAVIK_LIBRAW_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
converter=$prefix/bin/dcraw_emu
[ -x "$converter" ] || { echo "develop_road: no converter at $converter (scripts/build-libraw.sh builds it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=()
if [ -f "$raw" ]; then
  cp "$raw" "$work/eos30d.cr2"
  inputs+=("EOS30D_CR2=$work/eos30d.cr2")
else
  echo "develop_road: $raw is not installed (rawtran-doc): the CR2 rows are left out" >&2
fi
"$writer" 6000 4000 "$work/24mp.dng"
"$writer" 9504 6336 "$work/60mp.dng"
inputs+=("DNG_24MP=$work/24mp.dng" "DNG_60MP=$work/60mp.dng")

python3 - "$(realpath "$develop")" "$converter" "$work" "$reps" "${inputs[@]}" <<'PY'
import json
import os
import statistics
import sys
import time

develop, converter, work, reps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
inputs = dict(argument.split("=", 1) for argument in sys.argv[5:])
PIXEL_RATIO = 9504 * 6336 / (6000 * 4000)


def run(command):
    """Wall seconds, CPU seconds and peak resident KiB of one child, its output discarded."""
    quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
             (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"develop_road: {' '.join(command)} failed (status {os.waitstatus_to_exitcode(status)})")
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


# (group, row, ours, peer): "inputs" holds the reference road against the
# plain converter, "defaultRoad" the default road against dcraw_emu -w
# ("converterDefaults") and against the plain converter ("plainConverter").
cases = []
for name, path in inputs.items():
    plain = [converter, "-w", "-o", "1", "-q", "0", "-g", "2.4", "12.92", "-W", "-H", "0", path]
    defaults = [converter, "-w", path]
    reference = [develop, path, "--reference", "--out", os.path.join(work, "out-" + name)]
    default = [develop, path, "--out", os.path.join(work, "default-" + name)]
    cases.append(("inputs", name, reference, plain))
    cases.append(("defaultRoad", name + "/converterDefaults", default, defaults))
    cases.append(("defaultRoad", name + "/plainConverter", default, plain))
    if name == "EOS30D_CR2":
        no_lens = ["--lenses", os.path.join(work, "no-lenses.ltarchive")]
        cases.append(("inputs", name + "_NO_LENS", reference + no_lens, plain))

report = {"repetitions": reps, "pixelRatio": PIXEL_RATIO, "inputs": {}, "defaultRoad": {}}
print(f"{'road / peer':40} {'ours s':>8} {'peer s':>8} {'ratio':>6} {'ours MiB':>9} {'peer MiB':>9} {'ratio':>6}"
      f" {'ours CPU s':>10} {'peer CPU s':>10}")
for group, name, ours, peer in cases:
    run(ours), run(peer)  # warm-up: files in the page cache, programs loaded
    samples = {"ours": [], "peer": []}
    for repetition in range(reps):
        order = ("ours", "peer") if repetition % 2 == 0 else ("peer", "ours")
        for side in order:
            samples[side].append(run(ours if side == "ours" else peer))
    row = {side: {"seconds": statistics.median(s for s, _, _ in runs),
                  "cpuSeconds": statistics.median(c for _, c, _ in runs),
                  "kib": statistics.median(k for _, _, k in runs)}
           for side, runs in samples.items()}
    if group == "inputs":
        report["inputs"][name] = row
    else:
        source, against = name.split("/")
        report["defaultRoad"].setdefault(source, {})[against] = row
    o, p = row["ours"], row["peer"]
    label = ("reference " if group == "inputs" else "default ") + name
    print(f"{label:40} {o['seconds']:8.3f} {p['seconds']:8.3f} {o['seconds'] / p['seconds']:6.2f} "
          f"{o['kib'] / 1024:9.1f} {p['kib'] / 1024:9.1f} {o['kib'] / p['kib']:6.2f}"
          f" {o['cpuSeconds']:10.3f} {p['cpuSeconds']:10.3f}")

sizes = report["inputs"]
ours_scaling = sizes["DNG_60MP"]["ours"]["seconds"] / sizes["DNG_24MP"]["ours"]["seconds"]
peer_scaling = sizes["DNG_60MP"]["peer"]["seconds"] / sizes["DNG_24MP"]["peer"]["seconds"]
print(f"60 MP / 24 MP time: ours {ours_scaling:.3f}, converter {peer_scaling:.3f}, pixels {PIXEL_RATIO:.3f}")

if os.environ.get("DEVELOP_ROAD_BENCH_JSON"):
    with open(os.environ["DEVELOP_ROAD_BENCH_JSON"], "w") as out:
        json.dump(report, out, indent=1)
PY
