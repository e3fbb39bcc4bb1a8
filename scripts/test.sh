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

# The shipped programs are stripped: no debug sections from the static runtime.
no_debug_sections() {
  local exe sections found=0
  for exe in out/*.exe; do
    sections=$(x86_64-w64-mingw32-objdump -h "$exe") || return 1
    if [[ $sections == *" .debug"* ]]; then
      echo "$exe carries debug sections"
      found=1
    fi
  done
  return $found
}
run no_debug_sections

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
