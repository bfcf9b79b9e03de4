#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the threaded parts built with
# ThreadSanitizer, and each fuzz target briefly on its seed corpus; last the two Debian packages.
# Exits non-zero on any failure.
# Build folders: build/ (BUILD_DIR), build-asan/, build-tsan/, build-fuzz/, build-release/.
# TEST_QUICK=1 skips the sanitizer, fuzz and package stages for a quick local run; CI always runs
# them.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# Every C++ file keeps the style of .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j"$(nproc)"

if [[ "${TEST_QUICK:-0}" != 1 || -n "${CI:-}" ]]; then
  BUILD_DIR=build-asan scripts/sanitize.sh
  BUILD_DIR=build-tsan scripts/tsan.sh
  BUILD_DIR=build-fuzz scripts/fuzz-smoke.sh 5
fi

# The Debian packages from a hardened Release build (folder build-release/): with the stages
# above, or alone with TEST_PACKAGE=1. The test says why it skips where dpkg's tools or lintian
# are missing.
if [[ "${TEST_QUICK:-0}" != 1 || -n "${CI:-}" || "${TEST_PACKAGE:-0}" == 1 ]]; then
  BUILD_DIR=build-release tests/package_test.sh
fi
