#!/usr/bin/env bash
# The writing goals' two figures: the median time of a content write with the session and
# status-bar figures it updates (the goals part should stay well under 50 µs), and the sample
# project from the picker's answer to the open project (under 500 ms).
# Usage: bench/goals.sh [BUILD_DIR] [WRITES]
#   BUILD_DIR  an existing build folder gets the benchmarks switched on; a new one is configured
#              as a Release build of the core and the benchmarks only
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"

if [[ -f "$build/build.ninja" ]]; then
  cmake "$build" -DFOLIO_BUILD_BENCH=ON >/dev/null
else
  cmake -S "$here/.." -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
    -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j4 --target goals_bench >/dev/null
"$build/bin/goals_bench" "" "${2:-2000}"
