#pragma once
// Text between the shell and the workspace: standard input's UTF-8 into workspace text (LF as
// CR LF, as pasting into the window gives), workspace text back out as UTF-8 (CR LF as LF), and
// command-line arguments. Big texts are converted a piece at a time, so that they exist once as
// UTF-8 and once as UTF-16, never as intermediate whole copies.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/Encoding.h"

namespace cli {

// Decodes strict UTF-8 bytes into the workspace text (LF not after CR becomes CR LF unless raw).
// nullopt, with the offset of the first ill-formed sequence in badOffset, when they are not UTF-8.
std::optional<std::u16string> DecodeInput(std::string_view bytes, bool raw, std::size_t& badOffset);

// Writes the text to fd in encoding (CR LF as LF unless raw); false with errno set when a write
// fails. *unmappable, when given, counts the characters the encoding cannot hold (written "?").
bool WriteText(int fd, std::u16string_view text, bool raw, util::Encoding encoding = util::Encoding::Utf8,
               std::size_t* unmappable = nullptr);

// ascii-hex in UTF-8 of input that is UTF-8: the text's bytes are the input's own (LF as CR LF
// unless raw, up to the first NUL), so their hex digits are written to fd a piece at a time
// without decoding them. False with errno set when a write fails.
bool WriteUtf8InputAsHex(int fd, std::string_view input, bool raw);

// For the short messages on standard error: CR LF becomes LF.
std::u16string ToShellLineBreaks(std::u16string_view text);

// An argument as text: UTF-8, or byte by byte as Latin-1 when it is not UTF-8.
std::u16string FromArgument(const char* argument);

}  // namespace cli
