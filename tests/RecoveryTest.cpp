// Recovery copies: their file, who owns them, what start-up offers and what each answer leaves.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "tests/support/HeadlessWindow.h"
#include "util/TextLoan.h"
#include "util/Utf.h"
#include "workspace/Recovery.h"

namespace {

using workspace::ClaimLeftCopies;
using workspace::HeadlessWindow;
using workspace::LeftCopy;
using workspace::RecoveryInfo;
using workspace::RecoveryWriter;

// Names are sorted because directory order is unspecified and the tests compare whole lists. A
// folder that cannot be opened gives an empty list instead of an exception, so a missing folder
// and an empty one look the same here.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy left by a window that is gone: written, then the writer ends without removing it.
std::string LeaveCopy(const std::filesystem::path& folder, const std::u16string& text, RecoveryInfo info = {})
{
    // The writer ends with this function, which is what lets a later ClaimLeftCopies take the
    // copy; while a writer lives, its copy is passed over.
    RecoveryWriter writer(folder);
    EXPECT_TRUE(writer.Ready()) << writer.Error();
    std::string error;
    EXPECT_TRUE(writer.Write(info, {text}, &error)) << error;
    return writer.CopyPath();
}

// Only the text and the working folder vary by row; the other header fields are fixed in the test
// body.
struct RoundTripCase {
    const char* name;
    std::u16string text;
    std::string folder;
};

// Each row runs as its own test, so one text that fails to survive the trip does not hide the
// others.
class RecoveryCopyFile : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RecoveryCopyFile, ReadsBackExactly)
{
    TempDir dir;
    RecoveryInfo info;
    info.workingFolder = GetParam().folder;
    info.savedText = "OrviTools_Text.txt";
    info.encoding = util::FileEncoding::Utf16BeBom;
    info.pid = 4242;
    // Larger than 32 bits can hold, so a reader or writer that narrowed the time would fail the
    // comparison below.
    info.writtenAtMs = 1'800'000'000'123;
    // In two pieces, as the window hands them over.
    const std::u16string& text = GetParam().text;
    RecoveryWriter writer(dir.Path());
    // The split falls at half the unit count, rounded down: 11 units go as 5 and 6, and the empty
    // text as two empty pieces. The copy must not show where the pieces met.
    ASSERT_TRUE(writer.Write(info, {text.substr(0, text.size() / 2), text.substr(text.size() / 2)}));

    // Built straight from the path, not through ClaimLeftCopies, because the writer above is still
    // alive and its copy would not be claimed.
    LeftCopy copy(writer.CopyPath(), "", -1);
    workspace::ReadRecoveryCopy(copy);
    ASSERT_EQ(copy.status, LeftCopy::Status::Read) << copy.problem;
    EXPECT_EQ(copy.text, text);
    EXPECT_EQ(copy.info.workingFolder, info.workingFolder);
    EXPECT_EQ(copy.info.savedText, info.savedText);
    EXPECT_EQ(copy.info.encoding, info.encoding);
    EXPECT_EQ(copy.info.pid, info.pid);
    EXPECT_EQ(copy.info.writtenAtMs, info.writtenAtMs);
}

// The explicit length of 11 keeps the units after the embedded NUL and takes in the literal's
// terminator as a last unit. The last folder holds real line breaks next to a literal %0A: the
// header is made of lines, so both must come back distinct from each other.
const RoundTripCase kRoundTrips[] = {
    {"Empty", u"", "/home/u/work"},
    {"LinesAndChinese", u"第一行\r\n second\r\n\r\n", "/home/u/中文"},
    {"LoneSurrogatesNulAndLoneBreaks", std::u16string(u"a\xD800 b\xDC00\0c\rd\n", 11), "/tmp/x"},
    {"FolderWithLineBreaksAndPercent", u"x", "/tmp/a\nb%0Ac\r%"},
};

// Row names become part of the test names, and gtest accepts only letters, digits and underscores
// there, hence the single joined words.
INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryCopyFile, testing::ValuesIn(kRoundTrips),
                         [](const auto& row) { return std::string(row.param.name); });

// The bytes are the whole file, header included, written as they stand without a RecoveryWriter.
struct DamagedCase {
    const char* name;
    std::string bytes;
};

// Every row must end the same way: claimed, reported as unreadable, renamed and kept byte for
// byte.
class DamagedRecoveryCopy : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRecoveryCopy, IsUnreadableAndSetAsideNeverDeleted)
{
    TempDir dir;
    // No lock file is put beside it; a copy must be claimable without one.
    TempDir::Write(dir / "window-1-aa.recovery", GetParam().bytes);
    std::vector<LeftCopy> copies = ClaimLeftCopies(dir.Path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].status, LeftCopy::Status::Unreadable);
    EXPECT_FALSE(copies[0].problem.empty());
    // The current text plays no part for an unreadable copy, so any string will do.
    EXPECT_EQ(workspace::DecideRecovery(copies[0], u"anything"), workspace::RecoveryDecision::Unreadable);

    // SetAside fills in the new path, and reading through that path shows that the file was moved
    // with its bytes unchanged.
    std::string aside;
    ASSERT_TRUE(copies[0].SetAside(aside));
    EXPECT_EQ(TempDir::Read(aside), GetParam().bytes);
    // Dropping the objects gives up the claim. Only then is the folder expected to hold nothing
    // but the renamed file, with no lock file left next to it.
    copies.clear();
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"window-1-aa.unreadable"});
    EXPECT_TRUE(ClaimLeftCopies(dir.Path()).empty()) << "said once, not again";
}

// Headers count UTF-16 units, two bytes each. The first row promises 4 units, so 8 bytes, and has
// 5; the second promises 1 unit, so 2 bytes, and has 4. Both a short and a long body must be
// refused, as must a header without a unit count and a file with no header at all.
const DamagedCase kDamaged[] = {
    {"Truncated", workspace::RecoveryHeader({}, 4) + std::string("a\0b\0c", 5)},
    {"LongerThanItsHeaderSays", workspace::RecoveryHeader({}, 1) + std::string("a\0b\0", 4)},
    {"NoUnits", "OrviTools recovery copy 1\npid=1\n\n"},
    {"NotACopy", "hello\n\nworld"},
    {"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Recovery, DamagedRecoveryCopy, testing::ValuesIn(kDamaged),
                         [](const auto& row) { return std::string(row.param.name); });

// The writer stays alive through the whole test, which is what makes its window count as running.
TEST(Recovery, CopyOfARunningWindowIsNotClaimed)
{
    TempDir dir;
    RecoveryWriter running(dir.Path());
    ASSERT_TRUE(running.Write({}, {u"typing"}));
    EXPECT_TRUE(ClaimLeftCopies(dir.Path()).empty());

    // Remove deletes the copy but keeps the lock file while the writer lives. The next claim must
    // not sweep that lock away as a leftover, so exactly one file is expected after it.
    running.Remove();
    EXPECT_TRUE(ClaimLeftCopies(dir.Path()).empty());
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u) << "the running window's lock file stays";
}

// A real child process is needed because SIGKILL ends it without running destructors, so the
// writer gets no chance to tidy up.
TEST(Recovery, CopyOfAKilledWindowIsClaimedByOneStartAtATime)
{
    // Made before the fork so that both processes use the same folder. The child never returns
    // from the test, so its copy of this object does not delete the folder under the parent.
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing is asserted in the child, since a failure recorded there would be lost with the
        // process. A failed write shows up in the parent as an empty claim.
        RecoveryWriter writer(dir.Path());
        writer.Write({}, {u"typed before the kill"});
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the child died by a signal; a normal exit would not test the crash case.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The claim lasts as long as the returned objects do: the second call comes back empty while
    // this vector holds the copy, and clearing the vector makes the copy available again.
    std::vector<LeftCopy> first = ClaimLeftCopies(dir.Path());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, u"typed before the kill");
    EXPECT_TRUE(ClaimLeftCopies(dir.Path()).empty()) << "held by the first start while it asks";
    first.clear();  // that start ended without an answer
    std::vector<LeftCopy> again = ClaimLeftCopies(dir.Path());
    ASSERT_EQ(again.size(), 1u);
    // Remove deletes the copy, and clearing the vector then ends the claim; after both, not even a
    // lock file may remain.
    ASSERT_TRUE(again[0].Remove());
    again.clear();
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// Two kinds of leftovers: a lock with no copy, and an unfinished temporary file with its lock. A
// half-written copy still carries its temporary name, so it is cleared rather than offered.
TEST(Recovery, LeftoversWithoutACopyAreCleared)
{
    TempDir dir;
    TempDir::Write(dir / "window-7-bb.lock", "");
    TempDir::Write(dir / "window-8-cc.recovery.tmp-ABC123", "half a copy");
    TempDir::Write(dir / "window-8-cc.lock", "");
    EXPECT_TRUE(ClaimLeftCopies(dir.Path()).empty());
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// A copy whose lock cannot be taken, though no window holds it (a folder, a link or a FIFO at
// the lock's name), is said at start and left as it is; before, it looked owned by a running
// window for ever, and was never offered nor mentioned.
TEST(Recovery, CopyWhoseLockCannotBeTakenIsSaid)
{
    // The make function puts something other than a regular file at the lock's path, and said is
    // the UTF-8 phrase that the message must then contain.
    struct Row {
        const char* what;
        void (*make)(const std::filesystem::path& lock);
        std::string said;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. The ASSERT_EQ in
    // the last one leaves only the lambda, not the test; the checks after it still run.
    const Row rows[] = {
        {"a folder", [](const std::filesystem::path& lock) { std::filesystem::create_directory(lock); }, "是文件夹"},
        {"a link", [](const std::filesystem::path& lock) { std::filesystem::create_symlink("/dev/null", lock); },
         "是符号链接"},
        {"a FIFO", [](const std::filesystem::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "是FIFO（命名管道）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir(true);
        const std::filesystem::path folder = dir / "recovery" / "here";
        const std::string copyPath = LeaveCopy(folder, u"typed before the crash");
        // Nine is the length of ".recovery", so window-1-aa.recovery would give window-1-aa.lock.
        const std::filesystem::path lock = copyPath.substr(0, copyPath.size() - 9) + ".lock";
        // The name must be free before make runs, because creating a folder, link or FIFO fails
        // where a file exists. Removing a lock that is already gone is no error.
        std::filesystem::remove(lock);
        row.make(lock);

        HeadlessWindow window;
        window.LoadWorkspaceText();
        window.FindLeftCopies(folder);
        window.OfferLeftCopies();
        // The user is not asked about a copy that could not be claimed; there is one message
        // instead, naming the copy's path and the reason, and the file stays.
        EXPECT_TRUE(window.m_dialogs.m_questions.empty());
        ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
        const std::string message = util::ToUtf8(window.m_dialogs.m_messages[0]);
        EXPECT_NE(message.find(copyPath), std::string::npos) << message;
        EXPECT_NE(message.find(row.said), std::string::npos) << message;
        EXPECT_TRUE(std::filesystem::exists(copyPath));
    }
}

// A working folder renamed or removed after a crash left its copy under its old name's folder,
// which no start computes again: every start offers such a copy, naming the old folder. Copies of
// folders that still exist wait for their own folder.
TEST(Recovery, CopyOfAFolderThatIsGoneIsOfferedAtAnyStart)
{
    TempDir dir(true);
    const std::filesystem::path state = dir / "state";
    const std::filesystem::path gone = dir / "renamed-after-the-crash";
    const std::filesystem::path kept = dir / "still-there";
    // Both folders must exist at this point, because canonical throws for a path that does not.
    std::filesystem::create_directories(gone);
    std::filesystem::create_directories(kept);
    RecoveryInfo goneInfo;
    // The header's working folder is what tells a start whether the folder still exists, so it is
    // filled in here, unlike in the tests that pass an empty info.
    goneInfo.workingFolder = std::filesystem::canonical(gone).string();
    LeaveCopy(workspace::RecoveryFolder(state, gone), u"text of the gone folder", goneInfo);
    RecoveryInfo keptInfo;
    keptInfo.workingFolder = std::filesystem::canonical(kept).string();
    const std::string keptCopy =
        LeaveCopy(workspace::RecoveryFolder(state, kept), u"text of the kept folder", keptInfo);
    // Renamed only after its copy is written, as it would be after a crash. The kept folder stays
    // and serves as the counterexample.
    std::filesystem::rename(gone, dir / "new-name");

    HeadlessWindow window;
    window.LoadWorkspaceText();
    // The window starts for a third folder, which has no copy of its own, so the question can only
    // come from looking beyond its own recovery folder.
    window.FindLeftCopies(workspace::RecoveryFolder(state, dir.Path()));
    window.m_dialogs.m_choiceAnswers = {0};  // 恢复
    window.OfferLeftCopies();
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
    const std::string question = util::ToUtf8(window.m_dialogs.m_questions[0]);
    EXPECT_NE(question.find(goneInfo.workingFolder), std::string::npos) << question;
    EXPECT_NE(question.find("已不存在"), std::string::npos) << question;
    EXPECT_EQ(window.m_controls.edit, u"text of the gone folder");
    // The recovered copy outlasts the answer and is deleted by this call.
    window.ForgetRecoveredCopies();
    // is_empty throws for a missing path, so this also needs the old name to map to the same
    // recovery folder as before the rename.
    EXPECT_TRUE(std::filesystem::is_empty(workspace::RecoveryFolder(state, gone)));
    EXPECT_TRUE(std::filesystem::exists(keptCopy));
}

// The older copy is written first and the result must be the reverse, so creation order alone does
// not pass. Two copies in one folder also show that writers of the same process get different file
// names.
TEST(Recovery, NewestCopyComesFirst)
{
    TempDir dir;
    RecoveryInfo older;
    older.writtenAtMs = 1000;
    RecoveryInfo newer;
    newer.writtenAtMs = 2000;
    LeaveCopy(dir.Path(), u"older", older);
    LeaveCopy(dir.Path(), u"newer", newer);
    const std::vector<LeftCopy> copies = ClaimLeftCopies(dir.Path());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].text, u"newer");
    EXPECT_EQ(copies[1].text, u"older");
}

// A symlink and a path with ".." must lead to the same recovery folder as the plain path;
// otherwise a copy left through one spelling would not be found through another. The folder's name
// starts with the last part of the working folder, to which a dash and more is added.
TEST(Recovery, FolderIsKeyedByTheCanonicalWorkingFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "my project");
    std::filesystem::create_directories(dir / "other");
    std::filesystem::create_directory_symlink(dir / "my project", dir / "link");
    const std::filesystem::path state = dir / "state";
    const auto folder = workspace::RecoveryFolder(state, dir / "my project");
    EXPECT_EQ(folder.parent_path(), state / "recovery");
    EXPECT_TRUE(folder.filename().string().starts_with("my project-")) << folder;
    EXPECT_EQ(workspace::RecoveryFolder(state, dir / "link"), folder);
    EXPECT_EQ(workspace::RecoveryFolder(state, dir / "other" / ".." / "my project"), folder);
    EXPECT_NE(workspace::RecoveryFolder(state, dir / "other"), folder);
}

TEST(Recovery, WriterMakesAPrivateFolderAndLeavesNothingWithoutACopy)
{
    TempDir dir;
    const std::filesystem::path folder = dir / "state" / "recovery" / "x-0123";
    {
        RecoveryWriter writer(folder);
        ASSERT_TRUE(writer.Ready()) << writer.Error();
        // Masked to the permission bits and compared for equality, so any access for group or
        // others fails, as would a missing right for the owner.
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        ASSERT_TRUE(writer.Write({}, {u"text"}));
        // Removing the copy is not enough to remove the folder: the writer still lives here, and
        // the folder is checked only after the block has ended it.
        ASSERT_TRUE(writer.Remove());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Times are in milliseconds on one common scale. The first and last change bound a run of edits,
// and due is the expected moment of the next copy.
struct TimingCase {
    const char* name;
    std::int64_t firstChange, lastChange, previousStart;
    std::size_t previousBytes;
    std::int64_t due;
};

class RecoveryTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(RecoveryTiming, NextCopyDue)
{
    const TimingCase& row = GetParam();
    EXPECT_EQ(workspace::NextCopyDue(row.firstChange, row.lastChange, row.previousStart, row.previousBytes), row.due);
}

// One change at 5000 is due at 7000. With the last change at 14500, two seconds more would be
// 16500, but ten seconds after the first change comes earlier, at 15000. After 200,000,000 bytes
// the next copy waits until 20 seconds past the previous start, 4000 + 20000 = 24000, while 1000
// bytes leave the 7000 as it was.
const TimingCase kTimings[] = {
    {"TwoSecondsAfterOneChange", 5000, 5000, 0, 0, 7000},
    {"TwoSecondsAfterTheLastOfAFewChanges", 5000, 8000, 0, 0, 10000},
    {"SteadyTypingStillGetsACopyAfterTenSeconds", 5000, 14500, 0, 0, 15000},
    {"BigPreviousCopyWidensTheGap", 5000, 5000, 4000, 200'000'000, 24000},
    {"SmallPreviousCopyChangesNothing", 5000, 5000, 4000, 1000, 7000},
};

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryTiming, testing::ValuesIn(kTimings),
                         [](const auto& row) { return std::string(row.param.name); });

// Ten units in pieces of at most 4 arrive as 4, 4 and 2. The buffer's address is noted first, so
// that finding it again after End shows that Edit made no copy.
TEST(TextLoan, CopiesInPiecesAndLetsGoOfTheText)
{
    util::SharedText text(std::u16string(u"0123456789"));
    const char16_t* const units = text.Get().data();
    util::TextLoan loan(text);
    std::vector<std::u16string> pieces;
    EXPECT_TRUE(loan.CopyOut([&](std::u16string_view piece) { pieces.emplace_back(piece); }, 4));
    EXPECT_EQ(pieces, (std::vector<std::u16string>{u"0123", u"4567", u"89"}));
    loan.End();
    EXPECT_EQ(text.Edit().data(), units) << "the owner changes the text in place, without a copy";
}

// The owner may end the loan before the reader gets to it. CopyOut then returns false and must not
// call its callback even once, since the owner may already be changing the text.
TEST(TextLoan, EndedByTheOwnerBeforeTheReaderCopiesNothing)
{
    util::SharedText text(std::u16string(u"abc"));
    const char16_t* const units = text.Get().data();
    util::TextLoan loan(text);
    loan.End();
    EXPECT_EQ(text.Edit().data(), units);
    bool took = false;
    EXPECT_FALSE(loan.CopyOut([&](std::u16string_view) { took = true; }));
    EXPECT_FALSE(took);
}

// ---- start-up's offer ------------------------------------------------------------------------

enum Answer { kRecover = 0, kDiscard = 1, kSaveBeside = 2, kNoAnswer = -1 };

// One answer and all that must hold after it: the edit text, the undo counter as the window shows
// it, and where the text of the copy has gone.
struct OfferCase {
    const char* name;
    int answer;
    std::u16string textAfter;  // the workspace after the answer
    const char16_t* undoCounter;
    bool copyKept;  // the copy is still there for the next start
    bool besideWritten;
};

// The working folder and the state folder are separate, so that listing the working folder shows
// just what the window wrote beside the text.
class RecoveryOffer : public testing::TestWithParam<OfferCase> {
protected:
    TempDir m_work{true};
    TempDir m_state;
};

// Start-up in the window's order, without the widgets.
void StartUp(HeadlessWindow& window, const std::filesystem::path& recovery)
{
    // The saved text is loaded before copies are looked for and offered, because a copy equal to
    // that text must go without a question.
    window.LoadConfiguration(u"1.0.0.5");
    window.SetWordWrap(false);
    window.LoadWorkspaceText();
    window.FindLeftCopies(recovery);
    window.OfferLeftCopies();
}

TEST_P(RecoveryOffer, AnswerIsActedOnAndNeverOfferedTwice)
{
    const OfferCase& row = GetParam();
    TempDir::Write(m_work / "OrviTools_Text.txt", "saved");
    const auto folder = workspace::RecoveryFolder(m_state.Path(), m_work.Path());
    const std::string copyPath = LeaveCopy(folder, u"recovered text");
    {
        HeadlessWindow window;
        // Given before StartUp, because the question is asked and answered inside it.
        window.m_dialogs.m_choiceAnswers = {row.answer};
        StartUp(window, folder);
        ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
        EXPECT_NE(window.m_dialogs.m_questions[0].find(u"恢复"), std::u16string::npos);
        EXPECT_EQ(window.m_controls.edit, row.textAfter);
        // Loading the saved text leaves the counter at 1, and recovering adds one step to make 2;
        // the other answers must not record anything.
        EXPECT_EQ(window.m_controls.undoCounter, row.undoCounter);
        EXPECT_EQ(window.m_controls.redoCounter, u"0");
        if (row.answer == kRecover) {
            // One recorded step: undo goes back to the saved text.
            window.OnUndo();
            EXPECT_EQ(window.m_controls.edit, u"saved");
            EXPECT_EQ(window.m_controls.undoCounter, u"1");
            EXPECT_EQ(window.m_controls.redoCounter, u"1");
            EXPECT_TRUE(std::filesystem::exists(copyPath)) << "kept until the window's own copy holds the text";
            window.ForgetRecoveredCopies();
        }
        // Checked while the window is still open, so the result comes from the answer and not from
        // the window's end.
        EXPECT_EQ(std::filesystem::exists(copyPath), row.copyKept);
    }
    // The rest of the file's name is not fixed, so files are found by prefix and counted; the
    // count also catches a file written for an answer that should not write one.
    std::vector<std::string> beside;
    for (const std::string& name : FilesIn(m_work.Path()))
        if (name.starts_with("OrviTools_Text.recovered-"))
            beside.push_back(name);
    ASSERT_EQ(beside.size(), row.besideWritten ? 1u : 0u);
    if (row.besideWritten) {
        EXPECT_EQ(TempDir::Read(m_work / beside[0]), "recovered text");
    }

    // A second start on the same folders asks again only when the first got no answer. No answer
    // is queued for it, since only the number of questions matters.
    HeadlessWindow next;
    StartUp(next, folder);
    EXPECT_EQ(next.m_dialogs.m_questions.size(), row.copyKept ? 1u : 0u);
}

// Discarding and saving beside leave the same text and counter; only the file beside the workspace
// text tells them apart.
const OfferCase kOffers[] = {
    {"Recover", kRecover, u"recovered text", u"2", false, false},
    {"Discard", kDiscard, u"saved", u"1", false, false},
    {"SaveBeside", kSaveBeside, u"saved", u"1", false, true},
    {"NoAnswerKeepsItForTheNextStart", kNoAnswer, u"saved", u"1", true, false},
};

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryOffer, testing::ValuesIn(kOffers),
                         [](const auto& row) { return std::string(row.param.name); });

// A plain TEST can share this suite name, because gtest runs the parameterized ones as
// Recovery/RecoveryOffer.
TEST(RecoveryOffer, CopyEqualToTheSavedTextGoesWithoutAQuestion)
{
    TempDir work(true);
    TempDir state;
    TempDir::Write(work / "OrviTools_Text.txt", "same");
    const auto folder = workspace::RecoveryFolder(state.Path(), work.Path());
    const std::string copyPath = LeaveCopy(folder, u"same");
    HeadlessWindow window;
    StartUp(window, folder);
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
    EXPECT_FALSE(std::filesystem::exists(copyPath));
}

TEST(RecoveryOffer, UnreadableCopyIsSaidAndKept)
{
    TempDir work(true);
    TempDir state;
    const auto folder = workspace::RecoveryFolder(state.Path(), work.Path());
    // Made by hand because no RecoveryWriter is used here to create it.
    std::filesystem::create_directories(folder);
    // The header promises 9 units, so 18 bytes, but only 5 follow.
    TempDir::Write(folder / "window-3-dd.recovery", "OrviTools recovery copy 1\nunits=9\n\nshort");
    HeadlessWindow window;
    StartUp(window, folder);
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
    // The message must give the new name, since that is where the user will find the file.
    EXPECT_NE(window.m_dialogs.m_messages[0].find(u"window-3-dd.unreadable"), std::u16string::npos);
    EXPECT_EQ(TempDir::Read(folder / "window-3-dd.unreadable"), "OrviTools recovery copy 1\nunits=9\n\nshort");
}

}  // namespace
