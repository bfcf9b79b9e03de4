/*
 * Checks MD5 at two levels: the incremental hasher util::Md5, fed bytes in memory, and
 * util::FileMD5, which takes a UTF-16 path and returns UTF-16 hex. Fixed message and digest pairs
 * anchor the hasher. The piecewise and chunk-sized tests take DigestOf as their reference, so they
 * prove little unless those pairs hold. File tests write their input into the fixture's temporary
 * folder first.
 */
#include "util/Md5.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The high half of each byte comes first, so 0xD4 gives "d4" and a digest is 32 characters,
// leading zeros kept.
std::string Hex(const std::array<std::uint8_t, 16>& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::string DigestOf(const std::string& message)
{
    util::Md5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return Hex(md5.Finish());
}

// Widens char by char, which is right only for ASCII such as hex digits; UTF-8 text would not be
// decoded.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(Md5Test, Rfc1321Suite)
{
    struct Row {
        std::string message, digest;
    };
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Row& row : rows) {
        // Cut to 80 characters so that a failure in the million-byte row does not flood the
        // output.
        SCOPED_TRACE(row.message.substr(0, 80));
        EXPECT_EQ(DigestOf(row.message), row.digest);
    }
}

TEST(Md5Test, PiecewiseUpdatesEqualOneUpdate)
{
    // Lengths around the 56-byte padding limit and the 64-byte block, fed in uneven pieces.
    std::string message;
    for (int i = 0; i < 300; ++i) {
        // Steps of 7 modulo 256 repeat only after 256 bytes, so the 64-byte blocks differ and a
        // skipped or repeated one changes the digest.
        message += static_cast<char>(i * 7 + 3);
    }
    // A 55-byte tail still fits one block with its padding byte and 8-byte length (55 + 1 + 8 =
    // 64); 56 needs another block. 119 and 120 repeat this after one full block.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        for (std::size_t piece : {1u, 7u, 63u, 64u, 100u}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", pieces of " << piece);
            util::Md5 md5;
            for (std::size_t at = 0; at < length; at += piece) {
                md5.Update(reinterpret_cast<const std::uint8_t*>(message.data()) + at, std::min(piece, length - at));
            }
            EXPECT_EQ(Hex(md5.Finish()), DigestOf(message.substr(0, length)));
        }
    }
}

class FileMd5Test : public testing::Test {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = m_folder / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return std::filesystem::path(path).u16string();
    }

    TempDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order, and this one calls
    // m_dir.Path().
    const std::filesystem::path& m_folder = m_dir.Path();
};

TEST_F(FileMd5Test, DigestsFilesInLowerCase)
{
    struct Row {
        const char* name;
        std::string bytes, digest;
    };
    const Row rows[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"million-a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        {"中文名.bin", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(util::FileMD5(Write(row.name, row.bytes)), Wide(row.digest));
    }
}

TEST_F(FileMd5Test, ChunkSizedFilesMatchTheDigestInMemory)
{
    // Exactly one full 1 MiB read followed by an empty one, and one byte past it.
    for (std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Takes bits 13 to 20 of the product (0 for i = 0, 187 for i = 1), so that bytes lost
            // or swapped at a chunk's edge would show.
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        EXPECT_EQ(util::FileMD5(Write("chunk.bin", bytes)), Wide(DigestOf(bytes)));
    }
}

TEST_F(FileMd5Test, WhatCannotBeReadWholeGivesTheEmptyString)
{
    const std::filesystem::path fifo = m_folder / "fifo";
    // Asserted because without the FIFO its row would pass merely as another missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = m_folder / "folder";
    std::filesystem::create_directory(folder);

    struct Row {
        const char* what;
        std::u16string path;
    };
    const Row rows[] = {
        {"missing file", (m_folder / "missing").u16string()},
        {"directory", folder.u16string()},
        {"FIFO without a writer (must not hang)", fifo.u16string()},
        {"character device", u"/dev/zero"},
        // The first read of this file fails (address 0 is unmapped): no digest of "nothing".
        {"read error", u"/proc/self/mem"},
        {"empty path", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An empty result means failure; an empty file still has a digest, d41d8cd9...
        EXPECT_EQ(util::FileMD5(row.path), u"");
    }
}

// The bit count is kept in two 32-bit words: its low word overflows into the high one after 2^29
// bytes (512 MiB), not 4 GiB. Hashed in memory, in 1 MiB updates and in one update that crosses
// the boundary, it must give the digest of 2^29 + 3 zero bytes (as Python's hashlib gives it).
TEST(Md5Test, BitCountCarriesIntoItsHighWordAfter512MiB)
{
    const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
    util::Md5 inPieces;
    // 512 updates of 2^20 bytes make 2^32 bits, so the low word is back at 0; the 3 bytes after
    // them leave it at 24 with the high word at 1.
    for (int i = 0; i < 512; ++i) {
        inPieces.Update(zeros.data(), zeros.size());
    }
    inPieces.Update(zeros.data(), 3);
    EXPECT_EQ(Hex(inPieces.Finish()), "f477dd2300ffb741b990c4eac208d915");

    util::Md5 acrossTheBoundary;
    for (int i = 0; i < 511; ++i) {
        acrossTheBoundary.Update(zeros.data(), zeros.size());
    }
    // Stops at 2^29 - 5 bytes, the low word 40 short of wrapping; the next 8 bytes add 64 bits,
    // leaving 24 and a carry inside a single update.
    acrossTheBoundary.Update(zeros.data(), zeros.size() - 5);
    acrossTheBoundary.Update(zeros.data(), 8);
    EXPECT_EQ(Hex(acrossTheBoundary.Finish()), "f477dd2300ffb741b990c4eac208d915");
}

}  // namespace
