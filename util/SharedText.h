#pragma once
// A text that several owners hold without copies: the workspace, the snapshots of its history
// and the edit control that shows it are often the same text of hundreds of megabytes. Reading
// never copies; changing it in place copies it first only while another owner holds it too, so
// each owner still sees its own text. Holders on different threads are safe as long as no
// thread changes a text that another thread reads through the same SharedText object.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "util/TextCopy.h"

namespace util {

class SharedText {
public:
    SharedText() noexcept = default;
    // Takes text over (the string's buffer moves; only a small block is allocated).
    explicit SharedText(std::u16string text) : m_text(std::make_shared<std::u16string>(std::move(text))) {}
    SharedText& operator=(std::u16string text)
    {
        *this = SharedText(std::move(text));
        return *this;
    }

    const std::u16string& Get() const noexcept { return m_text ? *m_text : Empty(); }
    operator const std::u16string&() const noexcept { return Get(); }
    operator std::u16string_view() const noexcept { return Get(); }
    std::size_t size() const noexcept { return Get().size(); }
    bool empty() const noexcept { return Get().empty(); }

    // The text to change in place: copied first when another owner holds it too. The copy has
    // room to grow by an eighth, so that the change it is made for (typing, a paste) does not
    // move the whole text once more.
    std::u16string& Edit()
    {
        if (!m_text)
            m_text = std::make_shared<std::u16string>();
        else if (m_text.use_count() > 1)
            m_text = std::make_shared<std::u16string>(CopyOfText(*m_text, m_text->size() / 8 + 64));
        return *m_text;
    }
    // The text, moved out when no other owner holds it, else copied; this one is then empty.
    std::u16string Take()
    {
        std::u16string text = m_text && m_text.use_count() == 1 ? std::move(*m_text) : CopyOfText(Get());
        m_text.reset();
        return text;
    }
    void clear() noexcept { m_text.reset(); }

    // Whether another owner holds this text too (a change in place would copy it first).
    bool HeldElsewhere() const noexcept { return m_text && m_text.use_count() > 1; }

    // Whether both hold the very same text (then they are equal without comparing).
    bool SharesWith(const SharedText& other) const noexcept { return m_text && m_text == other.m_text; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept
    {
        return a.SharesWith(b) || a.Get() == b.Get();
    }
    friend bool operator==(const SharedText& a, std::u16string_view b) noexcept { return a.Get() == b; }
    friend bool operator==(const SharedText& a, const std::u16string& b) noexcept { return a.Get() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) noexcept { return a.Get() == b; }

private:
    static const std::u16string& Empty() noexcept
    {
        static const std::u16string empty;
        return empty;
    }

    std::shared_ptr<std::u16string> m_text;  // null: the empty text
};

// Lists of shared texts compare with lists of plain ones, text by text.
inline bool operator==(const std::vector<SharedText>& a, const std::vector<std::u16string>& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// For test failure messages: the UTF-16 units in hex.
inline void PrintTo(const SharedText& text, std::ostream* out)
{
    *out << "u\"";
    for (char16_t unit : text.Get()) {
        if (unit >= 0x20 && unit < 0x7F)
            *out << static_cast<char>(unit);
        else
            *out << "\\x" << std::hex << static_cast<unsigned>(unit) << std::dec;
    }
    *out << '"';
}

}  // namespace util
