#include "workspace/SavedText.h"

#include "util/AtomicFile.h"
#include "util/EncodingDetect.h"
#include "util/LoopProgress.h"
#include "util/Utf.h"

namespace workspace {

// Lines end at LF; the CRs before it are dropped, so files written with LF, CR LF or the older
// CR CR LF all load the same. A final line end is kept as a final line break.
std::u16string WorkspaceLines(const std::u16string& decoded)
{
    std::u16string text;
    text.reserve(decoded.size() + decoded.size() / 32);
    util::LoopProgress progress(decoded.size());
    std::size_t lineStart = 0;
    while (lineStart < decoded.size()) {
        progress.At(lineStart);
        std::size_t lineFeed = decoded.find(u'\n', lineStart);
        const bool lastLine = lineFeed == std::u16string::npos;
        std::size_t lineEnd = lastLine ? decoded.size() : lineFeed;
        while (lineEnd > lineStart && decoded[lineEnd - 1] == u'\r')
            --lineEnd;
        text.append(decoded, lineStart, lineEnd - lineStart);
        if (lastLine)
            break;
        text += u"\r\n";
        lineStart = lineFeed + 1;
    }
    progress.Finish();
    return text;
}

SavedTextFile ReadSavedText(const std::string& path)
{
    util::ProgressPasses passes(3);  // reading, decoding and the line breaks make one run
    util::FileRead file = util::ReadRegularFile(path, util::Links::Refuse);
    SavedTextFile result;
    result.status = file.status;
    result.snapshot = file.snapshot;
    result.problem = std::move(file.reason);
    if (file.status != util::FileRead::Status::Read)
        return result;
    passes.Next();
    util::DecodedFile decoded = util::DecodeTextFile(file.bytes);
    if (!decoded.faithful && decoded.encoding == util::FileEncoding::UserCodeset) {
        // Not the user's codeset (a GBK file in a UTF-8 locale): taken in the encoding detection
        // names, when it is sure.
        const util::DetectedEncoding found = util::DetectEncoding(file.bytes);
        std::u16string text;
        if (found.strayBytes.count != 0) {
            // UTF-8 but for a few stray bytes: UTF-8 with U+FFFD for them, never a legacy encoding
            // that would garble every other line. Not faithful, so the file is set aside before
            // anything writes over it; saved back as UTF-8.
            decoded = util::DecodeUtf8Text(file.bytes);
            if (!util::UserCodesetIsUtf8())
                result.detected = util::Encoding::Utf8;
        } else if (found.confidence >= util::kConfidentGuess && found.markBytes == 0 &&
                   util::AppendDecodedText(file.bytes, found.encoding, text)) {
            decoded = util::DecodedFile{std::move(text), util::FileEncoding::UserCodeset, true, {}};
            result.detected = found.encoding;
        }
    }
    file.bytes = std::string();  // the bytes are not needed any more
    passes.Next();
    result.text = WorkspaceLines(decoded.text);
    result.encoding = decoded.encoding;
    result.faithful = decoded.faithful;
    result.problem = std::move(decoded.problem);
    return result;
}

std::optional<std::u16string> LoadSavedText(const std::u16string& fileName)
{
    SavedTextFile file = ReadSavedText(util::ToUtf8(fileName));
    if (file.status != util::FileRead::Status::Read)
        return std::nullopt;
    return std::move(file.text);
}

std::string SavedTextBytes(std::u16string_view text, util::FileEncoding encoding,
                           std::optional<util::Encoding> detected)
{
    if (detected) {
        // Exact only when every character is held and the bytes read back as this text.
        std::size_t unmappable = 0;
        std::string bytes;
        util::AppendEncodedText(text, *detected, bytes, &unmappable);
        std::u16string back;
        if (unmappable == 0 && util::AppendDecodedText(bytes, *detected, back) && back == text)
            return bytes;
        encoding = util::FileEncoding::Utf8Bom;
    }
    return util::EncodeTextFile(text, encoding);
}

bool SaveSavedText(const std::u16string& fileName, std::u16string_view text, std::string* error)
{
    return util::WriteFileAtomically(util::ToUtf8(fileName), SavedTextBytes(text), error,
                                     util::AtomicFile::Target::OwnFile);
}

}  // namespace workspace
