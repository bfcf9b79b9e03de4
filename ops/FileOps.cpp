#include "ops/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "util/AtomicFile.h"
#include "util/FileDescriptor.h"
#include "util/LoopProgress.h"
#include "util/Md5.h"
#include "util/Utf.h"
#include "util/Digits.h"

namespace ops {

namespace {

// Input is read, and output handed to the file, in pieces of this size: memory stays flat
// whatever the file's size.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// The two upper-case hex digits of every byte value.
constexpr std::array<std::array<char, 2>, 256> MakeByteTexts()
{
    std::array<std::array<char, 2>, 256> texts{};
    for (unsigned b = 0; b < 256; ++b) {
        texts[b] = {util::kUpperHexDigits[b >> 4], util::kUpperHexDigits[b & 0xF]};
    }
    return texts;
}

constexpr auto kByteTexts = MakeByteTexts();

// A failure about the file at failedPath (the input or the header).
HeaderResult Failure(HeaderResult result, const std::u16string& failedPath, std::string error)
{
    result.ok = false;
    result.failedPath = failedPath;
    result.error = std::move(error);
    return result;
}

// The header text, collected in a buffer that goes to the file whenever it is full.
class HeaderWriter {
public:
    explicit HeaderWriter(util::AtomicFile& file) : m_file(file), m_buffer(kChunkSize + 64, '\0') {}

    void Put(std::string_view text)
    {
        std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
        m_used += text.size();
    }

    // The data lines for bytes [0, count) of chunk; index counts the bytes written before.
    void PutBytes(const std::uint8_t* chunk, std::size_t count, std::uint64_t& index)
    {
        char* p = m_buffer.data() + m_used;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& hh = kByteTexts[chunk[i]];
            std::memcpy(p, index == 0 ? "  0x" : ", 0x", 4);
            p[4] = hh[0];
            p[5] = hh[1];
            p += 6;
            if (++index % 10 == 0) {
                p[0] = '\r';
                p[1] = '\n';
                p += 2;
            }
        }
        m_used = static_cast<std::size_t>(p - m_buffer.data());
    }

    // Hands the buffer to the file once it holds a chunk (or always, when final).
    bool Flush(bool final)
    {
        if (m_used == 0 || (!final && m_used < kChunkSize)) {
            return true;
        }
        const bool written = m_file.Write(std::string_view(m_buffer.data(), m_used));
        m_used = 0;
        return written;
    }

    // How many input bytes fit before the buffer must be flushed (each takes at most 8 bytes of
    // text; the buffer has room for one chunk and a little more).
    std::size_t Room() const { return m_used >= kChunkSize ? 0 : (kChunkSize - m_used) / 8 + 1; }

private:
    util::AtomicFile& m_file;
    std::string m_buffer;
    std::size_t m_used = 0;
};

}  // namespace

std::u16string FileMD5Text(const std::u16string& path, std::string* error)
{
    return u"MD5：" + util::FileMD5(path, error) + u"\r\n\r\n文件名：" + util::ShownFileName(path);
}

HeaderResult WriteCHeader(const std::u16string& path, std::int64_t now)
{
    HeaderResult result;
    result.headerPath = path + u".h";

    // Non-blocking, so that a FIFO chosen by mistake is refused below instead of waiting for a
    // writer; regular files ignore the flag.
    const util::FileDescriptor input(::open(util::FileNameBytes(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (input.Get() < 0) {
        return Failure(std::move(result), path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(input.Get(), &status) != 0) {
        return Failure(std::move(result), path, std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return Failure(std::move(result), path, std::strerror(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure(std::move(result), path, "Not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);

    // The header never takes the place of one of the input's own names (a hard link to it);
    // a symbolic link or anything else that is not a regular file there is refused on opening.
    const std::string headerName = util::FileNameBytes(result.headerPath);
    struct stat existing {};
    if (::lstat(headerName.c_str(), &existing) == 0 && existing.st_dev == status.st_dev &&
        existing.st_ino == status.st_ino) {
        return Failure(std::move(result), path + u".h", "Is the input file itself");
    }
    // The header goes to a temporary file that replaces the target only when complete, so a
    // failure leaves an older header of that name as it was.
    util::AtomicFile output(headerName, util::AtomicFile::Target::RegularFileOnly);
    if (!output.Open()) {
        return Failure(std::move(result), path + u".h", output.Error());
    }
    HeaderWriter writer(output);
    const std::string guard = std::to_string(now);
    const std::string sizeText = std::to_string(size);
    writer.Put("#pragma once\r\n#ifndef __Varnolite_data_buffer__H_");
    writer.Put(guard);
    writer.Put("\r\n#define __Varnolite_data_buffer__H_");
    writer.Put(guard);
    writer.Put("\r\n\r\nunsigned char __Varnolite_data_buffer__[/*");
    writer.Put(sizeText);
    writer.Put("*/] = {\r\n");

    // Exactly the size announced above is written, so the count always matches the elements.
    // Cancelled (util::Cancelled thrown from a check), the temporary file goes with output, as
    // on a failure: the target is neither written nor replaced.
    const auto chunk = std::make_unique<std::uint8_t[]>(kChunkSize);
    util::LoopProgress progress(size);
    std::uint64_t index = 0;
    while (index < size) {
        progress.At(index);
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size - index));
        const ssize_t got = ::read(input.Get(), chunk.get(), want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failure(std::move(result), path, std::strerror(errno));
        }
        if (got == 0) {
            return Failure(std::move(result), path, "The file became shorter while it was read");
        }
        for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
            const std::size_t piece = std::min(static_cast<std::size_t>(got) - done, writer.Room());
            writer.PutBytes(chunk.get() + done, piece, index);
            done += piece;
            if (!writer.Flush(false)) {
                return Failure(std::move(result), path + u".h", output.Error());
            }
        }
    }
    progress.Finish();
    writer.Put("\r\n};\r\n\r\n#endif\r\n");
    if (!writer.Flush(true) || !output.Commit()) {
        return Failure(std::move(result), path + u".h", output.Error());
    }
    result.ok = true;
    return result;
}

HeaderResult WriteCHeader(const std::u16string& path)
{
    return WriteCHeader(path, static_cast<std::int64_t>(std::time(nullptr)));
}

std::u16string CHeaderSuccessText(const std::u16string& path)
{
    return u"生成C语言数组头文件 - 成功\r\n\r\n文件名：" + util::ShownFileName(path) + u".h";
}

}  // namespace ops
