#include "util/Md5.h"

#include "util/Utf.h"
#include "util/Digits.h"
#include "util/FileDescriptor.h"
#include "util/LoopProgress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// RFC 1321's four functions, written so that the word computed last (x, the step's b) enters
// as late as possible: each step depends on the one before only through x, so the shorter the
// path from x to the sum, the faster a block goes. F selects y or z by x; G's two halves have
// no bit in common, so they are added one at a time and the half without x is ready early.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return z ^ (x & (y ^ z));
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return y ^ (x | ~z);
}

// a = b + ((a + fn(b, c, d) + x + t) <<< s), with a + x + t summed before b is known.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t)
{
    a = b + RotateLeft((a + x + t) + Fn(b, c, d), s);
}

// The step with G(b, c, d) = (b & d) | (c & ~d), added as its two disjoint halves.
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                  std::uint32_t t)
{
    a = b + RotateLeft((a + x + t + (c & ~d)) + (b & d), s);
}

inline std::uint32_t LoadLittleEndian(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline void StoreLittleEndian(std::uint32_t value, std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::size_t kReadChunk = 1 << 20;

}  // namespace

Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}
{}

void Md5::Update(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t used = (m_count[0] >> 3) & 0x3F;
    // The bit count is 64 bits wide, kept in two words: the low word's overflow carries.
    const auto lowBits = static_cast<std::uint32_t>(count << 3);
    m_count[0] += lowBits;
    if (m_count[0] < lowBits) {
        ++m_count[1];
    }
    m_count[1] += static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) >> 29);

    if (used != 0) {
        const std::size_t take = std::min(count, 64 - used);
        std::memcpy(m_block.data() + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        if (used < 64) {
            return;
        }
        Transform(m_block.data());
    }
    for (; count >= 64; bytes += 64, count -= 64) {
        Transform(bytes);
    }
    if (count != 0) {
        std::memcpy(m_block.data(), bytes, count);
    }
}

std::array<std::uint8_t, 16> Md5::Finish()
{
    std::uint8_t length[8];
    StoreLittleEndian(m_count[0], length);
    StoreLittleEndian(m_count[1], length + 4);
    // Pad with 80 and zeros up to 56 bytes modulo 64, then append the bit count.
    static const std::uint8_t kPadding[64] = {0x80};
    const std::size_t used = (m_count[0] >> 3) & 0x3F;
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(length, 8);
    for (int i = 0; i < 4; ++i) {
        StoreLittleEndian(m_state[i], m_digest.data() + 4 * i);
    }
    return m_digest;
}

void Md5::Transform(const std::uint8_t* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLittleEndian(block + 4 * i);
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    StepG(a, b, c, d, x[1], 5, 0xf61e2562);
    StepG(d, a, b, c, x[6], 9, 0xc040b340);
    StepG(c, d, a, b, x[11], 14, 0x265e5a51);
    StepG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    StepG(a, b, c, d, x[5], 5, 0xd62f105d);
    StepG(d, a, b, c, x[10], 9, 0x02441453);
    StepG(c, d, a, b, x[15], 14, 0xd8a1e681);
    StepG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    StepG(a, b, c, d, x[9], 5, 0x21e1cde6);
    StepG(d, a, b, c, x[14], 9, 0xc33707d6);
    StepG(c, d, a, b, x[3], 14, 0xf4d50d87);
    StepG(b, c, d, a, x[8], 20, 0x455a14ed);
    StepG(a, b, c, d, x[13], 5, 0xa9e3e905);
    StepG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    StepG(c, d, a, b, x[7], 14, 0x676f02d9);
    StepG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

std::u16string FileMD5(const std::u16string& path, std::string* error)
{
    const auto fail = [error](const char* reason) {
        if (error)
            *error = reason;
        return std::u16string();
    };
    const std::string fileName = FileNameBytes(std::u16string_view(path).substr(0, path.find(u'\0')));
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such files are refused below.
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        return fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return fail(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return fail("it is a folder");
    }
    if (!(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        return fail("it is not a regular file (a pipe, socket or device has no fixed content)");
    }
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags == -1 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
        return fail(std::strerror(errno));
    }
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kReadChunk]);
    if (!buffer) {
        return fail("not enough memory");
    }
    // A regular file reports how far it is; a block device's size is not in its status, so its
    // digest only checks for cancellation. Cancelled, the descriptor and buffer go with the stack.
    Md5 md5;
    std::uint64_t total = 0;
    LoopProgress progress(static_cast<std::uint64_t>(info.st_size), S_ISREG(info.st_mode) ? Stage::Own : Stage::Nested);
    for (;;) {
        progress.At(total);
        const ssize_t got = ::read(file.Get(), buffer.get(), kReadChunk);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::strerror(errno));  // a digest of part of the file would pass for the file's own
        }
        md5.Update(buffer.get(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    progress.Finish();
    // A file that was cut, grown or rewritten while it was read: the bytes read are neither its
    // old content nor its new one.
    struct stat after {};
    if (S_ISREG(info.st_mode) &&
        (::fstat(file.Get(), &after) != 0 || static_cast<std::uint64_t>(after.st_size) != total ||
         after.st_mtim.tv_sec != info.st_mtim.tv_sec || after.st_mtim.tv_nsec != info.st_mtim.tv_nsec)) {
        return fail("it changed while it was read");
    }
    std::u16string hex;
    hex.reserve(32);
    for (const std::uint8_t byte : md5.Finish()) {
        hex += kLowerHexDigits16[byte >> 4];
        hex += kLowerHexDigits16[byte & 0x0F];
    }
    return hex;
}

}  // namespace util
