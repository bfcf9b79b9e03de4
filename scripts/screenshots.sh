#!/usr/bin/env bash
# Renders the window on Qt's offscreen platform at a fixed size, one picture per page with a
# sample text of its own (tests/gui/ScreenshotTool.cpp), into res/screenshots/, and makes the
# PNGs small without changing a pixel (optipng). docs/manual.md shows one; the metainfo names them
# under the maker's address.
# Usage: scripts/screenshots.sh   (BUILD_DIR: the build folder, build by default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh optipng

build_dir=${BUILD_DIR:-build}
[[ -f $build_dir/CMakeCache.txt ]] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target orvitools_screenshots
mkdir -p res/screenshots
# A UTF-8 locale and the font fontconfig picks for Chinese, as on a desktop.
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build_dir/tests/gui/orvitools_screenshots" res/screenshots
optipng -quiet -o5 -strip all res/screenshots/*.png
ls -l res/screenshots/*.png
