#include "app/SharedTextMimeData.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace app {

namespace {

const QString& PlainText()
{
    static const QString plain = QStringLiteral("text/plain");
    return plain;
}

// The range with LF line breaks: CR LF becomes LF, every other unit stays.
QString WithLfBreaks(std::u16string_view text)
{
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        *to++ = QChar(text[i]);
    }
    out.truncate(to - out.constData());
    return out;
}

}  // namespace

SharedTextMimeData::SharedTextMimeData(const util::SharedText& text, std::size_t from, std::size_t to)
    : m_text(text), m_from(std::min(from, text.size())), m_to(std::clamp(to, m_from, text.size()))
{
    // A small range is copied: holding the whole text would make the control's next change of
    // it copy all of it (the text is shared with the clipboard then).
    if (m_to - m_from < kShareFromUnits) {
        m_text = util::SharedText(std::u16string(Range()));
        m_to -= m_from;
        m_from = 0;
    }
}

std::u16string_view SharedTextMimeData::Range() const
{
    return std::u16string_view(m_text.Get()).substr(m_from, m_to - m_from);
}

QStringList SharedTextMimeData::formats() const
{
    return {PlainText()};
}

bool SharedTextMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == PlainText();
}

QVariant SharedTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != PlainText())
        return {};
    QString text = WithLfBreaks(Range());
    if (type.id() == QMetaType::QByteArray)
        return text.toUtf8();
    return text;
}

}  // namespace app
