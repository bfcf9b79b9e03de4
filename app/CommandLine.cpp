/*
 * Checks the arguments word by word and either ends the start with an exit status or lets it go
 * on. Qt's options are only recognised and stepped over here; argv stays unchanged for Qt to read.
 * DisplayStartGuard then swaps Qt's message handler for one that copies messages into a list, and
 * its destructor replays them through the earlier handler. The list and the earlier handler are
 * globals of this file, so two guards must not overlap.
 */
#include "app/CommandLine.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

namespace {

constexpr char kProgram[] = "orvitools";

// Qt's standard options (QGuiApplication, QApplication and the xcb platform), which Qt takes
// with one dash or two. The ones with a value take it as the next word; style, stylesheet and
// the QML debugger also as NAME=VALUE.
struct QtOption {
    // Without dashes; compared exactly, case included.
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};
// Only these accept NAME=VALUE: -style=fusion passes, while -platform=xcb is reported as unknown.
constexpr std::string_view kJoinedValueOptions[] = {"style", "stylesheet", "qmljsdebugger"};

const char* const kHelp = "用法：orvitools [选项]\n"
                          "\n"
                          "打开 OrviTools 工具箱的窗口：一段大文本在上，几页按钮在下；每个按钮变换整段文本，\n"
                          "每次修改都可以撤销。文本与所选页面保存在当前文件夹的 OrviTools_Text.txt 与\n"
                          "__OrviTools_config__.cfg 中。\n"
                          "\n"
                          "选项：\n"
                          "  --state-folder    这两个文件改存在 $XDG_STATE_HOME/orvitools（未设置时为\n"
                          "                    ~/.local/state/orvitools），桌面菜单以此启动\n"
                          "  -h, --help        显示本帮助并退出\n"
                          "  -V, --version     显示版本并退出\n"
                          "\n"
                          "另接受 Qt 的标准选项，如 -platform NAME、-style NAME、-reverse。\n"
                          "\n"
                          "退出状态：0 正常关闭，1 无法打开窗口（如没有图形显示），2 命令行有误。\n"
                          "在命令行中执行同样的操作：orvitools-cli --help\n";

// Used as a printf format with a single string argument, so a literal percent sign added here must
// be doubled.
const char* const kVersionFormat = "orvitools (OrviTools) %s\n"
                                   "Copyright (c) 2026 The OrviTools developers.\n"
                                   "License: MIT <https://opensource.org/licenses/MIT>.\n"
                                   "This is free software: you are free to change and redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\n";

// Standard output written whole: a full disk or a closed output is an error, not a success.
int FinishOutput()
{
    // The text may still sit in the buffer, so only the flush shows whether it can be written;
    // ferror also catches a failure of an earlier write.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return 0;
    // Copied at once, because the fprintf below may change errno.
    const int error = errno;
    std::fprintf(stderr, "%s: 无法写入标准输出：%s\n", kProgram, std::strerror(error));
    return 1;
}

// One line, as the GNU tools give it, with the way to the help.
int UsageError(const std::string& what)
{
    std::fprintf(stderr, "%s: %s（用法见 orvitools --help）\n", kProgram, what.c_str());
    return kExitUsage;
}

// The Qt option that word names, with its dashes and any =VALUE taken off.
const QtOption* FindQtOption(std::string_view word, bool& joinedValue)
{
    // The caller has already dealt with "-", "--" and words without a dash, so at least one
    // character of the name is left.
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    const std::size_t equals = word.find('=');
    joinedValue = equals != std::string_view::npos;
    // Without an equals sign the count is npos and the whole word is the name. "--style=fusion"
    // gives "style" with joinedValue true.
    const std::string_view name = word.substr(0, equals);
    for (const QtOption& option : kQtOptions) {
        if (option.name != name)
            continue;
        if (!joinedValue)
            return &option;
        // A known name with =VALUE that is not in this list, such as -reverse=1, runs through to
        // the null result.
        for (const std::string_view joined : kJoinedValueOptions)
            if (joined == name)
                return &option;
    }
    return nullptr;
}

}  // namespace

// Words are judged from left to right and the first one that decides ends the loop: "--help --bad"
// prints the help, "--bad --help" is a usage error.
std::optional<int> HandleCommandLine(int argc, char** argv)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnded || word == "-" || !word.starts_with('-'))
            return UsageError("多余的参数 '" + std::string(word) + "'");
        if (word == "--") {
            // The program takes no operands, so "--" alone is accepted but a word after it is an
            // error, even one with a dash.
            optionsEnded = true;
            continue;
        }
        if (word == "-h" || word == "--help") {
            std::fputs(kHelp, stdout);
            return FinishOutput();
        }
        if (word == "-V" || word == "--version") {
            std::printf(kVersionFormat, ORVITOOLS_VERSION_STRING);
            return FinishOutput();
        }
        bool joinedValue = false;
        const QtOption* option = FindQtOption(word, joinedValue);
        if (option == nullptr)
            return UsageError("未知选项 '" + std::string(word) + "'");
        // The increment steps over the value, so the loop never judges it as an option: in "-title
        // --help" the second word is the title. It runs only for an option whose value is a
        // separate word; reaching argc means that word is absent.
        if (option->takesValue && !joinedValue && ++i >= argc)
            return UsageError("选项 '" + std::string(word) + "' 需要一个值");
    }
    return std::nullopt;
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
    std::string file, function, category;  // the context's strings, copied: they end with the call
    int line;
};
std::vector<HeldMessage> g_heldMessages;
QtMessageHandler g_previousHandler = nullptr;

// Undoes the replacement of null by "" in HoldMessage, which is needed because a std::string
// cannot be built from a null pointer.
const char* OrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // The platform plugin could not start: no display, or none that Qt can reach.
        std::fprintf(stderr, "%s: 无法打开窗口：没有可用的图形显示（DISPLAY 或 WAYLAND_DISPLAY 未设置或无法连接）\n",
                     kProgram);
        // Leaves at once, without exit handlers or static destructors. Returning would let Qt go
        // on to its abort.
        std::_Exit(1);
    }
    HeldMessage held{type,
                     text,
                     context.file ? context.file : "",
                     context.function ? context.function : "",
                     context.category ? context.category : "",
                     context.line};
    g_heldMessages.push_back(std::move(held));
}

}  // namespace

DisplayStartGuard::DisplayStartGuard()
{
    g_previousHandler = qInstallMessageHandler(HoldMessage);
}

DisplayStartGuard::~DisplayStartGuard()
{
    // Put back before the replay: otherwise qt_message_output would call HoldMessage again, which
    // would append to the list while the loop walks through it.
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& held : g_heldMessages) {
        // The context only borrows these pointers; the held strings outlive the call.
        const QMessageLogContext context(OrNull(held.file), held.line, OrNull(held.function), OrNull(held.category));
        qt_message_output(held.type, context, held.text);
    }
    g_heldMessages.clear();
}

}  // namespace app
