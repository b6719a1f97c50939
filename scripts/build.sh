#!/usr/bin/env bash
# Configures and builds everything into ./build (Release with debug info):
# the game, the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_BUILD_TESTS=ON -DKES_BUILD_BENCH=ON >/dev/null
cmake --build build --parallel "$(nproc)"
