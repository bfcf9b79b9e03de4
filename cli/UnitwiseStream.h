#pragma once
// The streaming path of orvitools-cli for the operations whose result is each UTF-16 unit's own
// image (one unit or none): standard input is read, checked, transformed and written in blocks of
// bytes, without ever holding the text as UTF-16. The images come from the operation itself, run
// once at start-up on every unit, so this path cannot drift from the window's button.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Dispatcher.h"

namespace cli {

// Where to end a block of bytes that more bytes follow, so that no UTF-8 sequence is cut: before
// a lead byte among the last three bytes (its sequence may go on past the block). A sequence
// starting earlier has at most four bytes and so ends within the block. Cutting anywhere by this
// rule leaves the first ill-formed sequence at the offset where one pass over the whole input
// finds it. Never 0 for a block of more than one byte.
std::size_t Utf8BlockEnd(std::string_view block);

// The operation as a map of units, derived from running it.
struct UnitImages {
    // For bytes below 0x80: the ASCII image of the character; other bytes map to themselves.
    std::array<unsigned char, 256> byteImage{};
    // 0 where the operation deletes the ASCII character, else 1 (1 for the other bytes).
    std::array<unsigned char, 256> byteKept{};
    bool keepsEveryUnit = true;
    // True when every unit from U+0080 up is its own image: those bytes are then copied.
    bool nonAsciiUnchanged = true;
    // Otherwise the image of every unit, indexed by the unit (the entries below 0x80 unused).
    std::vector<char16_t> unitImage;
};

// The operation's images when it qualifies for streaming: marked unitwise, every ASCII character
// maps to one ASCII character or to nothing, every other unit to exactly one unit of its own kind
// (a surrogate to a surrogate of the same half, anything else to a non-surrogate), and only CR
// and LF map to CR and LF. The last condition is what makes the line break translation (LF read
// as CR LF, CR LF written as LF) commute with the operation: it then comes down to dropping each
// CR that LF follows in the input. nullopt when the operation does not qualify.
std::optional<UnitImages> DeriveUnitImages(const OperationInfo& operation);
// The same for any map of texts that is unitwise (a chain of such operations): imageOf gives the
// image of a text, or nullopt when it fails.
using ImageOf = std::function<std::optional<std::u16string>(std::u16string text)>;
std::optional<UnitImages> DeriveUnitImages(const ImageOf& imageOf);
// The images of a chain of unitwise steps from each step's own images, in order: what deriving
// them from the chain run whole gives, found by following each unit through the steps. Only the
// units some step changes are followed past the ASCII ones, so a long chain (a recipe of 100,000
// steps) costs its length times those units, not a run of the whole chain on every unit.
// nullopt when the chain does not qualify (a unit beyond ASCII deleted, ASCII turned into another
// kind, a CR kept while LF goes).
std::optional<UnitImages> ComposeUnitImages(const std::vector<const UnitImages*>& steps);

struct StreamOutcome {
    enum class Status { Ok, InvalidUtf8, ReadFailed, WriteFailed };
    Status status = Status::Ok;
    std::uint64_t badOffset = 0;  // InvalidUtf8: the first ill-formed sequence's byte offset
    int error = 0;                // ReadFailed, WriteFailed: errno
};

// Reads input to its end, applies the images (with the line break translation unless raw) and
// writes the result to output. A regular file is checked whole in a first pass and then read
// again, so nothing is written unless it is all UTF-8. Anything else (a pipe, a terminal) is
// transformed and written block by block as it arrives, in bounded memory; an ill-formed sequence
// ends the run with InvalidUtf8 after the result of the bytes before it has been written.
StreamOutcome StreamUnitwise(const UnitImages& images, bool raw, int input, int output, std::size_t blockBytes);

}  // namespace cli
