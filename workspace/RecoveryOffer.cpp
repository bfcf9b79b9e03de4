// Start-up's offer of the recovery copies that windows which never closed left behind.

#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "util/FileState.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "util/ReasonText.h"
#include "workspace/MainWindowCore.h"
#include "workspace/SavedText.h"

namespace workspace {

namespace {

std::u16string Quoted(const std::string& name)
{
    return u"\"" + util::FromUtf8OrBytes(name) + u"\"";
}

// Local time as 2026-12-16 18:31:02.
std::u16string TimeText(std::int64_t unixMs)
{
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return util::FromUtf8OrBytes(text);
}

// Whether the saved text was written after the copy.
bool SavedAfter(const std::string& savedText, std::int64_t copyMs)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(savedText, error);
    if (error)
        return false;
    const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() > copyMs;
}

}  // namespace

void MainWindowCore::FindLeftCopies(const std::filesystem::path& folder)
{
    m_leftCopies = ClaimLeftCopies(folder);
    // Then the copies of working folders that are gone (renamed or removed after the crash).
    for (LeftCopy& copy : ClaimOrphanedCopies(folder))
        m_leftCopies.push_back(std::move(copy));
}

RecoveryInfo MainWindowCore::OwnRecoveryInfo() const
{
    RecoveryInfo info;
    std::error_code error;
    info.workingFolder = std::filesystem::current_path(error).string();
    info.savedText = util::ToUtf8(kTextFileName);
    info.encoding = m_textEncoding;
    info.pid = ::getpid();
    info.writtenAtMs = NowMs();
    return info;
}

void MainWindowCore::ForgetRecoveredCopies()
{
    for (LeftCopy& copy : m_recoveredCopies)
        copy.Remove();
    m_recoveredCopies.clear();
}

void MainWindowCore::OfferLeftCopies()
{
    // One copy at a time, and each leaves the list only once its answer is acted on: a cancel
    // or a crash on the way leaves the rest for the next start.
    while (!m_leftCopies.empty()) {
        LeftCopy& copy = m_leftCopies.front();
        if (!AnswerLeftCopy(copy))
            return;
        m_leftCopies.erase(m_leftCopies.begin());
    }
}

bool MainWindowCore::AnswerLeftCopy(LeftCopy& copy)
{
    std::string error;
    switch (DecideRecovery(copy, GetActiveText())) {
    case RecoveryDecision::SameAsLoaded: copy.Remove(); return true;
    case RecoveryDecision::Unreadable: {
        std::string aside;
        std::u16string notice = u"找到一份恢复副本 " + Quoted(copy.Path()) + u"，但无法读取（" +
                                util::ReasonText(copy.problem) + u"）。\r\n";
        if (copy.SetAside(aside, &error))
            notice += u"它没有被删除，已改名为 " + Quoted(aside) + u"。";
        else
            notice += u"它没有被删除，也无法改名（" + util::ReasonText(error) + u"），下次启动时会再次提到它。";
        Dialogs().ShowMessage(notice);
        return true;
    }
    case RecoveryDecision::CannotOffer:
        Dialogs().ShowMessage(u"找到一份恢复副本 " + Quoted(copy.Path()) + u"，但无法提供恢复：" +
                              util::FromUtf8OrBytes(copy.problem) +
                              u"。\r\n副本保持原样；移走或修正它的锁文件后，下次启动时会提供它。");
        return true;
    case RecoveryDecision::Offer: break;
    }

    const std::string savedText = util::ToUtf8(kTextFileName);
    std::string beside = util::FreeNameBeside(savedText, "recovered");
    const std::u16string where =
        copy.otherFolder ? u"在文件夹 " + Quoted(copy.info.workingFolder) + u"（现在已不存在，可能已改名或删除）中"
                         : std::u16string(u"在这个文件夹中");
    std::u16string question = where + u"运行的一个窗口（进程 " + util::FromUtf8OrBytes(std::to_string(copy.info.pid)) +
                              u"）没有正常关闭，留下了一份恢复副本：保存于 " + TimeText(copy.info.writtenAtMs) +
                              u"，共 " + util::FromUtf8OrBytes(std::to_string(copy.text.size())) + u" 个字符。\r\n";
    if (!copy.otherFolder && SavedAfter(savedText, copy.info.writtenAtMs))
        question += u"注意：文件 " + Quoted(savedText) + u" 在这份副本之后又保存过。\r\n";
    question += u"\r\n恢复：用副本的文本替换工作区（记为一步，撤销即回到现在的文本）。\r\n"
                u"丢弃：删除副本。\r\n"
                u"另存：副本的文本另存为 " +
                (beside.empty() ? std::u16string(u"保存的文本旁边的新文件") : Quoted(beside)) + u"，工作区不变。";
    enum Answer { Recover, Discard, SaveBeside };
    // Saving beside loses nothing: it is the last choice, which Escape and closing the box take.
    const int answer = Dialogs().AskChoice(question, {u"恢复", u"丢弃", u"另存"});
    switch (answer) {
    case Recover: {
        // Replacing a big text takes long: it runs as long work, and a cancel keeps the copy.
        Outcome outcome = Outcome::Stopped;
        RunLongWork([&] {
            outcome = RunCommand(*this, Variant::Full, [&](std::u16string_view) { return std::move(copy.text); });
        });
        if (outcome != Outcome::Done)
            return false;  // reported (or cancelled); the copy stays for the next start
        // Deleted once the window's own copy (or the saved text) holds the text.
        copy.text.clear();
        copy.text.shrink_to_fit();
        m_recoveredCopies.push_back(std::move(copy));
        return true;
    }
    case Discard:
        if (copy.Remove(&error))
            return true;
        Dialogs().ShowMessage(u"无法删除恢复副本 " + Quoted(copy.Path()) + u"（" + util::ReasonText(error) + u"）。");
        return false;
    case SaveBeside: {
        bool written = false;
        RunLongWork([&] {
            util::PassPointOfNoReturn();  // a file half written is not left behind, but not cancelled either
            written = util::WriteNewFileBeside(beside, savedText, "recovered",
                                               SavedTextBytes(copy.text, copy.info.encoding), &error);
        });
        if (!written) {
            Dialogs().ShowMessage(u"无法将恢复副本的文本另存为 " + Quoted(beside) + u"（" + util::ReasonText(error) +
                                  u"）。\r\n副本保留在 " + Quoted(copy.Path()) + u"，下次启动时会再次询问。");
            return false;
        }
        copy.Remove();
        Dialogs().ShowMessage(u"恢复副本的文本已另存为 " + Quoted(beside) + u"。");
        return true;
    }
    default: return false;  // no answer: asked again at the next start
    }
}

}  // namespace workspace
