/*
 * Reads JSON values from UTF-16 text in one forward pass and writes them out again indented or
 * minified, or gives up at the first mistake and returns its kind and offset. Run takes the
 * top-level values in turn; for each, Value drives a small state machine that hands brackets to
 * Open and tokens to String, Number and Literal. They share the read position, the output and a
 * stack of open containers, whose depth also sets the indent. Separate lookups turn a problem into
 * its wording, and an offset into a line and column by a scan from the start of the text.
 */
#include "ops/Json.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "util/LoopProgress.h"

namespace ops {

namespace {

constexpr std::size_t kIndentPerLevel = 4;

// Narrower than Unicode white space: a no-break space or a byte order mark is not skipped and ends
// up as ExpectedValue where a value belongs.
bool IsJsonSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The characters that may continue a number as far as the eye goes: a run of them is one number,
// right or wrong ("1.5.3" is one malformed number, not 1.5 followed by junk).
bool MayContinueNumber(char16_t c)
{
    return IsDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-' || IsAsciiLetter(c);
}

// Leaves out '+' and '.', which begin no valid value: right after a value they go on to Number and
// come back as BadNumber, not as missing space.
bool StartsValue(char16_t c)
{
    return c == u'{' || c == u'[' || c == u'"' || c == u'-' || IsDigit(c) || IsAsciiLetter(c);
}

// Good for one Run, which moves the output away. It keeps only a view, so the text must outlive
// it.
class Layout {
public:
    Layout(std::u16string_view text, JsonLayout layout) : m_text(text), m_layout(layout), m_progress(text.size())
    {
        // Only a first guess for Indented: deep nesting can need far more, and the string then
        // grows.
        m_out.reserve(layout == JsonLayout::Indented ? text.size() + text.size() / 2 : text.size());
    }

    // A text that is empty or all white space is no error and gives an empty result.
    std::variant<std::u16string, JsonError> Run()
    {
        bool any = false;
        std::size_t lastValueEnd = 0;
        SkipSpace();
        while (m_pos < m_text.size()) {
            if (any) {
                // A value right after the last one needs space between them; anything else is
                // reported as what it is where a value belongs.
                if (m_pos == lastValueEnd && StartsValue(m_text[m_pos]))
                    return JsonError{JsonProblem::NoSpaceBetweenValues, m_pos};
                // Written directly and not through NewLine, because Minified also puts each
                // top-level value on its own line: "1 2" becomes 1 and 2 on two lines.
                m_out += u"\r\n";
            }
            if (const std::optional<JsonError> error = Value())
                return *error;
            any = true;
            lastValueEnd = m_pos;
            SkipSpace();
        }
        // Only white space can be left here, as the loop ends at the end of the text. However many
        // breaks it holds, one is written.
        const std::u16string_view after = m_text.substr(lastValueEnd);
        if (any && after.find_first_of(u"\r\n") != std::u16string_view::npos)
            m_out += u"\r\n";
        m_progress.Finish();
        // The move is explicit because a member is not moved from implicitly on return; without it
        // the whole result would be copied.
        return std::move(m_out);
    }

private:
    enum class Expect { Value, Key, AfterValue };

    // One top-level value, with everything inside it, from m_pos on.
    std::optional<JsonError> Value()
    {
        Expect expect = Expect::Value;
        // Where the comma is that the current member or element follows, for a trailing one.
        std::size_t commaAt = std::u16string_view::npos;
        for (;;) {
            // Tested before the white space is skipped, so that m_pos stays right behind the
            // value. Run compares against that position to tell "1 2" from two values that touch.
            if (expect == Expect::AfterValue && m_open.empty())
                return std::nullopt;
            SkipSpace();
            if (m_pos == m_text.size())
                return JsonError{JsonProblem::UnexpectedEnd, m_pos};
            const char16_t c = m_text[m_pos];
            std::optional<JsonError> error;
            switch (expect) {
            case Expect::Value:
                if (c == u'{' || c == u'[') {
                    expect = Open(c, error);
                } else if ((c == u']' || c == u'}') && commaAt != std::u16string_view::npos) {
                    // In "[1,]" the comma at offset 2 is still remembered when ']' arrives, so the
                    // error points at the comma and not at the bracket.
                    return JsonError{JsonProblem::TrailingComma, commaAt};
                } else {
                    error = Scalar(c);
                    expect = Expect::AfterValue;
                }
                break;
            case Expect::Key:
                if (c == u'"') {
                    error = String();
                    if (!error)
                        error = Colon();
                    // If String or Colon failed, this state is never used: the error is returned
                    // below.
                    expect = Expect::Value;
                } else if (c == u'}' && commaAt != std::u16string_view::npos) {
                    return JsonError{JsonProblem::TrailingComma, commaAt};
                } else {
                    error = JsonError{Misplaced(c, JsonProblem::ExpectedKey), m_pos};
                }
                break;
            case Expect::AfterValue: {
                // The stack cannot be empty here: that case has returned at the top of the loop.
                const bool inObject = m_open.back();
                if (c == u',') {
                    commaAt = m_pos++;
                    m_out += u',';
                    NewLine();
                    expect = inObject ? Expect::Key : Expect::Value;
                    // Skips the reset at the end of the loop, which would forget the comma just
                    // noted.
                    continue;
                }
                if (c == (inObject ? u'}' : u']')) {
                    ++m_pos;
                    // Popped before the new line, so that the closing bracket is indented like the
                    // line that opened the container. The state stays AfterValue, since a closed
                    // container is itself a finished value.
                    m_open.pop_back();
                    NewLine();
                    m_out += c;
                } else {
                    const JsonProblem expected =
                        inObject ? JsonProblem::ExpectedCommaOrBrace : JsonProblem::ExpectedCommaOrBracket;
                    error = JsonError{Misplaced(c, expected), m_pos};
                }
                break;
            }
            }
            if (error)
                return error;
            // Anything read after a comma makes it no longer trailing: in {"a":1,"b":} the key "b"
            // clears it, and the '}' is reported as ExpectedValue.
            commaAt = std::u16string_view::npos;
        }
    }

    // A character where it does not belong: some mistakes have a name of their own.
    static JsonProblem Misplaced(char16_t c, JsonProblem otherwise)
    {
        if (c == u'/')
            return JsonProblem::Comment;
        if (c == u'\'')
            return JsonProblem::SingleQuotes;
        return otherwise;
    }

    // '{' or '[' at m_pos: {} and [] stay together; otherwise what comes next is a key or a value.
    Expect Open(char16_t c, std::optional<JsonError>& error)
    {
        const char16_t close = c == u'{' ? u'}' : u']';
        // Tested before the bracket is taken, so with 1000 containers open even an empty one is
        // refused. Minified has no limit, as its output does not grow with depth.
        if (m_layout == JsonLayout::Indented && m_open.size() >= kMaxJsonIndentDepth) {
            error = JsonError{JsonProblem::TooDeep, m_pos};
            return Expect::Value;
        }
        ++m_pos;
        m_out += c;
        SkipSpace();
        // If the text ends right after the bracket, the container is pushed as usual and Value
        // reports UnexpectedEnd on its next round.
        if (m_pos < m_text.size() && m_text[m_pos] == close) {
            ++m_pos;
            m_out += close;
            return Expect::AfterValue;
        }
        // Pushed before the new line, so that the first member or element is already indented one
        // level deeper. Empty containers never reach the stack.
        m_open.push_back(c == u'{');
        NewLine();
        return c == u'{' ? Expect::Key : Expect::Value;
    }

    std::optional<JsonError> Scalar(char16_t c)
    {
        if (c == u'"')
            return String();
        // '+' and '.' cannot begin a valid number, but are sent there so that "+1" and ".5" are
        // reported as malformed numbers.
        if (c == u'-' || c == u'+' || c == u'.' || IsDigit(c))
            return Number();
        if (IsAsciiLetter(c))
            return Literal();
        return JsonError{Misplaced(c, JsonProblem::ExpectedValue), m_pos};
    }

    std::optional<JsonError> Colon()
    {
        SkipSpace();
        if (m_pos == m_text.size())
            return JsonError{JsonProblem::UnexpectedEnd, m_pos};
        if (m_text[m_pos] != u':')
            return JsonError{JsonProblem::ExpectedColon, m_pos};
        ++m_pos;
        // White space before the colon has been skipped and any after it is skipped by Value, so
        // the spacing here is the same whatever the text had.
        m_out += m_layout == JsonLayout::Indented ? u": " : u":";
        return std::nullopt;
    }

    // A string from its opening quote at m_pos, copied as written.
    std::optional<JsonError> String()
    {
        // Remembered for the copy at the end and for UnterminatedString, which points at the
        // opening quote, since the end of the text would not show which string is open.
        const std::size_t start = m_pos++;
        for (;;) {
            // Runs of plain characters are passed over at once; only a quote, a backslash, a
            // control character or the end of the text stops it.
            Advance([](char16_t c) { return c != u'"' && c != u'\\' && c >= 0x20; });
            if (m_pos == m_text.size())
                return JsonError{JsonProblem::UnterminatedString, start};
            const char16_t c = m_text[m_pos];
            if (c == u'"')
                break;
            if (c < 0x20)
                return JsonError{JsonProblem::ControlCharacter, m_pos};
            if (m_pos + 1 == m_text.size())
                return JsonError{JsonProblem::UnterminatedString, start};
            const char16_t escaped = m_text[m_pos + 1];
            if (escaped == u'u') {
                // The start is at most the text's size, because a character after the backslash is
                // known to exist, so substr cannot throw; near the end it just gives fewer than
                // four digits.
                const std::u16string_view digits = m_text.substr(m_pos + 2, 4);
                if (digits.size() < 4 || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
                    return JsonError{JsonProblem::BadUnicodeEscape, m_pos};
                m_pos += 6;
            } else if (std::u16string_view(u"\"\\/bfnrt").find(escaped) != std::u16string_view::npos) {
                // Both characters are passed together, so that an escaped quote does not end the
                // string and the second of two backslashes does not start an escape.
                m_pos += 2;
            } else {
                return JsonError{JsonProblem::BadEscape, m_pos};
            }
        }
        ++m_pos;
        m_out += m_text.substr(start, m_pos - start);
        return std::nullopt;
    }

    // A number, copied as written: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<JsonError> Number()
    {
        const std::size_t start = m_pos;
        // Takes the whole run first and checks it afterwards. For "1.5.3" the grammar below stops
        // at index 3 of 5, so the number is refused as one piece, with the error at its start.
        Advance(MayContinueNumber);
        const std::u16string_view number = m_text.substr(start, m_pos - start);
        std::size_t i = 0;
        // Moves i past a run of digits and returns how many there were; zero makes the part that
        // needs them invalid, as in "1." or "1e".
        const auto digits = [&number, &i] {
            const std::size_t from = i;
            while (i < number.size() && IsDigit(number[i]))
                ++i;
            return i - from;
        };
        if (i < number.size() && number[i] == u'-')
            ++i;
        const std::size_t integerStart = i;
        const std::size_t integerDigits = digits();
        // A single digit may be 0, a longer integer may not begin with it: "0" and "10" pass, "01"
        // fails. No digits at all, as in "-", fails too.
        bool valid = integerDigits == 1 || (integerDigits > 1 && number[integerStart] != u'0');
        if (valid && i < number.size() && number[i] == u'.') {
            ++i;
            valid = digits() > 0;
        }
        if (valid && i < number.size() && (number[i] == u'e' || number[i] == u'E')) {
            ++i;
            if (i < number.size() && (number[i] == u'+' || number[i] == u'-'))
                ++i;
            valid = digits() > 0;
        }
        if (!valid || i != number.size())
            return JsonError{JsonProblem::BadNumber, start};
        m_out += number;
        return std::nullopt;
    }

    std::optional<JsonError> Literal()
    {
        const std::size_t start = m_pos;
        // Takes letters only, and case matters: "True" is a BadLiteral, while "true1" is read as
        // true, and the 1 is then reported by whoever looks at the next character.
        Advance(IsAsciiLetter);
        const std::u16string_view word = m_text.substr(start, m_pos - start);
        if (word != u"true" && word != u"false" && word != u"null")
            return JsonError{JsonProblem::BadLiteral, start};
        m_out += word;
        return std::nullopt;
    }

    void SkipSpace() { Advance(IsJsonSpace); }

    // Moves m_pos past the characters for which keep is true, telling the progress as it goes.
    template <class Keep> void Advance(Keep keep)
    {
        const std::size_t size = m_text.size();
        for (;;) {
            // Once per stride and not per character, which keeps the inner loop cheap while a very
            // long string or run of spaces can still be cancelled.
            m_progress.At(m_pos);
            const std::size_t stop = std::min(size, m_pos + static_cast<std::size_t>(util::kProgressStride));
            while (m_pos < stop && keep(m_text[m_pos]))
                ++m_pos;
            // Stopping short of the stride means keep refused a character; a full stride that is
            // not the end of the text goes round again.
            if (m_pos < stop || m_pos == size)
                return;
        }
    }

    // A line break and the indent of the current level (Indented only).
    void NewLine()
    {
        // Does nothing when minifying, so callers need not ask for the layout.
        if (m_layout != JsonLayout::Indented)
            return;
        m_out += u"\r\n";
        // The depth is read from the stack, so callers push or pop first: two open containers give
        // eight spaces.
        m_out.append(m_open.size() * kIndentPerLevel, u' ');
    }

    std::u16string_view m_text;
    JsonLayout m_layout;
    util::LoopProgress m_progress;
    // Only ever moves forward, which keeps the reading to one pass.
    std::size_t m_pos = 0;
    std::u16string m_out;
    std::vector<bool> m_open;  // the containers open around m_pos: true for an object
};

struct ProblemTexts {
    std::u16string_view chinese;
    std::string_view english;
};

// By JsonProblem.
constexpr std::array<ProblemTexts, 17> kProblemTexts = {{
    {u"文本在值的中间结束了", "the text ends inside a value"},
    {u"此处应为一个值（对象、数组、字符串、数字、true、false 或 null）",
     "a value (object, array, string, number, true, false or null) was expected here"},
    {u"此处应为用双引号括起的键", "a key in double quotes was expected here"},
    {u"键的后面应为冒号 :", "a colon (:) was expected after the key"},
    {u"此处应为逗号 , 或 }", "a comma (,) or } was expected here"},
    {u"此处应为逗号 , 或 ]", "a comma (,) or ] was expected here"},
    {u"最后一项的后面不能有逗号", "a comma may not follow the last member or element"},
    {u"JSON 中不能有注释", "JSON has no comments"},
    {u"字符串和键须用双引号括起，不能用单引号", "strings and keys take double quotes, not single quotes"},
    {u"无效的字面量：只能是 true、false 或 null", "not a literal: only true, false and null are"},
    {u"数字的写法不正确", "malformed number"},
    {u"字符串缺少结尾的双引号", "the string has no closing double quote"},
    {u"字符串中的控制字符（换行、制表符等）须写成转义序列",
     "a control character (line break, tab, ...) in a string must be escaped"},
    {u"无效的转义序列：\\ 后只能是 \" \\ / b f n r t u",
     "invalid escape: \\ may only be followed by \" \\ / b f n r t u"},
    {u"\\u 后应为四位十六进制数字", "\\u must be followed by four hexadecimal digits"},
    {u"两个值之间须有空白或换行", "values must be separated by white space"},
    {u"嵌套超过 1000 层，无法缩进", "nested deeper than 1000 levels: too deep to indent"},
}};

// Guards the number of rows, not their order: the rows must follow the enumerators, and TooDeep
// must stay the last of them for this to hold.
static_assert(kProblemTexts.size() == static_cast<std::size_t>(JsonProblem::TooDeep) + 1);

}  // namespace

std::variant<std::u16string, JsonError> LayOutJson(std::u16string_view text, JsonLayout layout)
{
    return Layout(text, layout).Run();
}

std::u16string_view JsonProblemText(JsonProblem problem)
{
    return kProblemTexts[static_cast<std::size_t>(problem)].chinese;
}

std::string_view JsonProblemTextEnglish(JsonProblem problem)
{
    return kProblemTexts[static_cast<std::size_t>(problem)].english;
}

// Scans from the beginning on each call, so the cost grows with the offset. An offset past the end
// counts as the end.
TextPlace PlaceOf(std::u16string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    util::LoopProgress progress(offset, util::Stage::Nested);
    for (std::size_t i = 0; i < offset; ++i) {
        progress.At(i);
        if (text[i] == u'\n') {
            ++line;
            lineStart = i + 1;
        } else if (text[i] == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            if (pair && i + 2 > offset)
                break;  // the offset is the LF of a pair: still on the line the pair ends
            ++line;
            lineStart = i + (pair ? 2 : 1);
            // Steps over the LF of a pair, which would otherwise count as a second line.
            i += pair ? 1 : 0;
        }
    }
    return {line, offset - lineStart + 1};
}

}  // namespace ops
