#!/usr/bin/env bash
# JSON extraction from broken model answers (200 KB to 2 MB, one per failure kind and size)
# against npm jsonrepair followed by JSON.parse, both timed in their own process loop. Prints
# both medians per file, the speed-up, and how many answers each recovers exactly.
# Usage: bench/extract_json.sh [BUILD_DIR] [MIN_SECONDS_PER_FILE]
# (configured with -DFOLIO_BUILD_BENCH=ON; jsonrepair comes from e2e/'s dev dependencies)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"
seconds="${2:-0.5}"
modules="$here/../e2e/node_modules"
[[ -d "$modules/jsonrepair" ]] || (cd "$here/../e2e" && npm install --silent >/dev/null)

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here/.." -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
    -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${FOLIO_BENCH_JOBS:-4}" --target extract_json_tool >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/extract_json_tool" generate "$work/corpus"
"$build/bin/extract_json_tool" time "$work/corpus" "$seconds" >"$work/ours.txt"
node "$here/extract_json_repair.mjs" "$work/corpus" "$seconds" "$modules" >"$work/theirs.txt"

join "$work/ours.txt" "$work/theirs.txt" | awk '
  BEGIN { printf "%-32s %8s %10s %10s %7s %s\n", "file", "KB", "ours ms", "repair ms", "x", "recovered (ours/repair, strategy)" }
  {
    ratio = ($7 > 0 && $3 > 0) ? $7 / $3 : 0
    printf "%-32s %8d %10.2f %10.2f %7.1f %d/%d %s\n", $1, $2 / 1024, $3, $7, ratio, $4, $8, $5
    ours += $3; theirs += $7; recOurs += $4; recTheirs += $8; n++
    # A failure that jsonrepair reports at once is no speed to compare with.
    if ($8 == 1) { both++; if (ratio < minRatio || both == 1) minRatio = ratio; if (ratio >= 3) fast++ }
  }
  END {
    printf "\ntotal: ours %.1f ms, jsonrepair+JSON.parse %.1f ms, overall %.1fx\n", ours, theirs, theirs / ours
    printf "files both recover: %d; at least 3x faster on %d; slowest of them %.1fx\n", both, fast, minRatio
    printf "recovered exactly: ours %d of %d, jsonrepair+JSON.parse %d of %d\n", recOurs, n, recTheirs, n
  }'
