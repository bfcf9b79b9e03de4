#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build folder build-fuzz) and runs each one for a few seconds
# on a copy of its seed corpus, so that a regression in any input format shows in CI.
# Fails on any crash, sanitizer report, broken property or timeout.
# Usage: scripts/fuzz-smoke.sh [SECONDS_PER_TARGET]   (default 5; BUILD_DIR overrides build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
build_dir=${BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVITOOLS_FUZZ=ON -DORVITOOLS_BUILD_GUI=OFF -DORVITOOLS_BUILD_BENCH=OFF
cmake --build "$build_dir" --target orvitools_fuzz
# The targets as fuzz/CMakeLists.txt names them.
mapfile -t targets <"$build_dir/fuzz/targets.txt"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The runs add what they find to the corpus they are given: give them copies, so the repository
# stays as it is, and write crash files into the scratch folder too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  # Patterns with backtracking are bounded by the engine's match limits; inputs stay small so
  # that one slow input is not taken for a hang.
  if "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
      >"$work/$target/log" 2>&1; then
    printf '%-22s %s\n' "$target" "$(grep -E '^#[0-9]+.*DONE' "$work/$target/log" | tail -1)"
  else
    printf '%-22s FAILED\n' "$target"
    tail -n 60 "$work/$target/log"
    for artifact in "$work/$target/artifacts"/*; do
      [[ -e "$artifact" ]] || continue
      printf 'reproducer %s (hex): %s\n' "$(basename "$artifact")" "$(od -An -tx1 -v "$artifact" | tr -d ' \n')"
    done
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz smoke failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz smoke passed: ${#targets[@]} targets, ${seconds}s each"
