#pragma once
// What the fuzz targets share: turning the fuzzer's bytes into workspace text, splitting an input
// into fields, a check that stops the run with a message, and a scratch folder for the targets
// that go through files.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/Utf.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    std::abort();  // libFuzzer records the input as a crash
}

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Text from bytes: UTF-8 when the bytes are valid UTF-8, so that seed files can be written in an
// editor; otherwise each pair of bytes is one UTF-16 code unit (little-endian), which reaches lone
// surrogates, NULs and every other unit that a pasted text can hold.
inline std::u16string TextFromBytes(std::string_view bytes)
{
    if (std::optional<std::u16string> text = util::FromUtf8(bytes))
        return std::move(*text);
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                        static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return text;
}

// Splits bytes into count fields at the first count - 1 separator bytes; missing fields are empty.
// 0xFF makes a good separator: it never occurs in UTF-8, so text fields stay readable.
inline std::vector<std::string_view> SplitFields(std::string_view bytes, std::size_t count, char separator = '\xFF')
{
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t at = bytes.find(separator);
        if (at == std::string_view::npos)
            break;
        fields.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at + 1);
    }
    fields.push_back(bytes);
    fields.resize(count);
    return fields;
}

// A file of this process in a scratch folder, removed when the object goes, at the end of each
// run (libFuzzer ends the process without running atexit handlers). The folder is a memory file
// system when there is one: every save syncs its file to disk, which would slow the fuzzing down a
// hundredfold. TMPDIR chooses another folder.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : m_path(Folder() / ("orvitools-fuzz-" + std::to_string(::getpid()) + "-" + name))
    {}
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    static std::filesystem::path Folder()
    {
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
            return tmp;
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good());
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::u16string U16(const std::filesystem::path& path)
{
    return *util::FromUtf8(path.string());
}

}  // namespace fuzz
