#!/usr/bin/env python3
"""One table out of the reports bench/run collects in DIR: ours against the
peer measured in the same run, medians and ratios (ours / peer), as Markdown.

Usage: bench/table.py DIR
DIR holds develop.json, develop-peak.json, preview.json (hyperfine),
road.json (bench/develop_road.sh), match.json (lenticor_match_evaluation
--json), looks-apply.json (Google Benchmark), demosaic.json (demosaic_quality --json), looks.json (look_fidelity
--json), lookup.json, import.json and
wb.json (Google Benchmark JSON reports).
"""
import json
import os
import sys


def load(directory, name):
    path = os.path.join(directory, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def medians(report):
    """Benchmark name -> median real time in seconds."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    out = {}
    for b in (report or {}).get("benchmarks", []):
        if b.get("aggregate_name") == "median" or (b.get("run_type") == "iteration" and b["name"] not in out):
            out[b.get("run_name", b["name"])] = b["real_time"] * scale[b.get("time_unit", "ns")]
    return out


def duration(seconds):
    for unit, factor in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= factor or unit == "ns":
            value = seconds / factor
            return f"{value:.3g} {unit}" if value < 100 else f"{value:.0f} {unit}"
    return "?"


def ratio(ours, peer):
    if ours is None or not peer:
        return "—"
    r = ours / peer
    return f"{r:.2f}" if r >= 0.1 else f"{r:.2g}"


def main():
    directory = sys.argv[1]
    rows = []

    def pair(what, ours, peer_name, peer):
        if ours is None and peer is None:
            return
        rows.append((what, duration(ours) if ours is not None else "—",
                     f"{peer_name} {duration(peer)}" if peer is not None else peer_name, ratio(ours, peer)))

    develop = medians(load(directory, "develop.json"))
    labels = {"EOS30D_CR2": "Canon EOS 30D CR2", "DNG_24MP": "24 MP DNG", "DNG_60MP": "60 MP DNG"}
    for key, label in labels.items():
        pair(f"setup + unpack, {label}", develop.get(f"develop/{key}"), "bare LibRaw", develop.get(f"decoder/{key}"))
    peak = load(directory, "develop-peak.json") or {}
    for key, label in labels.items():
        if key in peak:
            m = peak[key]
            rows.append((f"peak memory, {label}", f"{m['develop'] / 1024:.1f} MiB",
                         f"bare LibRaw {m['decoder'] / 1024:.1f} MiB",
                         f"{m['develop'] - m['decoder']:+d} KiB"))

    road = (load(directory, "road.json") or {}).get("inputs", {})
    road_labels = {"EOS30D_CR2": "Canon EOS 30D CR2", "EOS30D_CR2_NO_LENS": "Canon EOS 30D CR2, no lens corrections",
                   "DNG_24MP": "24 MP DNG", "DNG_60MP": "60 MP DNG"}
    for key, label in road_labels.items():
        if key in road:
            pair(f"whole road `develop --reference`, {label}", road[key]["ours"]["seconds"], "plain `dcraw_emu`",
                 road[key]["peer"]["seconds"])
    for key, label in road_labels.items():
        if key in road:
            ours, peer = road[key]["ours"]["kib"], road[key]["peer"]["kib"]
            rows.append((f"whole road `--reference` peak memory, {label}", f"{ours / 1024:.1f} MiB",
                         f"plain `dcraw_emu` {peer / 1024:.1f} MiB", ratio(ours, peer)))
    # The default road (best demosaic, reconstructed highlights) against the
    # converter's own defaults (AHD) and against the plain converter.
    default_road = (load(directory, "road.json") or {}).get("defaultRoad", {})
    peers = {"converterDefaults": "`dcraw_emu -w`", "plainConverter": "plain `dcraw_emu`"}
    for key, label in road_labels.items():
        for against, peer_label in peers.items():
            row = default_road.get(key, {}).get(against)
            if row:
                pair(f"whole road `develop` (defaults), {label}", row["ours"]["seconds"], peer_label,
                     row["peer"]["seconds"])
    for key, label in road_labels.items():
        row = default_road.get(key, {}).get("converterDefaults")
        if row:
            ours, peer = row["ours"]["kib"], row["peer"]["kib"]
            rows.append((f"whole road `develop` (defaults) peak memory, {label}", f"{ours / 1024:.1f} MiB",
                         f"`dcraw_emu -w` {peer / 1024:.1f} MiB", ratio(ours, peer)))
    if "DNG_24MP" in road and "DNG_60MP" in road:
        pixels = load(directory, "road.json")["pixelRatio"]
        scaling = road["DNG_60MP"]["ours"]["seconds"] / road["DNG_24MP"]["ours"]["seconds"]
        rows.append(("whole road, 60 MP / 24 MP time", f"{scaling:.2f}×", f"pixels {pixels:.3f}×",
                     ratio(scaling, pixels)))

    preview = load(directory, "preview.json")
    if preview:
        times = {r["command"]: r["median"] for r in preview["results"]}
        peer = times.get("simple_dcraw -e")
        for name in ("dravik thumb", "dravik thumb --no-companion", "exiftool -b -PreviewImage"):
            if name in times:
                pair(f"preview extraction, `{name}` (whole process)", times[name], "`simple_dcraw -e`", peer)

    lookup = medians(load(directory, "lookup.json"))
    pair("lens lookup, warm (22 names)", lookup.get("WarmLenticor"), "lensfun `FindLenses`", lookup.get("WarmLensfun"))
    pair("lens lookup, cold (open + 1 name)", lookup.get("ColdLenticor"), "lensfun load + find", lookup.get("ColdLensfun"))

    # Each of our matching methods against each of lensfun's, on the labelled
    # set: the share of rows right (false lenses alongside), then the time.
    match = load(directory, "match.json")
    if match:
        ours = [m for m in match["methods"] if m["side"] == "ours"]
        peers = [m for m in match["methods"] if m["side"] == "peer"]
        rows_total, absent = match["rows"], match["absent"]

        def right(m):
            return m["right"] / rows_total

        def accuracy(m):
            return f"{100 * right(m):.1f}% ({m['right']}/{rows_total}), {m['falseLenses']} false"

        # A "-cold" method answers as its warm twin: only its time is shown.
        for o in [m for m in ours if not m["name"].endswith("-cold")]:
            for p in peers:
                rows.append((f"lens matching, right of {rows_total} labelled names; false lenses of {absent} "
                             f"the database lacks", f"`{o['name']}` {accuracy(o)}",
                             f"{p['name'].replace('-', ' ', 1)} {accuracy(p)}", ratio(right(o), right(p))))
        for o in ours:
            for p in peers:
                when = "cold: archive opened for each" if o["name"].endswith("-cold") else "warm time per"
                rows.append((f"lens matching, {when} name ({rows_total} names)",
                             f"`{o['name']}` {duration(o['secondsPerName'])}",
                             f"{p['name'].replace('-', ' ', 1)} {duration(p['secondsPerName'])}",
                             ratio(o["secondsPerName"], p["secondsPerName"])))

    # Per real picture and mosaic: our default demosaic against LibRaw's best
    # (CPSNR, the difference in dB), and its time at one thread against
    # LibRaw's AHD (X-Trans: its three-pass method), demosaic step only.
    demosaic = load(directory, "demosaic.json")
    if demosaic:
        differences = {}
        for f in demosaic["files"]:
            for m in f["mosaics"]:
                ours, best, reference = m["oursDefault"], m["peerBest"], m["peerReference"]
                if not ours or not best:
                    continue
                where = f"{f['name']}, {m['pattern']}"
                rows.append((f"demosaic quality (CPSNR), {where}",
                             f"`{ours['resolved']}` {ours['cpsnr']:.2f} dB",
                             f"LibRaw {best['name']} {best['cpsnr']:.2f} dB",
                             f"{ours['cpsnr'] - best['cpsnr']:+.2f} dB"))
                differences.setdefault(m["pattern"], []).append(ours["cpsnr"] - best["cpsnr"])
                if reference:
                    pair(f"demosaic time, 1 thread, {where}", ours["seconds1"], f"LibRaw {reference['name']}",
                         reference["seconds1"])
        for pattern, values in differences.items():
            rows.append((f"demosaic quality, average over {len(values)} pictures, {pattern}", "our default",
                         "LibRaw's best each", f"{sum(values) / len(values):+.2f} dB"))

    # Per real file with a preview: each look's mean CIEDE2000 to the camera's
    # own preview against the converter's defaults (lower is closer).
    looks = load(directory, "looks.json")
    if looks:
        for f in looks["files"]:
            scores = {r["rendition"]: r for r in f["renditions"]}
            peer = scores.get("dcraw_emu -w", {})
            for look in ("camera", "standard"):
                ours = scores.get(look, {})
                if not ours.get("ok") or not peer.get("ok"):
                    continue
                used = ours.get("look", "").split(":")[0] or look
                what = f"`--look {look}`" + (f" (gave `{used}`)" if used != look else "")
                rows.append((f"look against the camera's preview (mean CIEDE2000), {f['name']}",
                             f"{what} {ours['meanCiede2000']:.2f}", f"`dcraw_emu -w` {peer['meanCiede2000']:.2f}",
                             ratio(ours["meanCiede2000"], peer["meanCiede2000"])))

    apply = medians(load(directory, "looks-apply.json"))
    for name, label in (("BM_StandardLook", "standard"), ("BM_CameraLook", "camera (saturation 1.2, a balance)")):
        pair(f"look transform, {label}, 2^20 pixels, 1 thread", apply.get(name), "sRGB encoding of the same",
             apply.get("BM_SrgbEncode"))

    imported = medians(load(directory, "import.json"))
    pair("lens catalogue import, 10× lensfun's database", imported.get("ImportLenticor"),
         "lensfun `LoadDirectory`", imported.get("LoadLensfun"))

    # The conversions have no outside peer: their goals stand in for one.
    wb = medians(load(directory, "wb.json"))
    goals = [("mul2temp", "BM_mul2temp/", 20e-6), ("temp2mul", "BM_temp2mul/", 20e-6),
             ("rgb2temp", "BM_rgb2temp/", 20e-6), ("mul2temp_display", "BM_mul2temp_display", 2e-6),
             ("temp2mul_display", "BM_temp2mul_display", 2e-6), ("awb_proraw", "BM_awb_proraw", 2e-6)]
    for label, prefix, goal in goals:
        found = [t for n, t in wb.items() if n == prefix or (prefix.endswith("/") and n.startswith(prefix))]
        if found:
            slowest = max(found)
            what = f"`{label}`" + (f", slowest of {len(found)} arguments" if len(found) > 1 else "")
            pair(what, slowest, "goal", goal)

    print("| what | ours (median) | peer (median) | ratio |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
