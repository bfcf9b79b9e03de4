/*
 * Turns a file on disk into workspace text and puts it in the window as one recorded command. A
 * size limit derived from the memory at hand is checked before the file is opened for reading;
 * then the bytes are read, given an encoding, tested for being text, decoded and brought to the
 * workspace's line breaks. A refusal at a step ends the path with a message instead of text. The
 * window's method runs all of this inside the command's computing step and shows messages only
 * after the command has ended.
 */
#include "workspace/DroppedFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <sstream>

#include "util/Digits.h"
#include "util/EncodingDetect.h"
#include "util/Utf.h"
#include "util/ReasonText.h"
#include "workspace/MainWindowCore.h"
#include "workspace/SavedText.h"

namespace workspace {

namespace {

// The text tells the user that the workspace and both buffers are unchanged, so it fits only a
// failure that comes before anything is recorded.
std::u16string Refusal(const std::u16string& path, const std::u16string& reason)
{
    return u"载入文件 - 失败\r\n\r\n文件名：" + path + u"\r\n原因：" + reason +
           u"\r\n\r\n文本和 [撤销缓冲区]、[恢复缓冲区] 均保持不变";
}

// A size for the message: bytes below a megabyte, else whole megabytes, rounded up for a file
// and down for a limit, so that the file never seems to fit.
std::u16string SizeText(std::size_t bytes, bool roundUp)
{
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    // For example, 1,572,864 bytes (1.5 MB) reads as 2 MB for a file and as 1 MB for a limit.
    if (bytes < kMegabyte)
        return util::DecimalText(static_cast<std::int64_t>(bytes)) + u" 字节";
    return util::DecimalText(static_cast<std::int64_t>((bytes + (roundUp ? kMegabyte - 1 : 0)) / kMegabyte)) + u" MB";
}

// A number of kilobytes after name in /proc/meminfo, or nullopt.
std::optional<std::size_t> MemInfoBytes(const std::string& name)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        // Callers pass the name with its colon, so a longer key that begins alike does not match.
        if (line.compare(0, name.size(), name) != 0)
            continue;
        // Extraction skips the padding before the number and stops at the unit after it.
        std::istringstream fields(line.substr(name.size()));
        std::size_t kilobytes = 0;
        if (fields >> kilobytes)
            return kilobytes * 1024;
    }
    return std::nullopt;
}

// The address space the process takes now, from /proc/self/statm.
std::optional<std::size_t> AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first field of statm is the total program size, counted in pages.
    if (!(statm >> pages))
        return std::nullopt;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGE_SIZE));
}

DroppedFile Refused(const std::u16string& path, const std::u16string& reason)
{
    return DroppedFile{std::nullopt, Refusal(path, reason), {}};
}

}  // namespace

std::size_t AvailableMemory()
{
    std::size_t available = 0;
    if (const std::optional<std::size_t> memAvailable = MemInfoBytes("MemAvailable:")) {
        available = *memAvailable;
    } else {
        // The fallback when MemAvailable cannot be read. sysconf gives -1 on failure, hence the
        // test before the casts to an unsigned type; if it fails too, the result stays 0.
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // If the use cannot be read, the whole limit counts as free.
        const std::size_t inUse = AddressSpaceInUse().value_or(0);
        const auto cap = static_cast<std::size_t>(limit.rlim_cur);
        // The comparison keeps the unsigned subtraction from wrapping when the process already
        // takes more than the limit.
        available = std::min(available, cap > inUse ? cap - inUse : 0);
    }
    return available;
}

std::size_t DroppedFileSizeLimit()
{
    // With 800 MB available the limit is 100 MB.
    return AvailableMemory() / kMemoryPerDroppedByte;
}

namespace {

// The length of encoding's byte-order mark at the start of bytes (0 without one).
std::size_t MarkLength(std::string_view bytes, util::Encoding encoding)
{
    const std::string_view mark = encoding == util::Encoding::Utf8      ? "\xEF\xBB\xBF"
                                  : encoding == util::Encoding::Utf16LE ? "\xFF\xFE"
                                  : encoding == util::Encoding::Utf16BE ? "\xFE\xFF"
                                                                        : "";
    // A mark belonging to a different encoding than the given one is not counted and stays in the
    // content.
    return !mark.empty() && bytes.starts_with(mark) ? mark.size() : 0;
}

// LF when more lines end in LF alone than in CR LF.
LineBreakForm LineBreaksOf(std::u16string_view text)
{
    std::size_t alone = 0;
    std::size_t afterCr = 0;
    // An LF at index 0 has no character before it, so it counts as alone. A tie gives CR LF, as
    // does a text without line breaks: "a\r\nb\n" has one of each.
    for (std::size_t lf = text.find(u'\n'); lf != std::u16string_view::npos; lf = text.find(u'\n', lf + 1))
        ++(lf > 0 && text[lf - 1] == u'\r' ? afterCr : alone);
    return alone > afterCr ? LineBreakForm::Lf : LineBreakForm::CrLf;
}

std::u16string EncodingName(util::Encoding encoding)
{
    const std::string_view name = util::Describe(encoding).name;
    // Widens byte by byte, which is right only for ASCII names.
    return std::u16string(name.begin(), name.end());
}

}  // namespace

DroppedFile ReadDroppedFile(const std::u16string& path, std::size_t sizeLimit, std::optional<util::Encoding> encoding)
{
    const std::string name = util::FileNameBytes(path);
    // The size first, so that a file too big is never read.
    struct stat info {};
    // When stat fails or the path is not a regular file, control goes on to ReadRegularFile, whose
    // status gives the reason.
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > sizeLimit)
        return Refused(path, u"文件太大（" + SizeText(static_cast<std::size_t>(info.st_size), true) +
                                 u"）：现在可用的内存只够载入 " + SizeText(sizeLimit, false) + u"以内的文件");
    try {
        util::FileRead file = util::ReadRegularFile(name);
        switch (file.status) {
        case util::FileRead::Status::Missing: return Refused(path, u"文件不存在");
        case util::FileRead::Status::NotRegular:
            return Refused(path, u"不是普通文件（" + util::ReasonText(file.reason) + u"）");
        case util::FileRead::Status::Unreadable:
            return Refused(path, u"无法读取（" + util::ReasonText(file.reason) + u"）");
        case util::FileRead::Status::Read: break;
        }
        // A chosen encoding takes confidence 100 and skips detection; code page 936 is only a
        // placeholder that detection overwrites.
        util::DetectedEncoding found{encoding.value_or(util::Encoding::CodePage936), 100, 0, {}};
        if (encoding)
            found.markBytes = MarkLength(file.bytes, *encoding);
        else
            found = util::DetectEncoding(file.bytes);
        // A NUL byte means data, not text; in UTF-16 it is half of many characters.
        const bool utf16 = found.encoding == util::Encoding::Utf16LE || found.encoding == util::Encoding::Utf16BE;
        if (!utf16 && file.bytes.find('\0') != std::string::npos)
            return Refused(path, u"不是文本文件（含有 NUL 字节）");
        // An empty file passes whatever the confidence, since it has nothing to decode.
        if (!encoding && found.confidence == 0 && !file.bytes.empty())
            return Refused(path, u"内容无法按原样解码（看不出是哪一种编码）");
        // A view into file.bytes, so it must not be used once those are cleared below.
        const std::string_view content = std::string_view(file.bytes).substr(found.markBytes);
        std::u16string decoded;
        std::u16string note;
        if (found.encoding == util::Encoding::Utf8) {
            // A few stray bytes do not make a UTF-8 file another encoding's: they show as U+FFFD.
            util::Utf8Faults faults;
            // Replacing does not fail, so UTF-8 never reaches the refusal in the other branch.
            decoded = util::FromUtf8Replacing(content, &faults);
            // Decoding started after the mark: with a 3-byte mark, offset 10 in the content is
            // byte 13 of the file.
            faults.firstOffset += found.markBytes;  // the file's own byte
            if (faults.count != 0)
                note = u"文件 " + path + u" " + util::FromUtf8OrBytes(util::DescribeUtf8Faults(faults)) +
                       u"。工作区中它们显示为 \uFFFD。";
        } else if (!util::AppendDecodedText(content, found.encoding, decoded)) {
            return Refused(path, u"内容无法按原样解码（不是有效的 " + EncodingName(found.encoding) + u"）");
        }
        file.bytes = std::string();  // the bytes are not needed any more
        // Counted before WorkspaceLines makes every break CR LF, after which the file's own form
        // could not be told.
        const LineBreakForm lineBreaks = LineBreaksOf(decoded);
        return DroppedFile{WorkspaceLines(decoded), {}, std::move(note), found.encoding, lineBreaks};
    } catch (const std::bad_alloc&) {
        return Refused(path, u"内存不足，无法载入这个文件");
    }
}

// The computing step ignores the current text and hands its findings out through the captured
// refusal, note and opened. A refused file leaves opened untouched.
CommandResult MainWindowCore::LoadDroppedFile(const std::u16string& path, std::size_t sizeLimit,
                                              std::optional<util::Encoding> encoding, std::optional<OpenedFile>* opened)
{
    std::u16string refusal;
    std::u16string note;
    // Read and decided before anything is recorded: a refused file leaves the history as it was.
    const Outcome outcome =
        RunCommand(*this, Variant::RecordAfterCompute, [&](std::u16string_view) -> std::optional<std::u16string> {
            DroppedFile file = ReadDroppedFile(path, sizeLimit, encoding);
            if (!file.text) {
                refusal = std::move(file.refusal);
            } else if (opened) {
                *opened = OpenedFile{path, file.encoding, file.lineBreaks, file.note.empty()};
            }
            // Moved only after opened has recorded whether the note is empty, that is, whether the
            // text is exact.
            note = std::move(file.note);
            return std::move(file.text);
        });
    // A non-empty refusal means the file was turned down; a failure without one came from
    // elsewhere in the command and is reported below as out of memory.
    if (outcome == Outcome::Failed && !refusal.empty()) {
        Dialogs().ShowMessage(refusal);
        return {Outcome::Failed, refusal};
    }
    // The step may have filled opened before the command failed, so it is cleared lest it describe
    // a file that is not in the workspace.
    if (outcome == Outcome::Failed && opened)
        opened->reset();
    if (outcome == Outcome::Done && !note.empty())
        Dialogs().ShowMessage(note + u"\r\n\r\n文件本身没有改动；写回这个文件之前，它原来的字节会先另存在它旁边。");
    return {outcome, outcome == Outcome::Failed ? std::u16string(kOutOfMemoryMessage) : std::u16string()};
}

}  // namespace workspace
