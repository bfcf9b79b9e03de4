/*
 * Lays out the About box completely in its constructor. Positions are written in dialog units and
 * converted with the dialog's own font, so there is no layout object and the size stays fixed. The
 * widgets are children of the dialog, which deletes them; the kept pointers only serve the
 * header's accessors.
 */
#include "app/AboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/AppIcon.h"
#include "app/DialogUnits.h"
#include "app/TextBinding.h"
#include "ops/CodeGen.h"
#include "util/Version.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(app::ToQString(u"关于 OrviTools"));
    setWindowIcon(app::AppIcon());
    // Made before the first geometry, since the window's size and the children's places are all
    // converted by it.
    const app::DialogUnits units(font());
    setFixedSize(units.Size(241, 61));

    const QRect iconRect = units.Rect(17, 15, 20, 20);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setGeometry(iconRect);
    icon->setPixmap(app::AppIcon().pixmap(iconRect.size()));

    const std::u16string version = util::GetFileVersionString(util::GetModulePath());
    m_version = new QLabel(app::ToQString(u"OrviTools " + version), this);
    m_version->setObjectName(QStringLiteral("version"));
    m_version->setGeometry(units.Rect(48, 15, 126, 8));

    m_ok = new QPushButton(app::ToQString(u"确定"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setGeometry(units.Rect(184, 7, 50, 16));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_webAddress = new QLineEdit(app::ToQString(ops::kMakerWebAddress), this);
    m_webAddress->setObjectName(QStringLiteral("webAddress"));
    m_webAddress->setReadOnly(true);
    m_webAddress->setGeometry(units.Rect(48, 29, 135, 12));
    // Shows an address too long for the field from its beginning.
    m_webAddress->setCursorPosition(0);

    // OK starts with the focus, not the read-only address field.
    m_ok->setFocus();
}
