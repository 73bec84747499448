#!/usr/bin/env bash
# Project-wide find on the generated 200,000-word book beside ripgrep (Debian's `ripgrep`, a
# prerequisite of this benchmark only: installed here when missing, never by scripts/setup).
# Usage: bench/find_count.sh [BUILD_DIR] [RUNS]   (configured with -DFOLIO_BUILD_BENCH=ON)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"
runs="${2:-25}"

if ! command -v rg >/dev/null 2>&1; then
  echo "find_count: installing ripgrep"
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends ripgrep \
    >/dev/null
fi
rg --version | head -1

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here/.." -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
    -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${FOLIO_BENCH_JOBS:-4}" --target find_count >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/find_count" "$work/book" "$runs" 2> >(grep -v '^\[loadProject\] sync phases' >&2)
