#include "cli/UnitwiseStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "util/FileDescriptor.h"
#include "util/Utf.h"

namespace cli {

namespace {

// --- the transformation -------------------------------------------------------------------------
// The most bytes a block of n input bytes can give: a two-byte sequence may become three.
std::size_t MaxOutput(std::size_t n)
{
    return n + n / 2 + 4;
}

// The line break translation (LF read as CR LF, CR LF written as LF) for an operation that maps
// only CR to CR and only LF to LF: each CR that LF follows vanishes. In place; in[n] must be
// readable. Returns the new size.
std::size_t DropCrBeforeLf(unsigned char* in, std::size_t n)
{
    auto* cr = static_cast<unsigned char*>(std::memchr(in, '\r', n));
    if (cr == nullptr)
        return n;
    unsigned char* out = cr;
    for (const unsigned char* p = cr; p < in + n; ++p) {
        *out = *p;
        out += !(p[0] == '\r' && p[1] == '\n');
    }
    return static_cast<std::size_t>(out - in);
}

// Applies the images to a block of whole UTF-8 sequences, writing to out (MaxOutput(n) bytes);
// returns the end of what it wrote. Bytes that are not UTF-8 give wrong characters but no access
// outside in[0, n + 3] and the output.
char* Transform(const UnitImages& images, const unsigned char* in, std::size_t n, char* out)
{
    const unsigned char* const byteImage = images.byteImage.data();
    const unsigned char* const byteKept = images.byteKept.data();
    if (images.nonAsciiUnchanged) {
        // Every byte through the tables, without a branch.
        if (images.keepsEveryUnit) {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<char>(byteImage[in[i]]);
            return out + n;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned c = in[i];
            *out = static_cast<char>(byteImage[c]);
            out += byteKept[c];
        }
        return out;
    }
    const char16_t* const unitImage = images.unitImage.data();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = in[i];
        if (c < 0x80) {
            *out = static_cast<char>(byteImage[c]);
            out += byteKept[c];
            ++i;
            continue;
        }
        // A sequence: its lead byte tells its length.
        std::size_t length;
        char32_t code;
        if (c < 0xE0) {
            length = 2;
            code = ((c & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
        } else if (c < 0xF0) {
            length = 3;
            code = ((c & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
        } else {
            length = 4;
            code = ((c & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
        }
        char32_t image;
        if (code < 0x10000) {
            image = unitImage[code];
        } else {
            // Each half of the pair maps to a half of the same kind, so the images pair again.
            const char32_t high = unitImage[0xD800 + (((code - 0x10000) >> 10) & 0x3FF)];
            const char32_t low = unitImage[0xDC00 + (code & 0x3FF)];
            image = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        }
        if (image == code) {
            std::memcpy(out, in + i, length);
            out += length;
        } else {
            out = util::EncodeCodePoint(image, out);
        }
        i += length;
    }
    return out;
}

// --- blocks -------------------------------------------------------------------------------------
// Reads up to size bytes at the given offset of the input; 0 at its end, -1 on an error (errno).
using Reader = std::function<ssize_t(unsigned char* buffer, std::size_t size, std::uint64_t offset)>;

// A block, which the visitor may change, and the offset of its first byte in the input.
using BlockVisitor = std::function<StreamOutcome(unsigned char* block, std::size_t size, std::uint64_t offset)>;

// The bytes a block may hand on to the next: three of a cut sequence and a CR.
constexpr std::size_t kCarry = 4;
// Bytes readable past a block: the CR test looks at one, a sequence cut at the end of the input
// at three.
constexpr std::size_t kSlack = 8;

// Where to end a block that more bytes follow when it is handed on as soon as bytes arrive: before
// a last sequence whose lead byte announces more bytes than the block holds, so that a character
// typed or written whole goes out at once. May be 0: the block is then only the start of one.
std::size_t WholeSequencesEnd(const unsigned char* block, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned byte = block[size - back];
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? size - back : size;
        }
    }
    return size;
}

// Reads the input to its end in blocks of about blockBytes and calls visit on each, in buffer.
// A block ends only between whole UTF-8 sequences (except at the end of the input) and, unless
// raw, never on a CR: whether LF follows it is then known within the block. The byte after a
// block stays readable: the next one, or 0 at the end. eager: a block is visited after each read
// that brought bytes, however few, instead of waiting until blockBytes have come.
StreamOutcome ForEachBlock(const Reader& read, bool raw, bool eager, std::size_t blockBytes,
                           std::vector<unsigned char>& buffer, const BlockVisitor& visit)
{
    const std::size_t capacity = blockBytes + kCarry;
    buffer.resize(capacity + kSlack);
    std::size_t filled = 0;
    std::uint64_t offset = 0;  // of buffer[0] in the input
    bool atEnd = false;
    for (;;) {
        std::size_t end = 0;
        while (end == 0) {
            while (!atEnd && filled < capacity) {
                const ssize_t got = read(buffer.data() + filled, capacity - filled, offset + filled);
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    return {StreamOutcome::Status::ReadFailed, 0, errno};
                }
                atEnd = got == 0;
                filled += static_cast<std::size_t>(got);
                if (eager && got > 0)
                    break;
            }
            if (filled == 0)
                return {};
            end = filled;
            if (!atEnd) {
                // Never 0 for a full buffer: its capacity is more than a sequence and a CR.
                end = eager ? WholeSequencesEnd(buffer.data(), filled)
                            : Utf8BlockEnd(std::string_view(reinterpret_cast<const char*>(buffer.data()), filled));
                if (!raw && end > 0 && buffer[end - 1] == '\r')
                    --end;
            }
        }
        std::fill_n(buffer.data() + filled, kSlack, 0);
        const StreamOutcome outcome = visit(buffer.data(), end, offset);
        if (outcome.status != StreamOutcome::Status::Ok)
            return outcome;
        std::copy(buffer.data() + end, buffer.data() + filled, buffer.data());
        filled -= end;
        offset += end;
    }
}

StreamOutcome CheckUtf8(const unsigned char* block, std::size_t size, std::uint64_t offset)
{
    const std::optional<std::size_t> bad =
        util::FindUtf8Error(std::string_view(reinterpret_cast<const char*>(block), size));
    if (!bad)
        return {};
    return {StreamOutcome::Status::InvalidUtf8, offset + *bad, 0};
}

}  // namespace

std::size_t Utf8BlockEnd(std::string_view block)
{
    const std::size_t size = block.size();
    for (std::size_t back = 1; back <= 3 && back < size; ++back) {
        const auto byte = static_cast<unsigned char>(block[size - back]);
        if ((byte & 0xC0) != 0x80)
            return byte >= 0xC0 ? size - back : size;
    }
    return size;
}

std::optional<UnitImages> DeriveUnitImages(const OperationInfo& operation)
{
    if (!operation.unitwise)
        return std::nullopt;
    // The image of text through the operation, exactly as the button computes it.
    return DeriveUnitImages([&operation](std::u16string text) -> std::optional<std::u16string> {
        RunResult result = Run(operation, {}, std::move(text));
        if (result.status != RunResult::Status::Ok)
            return std::nullopt;
        return std::move(result.output);
    });
}

std::optional<UnitImages> DeriveUnitImages(const ImageOf& imageOf)
{
    // Only CR and LF may give CR or LF, and neither may become the other.
    const auto breaksKept = [](char16_t unit, char16_t image) {
        return (image != u'\r' && image != u'\n') || image == unit;
    };

    UnitImages images;
    for (unsigned b = 0x80; b < 256; ++b) {
        images.byteImage[b] = static_cast<unsigned char>(b);
        images.byteKept[b] = 1;
    }
    for (char16_t c = 0; c < 0x80; ++c) {
        const std::optional<std::u16string> image = imageOf(std::u16string(1, c));
        if (!image || image->size() > 1 || (image->size() == 1 && ((*image)[0] >= 0x80 || !breaksKept(c, (*image)[0]))))
            return std::nullopt;
        images.byteImage[c] = static_cast<unsigned char>(image->empty() ? 0 : (*image)[0]);
        images.byteKept[c] = image->empty() ? 0 : 1;
        images.keepsEveryUnit = images.keepsEveryUnit && !image->empty();
    }
    // A CR that stays while LF vanishes would not be dropped by the translation.
    if (images.byteKept['\r'] && !images.byteKept['\n'])
        return std::nullopt;

    // The other units a slice at a time: small texts reuse the same memory, where one text of all
    // of them would ask the system for fresh pages at each copy.
    constexpr std::size_t kSlice = 4096;
    images.unitImage.resize(0x10000);
    std::u16string units;
    for (std::size_t first = 0x80; first < 0x10000; first += units.size()) {
        units.clear();
        for (std::size_t unit = first; unit < std::min<std::size_t>(0x10000, first + kSlice); ++unit)
            units += static_cast<char16_t>(unit);
        const std::optional<std::u16string> slice = imageOf(units);
        if (!slice || slice->size() != units.size())
            return std::nullopt;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t unit = units[i], image = (*slice)[i];
            if (!breaksKept(unit, image) || util::IsSurrogate(unit) != util::IsSurrogate(image) ||
                (util::IsSurrogate(unit) && util::IsHighSurrogate(unit) != util::IsHighSurrogate(image)))
                return std::nullopt;
            images.unitImage[unit] = image;
            images.nonAsciiUnchanged = images.nonAsciiUnchanged && image == unit;
        }
    }
    if (images.nonAsciiUnchanged)
        images.unitImage.clear();
    return images;
}

std::optional<UnitImages> ComposeUnitImages(const std::vector<const UnitImages*>& steps)
{
    // The image of one unit through every step; nullopt when a step deletes it.
    const auto follow = [&steps](char16_t unit) -> std::optional<char16_t> {
        for (const UnitImages* step : steps) {
            if (unit < 0x80) {
                if (!step->byteKept[unit])
                    return std::nullopt;
                unit = step->byteImage[unit];
            } else if (!step->unitImage.empty()) {
                unit = step->unitImage[unit];
            }
        }
        return unit;
    };
    UnitImages images;
    for (unsigned b = 0x80; b < 256; ++b) {
        images.byteImage[b] = static_cast<unsigned char>(b);
        images.byteKept[b] = 1;
    }
    for (char16_t c = 0; c < 0x80; ++c) {
        const std::optional<char16_t> image = follow(c);
        if (image && *image >= 0x80)
            return std::nullopt;
        images.byteImage[c] = static_cast<unsigned char>(image.value_or(0));
        images.byteKept[c] = image ? 1 : 0;
        images.keepsEveryUnit = images.keepsEveryUnit && image.has_value();
    }
    if (images.byteKept['\r'] && !images.byteKept['\n'])
        return std::nullopt;

    // The units beyond ASCII that some step changes: every other one goes through the chain as it
    // is (no step deletes or changes it), so only these are followed.
    std::vector<bool> changed(0x10000, false);
    std::vector<const UnitImages*> distinct;
    for (const UnitImages* step : steps)
        if (!step->unitImage.empty() && std::find(distinct.begin(), distinct.end(), step) == distinct.end())
            distinct.push_back(step);
    for (const UnitImages* step : distinct)
        for (std::size_t unit = 0x80; unit < 0x10000; ++unit)
            if (step->unitImage[unit] != unit)
                changed[unit] = true;
    for (std::size_t unit = 0x80; unit < 0x10000; ++unit) {
        if (!changed[unit])
            continue;
        const std::optional<char16_t> image = follow(static_cast<char16_t>(unit));
        if (!image)
            return std::nullopt;  // a unit beyond ASCII must stay one unit
        if (*image == unit)
            continue;
        if (images.nonAsciiUnchanged) {
            images.unitImage.resize(0x10000);
            for (std::size_t same = 0x80; same < 0x10000; ++same)
                images.unitImage[same] = static_cast<char16_t>(same);
            images.nonAsciiUnchanged = false;
        }
        images.unitImage[unit] = *image;
    }
    return images;
}

StreamOutcome StreamUnitwise(const UnitImages& images, bool raw, int input, int output, std::size_t blockBytes)
{
    const bool dropCrBeforeLf = !raw && images.byteKept['\r'];
    std::vector<unsigned char> buffer;
    std::unique_ptr<char[]> out(new char[MaxOutput(blockBytes + kCarry)]);
    // Checks and transforms one block into out; the result ends at end.
    const char* end = nullptr;
    const auto transform = [&](unsigned char* block, std::size_t size, std::uint64_t offset) {
        const StreamOutcome checked = CheckUtf8(block, size, offset);
        if (checked.status == StreamOutcome::Status::Ok)
            end = Transform(images, block, dropCrBeforeLf ? DropCrBeforeLf(block, size) : size, out.get());
        return checked;
    };
    const auto resultSize = [&] { return static_cast<std::size_t>(end - out.get()); };

    struct stat info {};
    const off_t start = ::fstat(input, &info) == 0 && S_ISREG(info.st_mode) ? ::lseek(input, 0, SEEK_CUR) : -1;
    if (start >= 0) {
        // A regular file: checked whole first, then read again and written block by block.
        const Reader read = [input, start](unsigned char* block, std::size_t size, std::uint64_t offset) {
            return ::pread(input, block, size, start + static_cast<off_t>(offset));
        };
        StreamOutcome outcome = ForEachBlock(read, raw, false, blockBytes, buffer, CheckUtf8);
        if (outcome.status == StreamOutcome::Status::Ok) {
            // Checked again on the way: the file may have changed since.
            const auto write = [&](unsigned char* block, std::size_t size, std::uint64_t offset) {
                StreamOutcome step = transform(block, size, offset);
                if (step.status == StreamOutcome::Status::Ok &&
                    !util::WriteAll(output, std::string_view(out.get(), resultSize())))
                    step = {StreamOutcome::Status::WriteFailed, 0, errno};
                return step;
            };
            outcome = ForEachBlock(read, raw, false, blockBytes, buffer, write);
        }
        // Standard input is left at its end, as reading it through leaves it.
        ::lseek(input, 0, SEEK_END);
        return outcome;
    }

    // A pipe or a terminal cannot be read twice: each block goes out as soon as it has come and
    // passed the check, so memory stays bounded and output follows input. A fault found after
    // output began ends the run there, as iconv does: what came before it has been written.
    const Reader read = [input](unsigned char* block, std::size_t size, std::uint64_t) {
        return ::read(input, block, size);
    };
    const auto pass = [&](unsigned char* block, std::size_t size, std::uint64_t offset) {
        StreamOutcome step = transform(block, size, offset);
        if (step.status == StreamOutcome::Status::InvalidUtf8) {
            // The bytes before the fault are whole sequences; the fault itself stays readable.
            const auto good = static_cast<std::size_t>(step.badOffset - offset);
            end = Transform(images, block, dropCrBeforeLf ? DropCrBeforeLf(block, good) : good, out.get());
        }
        if (!util::WriteAll(output, std::string_view(out.get(), resultSize())))
            step = {StreamOutcome::Status::WriteFailed, 0, errno};
        return step;
    };
    return ForEachBlock(read, raw, true, blockBytes, buffer, pass);
}

}  // namespace cli
