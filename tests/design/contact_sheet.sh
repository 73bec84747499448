#!/usr/bin/env bash
# Renders a contact sheet of generated ornaments with headless Chromium.
#   tests/design/contact_sheet.sh [OUTPUT_PNG] [ORNAMENTS_DIR] [ID_PREFIX] [LIMIT]
# Defaults: build/screenshots/ornaments-contact-sheet.png, resources/ornaments, every set,
# 240 ornaments spread evenly over the library.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out="${1:-$repo/build/screenshots/ornaments-contact-sheet.png}"
dir="${2:-$repo/resources/ornaments}"
prefix="${3:-}"
limit="${4:-240}"
chromium="${CHROMIUM:-/usr/bin/chromium}"

[ -x "$chromium" ] || { echo "Chromium is not installed at $chromium." >&2; exit 1; }
[ -d "$dir/generated" ] || { echo "No generated ornaments in $dir." >&2; exit 1; }

mapfile -t all < <(find "$dir/generated" -name "${prefix}*.svg" -printf '%f\n' | LC_ALL=C sort)
total=${#all[@]}
[ "$total" -gt 0 ] || { echo "No ornament matches '$prefix'." >&2; exit 1; }
# An even spread, so that every set shows.
picked=()
if [ "$total" -le "$limit" ]; then picked=("${all[@]}"); else
  for ((i = 0; i < limit; i++)); do picked+=("${all[$((i * total / limit))]}"); done
fi

cols=16
cellw=100
cellh=96
rows=$(((${#picked[@]} + cols - 1) / cols))
width=$((cols * cellw + 16))
height=$((rows * cellh + 16))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{
  echo '<!doctype html><html><head><meta charset="utf-8"><style>'
  echo 'body{margin:8px;background:#fbf8f1;color:#2b2118;font:9px sans-serif}'
  echo '.g{display:grid;grid-template-columns:repeat('"$cols"','"$cellw"'px)}'
  echo '.c{height:'"$cellh"'px;display:flex;flex-direction:column;align-items:center;justify-content:center}'
  echo '.c img{max-width:84px;max-height:64px;width:auto;height:auto}'
  echo '.c span{margin-top:4px;color:#7a6a58}'
  echo '</style></head><body><div class="g">'
  for f in "${picked[@]}"; do
    echo "<div class=\"c\"><img src=\"file://$dir/generated/$f\"><span>${f%.svg}</span></div>"
  done
  echo '</div></body></html>'
} >"$work/sheet.html"
mkdir -p "$(dirname "$out")"
"$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars --allow-file-access-from-files \
  --window-size="$width,$height" --screenshot="$out" "file://$work/sheet.html" >/dev/null 2>&1
[ -s "$out" ] || { echo "Chromium wrote no screenshot." >&2; exit 1; }
echo "$out: ${#picked[@]} of $total ornaments"
