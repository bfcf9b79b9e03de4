#pragma once
// Every operation of the toolbox, declared once: its command, its button (page, caption, object
// name, place), what the window says of it, and how the command line and the recipes name and
// run it. The pages, the command palette, orvitools-cli's dispatch and --help, the recipes, the
// shell completions and the manual page are all made from this table or read it, so adding an
// operation is one row here plus its command (docs/hacking.md walks through it).

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "workspace/MainWindow.h"
#include "workspace/Protocol.h"

// A text the window shows, kept in the core untranslated: the window looks it up with
// QCoreApplication::translate(context, text). lupdate finds these when told
//   lupdate -tr-function-alias QT_TRANSLATE_NOOP+=ORVITOOLS_TRANSLATABLE ...
// and the context must be a string literal for it, so every use spells kTranslationContext out.
#define ORVITOOLS_TRANSLATABLE(context, text) text

namespace workspace {

// The translation context of the table's captions and descriptions.
inline constexpr char kTranslationContext[] = "OperationTable";

// One tab page: its label (translatable) and the object name of its widget. The order of the
// page table is the order of the tabs, the index ShowPage takes and the one stored under
// "current_tab_index".
struct PageInfo {
    const char* caption;
    std::string_view objectName;
};

// The pages of a fixed layout of their own; any other page flows its buttons in table order.
inline constexpr std::string_view kGeneralPage = "generalPage";
inline constexpr std::string_view kProgrammerPage = "programmerPage";
inline constexpr std::string_view kExcelPage = "excelPage";
inline constexpr std::string_view kRegularExpressionPage = "regularExpressionPage";
// The Programmer page's two group boxes, "C/C++" and "Java", by their object names.
inline constexpr std::string_view kCGroup = "cGroup";
inline constexpr std::string_view kJavaGroup = "javaGroup";

// Where a button stands on a page of a fixed layout, in that page's dialog units; its least size.
// group names the group box that holds it (its object name), on pages that have them. A row
// without a place (all zero) is on a flowing page: its button takes the least size of the
// pages' buttons and the place after the rows before it, in table order.
struct ButtonPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string_view group = {};
};

// What an operation takes and prints, beyond the text on standard input.
enum class OperationKind {
    Text,    // prints the workspace text after the operation
    File,    // the same; its one argument is a file path, made absolute as a file dialog gives it
    Report,  // prints what the operation reports in its message (the length statistics)
    Find,    // prints the found selection; takes --from, the selection end to search from
};

// An operation's own arguments (regex-replace: pattern and format), as its page or the command
// line gives them. A file operation asks the dialog services for its file instead.
using OperationArguments = std::span<const std::u16string>;
using OperationCommand = CommandResult (*)(IMainWindow& window, OperationArguments arguments);

// The command line's own way with an operation whose result from UTF-8 input can be written
// without making the workspace text (the orders of lines): it hands write the bytes that the
// whole text's result gives, with each break as it came when raw, as LF otherwise; false as soon
// as write returns false. The input is valid UTF-8.
using Utf8Writer = std::function<bool(std::string_view bytes)>;
using Utf8Runner = bool (*)(std::string_view utf8, bool raw, const Utf8Writer& write);

struct OperationInfo {
    // The button.
    std::string_view page;    // the objectName of its page
    const char* caption;      // translatable
    std::string_view button;  // its object name; also what a recording notes (IMainWindow::OperationRan)
    ButtonPlace place = {};
    OperationCommand command = nullptr;
    // What it does, in the window's language: the button's tooltip and accessible description.
    // Translatable.
    const char* description = nullptr;
    // The command palette's pinyin alias, spelled without tones (what the caption says, or what
    // the button does); and the pinyin initials it is found by when they are not those of the
    // caption.
    std::string_view pinyin = {};
    std::string_view initials = {};

    // The command line and the recipes.
    std::string_view name;  // the operation's name in orvitools-cli and in recipes
    OperationKind kind = OperationKind::Text;
    std::string_view arguments = {};  // e.g. "FILE", "PATTERN FORMAT"
    int argumentCount = 0;
    bool readsInput = true;      // false: standard input is ignored
    std::string_view help = {};  // its line in --help, the completions and the manual page
    // True when the result is each UTF-16 unit's own image, one unit or none, whatever the units
    // around it: such an operation can run on the text a piece at a time.
    bool unitwise = false;
    // True for the byte-level operations: --encoding (the window's byte encoding) chooses their
    // bytes (ascii-hex, hex-to-char, length).
    bool takesEncoding = false;
    // True when the command line may write the result's hex digits as they are made (ascii-hex):
    // the same bytes as the whole result, without holding it.
    bool streamsHex = false;
    // When the command line may run it on its UTF-8 input as it came: how.
    Utf8Runner onUtf8 = nullptr;
};

// The pages, in the order of their tabs.
std::span<const PageInfo> PageTable();
// Every operation, in the order --help lists them.
std::span<const OperationInfo> Operations();

// The operation of that command-line name, or of the button with that object name; null when
// there is none.
const OperationInfo* FindOperation(std::string_view name);
const OperationInfo* FindOperationOfButton(std::string_view button);
// The page's index in PageTable(); -1 when there is no such page.
int PageIndex(std::string_view objectName);

// Whether the operation only reports (the length statistics, the found selection): it writes no
// text and records no step of the history.
constexpr bool OnlyReports(const OperationInfo& operation)
{
    return operation.kind == OperationKind::Report || operation.kind == OperationKind::Find;
}

// The names of the operations that test selects, as an English list for the command line's help
// and messages: "length, ascii-hex and hex-to-char".
std::string ListOperations(bool (*test)(const OperationInfo&));

constexpr bool TakesEncoding(const OperationInfo& operation)
{
    return operation.takesEncoding;
}

constexpr bool IsFind(const OperationInfo& operation)
{
    return operation.kind == OperationKind::Find;
}

}  // namespace workspace
