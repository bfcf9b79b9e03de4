#pragma once
// The window on one big text, step by step, beside orvitools-cli (orvitools_window_bench --big).
// How to run it and what it prints: BigTextBenchmark.cpp.

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct BigTextOptions {
    unsigned sizeMb = 200;            // the text's size in megabytes of UTF-8 (10^6 bytes)
    double stepTimeoutSeconds = 600;  // a step (window or command line) that takes longer is given up
    std::string cliPath;              // orvitools-cli; empty: the one built beside the benchmark
    std::vector<std::string> only;    // the steps to run; empty: every step
};

// The options when the arguments ask for the big-text run (--big), nullopt otherwise. A word it
// does not know, or a bad value, sets error instead.
std::optional<BigTextOptions> ParseBigTextOptions(int argc, char** argv, std::string& error);

// Runs the steps and prints their lines; needs the QApplication. The exit status: 0, or 1 when
// the run could not be prepared.
int RunBigTextBenchmark(const BigTextOptions& options);

// The helper mode that runs orvitools-cli for the big-text run and measures it:
//   orvitools_window_bench --measure-child RESULT_FILE PROGRAM [ARGUMENTS...]
// forks and runs PROGRAM, waits for it and writes its wall seconds, peak resident KiB and exit
// status (128 + the signal that ended it) to RESULT_FILE. The exit status: 0, or 1 on a failure.
bool IsMeasureChild(int argc, char** argv);
int MeasureChild(int argc, char** argv);

}  // namespace bench
