/*
 * Turns recipe text into a chain of operations, writes a chain back as text, and runs it over a
 * UTF-16 string. ParseRecipe and ParseSteps hand one line at a time to ParseStep, which splits it
 * into words, looks the first one up with FindOperation and checks the rest; CheckChain then
 * judges the chain as a whole. RunRecipe gives each step's output to the next as its input. A step
 * holds a bare pointer to its operation, and the code that formats, questions or runs steps
 * follows it without a null test, so a step built elsewhere must have it set.
 */
#include "workspace/Recipe.h"

#include <charconv>
#include <cstring>

#include "util/Progress.h"
#include "util/Utf.h"

namespace workspace {

namespace {

// CR counts as blank so that a line from a CRLF text, which ParseRecipe cuts at the LF alone,
// loses its trailing CR here.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words as a POSIX shell does with its quotes and backslashes, and nothing
// else: no expansions, no operators. A "#" at the start of a word ends the line.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string* error)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(): a pair of quotes with nothing between them opens a word
    // without adding to it, and '' must still come out as an empty argument.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Inside a word "#" is plain text, so a#b stays one word; '#b' in quotes passes this test
        // because its first character is the quote.
        if (!inWord && c == '#')
            break;
        inWord = true;
        if (c == '\\') {
            if (i + 1 >= line.size()) {
                *error = "a backslash ends the line";
                return std::nullopt;
            }
            word += line[i + 1];
            i += 2;
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos) {
                *error = "unterminated single quote";
                return std::nullopt;
            }
            // The end of the quotes does not end the word: 'a b'c goes on after the closing quote
            // and gives the single word "a bc".
            word.append(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            // Inside double quotes a backslash escapes only \ " $ ` and stays itself otherwise.
            for (++i;; ++i) {
                if (i >= line.size()) {
                    *error = "unterminated double quote";
                    return std::nullopt;
                }
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\\\"$`", line[i + 1]) != nullptr)
                    ++i;
                word += line[i];
            }
            ++i;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string CountText(int count)
{
    switch (count) {
    case 0: return "no arguments";
    case 1: return "1 argument";
    default: return std::to_string(count) + " arguments";
    }
}

// The steps that report end the recipe: the check of both ParseRecipe and ParseSteps.
bool CheckChain(const Recipe& recipe, const std::string& source, const std::string& separator, std::string* error)
{
    if (recipe.steps.empty()) {
        *error = source + ": no steps";
        return false;
    }
    for (std::size_t i = 0; i + 1 < recipe.steps.size(); ++i) {
        const RecipeStep& step = recipe.steps[i];
        // The separator fits the message to its caller: with length as the first of two steps,
        // ParseSteps gives "-e 1: length only reports" and ParseRecipe "recipe.txt:1: length only
        // reports".
        if (OnlyReports(*step.operation)) {
            *error = source + separator + std::to_string(step.line) + ": " + std::string(step.operation->name) +
                     " only reports; it can only be the last step";
            return false;
        }
    }
    return true;
}

// "#", quotes, blanks and the backslash are not in the set, because SplitWords would read them as
// something other than themselves.
bool IsPlainWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_-./:=+,@%^", c) != nullptr;
}

// Nothing can be escaped within single quotes, so a quote in the word closes them, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'. An empty word is written as '', since
// without quotes it would vanish from the line.
void AppendQuoted(std::string_view word, std::string& out)
{
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && IsPlainWordCharacter(c);
    if (plain) {
        out.append(word);
        return;
    }
    out += '\'';
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
}

}  // namespace

std::optional<RecipeStep> ParseStep(std::string_view line, std::string* error)
{
    // Callers tell a line without a step from a fault by whether *error is empty, so a message
    // from an earlier call has to go first.
    error->clear();
    std::optional<std::vector<std::string>> words = SplitWords(line, error);
    if (!words || words->empty())
        return std::nullopt;
    const std::string& name = words->front();
    RecipeStep step;
    step.line = 1;
    step.operation = FindOperation(name);
    if (!step.operation) {
        *error = "unknown operation '" + name + "'";
        return std::nullopt;
    }
    // The operation's name is among the words: "regex-replace a b" has three, so two arguments are
    // given.
    const int given = static_cast<int>(words->size()) - 1;
    const int wanted = step.operation->argumentCount;
    const bool isFind = step.operation->kind == OperationKind::Find;
    if (isFind ? (given < 1 || given > 2) : given != wanted) {
        *error = name + " takes " + (isFind ? "1 or 2 arguments: PATTERN [START]" : CountText(wanted));
        if (!isFind && wanted > 0)
            *error += ": " + std::string(step.operation->arguments);
        return std::nullopt;
    }
    if (isFind && given == 2) {
        const std::string& start = (*words)[2];
        // from_chars stops at the first character that is no digit, so its end is checked too:
        // "12x" reads as 12 but is refused because the x is left over. A number too large for
        // step.from is refused through fault.
        const auto [end, fault] = std::from_chars(start.data(), start.data() + start.size(), step.from);
        if (fault != std::errc() || end != start.data() + start.size()) {
            *error = name + ": the start must be a number, not '" + start + "'";
            return std::nullopt;
        }
        // The start now lives in step.from; left among the words, it would become an argument of
        // the operation as well.
        words->pop_back();
    }
    for (std::size_t i = 1; i < words->size(); ++i) {
        std::optional<std::u16string> argument = util::FromUtf8((*words)[i]);
        if (!argument) {
            *error = "argument " + std::to_string(i) + " is not UTF-8";
            return std::nullopt;
        }
        step.arguments.push_back(std::move(*argument));
    }
    return step;
}

std::optional<Recipe> ParseRecipe(std::string_view text, std::string_view sourceName, std::string* error)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);  // the byte order mark some editors write
    Recipe recipe;
    const std::string source(sourceName);
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // A last line without LF puts start one past the size, which ends the loop; a text that
        // ends in LF leaves start at the size, so no empty extra line is counted.
        start = end + 1;
        ++lineNumber;
        std::string fault;
        // The whole line is tested before it is split, so bad bytes in a comment are a fault too.
        if (!util::FromUtf8(line)) {
            fault = "not UTF-8";
        } else if (std::optional<RecipeStep> step = ParseStep(line, &fault)) {
            step->line = lineNumber;
            recipe.steps.push_back(std::move(*step));
            continue;
        }
        // An empty fault here means a blank line or a comment. It adds no step but has been
        // counted, so later messages still name the line as an editor numbers it.
        if (!fault.empty()) {
            *error = source + ":" + std::to_string(lineNumber) + ": " + fault;
            return std::nullopt;
        }
    }
    if (!CheckChain(recipe, source, ":", error))
        return std::nullopt;
    return recipe;
}

std::optional<Recipe> ParseSteps(const std::vector<std::string>& steps, std::string* error)
{
    Recipe recipe;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string fault;
        std::optional<RecipeStep> step = ParseStep(steps[i], &fault);
        // Unlike a line of a recipe text, a step given on its own may not be blank or a comment:
        // that becomes "no operation".
        if (!step) {
            *error = "-e " + std::to_string(i + 1) + ": " + (fault.empty() ? "no operation" : fault);
            return std::nullopt;
        }
        step->line = i + 1;
        recipe.steps.push_back(std::move(*step));
    }
    if (!CheckChain(recipe, "-e", " ", error))
        return std::nullopt;
    return recipe;
}

std::string FormatStep(const RecipeStep& step)
{
    std::string line(step.operation->name);
    for (const std::u16string& argument : step.arguments) {
        line += ' ';
        AppendQuoted(util::ToUtf8(argument), line);
    }
    // A start of 0 is left out because it is what ParseStep assumes without one: "regex-find x 0"
    // is written back as "regex-find x".
    if (step.operation->kind == OperationKind::Find && step.from != 0)
        line += ' ' + std::to_string(step.from);
    return line;
}

std::string FormatRecipe(const Recipe& recipe)
{
    std::string text;
    for (const RecipeStep& step : recipe.steps)
        text += FormatStep(step) + '\n';
    return text;
}

std::string DescribeStep(const Recipe& recipe, std::size_t index)
{
    // The index counts from 0 and the text from 1; at() throws std::out_of_range for an index past
    // the last step.
    return "step " + std::to_string(index + 1) + " (" + std::string(recipe.steps.at(index).operation->name) + ")";
}

bool EndsInReport(const Recipe& recipe)
{
    if (recipe.steps.empty())
        return false;
    return OnlyReports(*recipe.steps.back().operation);
}

bool IsUnitwise(const Recipe& recipe)
{
    for (const RecipeStep& step : recipe.steps)
        if (!step.operation->unitwise)
            return false;
    // An empty recipe answers false, although no step has spoken against it.
    return !recipe.steps.empty();
}

RecipeResult RunRecipe(const Recipe& recipe, std::u16string text, util::Encoding encoding)
{
    // Each step writes only into its own copy of the workspace: the work may still be cancelled
    // until the caller writes the recipe's result.
    const util::ScopedStaysCancellable staysCancellable;
    RecipeResult result;
    const auto count = static_cast<std::uint32_t>(recipe.steps.size());
    // The steps share one run of progress, in equal parts.
    util::ProgressPasses passes(static_cast<int>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const RecipeStep& step = recipe.steps[i];
        // The first step uses the part that is current from the start, so three steps make two
        // calls of Next.
        if (i > 0)
            passes.Next();
        util::CheckCancelled();
        // The text is moved into the step and refilled from its output below. After a failure it
        // is not handed back, so a caller that wants to keep the original must hold its own copy.
        RunResult ran = RunOperation(*step.operation, step.arguments, std::move(text), step.from, encoding);
        result.unmappable += ran.unmappable;
        if (ran.status == RunResult::Status::Failed) {
            result.status = RunResult::Status::Failed;
            result.error = std::move(ran.error);
            result.failedStep = i;
            return result;
        }
        text = std::move(ran.output);
    }
    result.output = std::move(text);
    return result;
}

}  // namespace workspace
