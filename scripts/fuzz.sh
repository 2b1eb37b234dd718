#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and runs every fuzz
# target for a bounded time, starting from its seeds and the inputs that once
# made it fail. New corpus entries accumulate in build/fuzz/corpus/ between
# runs; an input that makes a target fail is saved in build/fuzz/artifacts/ and
# the script exits 1. Keep such an input as fuzz/regressions/TARGET/NAME once
# the fault is fixed: ctest then replays it in every build.
#
# Usage: scripts/fuzz.sh [TARGET...]     (default: every target built)
# Environment: DRAVIK_FUZZ_SECONDS, time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${DRAVIK_FUZZ_SECONDS:-30}
targets=("$@")

scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
# The shared sanitizer runtime loads after the C++ library in libFuzzer's link
# order (cmake/Sanitizers.cmake); allocation and every check still go through it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Every target that was built (the strings parser's only where Platform/ is).
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    case $program in *_replay | */fuzz_seed_writer) continue ;; esac
    [ -x "$program" ] && targets+=("${program##*/fuzz_}")
  done
fi
status=0
for target in "${targets[@]}"; do
  program=$build/fuzz/fuzz_$target
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  inputs=("$corpus" "$build/fuzz/seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")

  # Raw files are capped at 10 MB; the text formats stay small.
  max_len=65536
  case $target in raw_*) max_len=10485760 ;; esac

  echo "fuzz.sh: $target for ${seconds}s (log: $log)"
  if "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 -rss_limit_mb=4096 \
       -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added):' "$log" | sed 's/^/  /'
  else
    status=1
    echo "fuzz.sh: $target FAILED; inputs kept in $artifacts:" >&2
    ls -l "$artifacts" >&2 || true
    grep -E 'ERROR|SUMMARY|check failed|runtime error' "$log" | head -20 >&2 || true
  fi
done
exit $status
