/*
 * Keeps a copy of a window's unsaved text on disk and finds the copies of windows that are gone.
 * RecoveryWriter holds a lock on its lock file as long as it lives and replaces the copy beside it
 * as a whole; a lock that another process can take therefore means the window has ended.
 * ClaimCopiesIn takes such locks, reads the header, lets its caller choose, and only then reads
 * the text. Each LeftCopy holds its lock until it is released, removed or set aside, so that two
 * windows do not offer the same copy. DecideRecovery finally compares the copy with the loaded
 * text.
 */
#include "workspace/Recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

#include "util/AtomicFile.h"
#include "util/FileState.h"
#include "util/Md5.h"
#include "util/ReasonText.h"
#include "util/Utf.h"

namespace workspace {

namespace {

// The first line of each copy; ParseHeader refuses bytes that do not begin with it, so a change
// here makes the copies already on disk unreadable.
constexpr std::string_view kMagic = "OrviTools recovery copy 1";
// A copy and its lock file share one stem and differ only in these endings, which is how
// ClaimCopiesIn finds one from the other.
constexpr std::string_view kCopySuffix = ".recovery";
constexpr std::string_view kLockSuffix = ".lock";
// The longest readable part of a folder's name, in bytes.
constexpr std::size_t kReadableNameBytes = 48;

// The names are part of the file format: RecoveryHeader writes them and ParseHeader looks them up,
// so renaming one loses the encoding of existing copies.
struct EncodingName {
    util::FileEncoding encoding;
    std::string_view name;
};
constexpr EncodingName kEncodingNames[] = {
    {util::FileEncoding::UserCodeset, "user-codeset"},
    {util::FileEncoding::Utf8Bom, "utf-8-bom"},
    {util::FileEncoding::Utf16LeBom, "utf-16le-bom"},
    {util::FileEncoding::Utf16BeBom, "utf-16be-bom"},
};

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Header values are one line each: '%', CR and LF are written as %25, %0D and %0A.
std::string Escaped(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        // The percent sign has to be escaped as well, or a value that already holds "%0A" would
        // come back as a line break. "50%" followed by LF is written as "50%25%0A".
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Undoes Escaped. A "%" without two hexadecimal digits after it stays as it is, so "5%" and "%zz"
// come back unchanged.
std::string Unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned code = 0;
        // The pointer test demands that both digits were read: for "%4z" from_chars stops after
        // the 4, and the "%" is kept as text.
        if (value[i] == '%' && i + 2 < value.size() &&
            std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16).ptr == value.data() + i + 3) {
            out += static_cast<char>(code);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// True only when the whole text is one number that fits. For "12x" value has already become 12
// although the answer is false, so the result must be looked at before value is relied on.
template <typename Number> bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The text's units as UTF-16 LE bytes.
void AppendLittleEndian(std::u16string_view text, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + text.size() * 2);
    char* bytes = out.data() + start;
    // On a little-endian machine the units already lie in memory in the order wanted, so one block
    // copy does.
    if constexpr (std::endian::native == std::endian::little) {
        std::copy_n(reinterpret_cast<const char*>(text.data()), text.size() * 2, bytes);
    } else {
        for (const char16_t unit : text) {
            *bytes++ = static_cast<char>(unit & 0xFF);
            *bytes++ = static_cast<char>(unit >> 8);
        }
    }
}

// An odd last byte would be dropped here; ReadRecoveryCopy compares the length with the header
// first, so no such body reaches this point.
std::u16string FromLittleEndian(std::string_view bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the
    // other half of the unit. The bytes 2D 4E give U+4E2D.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

// The folder's last part, kept readable: no slash or control character, no leading dot, cut at
// a character's boundary.
std::string ReadableName(const std::filesystem::path& folder)
{
    std::string name = folder.filename().string();
    // The root folder has no last part, and the code below needs at least one character for
    // front().
    if (name.empty())
        name = "root";
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == 0x7F)
            c = '_';
    if (name.front() == '.')
        name.front() = '_';
    if (name.size() > kReadableNameBytes) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split. With
        // one ASCII letter followed by three-byte characters, byte 48 lies inside the character
        // that begins at 46, so the name is cut to 46 bytes.
        std::size_t cut = kReadableNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// Opens and locks the lock file at path, creating it when missing. -1 when another process
// (or another open file in this one) holds it; -1 with *problem set when it cannot be opened or
// locked for another reason (a folder, a link or a FIFO at its name, a file not this user's), so
// that no running window holds it and the copy would otherwise never be offered, without a word.
int TakeLock(const std::string& path, std::string* problem)
{
    // O_NOFOLLOW refuses a link at the name and O_NONBLOCK keeps a special file there from holding
    // up the open. O_CLOEXEC matters for the lock itself: a program started from here would
    // otherwise inherit the descriptor and keep the lock after this process closed it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const auto said = [](std::u16string_view text) { return util::ToUtf8(text); };
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno before the message is made.
        const int error = errno;
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            *problem = said(u"是" + util::ReasonText(util::DescribeKind(named.st_mode)));
        else
            *problem = said(u"无法打开（" + util::ReasonText(ErrorText(error)) + u"）");
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        *problem = said(u"是" + util::ReasonText(util::DescribeKind(opened.st_mode)));
        ::close(fd);
        return -1;
    }
    // LOCK_NB makes a held lock an answer instead of a wait. EWOULDBLOCK is the normal case of a
    // running window, so *problem stays empty and the caller passes over the copy in silence.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            *problem = said(u"无法加锁（" + util::ReasonText(ErrorText(errno)) + u"）");
        ::close(fd);
        return -1;
    }
    // The lock counts only while the name still leads to the file locked: a window that
    // removed its lock file meanwhile has let it go, and a later look sees a new file.
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) != 0 || ::lstat(path.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
        locked.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The system clock and not a steady one, so that times from different runs of the program can be
// compared.
std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::filesystem::path RecoveryFolder(const std::filesystem::path& stateFolder,
                                     const std::filesystem::path& workingFolder)
{
    std::error_code error;
    // Resolving links first lets different spellings of one folder lead to the same recovery
    // folder. If the folder cannot be resolved, its absolute path, tidied as text only, stands in.
    std::filesystem::path canonical = std::filesystem::canonical(workingFolder, error);
    if (error)
        canonical = std::filesystem::absolute(workingFolder, error).lexically_normal();
    const std::string key = canonical.string();
    util::Md5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    const auto digest = md5.Finish();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hash;
    // Eight of the digest's sixteen bytes give sixteen hexadecimal digits. They keep apart folders
    // whose last parts are alike: /a/src and /b/src both begin with "src-" and differ in what
    // follows.
    for (std::size_t i = 0; i < 8; ++i) {
        hash += kDigits[digest[i] >> 4];
        hash += kDigits[digest[i] & 0x0F];
    }
    return stateFolder / "recovery" / (ReadableName(canonical) + "-" + hash);
}

std::string RecoveryHeader(const RecoveryInfo& info, std::size_t units)
{
    // The first name in the table is used when info.encoding matches no entry, so the header has a
    // valid encoding in any case.
    std::string_view encoding = kEncodingNames[0].name;
    for (const EncodingName& entry : kEncodingNames)
        if (entry.encoding == info.encoding)
            encoding = entry.name;
    // The blank line ends the header. Escaped keeps line breaks out of the two free texts, so no
    // blank line can turn up earlier. The text follows at two bytes a unit: "units=3" announces 6
    // bytes.
    std::string header(kMagic);
    header += "\nfolder=" + Escaped(info.workingFolder);
    header += "\nsaved-text=" + Escaped(info.savedText);
    header += "\nencoding=" + std::string(encoding);
    header += "\npid=" + std::to_string(info.pid);
    header += "\nwritten-ms=" + std::to_string(info.writtenAtMs);
    header += "\nunits=" + std::to_string(units);
    header += "\n\n";
    return header;
}

// ---- the running window's side ---------------------------------------------------------------

RecoveryWriter::RecoveryWriter(const std::filesystem::path& folder)
{
    // A constructor that fails keeps the reason in m_error and takes no lock; Write then reports
    // that reason on each call.
    if (const std::error_code error = util::MakePrivateFolders(folder)) {
        m_error = error.message();
        return;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16 && m_lock < 0; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        const std::string stem = (folder / ("window-" + std::to_string(::getpid()) + "-" + tag)).string();
        m_lockPath = stem + std::string(kLockSuffix);
        m_copyPath = stem + std::string(kCopySuffix);
        // O_EXCL ensures the lock file is a new one, not one left by an earlier process with the
        // same pid. A name already taken leads to another random tag, up to 16 tries; other errors
        // end the search at once.
        const int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_error = ErrorText(errno);
            if (errno == EEXIST)
                continue;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_error = ErrorText(errno);
            ::close(fd);
            ::unlink(m_lockPath.c_str());
            return;
        }
        m_lock = fd;
        m_error.clear();
    }
}

RecoveryWriter::~RecoveryWriter()
{
    if (m_lock < 0)
        return;
    // Without a copy the lock file has nothing to guard; it goes while it is still held, and an
    // empty folder with it.
    struct stat info {};
    // When a copy does exist, both files stay and only the lock is let go, which is what lets a
    // later start claim the copy. rmdir fails on a folder that still holds files, so those of
    // other windows are not touched.
    if (::lstat(m_copyPath.c_str(), &info) != 0 && errno == ENOENT) {
        ::unlink(m_lockPath.c_str());
        ::rmdir(std::filesystem::path(m_lockPath).parent_path().c_str());
    }
    ::close(m_lock);
}

bool RecoveryWriter::Write(const RecoveryInfo& info, const std::vector<std::u16string>& pieces, std::string* error)
{
    if (!Ready()) {
        if (error)
            *error = m_error;
        return false;
    }
    // The header comes before the text and states its length, so the units of all pieces are added
    // up first. The pieces follow one another without a separator.
    std::size_t units = 0;
    for (const std::u16string& piece : pieces)
        units += piece.size();
    util::AtomicFile file(m_copyPath, util::AtomicFile::Target::RegularFileOnly);
    // Each step runs only if the one before it succeeded, and the copy's name is given the new
    // contents by Commit at the end. Until then the previous copy is still there under that name.
    bool written = file.Open() && file.Write(RecoveryHeader(info, units));
    std::string bytes;
    for (std::size_t i = 0; written && i < pieces.size(); ++i) {
        // One buffer is reused from piece to piece, so only a single piece at a time is held in
        // memory a second time as bytes.
        bytes.clear();
        AppendLittleEndian(pieces[i], bytes);
        written = file.Write(bytes);
    }
    written = written && file.Commit();
    if (!written && error)
        *error = file.Error();
    return written;
}

bool RecoveryWriter::Remove(std::string* error)
{
    // A writer that is not ready has written no copy, so there is nothing to remove and that is a
    // success. The lock is kept in the other case too, so Write can be called again afterwards.
    if (!Ready())
        return true;
    // A copy that is already gone is the result wanted, so ENOENT is no failure.
    if (::unlink(m_copyPath.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = ErrorText(errno);
        return false;
    }
    return true;
}

// ---- copies left behind ----------------------------------------------------------------------

LeftCopy::LeftCopy(std::string copyPath, std::string lockPath, int lock)
    : m_copyPath(std::move(copyPath)), m_lockPath(std::move(lockPath)),
      m_lock(lock >= 0 ? std::make_unique<util::FileDescriptor>(lock) : nullptr)
{}

// Dropping the descriptor lets go of the lock. A copy built with a lock of -1 has none, and the
// call then does nothing.
void LeftCopy::Release()
{
    m_lock.reset();
}

bool LeftCopy::Remove(std::string* error)
{
    // The copy goes first, then the lock file, and the lock last, so no other window can claim the
    // stem halfway through. If the copy cannot be removed, the lock file and the lock both stay.
    if (::unlink(m_copyPath.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = ErrorText(errno);
        return false;
    }
    ::unlink(m_lockPath.c_str());
    Release();
    return true;
}

bool LeftCopy::SetAside(std::string& newPath, std::string* error)
{
    // Relies on m_copyPath ending in kCopySuffix. The new names, stem.unreadable, then
    // stem.unreadable-2 up to -99, have neither of the endings ClaimCopiesIn looks for, so the
    // file is kept but no longer offered.
    const std::string stem = m_copyPath.substr(0, m_copyPath.size() - kCopySuffix.size());
    std::string reason;
    for (int number = 1; number < 100; ++number) {
        // newPath is rewritten on each try, so after a failure it holds the last name tried and
        // not the place of the file.
        newPath = stem + ".unreadable" + (number == 1 ? std::string() : "-" + std::to_string(number));
        if (util::RenameWithoutReplacing(m_copyPath, newPath, &reason)) {
            ::unlink(m_lockPath.c_str());
            Release();
            return true;
        }
        // A refused rename counts as "name taken" only if something is really there; otherwise the
        // next number would fail for the same reason.
        struct stat existing {};
        if (::lstat(newPath.c_str(), &existing) != 0)
            break;  // the rename failed for another reason than the name being taken
    }
    if (error)
        *error = reason;
    return false;
}

namespace {

// The header of a copy's bytes (all of them, or a first part) into copy.info; the offset of its
// text and its length in units. False, with copy.problem said, when they are no copy's.
bool ParseHeader(std::string_view bytes, LeftCopy& copy, std::size_t& textStart, std::optional<std::size_t>& units)
{
    // The first blank line is the right one, as the header has none within it; the same two bytes
    // may well occur later, inside the text.
    const std::size_t headerEnd = bytes.find("\n\n");
    if (!bytes.starts_with(kMagic) || headerEnd == std::string_view::npos) {
        copy.problem = "不是本程序的恢复副本";
        return false;
    }
    // The LF of the last header line is kept, so that the loop finds an end for that line as well.
    std::string_view header = bytes.substr(0, headerEnd + 1);
    for (std::size_t lineEnd; (lineEnd = header.find('\n')) != std::string_view::npos;
         header.remove_prefix(lineEnd + 1)) {
        const std::string_view line = header.substr(0, lineEnd);
        const std::size_t equals = line.find('=');
        // The magic line has no "=" and is passed over here; a key not known below is ignored in
        // the same way.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        // Only the first "=" divides the line, so a folder's path may contain others.
        const std::string_view value = line.substr(equals + 1);
        std::size_t count = 0;
        if (key == "folder")
            copy.info.workingFolder = Unescaped(value);
        else if (key == "saved-text")
            copy.info.savedText = Unescaped(value);
        else if (key == "pid")
            ParseNumber(value, copy.info.pid);
        else if (key == "written-ms")
            ParseNumber(value, copy.info.writtenAtMs);
        else if (key == "units" && ParseNumber(value, count))
            units = count;
        else if (key == "encoding")
            for (const EncodingName& entry : kEncodingNames)
                if (entry.name == value)
                    copy.info.encoding = entry.encoding;
    }
    // Steps over both line feeds of the blank line: found at 200, the text begins at 202.
    textStart = headerEnd + 2;
    return true;
}

// The header's room: a folder's path, a name and a few numbers.
constexpr std::size_t kHeaderBytes = std::size_t{64} << 10;

}  // namespace

void ReadRecoveryHeader(LeftCopy& copy)
{
    // Set before anything can fail, so that each early return leaves the copy marked as
    // unreadable.
    copy.status = LeftCopy::Status::Unreadable;
    const util::FileDescriptor file(::open(copy.Path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        copy.problem = file.Get() < 0 ? ErrorText(errno) : "不是普通文件";
        return;
    }
    std::string bytes(kHeaderBytes, '\0');
    // At most the first 65,536 bytes are read, enough to decide whether the copy is wanted without
    // loading its text. A failed read leaves no bytes, which ParseHeader then refuses. The length
    // the header gives is not compared here; that is left to ReadRecoveryCopy.
    const ssize_t got = ::pread(file.Get(), bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::size_t textStart = 0;
    std::optional<std::size_t> units;
    if (ParseHeader(bytes, copy, textStart, units))
        copy.status = LeftCopy::Status::Read;
}

void ReadRecoveryCopy(LeftCopy& copy)
{
    copy.status = LeftCopy::Status::Unreadable;
    const util::FileRead file = util::ReadRegularFile(copy.Path());
    if (file.status != util::FileRead::Status::Read) {
        copy.problem = file.status == util::FileRead::Status::Missing ? "文件已不在" : file.reason;
        return;
    }
    const std::string_view bytes = file.bytes;
    std::size_t textStart = 0;
    std::optional<std::size_t> units;
    // The header is parsed again from the bytes read now, so the info and the text of the copy
    // come from the same read.
    if (!ParseHeader(bytes, copy, textStart, units))
        return;
    const std::string_view body = bytes.substr(textStart);
    // A copy that was cut short, or has more than its header says, is refused instead of being
    // offered in part. With "units=3" the body must have exactly 6 bytes; 5 or 8 are a fault, and
    // so is a missing length.
    if (!units || body.size() != *units * 2) {
        copy.problem = "不完整：文本有 " + std::to_string(body.size()) + " 个字节，而文件头" +
                       (units ? "说有 " + std::to_string(*units * 2) + " 个" : std::string("没有说明长度"));
        return;
    }
    copy.text = FromLittleEndian(body);
    copy.status = LeftCopy::Status::Read;
}

namespace {

// The copies in folder whose window is gone. wanted, given a copy with its header read (or
// Unclaimable), decides whether it is read whole and kept; one not kept lets go of its lock.
template <class Wanted> std::vector<LeftCopy> ClaimCopiesIn(const std::filesystem::path& folder, Wanted&& wanted)
{
    std::vector<LeftCopy> copies;
    std::error_code error;
    // The names are gathered before any of them is handled, because the loop below creates and
    // removes files in this same folder.
    std::vector<std::string> stems;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().string();
        // Both endings are looked for, so a copy that lost its lock file and a lock file without a
        // copy are found too. A complete pair gives its stem twice, and unique needs the sorting
        // to bring the two together.
        for (const std::string_view suffix : {kCopySuffix, kLockSuffix})
            if (EndsWith(name, suffix))
                stems.push_back(name.substr(0, name.size() - suffix.size()));
    }
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    for (const std::string& stem : stems) {
        const std::string copyPath = stem + std::string(kCopySuffix);
        const std::string lockPath = stem + std::string(kLockSuffix);
        struct stat info {};
        // Only ENOENT means there is no copy. With another error it may exist, and taking it for
        // missing would remove its lock file.
        const bool copyThere = ::lstat(copyPath.c_str(), &info) == 0 || errno != ENOENT;
        std::string problem;
        const int lock = TakeLock(lockPath, &problem);
        if (lock < 0) {
            // Held by its running window: not ours to offer. Not to be taken at all: said.
            if (!problem.empty() && copyThere) {
                LeftCopy copy(copyPath, lockPath, -1);
                copy.status = LeftCopy::Status::Unclaimable;
                copy.problem = "它的锁文件 \"" + lockPath + "\" " + problem;
                if (wanted(copy))
                    copies.push_back(std::move(copy));
            }
            continue;
        }
        // Done only with the lock in hand: while its window runs, a temporary file beside the copy
        // may be one just being written.
        util::RemoveLeftoverTemporaries(copyPath);
        if (!copyThere) {
            ::unlink(lockPath.c_str());  // a window that was gone before its first copy
            ::close(lock);
            continue;
        }
        // From here on the LeftCopy owns the descriptor, so there is no close on the paths below.
        LeftCopy copy(copyPath, lockPath, lock);
        ReadRecoveryHeader(copy);
        if (!wanted(copy))
            continue;  // its lock goes with it
        // This may turn a copy whose header was fine into an unreadable one. It is kept all the
        // same, with its problem, so the caller can say what happened to it.
        ReadRecoveryCopy(copy);
        copies.push_back(std::move(copy));
    }
    return copies;
}

void NewestFirst(std::vector<LeftCopy>& copies)
{
    // Copies written at the same time keep the order they came in, which within one folder is that
    // of their file names.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const LeftCopy& a, const LeftCopy& b) { return a.info.writtenAtMs > b.info.writtenAtMs; });
}

}  // namespace

std::vector<LeftCopy> ClaimLeftCopies(const std::filesystem::path& folder)
{
    // Everything found is kept, unreadable and unclaimable copies included, since they belong to
    // this working folder and DecideRecovery has an answer for each.
    std::vector<LeftCopy> copies = ClaimCopiesIn(folder, [](const LeftCopy&) { return true; });
    NewestFirst(copies);
    return copies;
}

std::vector<LeftCopy> ClaimOrphanedCopies(const std::filesystem::path& folder)
{
    std::vector<LeftCopy> copies;
    std::error_code error;
    // The recovery folders of all working folders lie side by side under one parent. This window's
    // own is left out because ClaimLeftCopies deals with it, and links are not followed.
    for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path(), error)) {
        std::error_code kind;
        if (entry.is_symlink(kind) || !entry.is_directory(kind) || entry.path() == folder)
            continue;
        // Only a copy that names a working folder which is gone; the others are for their own
        // folder's next start.
        std::vector<LeftCopy> found = ClaimCopiesIn(entry.path(), [](const LeftCopy& copy) {
            struct stat info {};
            // Only ENOENT, or ENOTDIR when a part of the path is now a file, counts as gone. A
            // folder that merely cannot be reached, for want of permission say, is treated as
            // still there. Unclaimable copies fail the first test and are dropped.
            return copy.status == LeftCopy::Status::Read && !copy.info.workingFolder.empty() &&
                   ::lstat(copy.info.workingFolder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
        });
        for (LeftCopy& copy : found) {
            copy.otherFolder = true;
            copies.push_back(std::move(copy));
        }
    }
    NewestFirst(copies);
    return copies;
}

std::int64_t NextCopyDue(std::int64_t firstChange, std::int64_t lastChange, std::int64_t previousStart,
                         std::size_t previousBytes)
{
    // Each change pushes the quiet time back, so lastChange alone could put off a copy for as long
    // as someone types; the limit counted from firstChange stops that.
    const std::int64_t due = std::min(lastChange + RecoveryTiming::kQuietMs, firstChange + RecoveryTiming::kLongestMs);
    // A large copy earns a longer pause: if the previous one had 1,000 times kBytesPerGapMs bytes,
    // the next starts no sooner than 1,000 ms after previousStart, even if the changes made it due
    // earlier.
    const auto gap = static_cast<std::int64_t>(previousBytes / RecoveryTiming::kBytesPerGapMs);
    return std::max(due, previousStart + gap);
}

RecoveryDecision DecideRecovery(const LeftCopy& copy, std::u16string_view loadedText)
{
    // Tested before the general case, since an unclaimable copy is not Read either and would
    // otherwise be called unreadable.
    if (copy.status == LeftCopy::Status::Unclaimable)
        return RecoveryDecision::CannotOffer;
    if (copy.status != LeftCopy::Status::Read)
        return RecoveryDecision::Unreadable;
    // The texts are compared unit for unit, so a single differing line ending is enough for the
    // copy to be offered.
    return copy.text == loadedText ? RecoveryDecision::SameAsLoaded : RecoveryDecision::Offer;
}

}  // namespace workspace
