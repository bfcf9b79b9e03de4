#pragma once
// The MD5 message digest (RFC 1321) and the digest of a whole file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

class Md5 {
public:
    Md5();
    void Update(const std::uint8_t* bytes, std::size_t count);
    // Pads, appends the 64-bit bit count and returns the 16 digest bytes.
    std::array<std::uint8_t, 16> Finish();

private:
    void Transform(const std::uint8_t* block);

    std::array<std::uint8_t, 16> m_digest{};
    std::uint32_t m_count[2]{};  // bits processed, low word first
    std::uint32_t m_state[4]{};
    std::array<std::uint8_t, 64> m_block{};
};

// The 32 lower-case hex digits of the file's MD5 digest, or the empty string when the file
// cannot be opened, is not a regular file or block device, a read fails part way, or the file
// changes (size or modification time) while it is read. With error given, that reason is
// written to it in words when the result is empty. The work bound to the thread hears its
// progress; cancelled, it throws util::Cancelled and leaves nothing open.
std::u16string FileMD5(const std::u16string& path, std::string* error = nullptr);

}  // namespace util
