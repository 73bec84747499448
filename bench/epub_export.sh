#!/usr/bin/env bash
# EPUB export of the generated 200,000-word book against pandoc converting the same text from
# Markdown to EPUB 3; both timed as the median of RUNS runs (default 5). Checks our EPUB with
# epubcheck when it is installed.
#
#   bench/epub_export.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build configured with -DFOLIO_BUILD_BENCH=ON and epub_export_tool built.
set -euo pipefail
export FOLIOFORGE_RESOURCES_DIR="${FOLIOFORGE_RESOURCES_DIR:-$(cd "$(dirname "$0")/.." && pwd)/resources}"

build="${1:?usage: epub_export.sh BUILD_DIR [RUNS]}"
runs="${2:-5}"
tool="$build/bench/epub_export_tool"
[[ -x "$tool" ]] || tool="$build/bin/epub_export_tool"
[[ -x "$tool" ]] || { echo "epub_export_tool is not built in $build." >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

"$tool" epub "$work/book.epub" "$runs" | tee "$work/ours.txt"
ours="$(awk '$1=="write"{print $2}' "$work/ours.txt")"

"$tool" markdown "$work/book.md"
echo "markdown: $(wc -w <"$work/book.md") words"
echo "pandoc: $(pandoc --version | head -1)"
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  pandoc -f markdown -t epub3 -o "$work/pandoc.epub" "$work/book.md"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
done | median >"$work/pandoc.txt"
theirs="$(cat "$work/pandoc.txt")"
echo "pandoc median: $theirs s"
echo "ours median: $ours s"
echo "ratio: $(echo "scale=1; $theirs / $ours" | bc)x faster"

if [[ -f /usr/share/java/epubcheck.jar ]] && command -v java >/dev/null; then
  java -jar /usr/share/java/epubcheck.jar "$work/book.epub" 2>&1 | tail -4
fi
