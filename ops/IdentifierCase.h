#pragma once
// Renaming identifiers between naming styles, each line of the text one name: the line is split
// into words, which are joined again in the style with Unicode's case mappings (é and É, ß and
// SS), whatever the script. The line breaks stay as they are. Pure functions; on a big text they
// report progress and stop with util::Cancelled when the bound work is cancelled.

#include <string>
#include <string_view>
#include <vector>

namespace ops {

enum class IdentifierCase {
    Camel,     // xmlHttpRequest
    Pascal,    // XmlHttpRequest
    Snake,     // xml_http_request
    Constant,  // XML_HTTP_REQUEST
    Kebab,     // xml-http-request
};

// The words of a name. Words end at every run of characters that are neither letters nor digits
// (nor marks, which stay with their letter), before an upper-case letter that follows a lower-case
// letter or a digit (userName: user|Name, utf8String: utf8|String), and before the last capital of
// a run of capitals that a lower-case letter follows (XMLHttpRequest: XML|Http|Request). Digits
// stay with the word before them; letters without case (Chinese) stay inside their word.
std::vector<std::u16string_view> IdentifierWords(std::u16string_view name);

// Each line of text as a name in the style; a line without letters or digits becomes empty.
std::u16string ToIdentifierCase(std::u16string_view text, IdentifierCase style);

}  // namespace ops
