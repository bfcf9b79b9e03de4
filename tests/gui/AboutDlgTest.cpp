// The About box.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/AboutDlg.h"
#include "app/TextBinding.h"
#include "ops/CodeGen.h"

class AboutDlgTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The About box: its caption, the icon, the program's name with the version, the maker's
    // web address in a read-only box, and the OK button.
    void aboutBox()
    {
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), app::ToQString(u"关于 OrviTools"));
        QCOMPARE(about.VersionLabel()->text(), QStringLiteral("OrviTools " ORVITOOLS_VERSION_STRING));
        QCOMPARE(about.WebAddress()->text(), app::ToQString(ops::kMakerWebAddress));
        QVERIFY(about.WebAddress()->isReadOnly());
        QCOMPARE(about.OkButton()->text(), app::ToQString(u"确定"));
        QVERIFY(about.OkButton()->isDefault());
        const auto* icon = about.findChild<QLabel*>(QStringLiteral("icon"));
        QVERIFY(icon && !icon->pixmap().isNull());
        QVERIFY(!about.windowIcon().isNull());

        about.show();
        QTest::keyClick(&about, Qt::Key_Return);
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
