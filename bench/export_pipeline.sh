#!/usr/bin/env bash
# The whole export as the author's machine runs it: `folioforge export` of the generated
# 200,000-word project, one process per run, for each format, against pandoc's process
# converting the same book from Markdown to EPUB 3 and DOCX. With a second folioforge binary
# (an older build), both are run side by side. Medians of RUNS runs (default 5).
#
#   bench/export_pipeline.sh BUILD_DIR [RUNS] [BASELINE_FOLIOFORGE]
#
# BUILD_DIR is a Release build configured with -DFOLIO_BUILD_BENCH=ON with folioforge,
# verify_books_tool and epub_export_tool built.
set -euo pipefail

build="${1:?usage: export_pipeline.sh BUILD_DIR [RUNS] [BASELINE_FOLIOFORGE]}"
runs="${2:-5}"
baseline="${3:-}"
app="$build/bin/folioforge"
books="$build/bin/verify_books_tool"
markdown="$build/bin/epub_export_tool"
for tool in "$app" "$books" "$markdown"; do
  [[ -x "$tool" ]] || { echo "$tool is not built." >&2; exit 1; }
done
[[ -z "$baseline" || -x "$baseline" ]] || { echo "$baseline is not a program." >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# Median seconds of RUNS runs of the command; a failing run stops the benchmark.
timed() {
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
  done | median | xargs printf '%.3f'
}

"$books" "$work/books" >/dev/null
project="$work/books/generated-200k"
"$markdown" markdown "$work/book.md"
echo "book: $(wc -w <"$work/book.md") words of Markdown; $(pandoc --version | head -1)"

printf '%-6s %10s %10s %10s %11s\n' format ours_s baseline_s pandoc_s pandoc/ours
for format in pdf epub docx; do
  ours=$(timed "$app" export "$project" --format "$format" --output "$work/ours.$format")
  before="-"
  [[ -n "$baseline" ]] &&
    before=$(timed "$baseline" export "$project" --format "$format" --output "$work/before.$format")
  theirs="-"
  ratio="-"
  case "$format" in
  epub) theirs=$(timed pandoc -f markdown -t epub3 -o "$work/pandoc.epub" "$work/book.md") ;;
  docx) theirs=$(timed pandoc -f markdown -t docx -o "$work/pandoc.docx" "$work/book.md") ;;
  esac
  [[ "$theirs" != "-" ]] && ratio=$(printf '%.1fx' "$(echo "$theirs / $ours" | bc -l)")
  printf '%-6s %10s %10s %10s %11s\n' "$format" "$ours" "$before" "$theirs" "$ratio"
done
