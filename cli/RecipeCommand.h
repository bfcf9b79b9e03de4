#pragma once
// orvitools-cli's chains: -e STEP (repeatable) or --recipe FILE runs the steps one after another
// on each input file (standard input when there is none), in memory; a chain of operations that
// map each unit on its own still streams. The results go to standard output one after another,
// to a folder (-o DIR, same base names) or back into each file (--in-place, atomically); -j N
// runs N files at once. A file that fails is named with the step on standard error and the others
// are still done (exit status 1); a bad chain exits with 2 before anything runs.

#include <cstddef>

namespace cli {

// The settings of the streaming path, as main reads them from the environment.
struct StreamSettings {
    bool wholeTextForced = false;
    std::size_t blockBytes = 0;
};

// Whether the command line runs a chain: -e or --recipe among its options.
bool AsksForChain(int argc, char** argv);

// Runs the chain that the command line gives; the exit status.
int RunChainCommand(int argc, char** argv, const StreamSettings& settings);

// The options of the chains, for --help.
extern const char kChainHelp[];

}  // namespace cli
