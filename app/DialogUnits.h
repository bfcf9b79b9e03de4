#pragma once
// Dialog units: the window layouts are given in the units of a Windows dialog template, which
// scale with the dialog's font. One horizontal unit is a quarter of the font's average
// character width (measured over the 52 Latin letters), one vertical unit an eighth of its
// height.

#include <QFont>
#include <QRect>
#include <QSize>

namespace app {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    // Edges are converted separately, so neighbouring rectangles stay as close as in units.
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    double m_baseX;
    double m_baseY;
};

}  // namespace app
