/*
 * Takes the workspace text from files and writes it back to them, and remembers which file it
 * belongs to. Opening and reloading both run through OpenFile, which records the file only once
 * the load has delivered one. Saving asks its questions and builds the bytes in memory before it
 * touches the disk, so a refusal leaves the target as it was. Both paths end in
 * RememberOpenedFile, which sets m_openedFile and rewrites the recent entries in m_config; a later
 * save reads m_openedFile for its proposal and to decide whether the original bytes need a copy
 * first.
 */
#include "workspace/OpenedFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "util/AtomicFile.h"
#include "util/Digits.h"
#include "util/FileState.h"
#include "util/Utf.h"
#include "util/ReasonText.h"
#include "workspace/MainWindowCore.h"

namespace workspace {

namespace {

std::u16string RecentFileKey(std::size_t index)
{
    // Indexes count from 0 and keys from 1, so index 0 gives "recent_file_1".
    return std::u16string(kRecentFileKeyPrefix) + util::DecimalText(static_cast<std::int64_t>(index + 1));
}

std::u16string Quoted(const std::u16string& name)
{
    return u"\"" + name + u"\"";
}

std::u16string EncodingName(util::Encoding encoding)
{
    const std::string_view name = util::Describe(encoding).name;
    return std::u16string(name.begin(), name.end());
}

}  // namespace

std::u16string_view LineBreaksName(LineBreakForm lineBreaks)
{
    return lineBreaks == LineBreakForm::Lf ? u"LF" : u"CR LF";
}

std::string SavedFileBytes(std::u16string_view text, util::Encoding encoding, LineBreakForm lineBreaks,
                           std::size_t* unmappable)
{
    // Declared outside the if because text becomes a view of it and is read further down.
    std::u16string lineFeeds;
    if (lineBreaks == LineBreakForm::Lf) {
        lineFeeds.reserve(text.size());
        // Drops a CR only when an LF follows directly; a lone CR, also one at the very end, stays.
        // "a\r\nb\rc" becomes "a\nb\rc".
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != u'\r' || i + 1 >= text.size() || text[i + 1] != u'\n')
                lineFeeds += text[i];
        text = lineFeeds;
    }
    std::string bytes = encoding == util::Encoding::Utf16LE   ? "\xFF\xFE"
                        : encoding == util::Encoding::Utf16BE ? "\xFE\xFF"
                                                              : "";
    util::AppendEncodedText(text, encoding, bytes, unmappable);
    return bytes;
}

void MainWindowCore::RememberOpenedFile(const OpenedFile& file)
{
    m_openedFile = file;
    std::vector<std::u16string> recent = RecentFiles();
    // Removing the path before inserting it moves a reopened file to the front instead of listing
    // it twice: A, B, C becomes C, A, B when C is opened.
    std::erase(recent, file.path);
    recent.insert(recent.begin(), file.path);
    recent.resize(std::min(recent.size(), kRecentFileCount));
    // Goes through all the slots, not just the used ones, so that entries past the end of the list
    // do not survive from before.
    for (std::size_t i = 0; i < kRecentFileCount; ++i) {
        if (i < recent.size())
            m_config.m_map[RecentFileKey(i)] = recent[i];
        else
            m_config.m_map.erase(RecentFileKey(i));
    }
    SaveConfiguration();
}

std::vector<std::u16string> MainWindowCore::RecentFiles() const
{
    std::vector<std::u16string> recent;
    for (std::size_t i = 0; i < kRecentFileCount; ++i) {
        const auto found = m_config.m_map.find(RecentFileKey(i));
        if (found != m_config.m_map.end() && !found->second.empty())
            recent.push_back(found->second);
    }
    return recent;
}

CommandResult MainWindowCore::OpenFile(const std::u16string& path, std::optional<util::Encoding> encoding,
                                       std::size_t sizeLimit)
{
    CommandResult result;
    std::optional<OpenedFile> opened;
    // The work fills result and opened by reference and both are read right after, so RunLongWork
    // must not return before the work is done.
    RunLongWork([&] { result = LoadDroppedFile(path, sizeLimit, encoding, &opened); });
    if (opened)
        RememberOpenedFile(*opened);
    return result;
}

CommandResult MainWindowCore::OnOpenFile()
{
    const std::u16string path = Dialogs().AskOpenFile();
    if (path.empty())
        return {Outcome::Stopped, {}};
    return OpenFile(path);
}

CommandResult MainWindowCore::ReloadWithEncoding(util::Encoding encoding)
{
    if (!m_openedFile) {
        Dialogs().ShowMessage(
            u"以其他编码重新载入 - 没有可重新载入的文件\r\n\r\n请先用 [打开…] 载入一个文件，或把文件拖到工作区。");
        return {Outcome::Stopped, {}};
    }
    // Copied because OpenFile takes the path by reference and can assign m_openedFile, which owns
    // this string, before it returns.
    const std::u16string path = m_openedFile->path;
    return OpenFile(path, encoding);
}

bool MainWindowCore::OnSaveAs()
{
    try {
        UpdateData(true);
        SaveAsChoice proposed;
        if (m_openedFile) {
            proposed = {m_openedFile->path, m_openedFile->encoding, m_openedFile->lineBreaks};
        }
        const std::optional<SaveAsChoice> choice = Dialogs().AskSaveAs(proposed);
        if (!choice || choice->path.empty())
            return false;
        const std::string path = util::FileNameBytes(choice->path);
        struct stat info {};
        // lstat does not follow links, so a link whose target is gone still counts as an existing
        // file and is asked about.
        if (::lstat(path.c_str(), &info) == 0) {
            std::u16string question = u"文件 " + Quoted(choice->path) + u" 已经存在。";
            // Replacing a file splits it from its other names, which keep the old content.
            struct stat target {};
            if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink > 1)
                question += u"\r\n它还有 " + util::DecimalText(static_cast<std::int64_t>(target.st_nlink - 1)) +
                            u" 个其他名称（硬链接）：替换后，那些名称下仍是原来的内容。";
            if (!Dialogs().AskYesNo(question + u"\r\n要替换它吗？"))
                return false;
        }
        std::size_t unmappable = 0;
        const std::string bytes = SavedFileBytes(GetActiveText(), choice->encoding, choice->lineBreaks, &unmappable);
        if (unmappable != 0 &&
            !Dialogs().AskYesNo(util::DecimalText(static_cast<std::int64_t>(unmappable)) + u" 个字符无法用 " +
                                EncodingName(choice->encoding) + u" 保存，将写成“?”。\r\n仍要保存吗？"))
            return false;
        std::string error;
        std::string keptAs;
        if (m_openedFile && !m_openedFile->exact && util::SameFile(util::FileNameBytes(m_openedFile->path), path) &&
            !util::KeepCopyBeside(path, "original", keptAs, &error)) {
            // The file's own bytes are not the text shown: they are never written over unkept.
            Dialogs().ShowMessage(u"另存为 - 失败\r\n\r\n文件名：" + choice->path +
                                  u"\r\n原因：无法先把原文件另存一份（" + util::ReasonText(error) +
                                  u"），而工作区中显示的并不是它原来的字节\r\n\r\n文件没有写入");
            return false;
        }
        if (!util::WriteFileAtomically(path, bytes, &error)) {
            Dialogs().ShowMessage(u"另存为 - 失败\r\n\r\n文件名：" + choice->path + u"\r\n原因：" +
                                  util::ReasonText(error) + u"\r\n\r\n文件没有写入");
            return false;
        }
        // exact keeps its default of true, so the next save over this file makes no further copy.
        RememberOpenedFile({choice->path, choice->encoding, choice->lineBreaks});
        if (!keptAs.empty())
            Dialogs().ShowMessage(u"文件 " + Quoted(choice->path) + u" 原来的字节已另存为 " +
                                  Quoted(util::FromUtf8OrBytes(keptAs)) + u"。");
        return true;
    } catch (const std::bad_alloc&) {
        Dialogs().ShowMessage(std::u16string(kOutOfMemoryMessage));
        return false;
    }
}

}  // namespace workspace
