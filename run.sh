#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the window.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVITOOLS_BUILD_BENCH=OFF
cmake --build "$build_dir" --target orvitools orvitools-cli
exec "$build_dir/app/orvitools" "$@"
