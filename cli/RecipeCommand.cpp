/*
 * Runs a chain of text operations over standard input or a list of files and writes the results to
 * standard output, to a folder or back into the files. RunChainCommand reads the options and the
 * steps, refuses combinations that cannot work before any input is read, and hands the rest to a
 * ChainRun. That object either streams a single input through one composed unit map or takes each
 * input whole through decoding, the steps and delivery. With several jobs, worker threads process
 * the files while the calling thread collects the results in input order.
 */
#include "cli/RecipeCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/ShellText.h"
#include "cli/Transcoding.h"
#include "cli/UnitwiseStream.h"
#include "util/AtomicFile.h"
#include "util/Encoding.h"
#include "util/FileDescriptor.h"
#include "util/FileState.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "workspace/Recipe.h"

namespace cli {

const char kChainHelp[] = "Chains (the operands are then input files; none: standard input):\n"
                          "  -e STEP                              run STEP (\"NAME [ARGUMENTS]\", quoted as in\n"
                          "                                       a shell); repeat it for a chain of steps\n"
                          "  --recipe FILE                        run the steps of FILE, one per line (# comments)\n"
                          "  -o DIR                               write each result to DIR under the file's name\n"
                          "  --in-place                           write each result back into its file\n"
                          "  -j N                                 run N files at once\n";

namespace {

// 1 means that at least one input failed, though the others were still tried; 2 means that the
// command stopped before it processed an input.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Standard error is shared by the workers and the progress line.
std::mutex g_errorLock;
// Read and written only under g_errorLock. True while a progress line stands on the terminal and
// has to be erased before anything else is printed.
bool g_progressShown = false;

void PrintError(const std::string& message)
{
    const std::lock_guard lock(g_errorLock);
    if (g_progressShown) {
        // Goes back to the first column and erases to the end of the line, so that the message
        // does not run into the rest of the progress text.
        std::fputs("\r\033[K", stderr);
        g_progressShown = false;
    }
    std::fprintf(stderr, "orvitools-cli: %s\n", message.c_str());
}

// Called before a ChainRun starts its threads, so it takes no lock. It returns the exit code so
// that a caller can print and leave in one statement.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "orvitools-cli: %s\nTry 'orvitools-cli --help'.\n", message.c_str());
    return kExitUsage;
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

enum class Destination { StandardOutput, Folder, InPlace };

// Once ReadOptions has accepted them, steps and recipeFile are not both given, nor are folder and
// inPlace. Empty inputs stand for standard input. An empty optional means that the option was
// absent, which differs from an empty value.
struct Options {
    std::vector<std::string> steps;  // -e
    std::optional<std::string> recipeFile;
    std::vector<std::string> inputs;
    std::optional<std::string> folder;
    bool inPlace = false;
    bool raw = false;
    unsigned jobs = 1;
    std::optional<std::string> encodingName;
    std::optional<std::string> fromName;  // --from NAME|auto: the inputs' encoding
    std::optional<std::string> toName;    // --to NAME: the results'
};

// The encodings of the inputs and the results, as --from and --to give them.
struct Transcoding {
    std::optional<InputEncoding> from;
    util::Encoding to = util::Encoding::Utf8;
    // Whether the bytes are anything but UTF-8 on either side: the chain then runs on whole texts.
    bool Needed() const
    {
        // Naming UTF-8 outright with --from changes nothing and still allows streaming; detection
        // does not, because the encoding is unknown until the bytes have been looked at.
        return (from && (from->detect || from->encoding != util::Encoding::Utf8)) || to != util::Encoding::Utf8;
    }
};

// What one input gave: on standard output in a parallel run its bytes wait here for their turn.
struct FileResult {
    bool ok = true;
    std::string output;
};

// Holds a reference to the options, which must outlive it and stay unchanged while it runs.
// Process may run on several threads at once: the recipe and the unit map are assigned in the
// constructor only, and the count of finished files is atomic.
class ChainRun {
public:
    ChainRun(const Options& options, workspace::Recipe recipe, util::Encoding encoding, Transcoding transcoding,
             const StreamSettings& settings)
        : m_options(options), m_recipe(std::move(recipe)), m_encoding(encoding), m_transcoding(transcoding),
          m_settings(settings)
    {
        // Composing a unit map is tried only when the bytes are UTF-8 on both sides and the recipe
        // counts as unitwise. Otherwise m_images stays empty and each input is read whole.
        if (!settings.wholeTextForced && !transcoding.Needed() && workspace::IsUnitwise(m_recipe)) {
            // The chain as one map of units: each operation's map derived once by running it,
            // then followed step by step, so the streaming path gives exactly the steps' result
            // at a cost that a long recipe does not multiply by every unit.
            std::map<const OperationInfo*, std::optional<UnitImages>> byOperation;
            // These pointers lead into the map's nodes, which stay in place when more operations
            // are added. The steps upper, lower, upper derive two maps and list three pointers.
            std::vector<const UnitImages*> steps;
            for (const workspace::RecipeStep& step : m_recipe.steps) {
                auto [at, added] = byOperation.try_emplace(step.operation);
                if (added)
                    at->second = DeriveUnitImages(*step.operation);
                if (!at->second) {
                    // One operation without a map spoils the whole chain: clearing the list leaves
                    // m_images empty, so no partial chain is ever composed.
                    steps.clear();
                    break;
                }
                steps.push_back(&*at->second);
            }
            if (!steps.empty())
                m_images = ComposeUnitImages(steps);
        }
    }

    int Run();

private:
    // Each input: to standard output (written now, or kept in the result for its turn), to the
    // folder or back into itself.
    FileResult Process(std::size_t index, bool writeNow);
    bool StreamToOutput(const std::string& name, int input);
    std::optional<std::u16string> RunOnText(const std::string& name, std::string bytes, bool& failed,
                                            util::Utf8Faults& replaced);
    // read: the input file as it was opened (an in-place result replaces only that file);
    // keepOriginal: the text is not the file's exactly, so its bytes are kept beside it first.
    bool Deliver(const std::string& name, std::size_t index, std::u16string_view text, bool writeNow,
                 FileResult& result, const struct stat* read, bool keepOriginal);
    bool FromStandardInput(std::size_t index) const
    {
        // The empty list is tested first, because Run still calls Process(0) then and there is no
        // element 0 to look at.
        return m_options.inputs.empty() || m_options.inputs[index] == "-";
    }
    // The input as messages name it: bytes that are not UTF-8 escaped.
    std::string NameOf(std::size_t index) const
    {
        return FromStandardInput(index) ? std::string("standard input")
                                        : util::EscapedFileName(m_options.inputs[index]);
    }
    std::string TargetOf(std::size_t index) const;
    void ShowProgress(bool finished);

    const Options& m_options;
    workspace::Recipe m_recipe;
    util::Encoding m_encoding;
    Transcoding m_transcoding;
    StreamSettings m_settings;
    std::optional<UnitImages> m_images;
    std::atomic<std::size_t> m_filesDone{0};
    util::WorkProgress m_progress;  // the steps of the file that runs alone
};

// Valid only with --in-place or a folder, since it dereferences the folder otherwise. With -o out,
// the input in/a.txt goes to out/a.txt: the input's own directories are dropped.
std::string ChainRun::TargetOf(std::size_t index) const
{
    if (m_options.inPlace)
        return m_options.inputs[index];
    return (std::filesystem::path(*m_options.folder) / std::filesystem::path(m_options.inputs[index]).filename())
        .string();
}

// Needs m_images to be set. A write failure is reported without the input's name, because the
// fault lies with the shared output.
bool ChainRun::StreamToOutput(const std::string& name, int input)
{
    const StreamOutcome outcome = StreamUnitwise(*m_images, m_options.raw, input, STDOUT_FILENO, m_settings.blockBytes);
    switch (outcome.status) {
    case StreamOutcome::Status::Ok: return true;
    case StreamOutcome::Status::InvalidUtf8:
        PrintError(name + ": not valid UTF-8 (byte offset " + std::to_string(outcome.badOffset) + ")");
        return false;
    case StreamOutcome::Status::ReadFailed:
        PrintError(name + ": cannot read: " + SystemError(outcome.error));
        return false;
    case StreamOutcome::Status::WriteFailed:
        PrintError("cannot write standard output: " + SystemError(outcome.error));
        return false;
    }
    return false;
}

// Takes one input's bytes through conversion, decoding and the steps. An empty return means that
// the reason has already been printed; replaced tells Process whether bytes were substituted on
// the way.
std::optional<std::u16string> ChainRun::RunOnText(const std::string& name, std::string bytes, bool& failed,
                                                  util::Utf8Faults& replaced)
{
    if (m_transcoding.from) {
        std::string error;
        std::optional<std::string> utf8 = InputAsUtf8(bytes, *m_transcoding.from, &error, &replaced);
        if (!utf8) {
            PrintError(name + " " + error);
            failed = true;
            return std::nullopt;
        }
        // Replaced bytes are a warning and the run goes on. The same count later makes Deliver
        // keep a copy of the original before an in-place write.
        if (replaced.count != 0)
            PrintError(name + ": " + DescribeReplaced(replaced));
        bytes = std::move(*utf8);
    }
    std::size_t badOffset = 0;
    std::optional<std::u16string> text = DecodeInput(bytes, m_options.raw, badOffset);
    // Assigning a new string releases the buffer, where clear() would usually keep it, so the raw
    // bytes do not take up memory beside the text while the steps run.
    bytes = std::string();
    if (!text) {
        PrintError(name + ": not valid UTF-8 (byte offset " + std::to_string(badOffset) + ")");
        failed = true;
        return std::nullopt;
    }
    workspace::RecipeResult result = workspace::RunRecipe(m_recipe, std::move(*text), m_encoding);
    // Reported before the status is looked at, so the note appears even when a later step failed.
    // By itself it does not make the file fail.
    if (result.unmappable != 0)
        PrintError(name + ": " + std::to_string(result.unmappable) + " character(s) cannot be held in " +
                   util::Describe(m_encoding).name + " and became \"?\"");
    if (result.status == workspace::RunResult::Status::Failed) {
        PrintError(name + ": " + workspace::DescribeStep(m_recipe, result.failedStep) + ": " +
                   util::ToUtf8(ToShellLineBreaks(result.error)));
        failed = true;
        return std::nullopt;
    }
    // Needs at least one step in the recipe. Ending the line here also means that Process finds a
    // line feed at the end and adds no second one between files.
    if (m_recipe.steps.back().operation->kind == workspace::OperationKind::Find)
        result.output += u'\n';
    // The output is a member, so a plain return would copy the whole text; the move avoids that.
    return std::move(result.output);
}

// Writes the finished text to one of three places: a target file, standard output at once, or the
// result's buffer for a later turn. False means that the input counts as failed.
bool ChainRun::Deliver(const std::string& name, std::size_t index, std::u16string_view text, bool writeNow,
                       FileResult& result, const struct stat* read, bool keepOriginal)
{
    const util::Encoding to = m_transcoding.to;
    std::size_t unmappable = 0;
    // Captures the counter by reference, so it prints the value that encoding has left there by
    // the time of the call, and nothing when that is zero.
    const auto reportUnmappable = [&] {
        if (unmappable != 0)
            PrintError(name + ": " + std::to_string(unmappable) + " character(s) cannot be held in " +
                       util::Describe(to).name + " and became \"?\"");
    };
    if (m_options.folder || m_options.inPlace) {
        const std::string target = TargetOf(index);
        const std::string shownTarget = util::EscapedFileName(target);
        // In place, the file read is the file replaced, and nothing else; in a folder, nothing
        // stands at the name but a regular file (never a link out of the folder).
        util::AtomicFile file(target, m_options.inPlace ? util::AtomicFile::Target::FollowLinks
                                                        : util::AtomicFile::Target::RegularFileOnly);
        // The comparison uses what fstat said about the descriptor that was read, so a file put at
        // that path in the meantime does not match it.
        if (m_options.inPlace && read)
            file.RequireUnchanged(*read);
        // The copy has to come before file.Open and Commit. If it cannot be made, the method
        // returns here and the only original is not replaced.
        if (m_options.inPlace && keepOriginal) {
            std::string keptAs;
            std::string error;
            if (!util::KeepCopyBeside(target, "original", keptAs, &error)) {
                PrintError(name + ": not written: its original bytes could not be kept beside it first: " + error);
                return false;
            }
            PrintError(name + ": its original bytes are kept in " + util::EscapedFileName(keptAs));
        }
        // The order matters: each && stops at the first failure, so Commit is reached only after
        // the whole text has been encoded and written.
        const bool written =
            file.Open() &&
            EncodeText(
                text, m_options.raw, [&file](std::string_view bytes) { return file.Write(bytes); }, to, &unmappable) &&
            file.Commit();
        if (!written) {
            PrintError(name + ": cannot write " + shownTarget + ": " + file.Error());
            return false;
        }
        // A replaced file is a new one under this name, so other hard links still lead to the old
        // content. That is worth a message but is no failure.
        if (file.OtherNames() != 0)
            PrintError(shownTarget + " had " + std::to_string(file.OtherNames()) +
                       " other name(s) (hard links): they keep the old content");
        reportUnmappable();
        return true;
    }
    if (writeNow) {
        if (!WriteText(STDOUT_FILENO, text, m_options.raw, to, &unmappable)) {
            PrintError("cannot write standard output: " + SystemError(errno));
            return false;
        }
        reportUnmappable();
        return true;
    }
    // A worker must not write to standard output itself, as its file's turn may not have come. The
    // bytes are collected and Run writes them in order.
    const bool encoded = EncodeText(
        text, m_options.raw,
        [&result](std::string_view bytes) {
            result.output.append(bytes);
            return true;
        },
        to, &unmappable);
    reportUnmappable();
    return encoded;
}

// Handles one input from opening to delivery and prints its own errors, so the caller needs only
// ok. writeNow is true when files run one after another and false on a worker thread.
FileResult ChainRun::Process(std::size_t index, bool writeNow)
{
    FileResult result;
    const std::string name = NameOf(index);
    const bool fromStandardInput = FromStandardInput(index);
    // The file by its own bytes: a name that is not UTF-8 is passed on as it is.
    const int fd = fromStandardInput ? STDIN_FILENO : ::open(m_options.inputs[index].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        PrintError(name + ": cannot read: " + SystemError(errno));
        result.ok = false;
        return result;
    }
    // Standard input is not given to the guard, which owns only descriptors opened here.
    const util::FileDescriptor closed(fromStandardInput ? -1 : fd);
    struct stat read {};
    // Asks about the open descriptor and not the path, so the answer describes the very file whose
    // bytes are read below.
    const bool identified = !fromStandardInput && ::fstat(fd, &read) == 0;
    // One input streams; of several, each is read whole, so that the next can start on a line of
    // its own.
    if (m_images && writeNow && m_options.inputs.size() <= 1 && !m_options.folder && !m_options.inPlace) {
        // Streaming writes as it reads, which is why it needs writeNow and no target file. None of
        // the whole-text work below happens then.
        result.ok = StreamToOutput(name, fd);
        return result;
    }
    std::optional<std::string> bytes = util::ReadAll(fd);
    if (!bytes) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        PrintError(name + ": cannot read: " + SystemError(error));
        result.ok = false;
        return result;
    }
    bool failed = false;
    util::Utf8Faults replaced;
    std::optional<std::u16string> text = RunOnText(name, std::move(*bytes), failed, replaced);
    // As sed does: a result that another one follows on standard output ends its last line.
    if (text && !m_options.folder && !m_options.inPlace && index + 1 < m_options.inputs.size() && !text->empty() &&
        text->back() != u'\n')
        *text += m_options.raw ? u"\n" : u"\r\n";
    // Without a text nothing is delivered, so a failed step leaves an in-place file as it was. The
    // address of read is passed only if fstat succeeded.
    result.ok =
        text && Deliver(name, index, *text, writeNow, result, identified ? &read : nullptr, replaced.count != 0);
    return result;
}

void ChainRun::ShowProgress(bool finished)
{
    // The same lock as in PrintError keeps a message and a redraw from mixing, and guards
    // g_progressShown.
    const std::lock_guard lock(g_errorLock);
    if (finished) {
        if (g_progressShown)
            std::fputs("\r\033[K", stderr);
        g_progressShown = false;
        return;
    }
    // An empty list still means one input, so the total shown is 1 and not 0.
    const std::size_t files = std::max<std::size_t>(1, m_options.inputs.size());
    std::string line =
        "\rorvitools-cli: " + std::to_string(m_filesDone.load()) + "/" + std::to_string(files) + " file(s)";
    const double fraction = m_progress.Fraction();
    // A negative fraction means that there is nothing to show. The cast cuts decimals off: 0.427
    // is shown as 42%.
    if (m_options.jobs == 1 && fraction >= 0)
        line += ", " + std::to_string(static_cast<int>(fraction * 100)) + "% of the current one";
    std::fputs((line + "\033[K").c_str(), stderr);
    std::fflush(stderr);
    g_progressShown = true;
}

int ChainRun::Run()
{
    const std::size_t count = std::max<std::size_t>(1, m_options.inputs.size());
    const bool toOutput = !m_options.folder && !m_options.inPlace;
    // More threads than files would find nothing to do: -j 8 with three files starts three
    // workers, and a single file takes the sequential path.
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(m_options.jobs, count));

    // The progress line: on a terminal, once the work has taken a second.
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool allDone = false;
    std::thread reporter;
    if (::isatty(STDERR_FILENO)) {
        reporter = std::thread([&] {
            std::unique_lock lock(doneLock);
            // A run that ends within the first second returns here and never draws a line. The
            // predicate also covers work that was done before the wait began.
            if (doneChanged.wait_for(lock, std::chrono::seconds(1), [&] { return allDone; }))
                return;
            while (!doneChanged.wait_for(lock, std::chrono::milliseconds(200), [&] { return allDone; }))
                ShowProgress(false);
        });
    }

    bool ok = true;
    if (workers <= 1) {
        // Ties the progress of the work on this thread to m_progress, which the reporter thread
        // reads.
        const util::ScopedProgress bound(m_progress);
        for (std::size_t i = 0; i < count; ++i) {
            // Process stands before && ok so that it is called even after an earlier file has
            // failed.
            ok = Process(i, true).ok && ok;
            ++m_filesDone;
        }
    } else {
        // The workers take the files in turn; on standard output the results are written in the
        // files' order as soon as each one's turn has come.
        std::vector<std::optional<FileResult>> results(count);
        std::mutex resultLock;
        std::condition_variable resultReady;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                // The atomic increment hands each index to one worker only. A worker that draws an
                // index of count or more has no file left and ends.
                for (std::size_t i = next++; i < count; i = next++) {
                    FileResult result = Process(i, false);
                    ++m_filesDone;
                    const std::lock_guard lock(resultLock);
                    results[i] = std::move(result);
                    resultReady.notify_all();
                }
            });
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_lock lock(resultLock);
            // Waits for this particular slot. If file 2 is finished before file 0, its result
            // stays in slot 2 until files 0 and 1 have been dealt with.
            resultReady.wait(lock, [&] { return results[i].has_value(); });
            FileResult result = std::move(*results[i]);
            results[i].reset();
            // Released before writing, so that a slow reader of standard output does not keep the
            // workers from storing their results.
            lock.unlock();
            // The output of a failed file is not written. After a write error the loop still goes
            // on, so that the remaining results are collected.
            if (toOutput && result.ok && !util::WriteAll(STDOUT_FILENO, result.output)) {
                PrintError("cannot write standard output: " + SystemError(errno));
                result.ok = false;
            }
            ok = result.ok && ok;
        }
        // The threads use locals of this block by reference, so they must have ended before it is
        // left.
        for (std::thread& thread : threads)
            thread.join();
    }

    if (reporter.joinable()) {
        {
            // Setting the flag under the lock keeps the change from falling between the reporter's
            // check and its wait, where the notification would be missed.
            const std::lock_guard lock(doneLock);
            allDone = true;
        }
        doneChanged.notify_all();
        // Joined before the line is erased; otherwise the reporter could draw it once more
        // afterwards.
        reporter.join();
        ShowProgress(true);
    }
    return ok ? 0 : kExitFailure;
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; advances i past it.
std::optional<std::string> OptionValue(int argc, char** argv, int& i, const std::string& name)
{
    const std::string word = argv[i];
    // The following word is taken as it is, even if it starts with a dash. With no word left the
    // result is empty, which callers turn into their own message.
    if (word == name) {
        if (i + 1 >= argc)
            return std::nullopt;
        return std::string(argv[++i]);
    }
    // Relies on the caller having matched "name=" already. For "--to=NAME" the name has 4
    // characters, so the value starts at 5; "--to=" gives an empty string, not a missing value.
    return word.substr(name.size() + 1);
}

// The equals sign is part of the match, so "--fromage" is not taken for --from. Names with a
// single dash, such as -o, have no form with "=".
bool IsOption(const std::string& word, const std::string& name)
{
    return word == name || (name.starts_with("--") && word.starts_with(name + "="));
}

// Reads the options; a usage error's message when they are wrong.
std::optional<std::string> ReadOptions(int argc, char** argv, Options& options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" is an input, namely standard input. After "--" each word is an input, even
        // one that starts with a dash.
        if (optionsEnded || word == "-" || !word.starts_with("-")) {
            options.inputs.push_back(word);
            continue;
        }
        const auto value = [&](const char* name) { return OptionValue(argc, argv, i, name); };
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "-e") {
            const std::optional<std::string> step = value("-e");
            if (!step)
                return "-e needs a step";
            options.steps.push_back(*step);
        } else if (IsOption(word, "--recipe")) {
            if (options.recipeFile)
                return "--recipe is given twice";
            options.recipeFile = value("--recipe");
            if (!options.recipeFile)
                return "--recipe needs a file";
        } else if (word == "-o") {
            options.folder = value("-o");
            if (!options.folder)
                return "-o needs a folder";
        } else if (word == "--in-place") {
            options.inPlace = true;
        } else if (word == "--raw") {
            options.raw = true;
        } else if (word == "-j") {
            const std::optional<std::string> number = value("-j");
            unsigned jobs = 0;
            // The whole word must be digits: "4x" stops before the x and is refused. An empty
            // word, or a number too big for unsigned, leaves jobs at 0 and is refused by the last
            // test.
            if (!number ||
                std::from_chars(number->data(), number->data() + number->size(), jobs).ptr !=
                    number->data() + number->size() ||
                jobs == 0)
                return "-j needs a number of files to run at once";
            options.jobs = jobs;
        } else if (IsOption(word, "--encoding")) {
            options.encodingName = value("--encoding");
            if (!options.encodingName)
                return "--encoding needs a name";
        } else if (IsOption(word, "--from")) {
            options.fromName = value("--from");
            if (!options.fromName)
                return "--from needs an encoding name or auto";
            // Digits are regex-find's start for one operation; in a chain it is the step's own.
            if (!options.fromName->empty() && options.fromName->find_first_not_of("0123456789") == std::string::npos)
                return "a chain takes regex-find's start as the step's second argument, not --from";
        } else if (IsOption(word, "--to")) {
            options.toName = value("--to");
            if (!options.toName)
                return "--to needs an encoding name";
        } else {
            return "unknown option '" + word + "'";
        }
    }
    // Checks between options wait until all words are read, since the options may come in any
    // order.
    if (!options.steps.empty() && options.recipeFile)
        return "give the steps with -e or with --recipe, not both";
    if (options.folder && options.inPlace)
        return "-o and --in-place exclude each other";
    // Standard input, implied here by the empty list, has no file name from which a target could
    // be made.
    if ((options.folder || options.inPlace) && options.inputs.empty())
        return std::string(options.inPlace ? "--in-place" : "-o") + " needs input files";
    for (const std::string& input : options.inputs)
        if (input == "-" && (options.folder || options.inPlace))
            return "standard input has no name to write under";
    if (options.folder) {
        // Two files of the same name would overwrite each other's result.
        std::map<std::string, std::string> byName;
        for (const std::string& input : options.inputs) {
            const std::string name = std::filesystem::path(input).filename().string();
            // With -o out, a/x.txt and b/x.txt both lead to out/x.txt, so the second is refused
            // and the message names the first.
            const auto [at, added] = byName.emplace(name, input);
            if (!added)
                return input + " and " + at->second + " would both be written to " + *options.folder + "/" + name;
        }
    }
    return std::nullopt;
}

// The files named more than once (by another path or another of their names) are done once, so
// that a result is never computed again from a result: -j 1 and -j N give the same.
void DropRepeatedFiles(std::vector<std::string>& inputs)
{
    std::vector<std::string> kept;
    std::map<std::pair<dev_t, ino_t>, std::string> seen;
    for (std::string& input : inputs) {
        struct stat info {};
        // stat follows links, so a link and its target share one device and inode pair and the
        // first name given wins. A file that stat cannot find is kept, so that Process reports the
        // error.
        if (::stat(input.c_str(), &info) == 0) {
            const auto [at, added] = seen.emplace(std::pair(info.st_dev, info.st_ino), input);
            if (!added) {
                PrintError(util::EscapedFileName(input) + " is the same file as " + util::EscapedFileName(at->second) +
                           ": done once");
                continue;
            }
        }
        kept.push_back(std::move(input));
    }
    inputs = std::move(kept);
}

// Takes the steps from the -e words or from the recipe file, which ReadOptions has made sure are
// not both given. On failure the message is in error and nothing is printed yet.
std::optional<workspace::Recipe> ReadRecipe(const Options& options, std::string& error)
{
    if (!options.recipeFile)
        return workspace::ParseSteps(options.steps, &error);
    const int fd = ::open(options.recipeFile->c_str(), O_RDONLY | O_CLOEXEC);
    const util::FileDescriptor closed(fd);
    // ReadAll is not tried when open has failed, so errno below still holds the reason that open
    // gave.
    std::optional<std::string> text = fd < 0 ? std::nullopt : util::ReadAll(fd);
    if (!text) {
        const int readError = errno;
        error = *options.recipeFile + ": cannot read: " + SystemError(readError);
        return std::nullopt;
    }
    return workspace::ParseRecipe(*text, *options.recipeFile, &error);
}

}  // namespace

// Only -e and --recipe make a chain; options such as -o or -j alone do not. The search stops at
// "--", because the words after it are inputs.
bool AsksForChain(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--")
            return false;
        if (word == "-e" || IsOption(word, "--recipe"))
            return true;
    }
    return false;
}

// Returns the process's exit code. The checks run from the options to the steps and then to the
// targets, and each fault ends the command through UsageError before ChainRun opens an input.
int RunChainCommand(int argc, char** argv, const StreamSettings& settings)
{
    Options options;
    if (const std::optional<std::string> fault = ReadOptions(argc, argv, options))
        return UsageError(*fault);
    std::string error;
    std::optional<workspace::Recipe> recipe = ReadRecipe(options, error);
    if (!recipe)
        return UsageError(error);

    // This is the encoding that steps use for bytes inside the text. It is separate from --from
    // and --to, which concern the bytes of the files themselves.
    util::Encoding encoding = util::Encoding::CodePage936;
    if (options.encodingName) {
        bool used = false;
        // An --encoding that no step would use is refused instead of ignored, so that nobody
        // believes it had an effect.
        for (const workspace::RecipeStep& step : recipe->steps)
            used = used || step.operation->takesEncoding;
        if (!used)
            return UsageError("--encoding belongs to " + workspace::ListOperations(workspace::TakesEncoding) +
                              ", and no step is one of them");
        const std::optional<util::Encoding> found = util::FindEncoding(*options.encodingName);
        if (!found)
            return UsageError("unknown encoding '" + *options.encodingName + "'");
        encoding = *found;
    }
    if (options.inPlace && workspace::EndsInReport(*recipe))
        return UsageError("--in-place would replace each file with what " +
                          std::string(recipe->steps.back().operation->name) + " reports");
    if (options.folder) {
        std::error_code made;
        std::filesystem::create_directories(*options.folder, made);
        if (made)
            return UsageError("cannot make the folder " + util::EscapedFileName(*options.folder) + ": " +
                              made.message());
        // A result never replaces its input (-o . or the inputs' own folder): that is --in-place.
        for (const std::string& input : options.inputs) {
            // Built in the same way as in TargetOf, so the path compared is the path written. With
            // -o in, the input in/a.txt would lead to itself and is refused.
            const std::string target =
                (std::filesystem::path(*options.folder) / std::filesystem::path(input).filename()).string();
            if (util::SameFile(target, input))
                return UsageError(util::EscapedFileName(input) + " would be written over itself in " +
                                  util::EscapedFileName(*options.folder) + " (--in-place rewrites files)");
        }
    }
    // Needed only in place, where a second pass would read the first one's result. It must come
    // before ChainRun is built, which refers to this list.
    if (options.inPlace)
        DropRepeatedFiles(options.inputs);
    Transcoding transcoding;
    if (options.fromName) {
        transcoding.from = ParseInputEncoding(*options.fromName);
        if (!transcoding.from)
            return UsageError("unknown encoding '" + *options.fromName + "'");
    }
    if (options.toName) {
        const std::optional<util::Encoding> found = util::FindEncoding(*options.toName);
        if (!found)
            return UsageError("unknown encoding '" + *options.toName + "'");
        transcoding.to = *found;
    }
    // The recipe is moved from here on; the options stay in this function and outlive the run.
    ChainRun run(options, std::move(*recipe), encoding, transcoding, settings);
    return run.Run();
}

}  // namespace cli
