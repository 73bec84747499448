#!/usr/bin/env bash
# Times the Markdown storage conversions on a generated 200,000-word manuscript and the same
# conversions with pandoc on the same files, and prints the ratios.
# Usage: bench/content_roundtrip.sh [BUILD_DIR]   (configured with -DFOLIO_BUILD_BENCH=ON)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"
runs=3

cmake -S "$here/.." -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
  -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target content_tool bench_content >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/content_tool" generate "$work"
"$build/bin/content_tool" time "$work" 5 | tee "$work/ours.txt"

best_of() { # best wall time of $runs runs of the given command, in seconds
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

if ! command -v pandoc >/dev/null; then
  echo "pandoc is not installed; only our own figures are shown." >&2
  exit 0
fi
pandoc --version | head -1
p_h2m=$(best_of pandoc -f html -t gfm "$work/manuscript.html" -o "$work/p.md")
p_m2h=$(best_of pandoc -f gfm -t html "$work/manuscript.md" -o "$work/p.html")
echo "pandoc html_to_markdown $p_h2m"
echo "pandoc markdown_to_html $p_m2h"

o_h2m=$(awk '$1=="html_to_markdown"{print $2}' "$work/ours.txt")
o_m2h=$(awk '$1=="markdown_to_html"{print $2}' "$work/ours.txt")
o_rt=$(awk '$1=="round_trip"{print $2}' "$work/ours.txt")
printf "ratio html_to_markdown: %.1fx pandoc\n" "$(echo "$p_h2m / $o_h2m" | bc -l)"
printf "ratio markdown_to_html: %.1fx pandoc\n" "$(echo "$p_m2h / $o_m2h" | bc -l)"
printf "full round trip: %.3f s (pandoc both ways: %.3f s)\n" "$o_rt" "$(echo "$p_h2m + $p_m2h" | bc -l)"
