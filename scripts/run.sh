#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it. Extra arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVEL_BUILD_TESTS=OFF -DCORVEL_BUILD_BENCH=OFF \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/bin/quelby "$@"
