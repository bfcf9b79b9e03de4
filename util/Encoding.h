#pragma once
// The encodings that the byte-level operations (ASCII(Hex), HexToChar and the byte count of the
// length statistics) can work in: code page 936 (the default), UTF-8, UTF-16LE, UTF-16BE,
// GB18030, Big5, Shift_JIS, EUC-KR, ISO-8859-1 and Windows-1252. Every encoding converts as
// ICU's converter of that name does, under the rules of code page 936: a character the encoding
// cannot hold becomes "?", and decoding is strict. UTF-8 and UTF-16 are converted directly; the
// others look their characters up in tables built once from ICU, and ask ICU itself for what a
// table cannot answer (characters outside the Basic Multilingual Plane, GB18030's four-byte
// sequences).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/LoopProgress.h"

namespace util {

enum class Encoding : std::uint8_t {
    CodePage936,
    Utf8,
    Utf16LE,
    Utf16BE,
    Gb18030,
    Big5,
    ShiftJis,
    EucKr,
    Latin1,
    Windows1252,
};

struct EncodingInfo {
    Encoding encoding;
    // ICU's name: stored in the configuration file, shown in the title, listed by the command line.
    const char* name;
    // The item of the window menu.
    const char16_t* label;
};

// Every supported encoding, code page 936 first.
std::span<const EncodingInfo> Encodings();
const EncodingInfo& Describe(Encoding encoding);

// A supported encoding by any of ICU's names and aliases for it, case-insensitive ("utf8",
// "GBK", "cp1252", "sjis", ...); nullopt for any other name.
std::optional<Encoding> FindEncoding(std::string_view name);

// Appends the bytes of text, up to its first NUL unit, to out. Each character the encoding
// cannot hold (and each lone surrogate) becomes "?" in that encoding; *unmappable, when given,
// is increased by their number.
void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out, std::size_t* unmappable = nullptr);
std::string Encode(std::u16string_view text, Encoding encoding, std::size_t* unmappable = nullptr);
// The byte count of Encode(text, encoding) without keeping the bytes: the text is encoded a piece
// at a time into a small buffer. It reports its progress to the work bound to the thread as a
// stage of its own, as ForEachEncodedPiece does; both throw util::Cancelled when it is cancelled.
std::size_t EncodedSize(std::u16string_view text, Encoding encoding, std::size_t* unmappable = nullptr);
// Calls f with the bytes of text (as Encode gives them) a piece at a time, each piece a
// std::string_view valid during the call only.
template <class F>
void ForEachEncodedPiece(std::u16string_view text, Encoding encoding, F&& f, std::size_t* unmappable = nullptr);

// As AppendEncoded and AppendDecoded, for the text of a file or a stream: NUL characters are kept
// (a NUL byte, two in UTF-16) instead of ending the text.
void AppendEncodedText(std::u16string_view text, Encoding encoding, std::string& out,
                       std::size_t* unmappable = nullptr);
bool AppendDecodedText(std::string_view bytes, Encoding encoding, std::u16string& out);

// Appends the text of bytes, up to the first NUL character (a NUL byte; a NUL unit in UTF-16), to
// out. Decoding is strict: when any sequence is invalid, cut off or has no Unicode mapping, out
// is left as it was and the result is false.
bool AppendDecoded(std::string_view bytes, Encoding encoding, std::u16string& out);
// The same as a new string, empty for invalid bytes.
std::u16string Decode(std::string_view bytes, Encoding encoding);

namespace detail {
// The end of the piece of text that starts at start: at most kPieceUnits units, and never between
// the two units of a surrogate pair.
std::size_t EncodePieceEnd(std::u16string_view text, std::size_t start);
}  // namespace detail

template <class F> void ForEachEncodedPiece(std::u16string_view text, Encoding encoding, F&& f, std::size_t* unmappable)
{
    text = text.substr(0, text.find(u'\0'));
    std::string bytes;
    LoopProgress progress(text.size());
    for (std::size_t start = 0; start < text.size();) {
        progress.At(start);
        const std::size_t end = detail::EncodePieceEnd(text, start);
        bytes.clear();
        AppendEncoded(text.substr(start, end - start), encoding, bytes, unmappable);
        f(std::string_view(bytes));
        start = end;
    }
    progress.Finish();
}

}  // namespace util
