#pragma once
// Text files in the encoding of the user's default locale (the codeset that
// setlocale(LC_ALL, "") would select, normally UTF-8), found without changing the
// process-wide locale.

#include <optional>
#include <string>
#include <string_view>

#include "util/LoopProgress.h"
#include "util/Utf.h"

namespace util {

// The name of the user's default locale's codeset, e.g. "UTF-8".
std::string UserCodeset();
// True when that codeset is UTF-8 (under any of its spellings).
bool UserCodesetIsUtf8();

// The ICU locale that orders text for the user: that of LC_ALL, else LC_COLLATE, else LANG, as the C
// library chooses among them. Empty (ICU's root collation) for the C and POSIX locales and when
// none is set.
std::string UserCollationLocale();
// The ICU locale of a POSIX locale name: without its codeset and modifier ("zh_CN.UTF-8@x" gives
// "zh_CN"); empty for C, C.UTF-8, POSIX and an empty name.
std::string IcuLocaleOf(std::string_view posixName);

// Encodes text in the user's codeset; a character it cannot represent becomes "?". Stage as for
// util::ToUtf8.
std::string EncodeForUser(std::u16string_view text, Stage stage = Stage::Nested);

// Decodes bytes from the user's codeset; bytes it cannot decode become U+FFFD.
std::u16string DecodeFromUser(std::string_view bytes);

// How a text file of the program's is encoded on disk: in the user's codeset without a
// byte-order mark (the usual form), or in a Unicode form that its byte-order mark names.
enum class FileEncoding { UserCodeset, Utf8Bom, Utf16LeBom, Utf16BeBom };

struct DecodedFile {
    std::u16string text;  // exact when faithful; otherwise what could not be decoded is U+FFFD
    FileEncoding encoding = FileEncoding::UserCodeset;
    bool faithful = true;
    std::string problem;  // when not faithful: what is wrong with the bytes
};

// What the window tells the user of UTF-8 with stray bytes (faults.count > 0), as UTF-8: how many
// sequences are not UTF-8 (each shown as U+FFFD) and the line and column of the first.
std::string DescribeUtf8Faults(const Utf8Faults& faults);

// Decodes a text file: by its byte-order mark (UTF-8, UTF-16 LE or BE) when it has one, else
// strictly in the user's codeset. Bytes that do not decode exactly make the result unfaithful;
// in UTF-8 each ill-formed sequence is then one U+FFFD (util::FromUtf8Replacing).
// Each pass over the file reports its progress to the work bound to the thread as a stage of it
// (util/Progress.h), and its cancel throws util::Cancelled; so for EncodeTextFile.
DecodedFile DecodeTextFile(std::string_view bytes);

// UTF-8 bytes (without a byte-order mark) as DecodeTextFile decodes them: unfaithful, with U+FFFD
// for each ill-formed sequence and the problem said by DescribeUtf8Faults, when not all are UTF-8.
DecodedFile DecodeUtf8Text(std::string_view bytes);

// The bytes of a text file in encoding. When the user's codeset cannot hold the text exactly (a
// character it lacks, a lone surrogate, a first character U+FEFF that would read as a byte-order
// mark), the text is written with a byte-order mark instead, UTF-8 or for lone surrogates
// UTF-16LE, so that it loads back unchanged; *used tells which form was written.
std::string EncodeTextFile(std::u16string_view text, FileEncoding encoding, FileEncoding* used = nullptr);

}  // namespace util
