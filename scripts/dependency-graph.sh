#!/usr/bin/env bash
# Draws the picture of docs/architecture.md from the build itself: which of our
# libraries and programs links which, and the outside libraries that matter.
#
# A throwaway configuration (no tests, fuzz targets or benchmarks) writes CMake's
# --graphviz file; the options below leave out what is no part of the
# architecture (warning flags, object libraries, white-box archives, system
# libraries behind imported targets); awk sorts the rest into programs, our
# libraries and outside libraries; Graphviz's dot lays it out.
#
# Usage: scripts/dependency-graph.sh [OUT]   (default docs/architecture.svg;
#        the format follows OUT's extension: svg or png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/architecture.svg}
format=${out##*.}
case $format in svg | png) ;; *) echo "dependency-graph: OUT must end in .svg or .png" >&2; exit 2 ;; esac
command -v dot >/dev/null || { echo "dependency-graph: Graphviz's dot is missing (scripts/install-packages.sh)" >&2; exit 1; }

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

# CMake reads this from the build directory before the source directory.
cat >"$build/CMakeGraphVizOptions.cmake" <<'EOF'
set(GRAPHVIZ_GRAPH_NAME "dependencies")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS
  # Compile flags and the object files the shared libraries are made of
  # (RenderObjects stays: Render links it, and gets its outside libraries
  # through it).
  "^project_options$" "^(Dravik|Lenticor)Objects$"
  # Static copies of the shared libraries for white-box tests.
  "^(Dravik|Lenticor|Render)Internal$"
  # Should tests, fuzz targets or benchmarks be configured after all.
  "_tests?$" "^test_helpers$" "fuzz" "_bench$"
  # The widget's build-time icon drawer.
  "^glancepad_icons$" "^PkgConfig::GLANCEPAD_CAIRO$"
  # What sits behind the imported targets: library files, the C runtime's
  # parts, compression under libpng and LibRaw, pugixml's own shared target.
  "^/" "^(m|dl|rt|pthread)$" "^Threads::Threads$" "^ZLIB::ZLIB$" "^pugixml::shared$"
  # Header-only helpers of the programs (argument parsing, JSON).
  "^CLI11::CLI11$" "^nlohmann_json::nlohmann_json$")
EOF

if ! cmake -S . -B "$build" -DDRAVIK_BUILD_TESTS=OFF -DDRAVIK_BUILD_BENCH=OFF \
     --graphviz="$build/graph/dependencies.dot" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "dependency-graph: configuring failed" >&2
  exit 1
fi

# CMake's file declares each node as it first meets it, among the edges:
#   "node3" [ label = "Dravik", shape = doubleoctagon ];
#   "node7" -> "node3" [ style = dotted ] // develop -> Dravik
# Its legend is replaced by ours; nodes go into one cluster per kind.
awk '
  BEGIN {
    kinds["octagon"] = "static"; kinds["doubleoctagon"] = "shared"; kinds["tripleoctagon"] = "module"
    kinds["pentagon"] = "interface"; kinds["hexagon"] = "objects"; kinds["septagon"] = "library"
  }
  /^subgraph clusterLegend/ { legend = 1; next }
  legend { if ($0 ~ /^}/) legend = 0; next }
  /^ *"node[0-9]+" \[ label = / {
    match($0, /"node[0-9]+"/); id = substr($0, RSTART, RLENGTH)
    match($0, /label = "[^"]*"/); name = substr($0, RSTART + 9, RLENGTH - 10)
    match($0, /shape = [a-z]+/); shape = substr($0, RSTART + 8, RLENGTH - 8)
    # A library with an exported alias is labelled "Dravik\n(Dravik::Dravik)":
    # its own name is the first line.
    own = name; sub(/\\n.*/, "", own)
    if (shape == "egg") kind = "programs"
    else if (own ~ /::/) kind = "outside"
    else kind = "libraries"
    label = name
    if (kind == "libraries") label = name "\\n" kinds[shape]
    if (kind == "outside" && name == "LibRaw::LibRaw") label = name "\\nstatic archive"
    nodes[kind] = nodes[kind] "    " id " [label=\"" label "\"];\n"
    next
  }
  /^ *"node[0-9]+" -> "node[0-9]+"/ {
    sub(/ *\/\/.*/, "")
    if ($0 ~ /style = dotted/) sub(/\[ style = dotted \]/, "[style=dashed, color=\"#777777\"]")
    else if ($0 ~ /style = dashed/) sub(/\[ style = dashed \]/, "[style=dotted]")
    edges = edges $0 "\n"
  }
  END {
    print "digraph dependencies {"
    print "  graph [rankdir=TB, nodesep=0.3, ranksep=0.6, fontname=\"DejaVu Sans\", fontsize=11,"
    print "         labelloc=b, label=\"blue: programs (tools/)    green: our libraries    grey: outside libraries\\nsolid: PUBLIC link (who links the library gets it too)    dashed grey: PRIVATE link    dotted: INTERFACE only\"];"
    print "  node [fontname=\"DejaVu Sans\", fontsize=11, style=filled, penwidth=0.8];"
    print "  edge [arrowsize=0.6, penwidth=0.8];"
    print "  { rank=min;"
    print "    node [shape=box, style=\"rounded,filled\", fillcolor=\"#dbe8f7\", color=\"#4a6d99\"];"
    printf "%s", nodes["programs"]
    print "  }"
    print "  node [shape=box, fillcolor=\"#e3f2de\", color=\"#4f7f4f\"];"
    printf "%s", nodes["libraries"]
    print "  { rank=max;"
    print "    node [shape=ellipse, fillcolor=\"#eeeeee\", color=\"#888888\", fontsize=10];"
    printf "%s", nodes["outside"]
    print "  }"
    printf "%s", edges
    print "}"
  }
' "$build/graph/dependencies.dot" >"$build/architecture.dot"

mkdir -p "$(dirname "$out")"
dot -T"$format" "$build/architecture.dot" -o "$out"
echo "dependency-graph: wrote $out"
