/*
 * Measures a font once, then turns dialog units into whole pixels: X and Y scale and round, and
 * Rect and Size build on them.
 */
#include "app/DialogUnits.h"

#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace app {

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    m_baseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    m_baseY = std::ceil(metrics.height());
}

int DialogUnits::X(int units) const
{
    return static_cast<int>(std::lround(units * m_baseX / 4.0));
}

int DialogUnits::Y(int units) const
{
    return static_cast<int>(std::lround(units * m_baseY / 8.0));
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    const int left = X(x);
    const int top = Y(y);
    // With m_baseX 6, x 1 and width 1 give edges 2 and 3, so width 1; X(1) would give 2.
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) const
{
    return QSize(X(width), Y(height));
}

}  // namespace app
