#!/usr/bin/env bash
# Runs every test: host unit tests (ASan+UBSan), thread tests (TSan), the
# Windows programs end to end under Wine, the fuzz targets briefly, and the
# benchmarks once (to keep them building and running; figures are measured
# by hand, see bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/build-windows.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

# One Wine prefix per test run, shared by every end-to-end test.
export WINEPREFIX="${root}/build/wineprefix"
export WINEDEBUG=-all
export PADFEED_WINE=/usr/lib/wine/wine64
rm -rf "$WINEPREFIX"
"$PADFEED_WINE" wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w || true

status=0
run() { echo "== $*"; "$@" || status=1; }

cmake --preset host >/dev/null
run cmake --build build/host -j "$jobs"
run ctest --test-dir build/host -j "$jobs" --timeout 300

cmake --preset host-tsan >/dev/null
run cmake --build build/host-tsan -j "$jobs"
run ctest --test-dir build/host-tsan -j "$jobs" --timeout 300

cmake --preset fuzz >/dev/null
run cmake --build build/fuzz -j "$jobs"
run ctest --test-dir build/fuzz -j "$jobs" --timeout 120

cmake --preset bench >/dev/null
run cmake --build build/bench -j "$jobs"
shopt -s nullglob
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] && run "$b" --benchmark_min_time=0.01 >/dev/null
done

/usr/lib/wine/wineserver -k 2>/dev/null || true
[ $status -eq 0 ] && echo "all test stages passed" || echo "some test stage FAILED"
exit $status
