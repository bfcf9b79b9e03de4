#pragma once
// Recipes: a chain of operations written as plain UTF-8 text, one step per line, "NAME [ARG...]",
// NAME as orvitools-cli names the operation, the arguments quoted as a POSIX shell quotes words
// ('...', "...", \). "#" at the start of a word begins a comment; blank lines are ignored.
// The same recipe runs in the window (as one step of the history) and on the command line, on
// the same operation table, so both give the same text.
//
//   # log lines to hex, eight digits a group
//   remove-blanks
//   regex-replace '(\d+)-(\d+)' '$2:$1'
//   ascii-hex
//   split8
//
// A file operation takes its file (file-md5 FILE, c-header FILE); regex-replace its pattern and
// format; regex-find its pattern and, optionally, the selection end to search from. The steps
// that only report (length, regex-find) can only end a recipe: what they report is its result.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Encoding.h"
#include "workspace/Operations.h"

namespace workspace {

struct RecipeStep {
    const OperationInfo* operation = nullptr;
    std::vector<std::u16string> arguments;  // the operation's own arguments
    std::size_t from = 0;                   // regex-find: the selection end to search from
    std::size_t line = 0;                   // the step's line in its recipe (1 for a step given alone)
};

struct Recipe {
    std::vector<RecipeStep> steps;
};

// One step as a line of a recipe. On a fault, nullopt and *error says what is wrong
// ("regex-replace takes 2 arguments"); a line without a step (blank, a comment) is nullopt with
// *error empty.
std::optional<RecipeStep> ParseStep(std::string_view line, std::string* error);

// A whole recipe. On a fault, nullopt and *error names the source and the line
// ("recipe.txt:3: regex-replace takes 2 arguments"). A recipe without steps, or with a reporting
// step before its end, is a fault too.
std::optional<Recipe> ParseRecipe(std::string_view text, std::string_view sourceName, std::string* error);

// Steps given one by one (each a line on its own, numbered from 1): the checks of ParseRecipe
// with "-e N" for the line.
std::optional<Recipe> ParseSteps(const std::vector<std::string>& steps, std::string* error);

// The step as a line that ParseStep reads back to the same step; words that need quotes get
// single quotes.
std::string FormatStep(const RecipeStep& step);
// The whole recipe, one line per step, each ending in LF.
std::string FormatRecipe(const Recipe& recipe);

// "step 2 (regex-replace)": how messages name a step.
std::string DescribeStep(const Recipe& recipe, std::size_t index);

// Whether the recipe's result is what its last step reports rather than a text.
bool EndsInReport(const Recipe& recipe);

// Whether every step maps each UTF-16 unit on its own (the chain can then stream).
bool IsUnitwise(const Recipe& recipe);

struct RecipeResult {
    RunResult::Status status = RunResult::Status::Ok;
    // The text after the last step, or what the last step reports; empty on a failure.
    std::u16string output;
    std::u16string error;        // Failed: why, in the words of the failing step
    std::size_t failedStep = 0;  // Failed: the index of the step that failed
    std::size_t unmappable = 0;  // characters the byte-level steps wrote as "?"
};

// Runs the steps one after another on text, each as its button runs it. The first step that
// fails ends the run. Long work bound to the thread (util/Progress.h) shows the steps as parts of
// one progress and stays cancellable through all of them: a cancel throws util::Cancelled.
RecipeResult RunRecipe(const Recipe& recipe, std::u16string text, util::Encoding encoding);

}  // namespace workspace
