#include "workspace/MainWindowCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "config/KeyValue.h"
#include "ops/Regex.h"
#include "util/AtomicFile.h"
#include "util/CodePage.h"
#include "util/Digits.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "util/ReasonText.h"
#include "workspace/OperationTable.h"
#include "workspace/Protocol.h"
#include "workspace/SavedText.h"

namespace workspace {

namespace {

const std::u16string kVersionKey = u"version";
const std::u16string kTabIndexKey = u"current_tab_index";
// Present once the user has chosen an encoding in the window menu; the encoding's ICU name. Its
// name sorts after the older keys, so that their lines keep their places in the file.
const std::u16string kByteEncodingKey = u"workspace_byte_encoding";
// The window's last size as "WIDTHxHEIGHT" in pixels, and "1" when it was maximised; both sort
// after the older keys too.
const std::u16string kWindowSizeKey = u"window_size";
const std::u16string kWindowMaximizedKey = u"window_maximized";
// "1" while page operations take only the selection.
const std::u16string kSelectionOnlyKey = u"workspace_selection_only";
// Where the window's frame stood, as "XxY" in pixels (either may be negative on a screen left of
// or above the first one).
const std::u16string kWindowPositionKey = u"window_position";
// "1" while the edit controls show line numbers.
const std::u16string kLineNumbersKey = u"workspace_line_numbers";
// A stored size or position beyond this is not a window's.
constexpr int kLargestWindowSide = 100000;

std::u16string Quoted(const std::u16string& name)
{
    return u"\"" + name + u"\"";
}

std::u16string UnreadableNotice(const std::u16string& fileName, const std::string& reason, const char16_t* consequence)
{
    return u"无法读取文件 " + Quoted(fileName) + u"（" + util::ReasonText(reason) + u"）。\r\n" + consequence;
}

// Why the program's own file at fileName may not be replaced, in the user's words; empty when it
// may be, or when nothing stands there. The program never follows a link at its own names, never
// writes what is not a regular file, and never replaces a file that has other names (renaming a
// new file over it would split it from them) or that the user protected.
std::u16string WhyNotRewritable(const std::u16string& fileName)
{
    const std::string path = util::ToUtf8(fileName);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode))
        return Quoted(fileName) + u" 是" + util::ReasonText(util::DescribeKind(info.st_mode)) +
               u"，不是普通文件，本程序不会读取或写入它。";
    if (info.st_nlink > 1)
        return Quoted(fileName) + u" 有 " + util::DecimalText(static_cast<std::int64_t>(info.st_nlink)) +
               u" 个名称（硬链接）。改写它会改动其他名称下的同一个文件，本程序不会改写它。";
    if ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Quoted(fileName) + u" 是只读的，本程序不会改写它。";
    return {};
}

// Why nothing can be created in the working folder; empty when it can.
std::string WhyFolderUnwritable()
{
    if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    return std::strerror(errno);
}

}  // namespace

MainWindowCore::MainWindowCore()
{
    m_config.m_separator = u'=';
}

void MainWindowCore::PushUndoStep()
{
    m_workspace.PushUndoStep();
}

bool MainWindowCore::RegexReplace(std::u16string_view text, std::u16string_view pattern, std::u16string_view format,
                                  std::u16string& result, std::size_t* replacements)
{
    return ops::RegexReplace(text, pattern, format, result, replacements);
}

bool MainWindowCore::SaveWorkspaceText(std::string* error)
{
    try {
        UpdateData(true);
        return WriteTextFile(error);
    } catch (const std::bad_alloc&) {
        // The file on disk is left as it was; the caller tells the user and may keep the window.
        if (error)
            *error = "out of memory";
        return false;
    }
}

bool MainWindowCore::WriteTextFile(std::string* error)
{
    const std::string path = util::ToUtf8(kTextFileName);
    const std::string bytes = SavedTextBytes(GetActiveText(), m_textEncoding, m_textDetected);
    std::string reason;
    if (!util::WriteFileAtomically(path, bytes, &reason, util::AtomicFile::Target::OwnFile)) {
        if (error)
            *error = reason;
        return false;
    }
    m_textOnDisk = util::SnapshotAfterWrite(path, bytes);
    m_textAsLoaded = m_workspace.ActiveShared();
    m_textUnreadable.clear();
    return true;
}

bool MainWindowCore::WriteTextBeside(std::string& besideName, std::string* error)
{
    return util::WriteNewFileBeside(besideName, util::ToUtf8(kTextFileName), "saved",
                                    SavedTextBytes(GetActiveText(), m_textEncoding, m_textDetected), error);
}

bool MainWindowCore::AskCloseAfterFailure(const std::string& fileName, const std::string& error)
{
    m_closedWithoutText = true;  // if the answer is yes
    return Dialogs().AskYesNo(u"无法将文本保存到文件 " + Quoted(util::FromUtf8OrBytes(fileName)) + u"：" +
                              util::ReasonText(error) + u"\r\n\r\n关闭窗口将丢失这段文本。仍要关闭吗？");
}

bool MainWindowCore::SaveForClosing(CloseMode mode, std::string* failure)
{
    m_closedWithoutText = false;
    try {
        return DecideAndSave(mode, failure);
    } catch (const std::bad_alloc&) {
        // The file on disk is left as it was.
        if (mode == CloseMode::AskUser)
            return AskCloseAfterFailure(util::ToUtf8(kTextFileName), "out of memory");
    } catch (const std::length_error&) {
        if (mode == CloseMode::AskUser)
            return AskCloseAfterFailure(util::ToUtf8(kTextFileName), "out of memory");
    }
    if (failure)
        *failure = "无法保存工作区的文本（内存不足）。";
    return false;
}

bool MainWindowCore::NothingToSave(bool canOverwrite) const
{
    const std::string path = util::ToUtf8(kTextFileName);
    // Start-up loaded nothing (cancelled, failed, not a file to read), and the window holds
    // nothing: writing would only empty or litter.
    if (!m_textUnreadable.empty())
        return m_workspace.ActiveText().empty();
    // A file that may not be rewritten still holds what the window holds.
    return !canOverwrite && m_workspace.ActiveShared() == m_textAsLoaded && !util::ChangedSince(path, m_textOnDisk);
}

bool MainWindowCore::FileHoldsWindowText() const
{
    return m_textUnreadable.empty() && m_textOnDisk.kind == util::FileSnapshot::Kind::Regular &&
           m_workspace.ActiveShared() == m_textAsLoaded &&
           !util::ChangedSince(util::ToUtf8(kTextFileName), m_textOnDisk);
}

bool MainWindowCore::DecideAndSave(CloseMode mode, std::string* failure)
{
    UpdateData(true);
    const std::string path = util::ToUtf8(kTextFileName);
    std::string error;

    // Why writing over the file needs the user's yes, if it does.
    std::u16string why = WhyNotRewritable(kTextFileName);
    const bool canOverwrite = why.empty();
    if (!canOverwrite) {
        // said as it is
    } else if (!m_textUnreadable.empty()) {
        why = u"启动时没有载入文件 " + Quoted(kTextFileName) + u"（" + util::ReasonText(m_textUnreadable) +
              u"）。窗口中的文本不含该文件的内容，只有之后输入或运行得到的文本。";
    } else if (util::ChangedSince(path, m_textOnDisk)) {
        why = u"文件 " + Quoted(kTextFileName) + u" 在本窗口载入或保存之后，已被另一个窗口或程序改动。";
    }
    if (!why.empty() && NothingToSave(canOverwrite))
        return true;

    // Without questions the text goes beside the file when it cannot go into it.
    const auto besideOrFail = [&](const std::string& firstError) {
        std::string besideError;
        std::string beside = util::FreeNameBeside(path, "saved", &besideError);
        if (WriteTextBeside(beside, &besideError))
            return true;
        if (failure) {
            *failure = "无法保存工作区的文本：";
            if (!firstError.empty())
                *failure += path + "：" + util::ToUtf8(util::ReasonText(firstError)) + "；";
            *failure += (beside.empty() ? std::string("旁边的新文件") : beside) + "：" +
                        util::ToUtf8(util::ReasonText(besideError)) + "。";
        }
        return false;
    };

    if (why.empty()) {
        if (WriteTextFile(&error))
            return true;
        // A file that could not be rewritten (a read-only folder) but holds the window's text
        // loses nothing: there is nothing to ask or report.
        if (FileHoldsWindowText())
            return true;
        if (mode == CloseMode::AskUser)
            return AskCloseAfterFailure(path, error);
        return besideOrFail(error);
    }

    if (mode == CloseMode::NoQuestions)
        return besideOrFail(canOverwrite ? std::string() : util::ToUtf8(why));
    std::string beside = util::FreeNameBeside(path, "saved");
    std::u16string question = why + u"\r\n\r\n";
    std::vector<std::u16string> choices;
    if (canOverwrite) {
        question += u"覆盖：用本窗口的文本替换该文件，文件原有的内容将丢失。\r\n";
        choices.push_back(u"覆盖");
    }
    question += u"另存：保留该文件，本窗口的文本另存为 " +
                (beside.empty() ? std::u16string(u"旁边的新文件") : Quoted(util::FromUtf8OrBytes(beside))) +
                u"。\r\n返回：回到窗口，不关闭。";
    choices.push_back(u"另存");
    choices.push_back(u"返回");
    const int choice = Dialogs().AskChoice(question, choices);
    const int overwrite = canOverwrite ? 0 : -2;
    const int keepTheirs = canOverwrite ? 1 : 0;
    if (choice == overwrite)
        return WriteTextFile(&error) || AskCloseAfterFailure(path, error);
    if (choice == keepTheirs)
        return WriteTextBeside(beside, &error) || AskCloseAfterFailure(beside, error);
    return false;
}

void MainWindowCore::SetWordWrap(bool wrap)
{
    m_workspace.MoveTextForWrap(wrap);
    ShowEditControl(wrap);
    UpdateData(false);
}

void MainWindowCore::ChangeHistory(void (Workspace::*change)())
{
    util::PassPointOfNoReturn();  // a history step is not cancelled once started
    if (!PullControls(*this))
        return;
    try {
        // Undone as a whole if memory runs out before the controls show the result.
        Workspace::Change guard(m_workspace);
        (m_workspace.*change)();
        m_workspace.SettleCounters();
        UpdateData(false);
        guard.Commit();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(*this, true);
    }
}

void MainWindowCore::ClearAfterAsking(const std::vector<util::SharedText>& list, const char16_t* question,
                                      void (Workspace::*clear)())
{
    // An empty list is cleared without a question; anything but Yes keeps it.
    if (list.empty() || !Dialogs().AskYesNo(question))
        return;
    // A clear touches no text, so the texts are neither pulled nor pushed (which would show the
    // same texts again): only the counters are shown. It needs no memory and frees it at once,
    // so it works when memory has run out, when it is needed most.
    (m_workspace.*clear)();
    try {
        ShowCounters();
    } catch (const std::bad_alloc&) {
        Dialogs().Beep();  // a counter of a few digits could not be shown; the list is empty
    }
}

void MainWindowCore::OnUndo()
{
    ChangeHistory(&Workspace::Undo);
}

void MainWindowCore::OnRedo()
{
    ChangeHistory(&Workspace::Redo);
}

void MainWindowCore::OnClearUndo()
{
    ClearAfterAsking(m_workspace.m_undoList, u"确定要清空 [撤销缓冲区] 吗 ？", &Workspace::ClearUndo);
}

void MainWindowCore::OnClearRedo()
{
    ClearAfterAsking(m_workspace.m_redoList, u"确定要清空 [恢复缓冲区] 吗 ？", &Workspace::ClearRedo);
}

bool MainWindowCore::SetAside(const std::u16string& fileName, const std::string& problem, const char16_t* shown)
{
    const std::string path = util::ToUtf8(fileName);
    std::string error;
    const std::string aside = util::FreeNameBeside(path, "original", &error);
    std::u16string notice =
        u"文件 " + Quoted(fileName) + u" 的内容无法按原样解码（" + util::ReasonText(problem) + u"）。\r\n";
    const bool moved = !aside.empty() && util::RenameWithoutReplacing(path, aside, &error);
    if (moved)
        notice += u"原文件已原样改名为 " + Quoted(util::FromUtf8OrBytes(aside)) + u"，其中的字节没有改动。" + shown;
    else
        notice += u"原文件无法改名（" + util::ReasonText(error) + u"），本次运行不会写入它。";
    m_startupNotices.push_back(std::move(notice));
    return moved;
}

void MainWindowCore::LoadConfiguration(const std::u16string& version)
{
    util::RemoveLeftoverTemporaries(util::ToUtf8(kConfigFileName));  // what killed saves left behind
    util::RemoveLeftoverTemporaries(util::ToUtf8(kTextFileName));
    const util::FileRead file = util::ReadRegularFile(util::ToUtf8(kConfigFileName), util::Links::Refuse);
    if (file.status == util::FileRead::Status::Read) {
        const util::DecodedFile decoded = util::DecodeTextFile(file.bytes);
        if (const std::u16string why = WhyNotRewritable(kConfigFileName); !why.empty()) {
            // Read, and left as it is for the run.
            m_configWritable = false;
            m_startupNotices.push_back(why + u"\r\n本次运行不会写入此文件，设置的改动不会保存。");
        } else if (!decoded.faithful) {
            m_configWritable = SetAside(kConfigFileName, decoded.problem, u"");
        }
        m_config.LoadFromText(decoded.text);
    } else if (file.status == util::FileRead::Status::NotRegular) {
        m_configWritable = false;
        m_startupNotices.push_back(WhyNotRewritable(kConfigFileName) + u"\r\n本次运行不使用它，设置的改动不会保存。");
    } else if (file.status != util::FileRead::Status::Missing) {
        m_configWritable = false;
        m_startupNotices.push_back(UnreadableNotice(kConfigFileName, file.reason, u"本次运行不会写入此文件。"));
    }
    m_byteEncoding = StoredByteEncoding();
    const auto selectionOnly = m_config.m_map.find(kSelectionOnlyKey);
    m_selectionOnly = selectionOnly != m_config.m_map.end() && selectionOnly->second == u"1";
    m_config.m_map[kVersionKey] = version;
    SaveConfiguration();
}

bool MainWindowCore::SaveConfiguration()
{
    if (!m_configWritable)
        return false;
    // What another window or program wrote meanwhile is kept: the file as it is now, with this
    // window's own entries over it.
    const util::FileRead file = util::ReadRegularFile(util::ToUtf8(kConfigFileName), util::Links::Refuse);
    if (file.status == util::FileRead::Status::Read) {
        const util::DecodedFile decoded = util::DecodeTextFile(file.bytes);
        if (decoded.faithful) {
            Entity::ConfigStore onDisk;
            onDisk.m_separator = m_config.m_separator;
            onDisk.LoadFromText(decoded.text);
            for (const std::u16string& key :
                 {kVersionKey, kTabIndexKey, kByteEncodingKey, kWindowSizeKey, kWindowMaximizedKey, kSelectionOnlyKey,
                  kWindowPositionKey, kLineNumbersKey})
                if (const auto own = m_config.m_map.find(key); own != m_config.m_map.end())
                    onDisk.m_map[key] = own->second;
            for (const auto& [key, value] : m_config.m_map)
                if (key.starts_with(kRecentFileKeyPrefix))
                    onDisk.m_map[key] = value;
            onDisk.m_map.merge(m_config.m_map);
            m_config.m_map = std::move(onDisk.m_map);
        }
    }
    return m_config.SaveToFile(kConfigFileName);
}

int MainWindowCore::StoredPageIndex() const
{
    const auto found = m_config.m_map.find(kTabIndexKey);
    if (found == m_config.m_map.end())
        return 0;
    const int index = Entity::WStringToInt(found->second);
    // An index that names no page would leave the page area blank: show the first page instead.
    return index >= 0 && index < static_cast<int>(PageTable().size()) ? index : 0;
}

void MainWindowCore::LoadWorkspaceText()
{
    m_folderClaim = std::make_unique<util::FolderClaim>(".");
    if (m_folderClaim->HeldElsewhere())
        m_startupNotices.push_back(u"这个文件夹中已有另一个 OrviTools 窗口在运行。\r\n两个窗口共用文件 " +
                                   Quoted(kTextFileName) + u" 和 " + Quoted(kConfigFileName) +
                                   u"；关闭时如果文件已被另一个窗口改动，会先询问如何处理。");

    m_workspace.ReplaceActiveText(util::SharedText());
    m_textAsLoaded.clear();
    // With an unwritable folder its own notice says what closing does.
    const char16_t* const whenClosing =
        WhyFolderUnwritable().empty()
            ? u"关闭窗口时，如果文本有改动，会询问如何保存（可另存为旁边的新文件），该文件保持不变。"
            : u"该文件保持不变。";
    SavedTextFile file;
    try {
        file = ReadSavedText(util::ToUtf8(kTextFileName));
    } catch (const util::Cancelled&) {
        // The user stopped the loading: the workspace starts empty, and the file is treated as
        // one that could not be read, never replaced without the user's yes.
        m_textUnreadable = "载入时被取消";
        NoticeUnwritableFolder();
        UpdateData(false);
        return;
    } catch (const std::bad_alloc&) {
        LoadFailedForMemory();
        return;
    } catch (const std::length_error&) {
        LoadFailedForMemory();
        return;
    }
    m_textOnDisk = file.snapshot;
    m_textEncoding = file.encoding;
    m_textDetected = file.detected;
    if (file.status == util::FileRead::Status::Read) {
        m_workspace.ReplaceActiveText(util::SharedText(std::move(file.text)));
        if (file.detected) {
            const std::string_view name = util::Describe(*file.detected).name;
            m_startupNotices.push_back(Quoted(kTextFileName) + u" 不是 " + util::FromUtf8OrBytes(util::UserCodeset()) +
                                       u" 编码，已按 " + std::u16string(name.begin(), name.end()) +
                                       u" 载入，关闭时仍按 " + std::u16string(name.begin(), name.end()) + u" 保存。");
        }
        if (!file.faithful)
            m_textEncoding = util::FileEncoding::UserCodeset;  // U+FFFD has no other bytes
        if (const std::u16string why = WhyNotRewritable(kTextFileName); !why.empty()) {
            m_startupNotices.push_back(why + u"\r\n" + whenClosing);
        } else if (!file.faithful) {
            // The text shows U+FFFD where bytes did not decode; the bytes themselves are kept.
            if (SetAside(kTextFileName, file.problem, u"工作区中无法解码的字节显示为 \uFFFD。"))
                m_textOnDisk = util::FileSnapshot{};
            else
                m_textUnreadable = file.problem;
        }
        m_textAsLoaded = m_workspace.ActiveShared();
    } else if (file.status == util::FileRead::Status::NotRegular) {
        m_textUnreadable = file.problem;
        m_startupNotices.push_back(WhyNotRewritable(kTextFileName) +
                                   u"\r\n工作区以空白开始；关闭窗口时，如果窗口中有文本，会询问如何保存"
                                   u"（可另存为旁边的新文件）。");
    } else if (file.status != util::FileRead::Status::Missing) {
        m_textUnreadable = file.problem;
        m_startupNotices.push_back(UnreadableNotice(kTextFileName, file.problem,
                                                    u"工作区以空白开始；关闭窗口时，不经您同意不会覆盖这个文件。"));
    }
    NoticeUnwritableFolder();
    PushUndoStep();
    UpdateData(false);
}

void MainWindowCore::LoadFailedForMemory()
{
    // The text is too big for the memory left: the workspace starts empty, and the file is
    // never replaced without the user's yes.
    m_workspace.ReplaceActiveText(util::SharedText());
    m_textUnreadable = "内存不足";
    m_startupNotices.push_back(UnreadableNotice(kTextFileName, "内存不足，文件太大",
                                                u"工作区以空白开始；关闭窗口时，不经您同意不会覆盖这个文件。"));
    NoticeUnwritableFolder();
    UpdateData(false);
}

void MainWindowCore::NoticeUnwritableFolder()
{
    const std::string why = WhyFolderUnwritable();
    if (why.empty())
        return;
    m_startupNotices.push_back(u"无法在当前文件夹中创建文件（" + util::ReasonText(why) +
                               u"）。\r\n关闭窗口时，文本既不能保存到 " + Quoted(kTextFileName) +
                               u"，也不能另存在旁边：关闭前会询问是否放弃本次的文本。要保留它，请先复制到别处。"
                               u"设置的改动也不会保存。");
}

void MainWindowCore::ShowStartupNotices()
{
    if (m_startupNotices.empty())
        return;
    std::u16string text;
    for (const std::u16string& notice : m_startupNotices)
        text += (text.empty() ? u"" : u"\r\n\r\n") + notice;
    m_startupNotices.clear();
    Dialogs().ShowMessage(text);
}

util::Encoding MainWindowCore::StoredByteEncoding() const
{
    const auto found = m_config.m_map.find(kByteEncodingKey);
    if (found == m_config.m_map.end())
        return util::Encoding::CodePage936;
    return util::FindEncoding(util::ToUtf8(found->second)).value_or(util::Encoding::CodePage936);
}

void MainWindowCore::ChooseByteEncoding(util::Encoding encoding)
{
    m_byteEncoding = encoding;
    const std::string_view name = util::Describe(encoding).name;
    m_config.m_map[kByteEncodingKey] = std::u16string(name.begin(), name.end());
    SaveConfiguration();
}

void MainWindowCore::ChooseSelectionOnly(bool selectionOnly)
{
    m_selectionOnly = selectionOnly;
    m_config.m_map[kSelectionOnlyKey] = selectionOnly ? u"1" : u"0";
    SaveConfiguration();
}

namespace {

// A side of a stored size: decimal digits only, 1 to kLargestWindowSide.
std::optional<int> WindowSide(std::u16string_view digits)
{
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    int value = 0;
    for (const char16_t digit : digits) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 + (digit - u'0');
    }
    if (value < 1 || value > kLargestWindowSide)
        return std::nullopt;
    return value;
}

// A coordinate of a stored position: an optional minus sign and decimal digits, within
// kLargestWindowSide of 0.
std::optional<int> WindowCoordinate(std::u16string_view text)
{
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative)
        text.remove_prefix(1);
    if (text == u"0")
        return 0;
    const std::optional<int> magnitude = WindowSide(text);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

// The two numbers of a stored "AxB" under key, each read by number; none when the key is missing
// or either is not a number. The x that separates them is the first one after A's first
// character (which may be a minus sign).
std::optional<std::pair<int, int>> StoredPair(const std::map<std::u16string, std::u16string>& map,
                                              const std::u16string& key,
                                              std::optional<int> (*number)(std::u16string_view))
{
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    const std::u16string_view text = found->second;
    const std::size_t separator = text.find(u'x', 1);
    if (separator == std::u16string_view::npos)
        return std::nullopt;
    const std::optional<int> first = number(text.substr(0, separator));
    const std::optional<int> second = number(text.substr(separator + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair(*first, *second);
}

}  // namespace

std::optional<WindowSize> MainWindowCore::StoredWindowSize() const
{
    const std::optional<std::pair<int, int>> size = StoredPair(m_config.m_map, kWindowSizeKey, WindowSide);
    if (!size)
        return std::nullopt;
    const auto maximized = m_config.m_map.find(kWindowMaximizedKey);
    return WindowSize{size->first, size->second, maximized != m_config.m_map.end() && maximized->second == u"1",
                      StoredPair(m_config.m_map, kWindowPositionKey, WindowCoordinate)};
}

void MainWindowCore::RememberWindowSize(const WindowSize& size)
{
    const std::u16string sizeText = util::DecimalText(size.width) + u"x" + util::DecimalText(size.height);
    const std::u16string maximizedText = size.maximized ? u"1" : u"0";
    const auto stored = [this](const std::u16string& key) {
        const auto found = m_config.m_map.find(key);
        return found == m_config.m_map.end() ? std::u16string() : found->second;
    };
    const std::u16string positionText =
        size.position ? util::DecimalText(size.position->first) + u"x" + util::DecimalText(size.position->second)
                      : stored(kWindowPositionKey);
    if (stored(kWindowSizeKey) == sizeText && stored(kWindowMaximizedKey) == maximizedText &&
        stored(kWindowPositionKey) == positionText)
        return;
    m_config.m_map[kWindowSizeKey] = sizeText;
    m_config.m_map[kWindowMaximizedKey] = maximizedText;
    if (!positionText.empty())
        m_config.m_map[kWindowPositionKey] = positionText;
    SaveConfiguration();
}

bool MainWindowCore::StoredLineNumbers() const
{
    const auto found = m_config.m_map.find(kLineNumbersKey);
    return found != m_config.m_map.end() && found->second == u"1";
}

void MainWindowCore::RememberLineNumbers(bool shown)
{
    m_config.m_map[kLineNumbersKey] = shown ? u"1" : u"0";
    SaveConfiguration();
}

void MainWindowCore::OnTabSelChange(int index)
{
    ShowPage(index);
    m_config.m_map[kTabIndexKey] = util::MultiByteToWide(Entity::IntToString(index));
    SaveConfiguration();
}

}  // namespace workspace
