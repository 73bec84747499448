#!/usr/bin/env bash
# Readability of the whole generated 200,000-word book (eight scores per scene and for the
# book) against PyPI textstat 0.7.13 doing the same over the same text.
# Usage: bench/readability.sh [BUILD_DIR] [RUNS]   (configured with -DFOLIO_BUILD_BENCH=ON)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"
runs="${2:-5}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
    -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${FOLIO_BENCH_JOBS:-4}" --target readability_tool >/dev/null

venv="$root/build-deps/textstat-venv"
if [[ ! -f "$venv/.textstat-0.7.13" ]]; then
  python3 -m venv "$venv"
  "$venv/bin/python" -m pip install -q textstat==0.7.13
  touch "$venv/.textstat-0.7.13"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# textstat reads NLTK's cmudict; it is built from the same dictionary the build ships.
mkdir -p "$work/nltk/corpora/cmudict"
awk '{w=$1; v=1; if (match(w,/\(([0-9]+)\)$/)) {v=substr(w,RSTART+1,RLENGTH-2); w=substr(w,1,RSTART-1)}
     $1=""; sub(/#.*/,""); print w, v $0}' "$root/build-deps/language/cmudict.dict" \
  > "$work/nltk/corpora/cmudict/cmudict"

FOLIOFORGE_RESOURCES_DIR="$build/bin/resources" "$build/bin/readability_tool" "$work/scenes" "$runs"

NLTK_DATA="$work/nltk" "$venv/bin/python" - "$work/scenes" "$runs" <<'PY'
import pathlib, statistics, sys, time
import textstat
textstat.set_lang("en_US")
texts = [p.read_text(encoding="utf-8") for p in sorted(pathlib.Path(sys.argv[1]).glob("*.txt"))]
formulas = [textstat.flesch_reading_ease, textstat.flesch_kincaid_grade,
            textstat.automated_readability_index, textstat.coleman_liau_index,
            textstat.dale_chall_readability_score, textstat.gunning_fog, textstat.smog_index,
            textstat.spache_readability]
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    for text in texts + ["\n\n".join(texts)]:
        for f in formulas:
            f(text)
    times.append((time.perf_counter() - start) * 1000)
# textstat keeps recent results in small caches; the first run is the one without them.
print(f"textstat: median {statistics.median(times):.1f} ms over {len(times)} runs"
      f" (first run {times[0]:.1f} ms)")
PY
