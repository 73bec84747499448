#!/usr/bin/env bash
# Compiles the generated 200,000-word book, as the PDF export writes it (drop caps with small
# capitals, scene headers and breaks, running heads, block quotations of several pages), with
# the core's PDF compiler and with the Typst command-line compiler of the same version, against
# the same shipped fonts and thread count.
#
#   bench/typst_compile.sh BUILD_DIR [TYPST_CLI] [RUNS] [MARKUP]
#
# BUILD_DIR is a build configured with -DFOLIO_BUILD_BENCH=ON and typst_compile_tool built.
# TYPST_CLI defaults to the `typst` on PATH (cargo install typst-cli --version =0.13.1 --locked
# puts it in ~/.cargo/bin). Prints medians of RUNS runs (default 5). MARKUP, a Typst file,
# is compiled instead of the generated book: markup another version of the generator wrote for
# the same book, say (typst_compile_tool generated FILE writes it).
set -euo pipefail

build="${1:?usage: typst_compile.sh BUILD_DIR [TYPST_CLI] [RUNS] [MARKUP]}"
cli="${2:-$(command -v typst || true)}"
[[ -n "$cli" ]] || { echo "typst_compile.sh: no typst on PATH; pass TYPST_CLI" >&2; exit 2; }
runs="${3:-5}"
markup="${4:-}"
tool="$build/bench/typst_compile_tool"
[[ -x "$tool" ]] || tool="$build/bin/typst_compile_tool"
fonts="$build/bin/resources/fonts"
threads="${THREADS:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[[ -x "$tool" ]] || { echo "typst_compile_tool is not built in $build." >&2; exit 1; }
[[ -x "$cli" ]] || { echo "The Typst command-line compiler is not at $cli." >&2; exit 1; }

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

if [[ -n "$markup" ]]; then
  cp "$markup" "$work/book.typ"
else
  "$tool" generated "$work/book.typ"
fi
# The command-line compiler has no catalogue substitutes, so its copy names the shipped faces
# that the library sets Georgia and Garamond in: both then lay out the same faces.
sed -e 's/"Georgia"/"TeX Gyre Termes"/g; s/"Garamond"/"EB Garamond 12"/g' "$work/book.typ" \
  >"$work/book-cli.typ"
echo "book: $(wc -c <"$work/book.typ") bytes of markup"
echo "typst-cli: $("$cli" --version)"
echo "threads: $threads"

export RAYON_NUM_THREADS="$threads"

echo "== library, system fonts scanned (first font set build) =="
FOLIOFORGE_FONTS_DIR="$fonts" "$tool" time "$work/book.typ" 1 | grep -E '^(fonts|faces)'

echo "== library, shipped fonts only, $runs+1 compiles in one process =="
FOLIOFORGE_NO_SYSTEM_FONTS=1 FOLIOFORGE_FONTS_DIR="$fonts" "$tool" time "$work/book.typ" \
  "$((runs + 1))" | tee "$work/lib.txt"
lib_repeat="$(awk '$1=="repeat"{print $2}' "$work/lib.txt")"

echo "== library, first compile in a fresh process (median of $runs processes) =="
for _ in $(seq "$runs"); do
  FOLIOFORGE_NO_SYSTEM_FONTS=1 FOLIOFORGE_FONTS_DIR="$fonts" "$tool" time "$work/book.typ" 1 |
    awk '$1=="fonts"{f=$2} $1=="first"{print f+$2}'
done | median | tee "$work/lib_first.txt"

echo "== typst-cli, whole process (median of $runs) =="
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$cli" compile --jobs "$threads" --ignore-system-fonts --font-path "$fonts" \
    "$work/book-cli.typ" "$work/cli.pdf" >/dev/null 2>"$work/cli-warnings.txt" ||
    { cat "$work/cli-warnings.txt" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
done | median | tee "$work/cli.txt"
cli_time="$(cat "$work/cli.txt")"
lib_first="$(cat "$work/lib_first.txt")"

echo "== summary =="
printf 'library first export (fonts + compile): %.3f s\n' "$lib_first"
printf 'library repeated export:                %.3f s\n' "$lib_repeat"
printf 'typst-cli:                              %.3f s\n' "$cli_time"
printf 'ratio library first / cli:              %.2f\n' "$(echo "$lib_first / $cli_time" | bc -l)"
printf 'ratio library repeat / cli:             %.2f\n' "$(echo "$lib_repeat / $cli_time" | bc -l)"
echo "pdf pages: library $(pdfinfo "$work/book.typ.pdf" | awk '/^Pages/{print $2}'), cli $(pdfinfo "$work/cli.pdf" | awk '/^Pages/{print $2}')"
echo "pdf words (pdftotext): library $(pdftotext "$work/book.typ.pdf" - | wc -w), cli $(pdftotext "$work/cli.pdf" - | wc -w)"
