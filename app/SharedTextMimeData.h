#pragma once
// Text for the clipboard and the X primary selection, handed over without a copy: it holds the
// edit control's shared text and the range that was selected, and makes the plain text (line
// breaks LF, as other programs expect) only when a program asks for it. A paste into this
// program takes the range as it is. Selecting or copying a text of hundreds of megabytes thus
// costs nothing until some program pastes it.

#include <QMimeData>

#include <cstddef>
#include <string_view>

#include "util/SharedText.h"

namespace app {

class SharedTextMimeData : public QMimeData {
public:
    // Ranges shorter than this are copied at once.
    static constexpr std::size_t kShareFromUnits = std::size_t{1} << 20;

    SharedTextMimeData(const util::SharedText& text, std::size_t from, std::size_t to);

    // The range, exactly as the control held it (CR LF line breaks).
    std::u16string_view Range() const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    util::SharedText m_text;
    std::size_t m_from;
    std::size_t m_to;
};

}  // namespace app
