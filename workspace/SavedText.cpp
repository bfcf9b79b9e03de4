#include "workspace/SavedText.h"

#include "util/AtomicFile.h"
#include "util/LocaleText.h"
#include "util/Utf.h"

namespace workspace {

std::optional<std::u16string> LoadSavedText(const std::u16string& fileName)
{
    std::optional<std::string> bytes = util::ReadWholeFile(util::ToUtf8(fileName));
    if (!bytes)
        return std::nullopt;
    const std::u16string decoded = util::DecodeFromUser(*bytes);

    // Lines end at LF; the CRs before it are dropped, so files written with LF, CR LF or the
    // older CR CR LF all load the same. A final line end is kept as a final line break.
    std::u16string text;
    text.reserve(decoded.size() + decoded.size() / 32);
    std::size_t lineStart = 0;
    while (lineStart < decoded.size()) {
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
    return text;
}

std::string SavedTextBytes(std::u16string_view text)
{
    return util::EncodeForUser(text);
}

bool SaveSavedText(const std::u16string& fileName, std::u16string_view text, std::string* error)
{
    return util::WriteFileAtomically(util::ToUtf8(fileName), SavedTextBytes(text), error);
}

}  // namespace workspace
