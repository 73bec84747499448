#!/usr/bin/env bash
# Exports the test books of the export word check with and without --verify and prints, per
# book, the words the PDF and the EPUB keep and what the check costs.
#
#   bench/export_verify.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a build configured with -DFOLIO_BUILD_BENCH=ON with folioforge and
# verify_books_tool built. Times are medians of RUNS runs (default 3) of the whole command.
set -euo pipefail

build="${1:?usage: export_verify.sh BUILD_DIR [RUNS]}"
runs="${2:-3}"
app="$build/bin/folioforge"
tool="$build/bin/verify_books_tool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[[ -x "$app" && -x "$tool" ]] || { echo "folioforge and verify_books_tool must be built in $build." >&2; exit 1; }

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
seconds() { # seconds of one run of the command; its last output line goes to $work/last
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out" 2>/dev/null || true
  end=$(date +%s.%N)
  tail -n 1 "$work/out" >"$work/last"
  echo "$end - $start" | bc -l
}
# "Every one of the book's N words …" → N N; "… missing M of the book's N words …" → N-M N
kept() {
  sed -E -e "s/^Every one of the book's ([0-9]+) words.*/\1 \1/" \
    -e "s/^The [A-Z]+ is missing ([0-9]+) of the book's ([0-9]+) words.*/\2-\1 \2/" "$work/last" |
    awk '{split($1, a, "-"); print (a[2] == "" ? a[1] : a[1] - a[2]), $2}'
}

"$tool" "$work/books" >/dev/null
printf '%-16s %8s %8s %8s %8s %9s %9s %9s %6s\n' book words epub pdf pdf/epub missing \
  export_s verify_s cost
for book in letters one-paragraph poetry generated-200k; do
  dir="$work/books/$book"
  for _ in $(seq "$runs"); do seconds "$app" export "$dir" --format epub --output "$work/b.epub" --verify; done >/dev/null
  read -r epub words < <(kept)
  for _ in $(seq "$runs"); do seconds "$app" export "$dir" --format pdf --output "$work/b.pdf"; done |
    median >"$work/plain"
  for _ in $(seq "$runs"); do seconds "$app" export "$dir" --format pdf --output "$work/b.pdf" --verify; done |
    median >"$work/checked"
  read -r pdf _ < <(kept)
  plain=$(cat "$work/plain")
  checked=$(cat "$work/checked")
  printf '%-16s %8d %8d %8d %7.2f%% %9d %9.2f %9.2f %5.1f%%\n' "$book" "$words" "$epub" "$pdf" \
    "$(echo "100 * $pdf / $epub" | bc -l)" "$((words - pdf))" "$plain" "$checked" \
    "$(echo "100 * ($checked - $plain) / $plain" | bc -l)"
done
