#!/usr/bin/env bash
# Checks lens-names.tsv against the installed lens database: every expected (maker, model)
# pair must be the <maker> and a lang-less <model> of one <lens> element, verbatim. Also
# checks the row shape, then prints how the set is spread.
#
# Usage: check-lens-names.sh [TSV] [DATABASE_DIR]
#   TSV defaults to lens-names.tsv beside this script, DATABASE_DIR to
#   /usr/share/lensfun/version_1 (Debian's liblensfun-data-v1).
# Exits 1 listing each bad row, 2 when an input is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tsv=${1:-$here/lens-names.tsv}
db=${2:-/usr/share/lensfun/version_1}

[ -f "$tsv" ] || { echo "check-lens-names: no such file: $tsv" >&2; exit 2; }
compgen -G "$db/*.xml" >/dev/null || { echo "check-lens-names: no database XML in $db" >&2; exit 2; }

# Byte-wise comparison: names hold UTF-8 and must match exactly, whatever the locale.
export LC_ALL=C

# Database makers of lenses made by independent lens makers, for the third-party count.
independent_makers="Sigma,Tamron,Tokina,Samyang,Zeiss,Viltrox,Venus,Voigtländer,Voigtlander,Irix,Meike,Yongnuo,Cosina,Mitakon,Opteka,Zenit,Fotasy,Soligor,Vivitar,SLR Magic"

awk -F'\t' -v tsv="$tsv" -v independent_list="$independent_makers" '
  BEGIN { n = split(independent_list, names, ","); for (i = 1; i <= n; i++) independent[names[i]] = 1 }
  function text(line, tag,    s) {
    s = line
    sub("^[ \t]*<" tag ">", "", s)
    sub("</" tag ">[ \t]*$", "", s)
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  # Pass 1, the XML files: one pair per lang-less maker and model of each <lens>.
  FILENAME != tsv {
    if ($0 ~ /^[ \t]*<lens>/) { inlens = 1; nmakers = 0; nmodels = 0; next }
    if (!inlens) next
    if ($0 ~ /^[ \t]*<maker>.*<\/maker>[ \t]*$/) makers[++nmakers] = text($0, "maker")
    else if ($0 ~ /^[ \t]*<model>.*<\/model>[ \t]*$/) models[++nmodels] = text($0, "model")
    else if ($0 ~ /^[ \t]*<\/lens>/) {
      for (i = 1; i <= nmakers; i++) for (j = 1; j <= nmodels; j++) known[makers[i] SUBSEP models[j]] = 1
      inlens = 0
    }
    next
  }
  # Pass 2, the labelled set.
  /^#/ || /^$/ { next }
  !header_seen {
    header_seen = 1
    want = "camera_maker\tcamera_model\tlens_maker\tlens_model\tfocal_mm\tf_number\texpected_maker\texpected_model\tnote"
    if ($0 != want) { print "line " FNR ": header is not: " want; bad++ }
    next
  }
  {
    rows++
    where = "line " FNR " (" $2 " / " $4 "): "
    if (NF != 9) { print where "has " NF " fields, not 9"; bad++; next }
    if ($1 == "" || $2 == "") { print where "camera maker and model must be given"; bad++ }
    if ($5 !~ /^[0-9]+(\.[0-9]+)?$/ || $6 !~ /^[0-9]+(\.[0-9]+)?$/) { print where "focal_mm and f_number must be numbers"; bad++ }
    if ($7 == "-" || $8 == "-") {
      if ($7 != $8) { print where "a missing lens is \"-\" in both expected columns"; bad++ }
      none++
    } else if (!(($7 SUBSEP $8) in known)) {
      print where "no <lens> with maker \"" $7 "\" and model \"" $8 "\""; bad++
    } else if ($7 in independent) {
      third++
    }
    split($1, word, " ")
    makers_seen[tolower(word[1])] = 1
  }
  END {
    if (!header_seen) { print "no header line"; bad++ }
    for (m in makers_seen) nmake++
    printf "rows: %d\nnot in the database (\"-\"): %d\ncamera makers (first word of Make): %d\nthird-party lenses found in the database: %d\n", rows, none, nmake, third
    if (bad) { printf "%d problem(s)\n", bad; exit 1 }
  }
' "$db"/*.xml "$tsv"
