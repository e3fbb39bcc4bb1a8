#!/usr/bin/env bash
# Builds the Windows programs into out/: the feeders (x86_64) and Setup (i686).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake --preset win64 >/dev/null
cmake --build build/win64 -j "$jobs"
cmake --preset win32 >/dev/null
cmake --build build/win32 -j "$jobs"

mkdir -p out
shopt -s nullglob
for exe in build/win64/bulkpad_feeder/*.exe build/win64/reportpad_feeder/*.exe \
           build/win64/syspad_feeder/*.exe build/win32/setup/*.exe; do
  cp -f "$exe" out/
done
echo "Windows programs in $(pwd)/out:"
ls -1 out
