#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (under root,
# those that root's privileges would skip run again as "nobody"); then builds
# the core library and the hook tool again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs their tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs=$(nproc)

# The test build skips the ahead-of-time QML compiler, precompiles common
# headers, compiles the sources of one folder of a target together, keeps
# line tables only as debug information and links with mold: the same
# sources at a fraction of the build time and a quarter of the disk (a full
# debug build of every test is about 16 GB).
link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVEL_WERROR=ON \
  -DCORVEL_QML_CACHEGEN=OFF -DCORVEL_PCH=ON -DCORVEL_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${link[@]}" >/dev/null
cmake --build build/test -j "$jobs"
# Each GoogleTest executable leaves an XML report of its run here, so that the
# tests which skipped themselves for running as root can be found and run
# again as an unprivileged user (see scripts/test-unprivileged.py).
reports="$PWD/build/test/test-reports"
rm -rf "$reports"
GTEST_OUTPUT="xml:$reports/" ctest --test-dir build/test --output-on-failure -j "$jobs"
./scripts/test-unprivileged.py build/test "$reports"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVEL_WERROR=ON \
  -DCORVEL_BUILD_APP=OFF -DCORVEL_BUILD_BENCH=OFF -DCORVEL_SANITIZE=ON -DCORVEL_UNITY=ON "${link[@]}" >/dev/null
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
