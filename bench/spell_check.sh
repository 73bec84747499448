#!/usr/bin/env bash
# Spell checking a generated 200,000-word book: our checker against the hunspell command with
# the same dictionary files, and the editor's one-keystroke latency. The command slows down on
# long lines, so it is timed both on one paragraph per line and on text wrapped at 80 columns.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FOLIO_BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The benchmarks are built in the usual build folder, switched on there.
if [[ -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -DFOLIO_BUILD_BENCH=ON >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIO_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target spell_check_tool -j"${FOLIO_BUILD_JOBS:-4}" | grep -vE '^\[' || true
tool="$build/bench/spell_check_tool"
[[ -x "$tool" ]] || tool="$build/bin/spell_check_tool"
dict="$build/bin/resources/dictionaries/en_US"

"$tool" book "$work"
echo "== ours (one paragraph per line)"
"$tool" check "$work/book.txt" >"$work/ours.txt"
for layout in book-wrapped book; do
  echo "== hunspell -l ($layout)"
  start=$(date +%s.%N)
  hunspell -i UTF-8 -d "$dict" -l "$work/$layout.txt" | sort -u >"$work/theirs-$layout.txt"
  end=$(date +%s.%N)
  printf "%.3f s, %s unique\n" "$(echo "$end - $start" | bc)" "$(wc -l <"$work/theirs-$layout.txt")"
done
echo "== one keystroke"
"$tool" keystroke
