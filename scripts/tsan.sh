#!/usr/bin/env bash
# Builds the tests of the parts that use threads with ThreadSanitizer in a build folder of its
# own and runs them: the core's work in two halves (line index, measure of lines, copies,
# removals, the sorts of lines), progress and cancel, shared texts, and the window's long work
# with its hand-over between the worker and the GUI thread. Only these test programs are built,
# to keep the leg short. Any report fails the program that made it, so this script fails.
# Usage: scripts/tsan.sh   (BUILD_DIR overrides build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-tsan}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVITOOLS_TSAN=ON -DORVITOOLS_BUILD_GUI=ON -DORVITOOLS_BUILD_BENCH=OFF

# Each program, and the tests in it that use threads (a gtest filter; * for all).
programs=(
  "tests/orvitools_editor_tests:*"
  "tests/orvitools_progress_tests:*"
  "tests/orvitools_ops_tests:Removals.*:StandardTools/*:NaturalOrder.*"
  "tests/gui/orvitools_gui_long_work_test:"
  "tests/gui/orvitools_gui_workspace_edit_test:"
)
targets=()
for entry in "${programs[@]}"; do
  program=${entry%%:*}
  targets+=("${program##*/}")
done
cmake --build "$build_dir" --target "${targets[@]}"

# halt_on_error: the first report ends the program with exit code 66. The suppressions cover
# only what happens inside Qt, which is not built with ThreadSanitizer (scripts/tsan.supp).
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
export QT_FATAL_WARNINGS=1
export XDG_RUNTIME_DIR=$PWD/$build_dir/tests/gui/xdg-runtime  # made by CMake, owner only
failed=0
for entry in "${programs[@]}"; do
  program=${entry%%:*}
  filter=${entry#*:}
  echo "== $program"
  if [[ -n $filter ]]; then
    LC_ALL=C "$build_dir/$program" --gtest_filter="$filter" --gtest_brief=1 || failed=1
  else
    LC_ALL=C.UTF-8 "$build_dir/$program" -silent || failed=1
  fi
done
exit $failed
