// orvitools_window_bench --big: the window on one big text, step by step, beside orvitools-cli.
// Run the Release build (offscreen by default):
//   build-rel/bench/orvitools_window_bench --big [--size-mb N] [--step-timeout SECONDS]
//       [--cli PATH] [--only NAME[,NAME...]]
//
// The text is about N megabytes (default 200) of UTF-8, as orvitools-cli reads it: lines of mixed
// ASCII and Chinese words; hex-xor, hex-columns and hex-to-char get lines of hex digits, bin-to-hex
// lines of binary digits, json-format and json-minify lines of JSON records. The window finds the same text as its saved text. Steps, in this order:
//   start-up      from constructing the window until its edit control shows the saved text
//   every button  its operation's command-line name: a click in a freshly started window, on the
//                 button's page; file-md5 and c-header on a 1 GiB file of random bytes, chosen
//                 in the open-file dialog; regex-find is Find without a match; regex-replace
//                 swaps a word and the number after it
//   undo, redo    of Upper case, in one window
//   first-key     the first character typed at the start of the text, in a freshly started window
//   select-all    Ctrl+A (with the X primary selection where the platform has one)
//   copy          Ctrl+C of the whole text, selected before
//   paste         Ctrl+V of the whole text (copied before) over the whole text, selected
//   delete-selection  Delete of the whole text, selected
// The edit steps run the same keys the user presses; run them on a platform with a clipboard and
// a primary selection (QT_QPA_PLATFORM=xcb) to measure those too.
// One line per step, exactly:
//   step=NAME window_s=SECONDS cli_s=SECONDS peak_mb=MB stall_ms=MS
// window_s: from the queued click until the click has returned, the window is no longer busy and
// the result is painted. cli_s: orvitools-cli with the same operation and input (spawned, output
// to /dev/null, wall time), 0 where the command line has no such step. peak_mb: this process's
// peak resident memory during the step, in MiB (the peak is reset before the step). stall_ms: the
// longest time between two turns of the window's event loop during the step (a 1 ms timer notes
// each turn). Lines starting with "# " say the rest: the inputs, per step the system's load, the
// command line's peak and exit status and what the window shows after the step, and a summary
// against the goals (the window within twice the command line's time, no stall of 100 ms or more).
//
// A step that takes longer than the timeout (default 600 s) prints window_s=timeout (cli_s=timeout
// for the command line). While the window's thread is held by the step, nothing else can run, so
// the run ends there with exit status 3. The files live in a temporary folder removed at the end.
// --only names the steps to run (in the order above whatever order it names them in; undo and
// redo run together).

#include "bench/gui/BigTextBenchmark.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "app/OrviToolsDlg.h"
#include "app/TabControl.h"
#include "app/WorkspaceEdit.h"
#include "bench/Inputs.h"
#include "cli/Dispatcher.h"
#include "tests/support/ScriptedDialogs.h"
#include "util/Utf.h"
#include "workspace/MainWindowCore.h"
#include "workspace/SavedText.h"

extern char** environ;

namespace bench {

namespace {

constexpr std::uint64_t kMegabyte = 1000 * 1000;
constexpr std::uint64_t kBigFileBytes = std::uint64_t{1} << 30;
// The goals the summary checks.
constexpr double kTimeGoal = 2.0;
constexpr double kStallGoalMs = 100.0;
// How long a step that passed its timeout may take to end after Escape asked it to.
constexpr double kGraceSeconds = 60.0;

// Find's pattern, which the generated texts never match, and Replace's pattern and format.
constexpr char kNoMatchPattern[] = "OrviTools@nowhere";
constexpr char kReplacePattern[] = "([a-z]+) ([0-9]+)";
constexpr char kReplaceFormat[] = "$2 $1";

// The steps that edit the text with keys, in the order they run.
constexpr std::string_view kEditSteps[] = {"first-key", "select-all", "copy", "paste", "delete-selection"};

bool IsEditStep(std::string_view name)
{
    return std::find(std::begin(kEditSteps), std::end(kEditSteps), name) != std::end(kEditSteps);
}

// ---- options ----------------------------------------------------------------------------------

// A positive number, the whole word.
template <class Number> bool ParseNumber(const char* word, Number& value)
{
    const char* end = word + std::strlen(word);
    const auto [stop, error] = std::from_chars(word, end, value);
    return error == std::errc() && stop == end && value > 0;
}

std::vector<std::string> SplitAtCommas(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// ---- this process's memory --------------------------------------------------------------------

// Sets the peak resident size back to the present one. False where the system does not allow it.
bool ResetPeak()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

// The peak resident size in MiB (VmHWM), 0 when it cannot be read.
double PeakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // in kB
    return 0;
}

// The system's load average over the last minute, as /proc/loadavg gives it: the steps' times
// mean little when other work shares the processors.
std::string LoadAverage()
{
    std::ifstream loadAverage("/proc/loadavg");
    std::string lastMinute;
    loadAverage >> lastMinute;
    return lastMinute.empty() ? "?" : lastMinute;
}

// ---- the command line -------------------------------------------------------------------------

struct CliRun {
    bool ran = false;  // false: the step has no command line, or it could not be started
    bool timedOut = false;
    double seconds = 0;
    double peakMb = 0;
    int exitStatus = 0;     // or 128 + the signal that ended it
    std::string errorLine;  // the first line of its standard error
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits until the child ends or the timeout passes; true when it ended. The child stays a zombie
// for wait4 to collect its resource usage.
bool WaitForExit(pid_t pid, double timeoutSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0)
        return true;  // no pidfd: wait4 blocks, without a timeout
    bool ended = false;
    for (;;) {
        const double left = timeoutSeconds - SecondsSince(start);
        if (left <= 0)
            break;
        pollfd entry{pidFd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left * 1000.0, 60000.0)) + 1);
        if (ready > 0) {
            ended = true;
            break;
        }
        if (ready < 0 && errno != EINTR)
            break;
    }
    ::close(pidFd);
    return ended;
}

constexpr char kMeasureChild[] = "--measure-child";

// Spawns the command line on input (a file for its standard input), its output to /dev/null.
// It runs under this program's helper mode (MeasureChild), which forks it and reports its time
// and peak: a child spawned from here directly would count this big process's peak as its own,
// since the kernel keeps the peak of the memory a process had before its exec (the vfork'ed
// parent's, here).
CliRun RunCli(const std::string& cli, const std::vector<std::string>& arguments, const std::string& input,
              const std::string& errorFile, double timeoutSeconds)
{
    CliRun run;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string resultFile = errorFile + ".result";
    std::remove(resultFile.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{self, kMeasureChild, resultFile, cli};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        run.errorLine = "cannot start " + cli + ": " + std::strerror(spawnError);
        return run;
    }
    if (!WaitForExit(pid, timeoutSeconds)) {
        run.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::ifstream errors(errorFile);
    std::getline(errors, run.errorLine);
    std::ifstream result(resultFile);
    long peakKb = 0;
    if (result >> run.seconds >> peakKb >> run.exitStatus) {
        run.ran = true;
        run.peakMb = static_cast<double>(peakKb) / 1024.0;
    } else if (!run.timedOut) {
        run.errorLine = "cannot run " + cli + " (" + run.errorLine + ")";
    }
    run.ran = run.ran || run.timedOut;
    return run;
}

}  // namespace

bool IsMeasureChild(int argc, char** argv)
{
    return argc >= 4 && std::strcmp(argv[1], kMeasureChild) == 0;
}

int MeasureChild(int argc, char** argv)
{
    if (!IsMeasureChild(argc, argv))
        return 2;
    const auto start = std::chrono::steady_clock::now();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ends with this helper when the benchmark gives up on it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == parent)
            ::execv(argv[3], argv + 3);
        std::_Exit(127);
    }
    if (pid < 0)
        return 1;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    const double seconds = SecondsSince(start);
    std::ofstream result(argv[2], std::ios::trunc);
    result << seconds << ' ' << usage.ru_maxrss << ' '
           << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) << '\n';
    result.close();
    return result ? 0 : 1;
}

namespace {

// ---- the inputs -------------------------------------------------------------------------------

// One input text: the window's saved text in its own folder and the same text for the command line.
struct InputText {
    QString folder;         // holds OrviTools_Text.txt and the window's configuration
    std::string cliInput;   // UTF-8 with LF line ends, as orvitools-cli reads a pasted text
    std::size_t units = 0;  // the workspace text's length in UTF-16 units
    std::uint64_t bytes = 0;
};

// The length of text up to the first line end at which its UTF-8 with LF line ends (CR LF
// written as LF) reaches bytes; the whole text when it never does.
std::size_t CutAtUtf8Size(const std::u16string& text, std::uint64_t bytes)
{
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        // Each unit of a surrogate pair counts half of the pair's four bytes.
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        count += unit < 0x80 ? 1 : unit < 0x800 || surrogate ? 2 : 3;
        if (unit == u'\n' && count >= bytes)
            return i + 1;
    }
    return text.size();
}

bool WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

// Makes a text of that kind and about bytes of UTF-8 and writes it both ways into folder.
std::optional<InputText> MakeInputText(InputKind kind, const QString& folder, std::uint64_t bytes)
{
    InputText input;
    input.folder = folder;
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // A little more than needed, for the texts that take one byte per unit, then cut.
    std::u16string text = MakeInput(kind, static_cast<std::size_t>(bytes + bytes / 16) * sizeof(char16_t));
    text.resize(CutAtUtf8Size(text, bytes));
    input.units = text.size();
    {
        std::string utf8 = util::ToUtf8(text);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < utf8.size(); ++i)
            if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n'))
                utf8[kept++] = utf8[i];
        utf8.resize(kept);
        input.bytes = utf8.size();
        input.cliInput = (folder + QStringLiteral("/input.txt")).toStdString();
        if (!WriteFile(input.cliInput, utf8))
            return std::nullopt;
    }
    const QString savedText = folder + QLatin1Char('/') + QString::fromUtf16(workspace::kTextFileName);
    std::string error;
    if (!workspace::SaveSavedText(savedText.toStdU16String(), text, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(savedText), error.c_str());
        return std::nullopt;
    }
    return input;
}

bool WriteRandomFile(const std::string& path, std::uint64_t bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(14);
    std::vector<std::uint64_t> block(std::size_t{1} << 17);  // 1 MiB
    for (std::uint64_t written = 0; written < bytes && file; written += block.size() * sizeof(std::uint64_t)) {
        for (std::uint64_t& word : block)
            word = random();
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(std::min<std::uint64_t>(bytes - written, block.size() * 8)));
    }
    file.close();
    return static_cast<bool>(file);
}

// ---- the steps --------------------------------------------------------------------------------

enum class Source { Mixed, Hex, Bin, Json };

Source SourceOf(std::string_view operation)
{
    if (operation == "hex-xor" || operation == "hex-columns" || operation == "hex-to-char")
        return Source::Hex;
    if (operation == "bin-to-hex")
        return Source::Bin;
    if (operation == "json-format" || operation == "json-minify")
        return Source::Json;
    return Source::Mixed;
}

// What the watchdog says when the window's thread never comes back from a step.
struct Pending {
    std::string name;
    std::string cliField;
    bool measured = true;  // false: the unmeasured preparation of step name
};

// Ends the run when a step holds the window's thread past its time: prints the step as timed
// out, removes the temporary folder and exits (nothing else could run any more).
class Watchdog {
public:
    explicit Watchdog(std::string folder) : m_folder(std::move(folder)), m_thread([this] { Watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void Arm(const Pending& step, double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_step = step;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
        m_start = std::chrono::steady_clock::now();
        m_armed = true;
        m_changed.notify_all();
    }

    void Disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed) {
                if (m_step.measured)
                    std::printf("step=%s window_s=timeout cli_s=%s peak_mb=%.0f stall_ms=%.0f\n", m_step.name.c_str(),
                                m_step.cliField.c_str(), PeakMb(), SecondsSince(m_start) * 1000.0);
                else
                    std::printf("# preparing step %s took too long\n", m_step.name.c_str());
                std::printf("# the step still held the window's thread after %.0f s: the run ends here\n",
                            SecondsSince(m_start));
                std::fflush(stdout);
                std::error_code ignored;
                std::filesystem::remove_all(m_folder, ignored);
                std::_Exit(3);
            }
        }
    }

    std::string m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Pending m_step;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::time_point m_start;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the members it uses exist
};

struct Measure {
    double seconds = 0;
    double peakMb = 0;
    double stallMs = 0;
    bool timedOut = false;
};

struct Row {
    std::string name;
    Measure window;
    CliRun cli;
};

class BigTextBenchmark {
public:
    BigTextBenchmark(const BigTextOptions& options, const QString& folder)
        : m_options(options), m_folder(folder), m_watchdog(folder.toStdString())
    {}

    bool Prepare();
    void RunAll();
    void PrintSummary() const;

private:
    bool Wanted(std::string_view name) const
    {
        return m_options.only.empty() ||
               std::find(m_options.only.begin(), m_options.only.end(), name) != m_options.only.end();
    }
    const InputText& InputOf(Source source) const
    {
        switch (source) {
        case Source::Hex: return m_hex;
        case Source::Bin: return m_bin;
        case Source::Json: return m_json;
        case Source::Mixed: break;
        }
        return m_mixed;
    }

    // Starts the window in the input's folder as the user would; returns once the text is shown.
    void StartWindow(const std::string& step, const InputText& input);
    void StartWindowNow(const InputText& input);
    bool Shows(const InputText& input) const
    {
        return m_window && !m_window->IsBusy() && m_window->Edit()->Text().size() == input.units;
    }
    // The page button with that object name, its page shown as a user would select it.
    QAbstractButton* ShowButton(std::string_view objectName);

    // Runs start on the event loop (queued, as a click arrives) and turns the loop until start has
    // returned and finished() holds; then paints. Measures time, peak memory and the longest stall.
    Measure RunStep(const Pending& step, const std::function<void()>& start, const std::function<bool()>& finished);
    // Prepares step name: the same, unmeasured.
    void RunUnmeasured(const std::string& name, const std::function<void()>& start,
                       const std::function<bool()>& finished);

    CliRun RunCliStep(const cli::OperationInfo& operation);
    void Report(const std::string& name, const Measure& window, const CliRun& cli);

    void StartUpStep();
    void OperationStep(const cli::OperationInfo& operation);
    void HistorySteps();
    void EditStep(std::string_view name);

    BigTextOptions m_options;
    QString m_folder;
    std::string m_cli;
    std::string m_bigFile;
    InputText m_mixed;
    InputText m_hex;
    InputText m_bin;
    InputText m_json;
    workspace::ScriptedDialogs m_dialogs;
    std::unique_ptr<COrviToolsDlg> m_window;
    std::vector<Row> m_rows;
    bool m_peakResets = true;
    Watchdog m_watchdog;
};

bool BigTextBenchmark::Prepare()
{
    m_cli = m_options.cliPath.empty()
                ? (QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/orvitools-cli")).toStdString()
                : m_options.cliPath;
    if (::access(m_cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "orvitools_window_bench: no orvitools-cli at %s (--cli PATH)\n", m_cli.c_str());
        return false;
    }
    const std::uint64_t bytes = std::uint64_t{m_options.sizeMb} * kMegabyte;
    std::printf("# orvitools_window_bench --big: a text of %u MB, step timeout %.0f s, %s\n", m_options.sizeMb,
                m_options.stepTimeoutSeconds, m_cli.c_str());
    std::printf("# %u processors, load average %s\n", std::thread::hardware_concurrency(), LoadAverage().c_str());
    std::fflush(stdout);
    // The hex, binary and JSON inputs only where a step wanted reads them.
    const auto needed = [&](Source source) {
        return std::any_of(cli::Operations().begin(), cli::Operations().end(),
                           [&](const cli::OperationInfo& operation) {
                               return SourceOf(operation.name) == source && Wanted(operation.name);
                           });
    };
    const auto make = [&](bool wanted, InputKind kind, const char* name, InputText& input) {
        if (!wanted)
            return true;
        std::optional<InputText> made = MakeInputText(kind, m_folder + QLatin1Char('/') + QLatin1String(name), bytes);
        if (made)
            input = std::move(*made);
        return made.has_value();
    };
    if (!make(true, InputKind::MixedText, "text", m_mixed) ||
        !make(needed(Source::Hex), InputKind::HexLines, "hex", m_hex) ||
        !make(needed(Source::Bin), InputKind::BinLines, "bin", m_bin) ||
        !make(needed(Source::Json), InputKind::JsonLines, "json", m_json)) {
        std::fprintf(stderr, "orvitools_window_bench: cannot write the inputs in %s\n", qPrintable(m_folder));
        return false;
    }
    for (const InputText* input : {&m_mixed, &m_hex, &m_bin, &m_json})
        if (!input->folder.isEmpty())
            std::printf("# input %s: %llu bytes of UTF-8, %zu UTF-16 units in the workspace\n",
                        qPrintable(QDir(input->folder).dirName()), static_cast<unsigned long long>(input->bytes),
                        input->units);
    if (Wanted("file-md5") || Wanted("c-header")) {
        m_bigFile = (m_folder + QStringLiteral("/big.bin")).toStdString();
        if (!WriteRandomFile(m_bigFile, kBigFileBytes)) {
            std::fprintf(stderr, "orvitools_window_bench: cannot write %s\n", m_bigFile.c_str());
            return false;
        }
        std::printf("# file-md5 and c-header: a file of %llu bytes of random data\n",
                    static_cast<unsigned long long>(kBigFileBytes));
    }
    m_peakResets = ResetPeak();
    if (!m_peakResets)
        std::printf("# /proc/self/clear_refs is not writable: peak_mb is the peak of the whole run so far\n");
    std::fflush(stdout);
    return true;
}

void BigTextBenchmark::StartWindowNow(const InputText& input)
{
    QDir::setCurrent(input.folder);
    m_window = std::make_unique<COrviToolsDlg>(m_dialogs);
    m_window->Start();
}

void BigTextBenchmark::StartWindow(const std::string& step, const InputText& input)
{
    m_window.reset();
    m_dialogs = workspace::ScriptedDialogs();
    RunUnmeasured(
        step, [&] { StartWindowNow(input); }, [&] { return Shows(input); });
}

QAbstractButton* BigTextBenchmark::ShowButton(std::string_view objectName)
{
    auto* button = m_window->findChild<QAbstractButton*>(
        QString::fromLatin1(objectName.data(), static_cast<qsizetype>(objectName.size())));
    if (!button)
        return nullptr;
    for (const auto& [index, entry] : m_window->Pages())
        if (entry.pageWindow->isAncestorOf(button))
            m_window->Tab()->TabBar()->setCurrentIndex(index);
    QCoreApplication::processEvents();
    return button;
}

Measure BigTextBenchmark::RunStep(const Pending& step, const std::function<void()>& start,
                                  const std::function<bool()>& finished)
{
    Measure measure;
    if (m_peakResets)
        ResetPeak();
    m_watchdog.Arm(step, m_options.stepTimeoutSeconds + kGraceSeconds);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    const auto noteTurn = [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    };
    bool returned = false;
    bool escapeSent = false;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        noteTurn();
        if (returned && finished()) {
            loop.quit();
        } else if (!escapeSent && static_cast<double>(clock.elapsed()) > m_options.stepTimeoutSeconds * 1000.0) {
            // Work that lets the loop turn can be cancelled as the user would; the watchdog ends
            // the run if it does not stop.
            measure.timedOut = true;
            escapeSent = true;
            if (m_window)
                QTest::keyClick(m_window.get(), Qt::Key_Escape);
        }
    });
    ticker.start();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            start();
            returned = true;
        },
        Qt::QueuedConnection);
    loop.exec();
    // The result on screen: what the step left queued, then a full paint.
    QCoreApplication::processEvents();
    if (m_window)
        m_window->repaint();
    noteTurn();
    ticker.stop();
    m_watchdog.Disarm();

    measure.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    measure.stallMs = static_cast<double>(longestGap) / 1e6;
    measure.peakMb = PeakMb();
    return measure;
}

void BigTextBenchmark::RunUnmeasured(const std::string& name, const std::function<void()>& start,
                                     const std::function<bool()>& finished)
{
    RunStep({name, "0", false}, start, finished);
}

std::string CliField(const CliRun& cli)
{
    if (cli.timedOut)
        return "timeout";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", cli.ran ? cli.seconds : 0.0);
    return text;
}

CliRun BigTextBenchmark::RunCliStep(const cli::OperationInfo& operation)
{
    std::vector<std::string> arguments{std::string(operation.name)};
    if (operation.kind == cli::OperationKind::File)
        arguments.push_back(m_bigFile);
    if (operation.name == "regex-find")
        arguments.push_back(kNoMatchPattern);
    if (operation.name == "regex-replace") {
        arguments.push_back(kReplacePattern);
        arguments.push_back(kReplaceFormat);
    }
    const std::string input = operation.readsInput ? InputOf(SourceOf(operation.name)).cliInput : "/dev/null";
    CliRun run = RunCli(m_cli, arguments, input, (m_folder + QStringLiteral("/cli-errors.txt")).toStdString(),
                        m_options.stepTimeoutSeconds);
    if (!run.ran)
        std::printf("# %s\n", run.errorLine.c_str());
    return run;
}

// The start of a message on one line, for a comment line.
std::string OnOneLine(const std::u16string& text)
{
    std::u16string line;
    for (const char16_t unit : text) {
        const bool blank = unit == u'\r' || unit == u'\n' || unit == u'\t' || unit == u' ' || unit == u'\u3000';
        if (!blank)
            line += unit;
        else if (!line.empty() && line.back() != u' ')
            line += u' ';
        if (line.size() >= 80)
            break;
    }
    return util::ToUtf8(line);
}

void BigTextBenchmark::Report(const std::string& name, const Measure& window, const CliRun& cli)
{
    if (window.timedOut)
        std::printf("step=%s window_s=timeout cli_s=%s peak_mb=%.0f stall_ms=%.1f\n", name.c_str(),
                    CliField(cli).c_str(), window.peakMb, window.stallMs);
    else
        std::printf("step=%s window_s=%.3f cli_s=%s peak_mb=%.0f stall_ms=%.1f\n", name.c_str(), window.seconds,
                    CliField(cli).c_str(), window.peakMb, window.stallMs);
    std::string comment = "# step=" + name + " load=" + LoadAverage();
    if (cli.timedOut) {
        comment += " cli_killed_after_timeout";
    } else if (cli.ran) {
        char text[96];
        std::snprintf(text, sizeof text, " cli_peak_mb=%.0f cli_exit=%d", cli.peakMb, cli.exitStatus);
        comment += text;
        if (cli.exitStatus != 0 && !cli.errorLine.empty())
            comment += " cli_error=\"" + cli.errorLine + "\"";
    }
    if (m_window) {
        comment += " window_units=" + std::to_string(m_window->Edit()->Text().size()) +
                   " undo_count=" + std::to_string(m_window->m_workspace.m_undoCount);
        if (!m_dialogs.m_messages.empty())
            comment += " message=\"" + OnOneLine(m_dialogs.m_messages.back()) + "\"";
        if (m_dialogs.m_beeps != 0)
            comment += " beeps=" + std::to_string(m_dialogs.m_beeps);
    }
    std::printf("%s\n", comment.c_str());
    std::fflush(stdout);
    m_rows.push_back({name, window, cli});
}

void BigTextBenchmark::StartUpStep()
{
    m_window.reset();
    m_dialogs = workspace::ScriptedDialogs();
    const Measure measure = RunStep(
        {"start-up", "0"}, [&] { StartWindowNow(m_mixed); }, [&] { return Shows(m_mixed); });
    Report("start-up", measure, {});
    m_window.reset();
}

void BigTextBenchmark::OperationStep(const cli::OperationInfo& operation)
{
    const std::string name(operation.name);
    const std::string header = m_bigFile + ".h";
    const CliRun cli = RunCliStep(operation);
    std::remove(header.c_str());

    StartWindow(name, InputOf(SourceOf(name)));
    QAbstractButton* button = ShowButton(operation.button);
    if (!button) {
        std::printf("# step=%s: the window has no button %.*s\n", name.c_str(),
                    static_cast<int>(operation.button.size()), operation.button.data());
        m_window.reset();
        return;
    }
    if (name == "regex-find" || name == "regex-replace") {
        // Typed into the page's boxes before the click, as the user does.
        if (auto* pattern = m_window->findChild<QLineEdit*>(QStringLiteral("pattern")))
            pattern->setText(QString::fromUtf8(name == "regex-find" ? kNoMatchPattern : kReplacePattern));
        if (auto* format = m_window->findChild<QLineEdit*>(QStringLiteral("format")))
            format->setText(QString::fromUtf8(kReplaceFormat));
    }
    if (operation.kind == cli::OperationKind::File)
        m_dialogs.m_openFileAnswers.push_back(util::FromUtf8(m_bigFile).value_or(u""));

    const Measure measure = RunStep(
        {name, CliField(cli)}, [button] { button->click(); }, [&] { return !m_window->IsBusy(); });
    Report(name, measure, cli);
    m_window.reset();
    std::remove(header.c_str());
}

void BigTextBenchmark::HistorySteps()
{
    StartWindow("undo", m_mixed);
    QAbstractButton* upper = ShowButton("UpperCase");
    RunUnmeasured(
        "undo", [upper] { upper->click(); }, [&] { return !m_window->IsBusy(); });
    const std::pair<std::string, QAbstractButton*> steps[] = {{"undo", m_window->UndoButton()},
                                                              {"redo", m_window->RedoButton()}};
    for (const auto& [name, button] : steps) {
        const Measure measure = RunStep(
            {name, "0"}, [button = button] { button->click(); }, [&] { return !m_window->IsBusy(); });
        Report(name, measure, {});
    }
    m_window.reset();
}

void BigTextBenchmark::EditStep(std::string_view name)
{
    const std::string step(name);
    StartWindow(step, m_mixed);
    app::WorkspaceEdit* edit = m_window->Edit();
    edit->setFocus();
    const std::size_t units = m_mixed.units;
    const auto selectAll = [&] {
        RunUnmeasured(
            step, [edit] { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); },
            [edit, units] { return edit->SelectionEnd() == units; });
    };
    std::function<void()> keys;
    std::function<bool()> finished;
    if (name == "first-key") {
        keys = [edit] { QTest::keyClick(edit, Qt::Key_X); };
        finished = [edit, units] { return edit->Text().size() == units + 1; };
    } else if (name == "select-all") {
        keys = [edit] { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); };
        finished = [edit, units] { return edit->SelectionEnd() == units; };
    } else if (name == "copy") {
        selectAll();
        keys = [edit] { QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier); };
        finished = [] { return true; };
    } else if (name == "paste") {
        selectAll();
        RunUnmeasured(
            step, [edit] { QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier); }, [] { return true; });
        keys = [edit] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); };
        finished = [&] { return !m_window->IsBusy() && edit->Typed() && edit->Text().size() == units; };
    } else {
        selectAll();
        keys = [edit] { QTest::keyClick(edit, Qt::Key_Delete); };
        finished = [&] { return !m_window->IsBusy() && edit->Text().empty(); };
    }
    const Measure measure = RunStep({step, "0"}, keys, finished);
    Report(step, measure, {});
    m_window.reset();
}

void BigTextBenchmark::RunAll()
{
    if (Wanted("start-up"))
        StartUpStep();
    for (const cli::OperationInfo& operation : cli::Operations())
        if (Wanted(operation.name))
            OperationStep(operation);
    if (Wanted("undo") || Wanted("redo"))
        HistorySteps();
    for (const std::string_view name : kEditSteps)
        if (Wanted(name))
            EditStep(name);
    if (!m_bigFile.empty())
        std::remove(m_bigFile.c_str());
}

void BigTextBenchmark::PrintSummary() const
{
    std::printf("# summary: the window against the command line (goal: time at most %.0fx) and its longest stall "
                "(goal: under %.0f ms)\n",
                kTimeGoal, kStallGoalMs);
    std::printf("# %-20s %10s %10s %9s %6s %13s %11s %6s\n", "step", "window_s", "cli_s", "time_x", "goal",
                "peak_x (MiB)", "stall_ms", "goal");
    for (const Row& row : m_rows) {
        char timeRatio[32] = "-";
        const char* timeVerdict = "-";
        char peakRatio[32] = "-";
        if (row.cli.ran && !row.cli.timedOut && !row.window.timedOut && row.cli.seconds > 0) {
            const double ratio = row.window.seconds / row.cli.seconds;
            std::snprintf(timeRatio, sizeof timeRatio, "%.2f", ratio);
            timeVerdict = ratio <= kTimeGoal ? "yes" : "no";
            if (row.cli.peakMb > 0)
                std::snprintf(peakRatio, sizeof peakRatio, "%.2f", row.window.peakMb / row.cli.peakMb);
        }
        char window[32];
        std::snprintf(window, sizeof window, row.window.timedOut ? "timeout" : "%.3f", row.window.seconds);
        std::printf("# %-20s %10s %10s %9s %6s %13s %11.1f %6s\n", row.name.c_str(), window, CliField(row.cli).c_str(),
                    timeRatio, timeVerdict, peakRatio, row.window.stallMs,
                    row.window.stallMs < kStallGoalMs ? "yes" : "no");
    }
    std::fflush(stdout);
}

}  // namespace

std::optional<BigTextOptions> ParseBigTextOptions(int argc, char** argv, std::string& error)
{
    const bool big =
        std::any_of(argv + 1, argv + argc, [](const char* word) { return std::strcmp(word, "--big") == 0; });
    if (!big)
        return std::nullopt;
    BigTextOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (word == "--big")
            continue;
        if (word == "--size-mb" && value && ParseNumber(value, options.sizeMb)) {
            ++i;
        } else if (word == "--step-timeout" && value && ParseNumber(value, options.stepTimeoutSeconds)) {
            ++i;
        } else if (word == "--cli" && value) {
            options.cliPath = value;
            ++i;
        } else if (word == "--only" && value) {
            options.only = SplitAtCommas(value);
            ++i;
            for (const std::string& name : options.only) {
                if (name != "start-up" && name != "undo" && name != "redo" && !IsEditStep(name) &&
                    !cli::FindOperation(name)) {
                    error = "--only: no step is named '" + name +
                            "' (start-up, undo, redo, the edit steps and the operations of orvitools-cli --help)";
                    return std::nullopt;
                }
            }
        } else {
            error = "--big takes --size-mb N, --step-timeout SECONDS, --cli PATH and --only NAME[,NAME...], not '" +
                    word + (value ? "' (or a bad value)" : "'");
            return std::nullopt;
        }
    }
    return options;
}

int RunBigTextBenchmark(const BigTextOptions& options)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "orvitools_window_bench: no temporary folder: %s\n", qPrintable(folder.errorString()));
        return 1;
    }
    const QString previous = QDir::currentPath();
    int status = 0;
    {
        BigTextBenchmark benchmark(options, folder.path());
        if (benchmark.Prepare()) {
            benchmark.RunAll();
            benchmark.PrintSummary();
        } else {
            status = 1;
        }
    }
    QDir::setCurrent(previous);
    return status;
}

}  // namespace bench
