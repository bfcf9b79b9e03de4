#!/usr/bin/env bash
# Builds the whole suite (core, orvitools-cli, the window and their tests; no benchmarks) with
# AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder and runs every test
# there. Any sanitizer report ends the test that made it with a failure, so this script fails.
# Usage: scripts/sanitize.sh   (BUILD_DIR overrides build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-asan}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVITOOLS_SANITIZE=ON -DORVITOOLS_BUILD_GUI=ON -DORVITOOLS_BUILD_BENCH=OFF
cmake --build "$build_dir"

# halt_on_error: the first report ends the program with a failure (ASan's exit code 1, UBSan's
# too, since the build has -fno-sanitize-recover=all). Leaks are checked in every test, the
# window's included; the suppressions name only libraries that are not ours (fontconfig and the
# font and system libraries under Qt keep caches until the process ends).
asan=halt_on_error=1:detect_leaks=1:print_stacktrace=1
asan+=:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export ASAN_OPTIONS=$asan
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j"$(nproc)"
