// The recovery copies of a big text under steady typing: how many copies are written, how long
// each takes, and what the typing feels meanwhile (the time of each keystroke and the longest
// time the event loop did not turn). The window runs offscreen in a temporary folder with its
// own state folder.
//
//   orvitools_recovery_bench [--size-mb N] [--seconds S] [--key-ms K] [--no-recovery 1]
//
// N MB of ASCII lines as the saved text (100), S seconds of typing (60), one key every K ms (100);
// --no-recovery 1 runs the same typing without copies, for comparison.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/OrviToolsDlg.h"
#include "app/RecoverySaver.h"
#include "app/WorkspaceEdit.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Recovery.h"

namespace {

struct Options {
    int sizeMb = 100;
    int seconds = 60;
    int keyMs = 100;
    bool noRecovery = false;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--size-mb") == 0)
            options.sizeMb = value;
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = value;
        else if (std::strcmp(argv[i], "--key-ms") == 0)
            options.keyMs = value;
        else if (std::strcmp(argv[i], "--no-recovery") == 0)
            options.noRecovery = value != 0;
    }
    return options;
}

void WriteSavedText(const QString& path, int sizeMb)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    const std::string line = std::string(78, 'a') + "\r\n";
    std::string block;
    for (int i = 0; i < 1024 * 1024 / 80; ++i)
        block += line;
    for (int mb = 0; mb < sizeMb; ++mb)
        out << block;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const Options options = ParseOptions(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir work;
    QTemporaryDir state;
    if (!work.isValid() || !state.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    WriteSavedText(work.filePath(QStringLiteral("OrviTools_Text.txt")), options.sizeMb);

    workspace::ScriptedDialogs dialogs;
    COrviToolsDlg window(dialogs);
    // Without copies: a folder that cannot be made (the window says so once, to the script).
    window.SetRecoveryFolder(options.noRecovery
                                 ? std::filesystem::path("/proc/orvitools-no-recovery")
                                 : workspace::RecoveryFolder(state.path().toStdString(), work.path().toStdString()));
    window.Start();
    if (!QTest::qWaitFor([&] { return window.TextLoaded() && !window.IsBusy() && window.Recovery(); }, 600000))
        return 1;
    app::WorkspaceEdit* edit = window.Edit();
    edit->setFocus();
    // Typing at the end, where a keystroke moves no text of its own.
    edit->SetSelection(edit->Text().size(), edit->Text().size());
    std::printf("# text: %d MB, %zu units; typing one key every %d ms for %d s\n", options.sizeMb, edit->Text().size(),
                options.keyMs, options.seconds);

    // The event loop's turns: the longest gap between two ticks of a 5 ms timer.
    QElapsedTimer sinceTick;
    double longestStallMs = 0;
    QTimer stallMeter;
    stallMeter.setInterval(5);
    QObject::connect(&stallMeter, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });

    std::vector<double> keyMs;
    QTimer typing;
    typing.setInterval(options.keyMs);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QElapsedTimer key;
        key.start();
        edit->InsertText(u"x");
        keyMs.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
    });
    // The first keystroke copies the text out of the history it shares (not the copies' doing).
    edit->InsertText(u"x");
    sinceTick.start();
    stallMeter.start();
    typing.start();
    QTest::qWait(options.seconds * 1000);
    typing.stop();
    stallMeter.stop();
    const bool upToDate = !options.noRecovery && QTest::qWaitFor([&] { return window.Recovery()->UpToDate(); }, 120000);

    const app::RecoverySaver::Statistics& stats = window.Recovery()->Stats();
    std::printf("copies_written=%d abandoned=%d failed=%d longest_key_wait_for_copy_ms=%.1f keystrokes=%zu "
                "key_median_ms=%.3f key_max_ms=%.3f longest_stall_ms=%.1f up_to_date=%d\n",
                stats.written, stats.abandoned, stats.failed, stats.longestWaitMs, keyMs.size(), Median(keyMs),
                keyMs.empty() ? 0.0 : *std::max_element(keyMs.begin(), keyMs.end()), longestStallMs, upToDate ? 1 : 0);
    for (std::size_t i = 0; i < stats.seconds.size(); ++i)
        std::printf("copy %zu: %.0f MB in %.2f s\n", i + 1, static_cast<double>(stats.bytes[i]) / 1e6,
                    stats.seconds[i]);
    return 0;
}
