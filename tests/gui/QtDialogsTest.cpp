// The Qt dialog services: the message boxes (caption, icon, buttons, default button) and the
// open-file dialog's filter, each answered as a user would.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

#include "GuiTestSupport.h"
#include "app/QtDialogs.h"
#include "app/TextBinding.h"

namespace {

// Makes an empty file of that name in dir; its full path.
QString EmptyFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
    return path;
}

// Chooses path in the file dialog, or cancels it when path is empty.
void ChooseOrCancel(QFileDialog* fileDialog, const QString& path)
{
    if (path.isEmpty()) {
        fileDialog->reject();
        return;
    }
    fileDialog->selectFile(path);
    // selectFile leaves the file name box alone while it has the focus, which the dialog may
    // have taken by then; the box then names the file itself.
    if (auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nameEdit->setText(path);
    QMetaObject::invokeMethod(fileDialog, "accept");
}

}  // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { guitest::FailOnQtWarnings(); }
    // One OK button, the warning icon, the program's name as caption; CR LF shown as a break.
    void message()
    {
        app::QtDialogs dialogs;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString okText;
        QObject scope;  // the wait for the box ends with the test
        guitest::WhenModalIsUp(&scope, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            icon = box->icon();
            caption = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            okText = box->button(QMessageBox::Ok)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs.ShowMessage(u"first\r\nsecond");
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(caption, QStringLiteral("orvitools_gui_dialogs_test"));
        QCOMPARE(caption, app::ProgramName());
        QCOMPARE(text, QStringLiteral("first\nsecond"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(okText, app::ToQString(u"确定"));
    }

    void question_data()
    {
        QTest::addColumn<bool>("pressYes");
        QTest::addColumn<bool>("answer");
        QTest::addRow("Enter takes the preselected No") << false << false;
        QTest::addRow("Yes") << true << true;
    }

    // Yes and No, No preselected, the question icon.
    void question()
    {
        QFETCH(bool, pressYes);
        QFETCH(bool, answer);
        app::QtDialogs dialogs;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool noIsDefault = false;
        QStringList captions;
        QObject scope;  // the wait for the box ends with the test
        guitest::WhenModalIsUp(&scope, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            icon = box->icon();
            buttons = box->standardButtons();
            noIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            captions = QStringList{box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
            if (pressYes)
                box->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(dialogs.AskYesNo(u"clear?"), answer);
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QVERIFY(noIsDefault);
        QCOMPARE(captions, (QStringList{app::ToQString(u"是(&Y)"), app::ToQString(u"否(&N)")}));
    }

    void saveAs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addRow("saved") << true;
        QTest::addRow("cancelled") << false;
    }

    // The 另存为 box comes filled with the proposal; what the user sets in it is the answer, the
    // path made absolute; cancelling answers nothing.
    void saveAs()
    {
        QFETCH(bool, save);
        app::QtDialogs dialogs;
        QString proposedPath;
        QString proposedEncoding;
        int proposedBreaks = -1;
        QObject scope;
        guitest::WhenModalIsUp(&scope, [&](QWidget* modal) {
            auto* path = modal->findChild<QLineEdit*>(QStringLiteral("saveAsPath"));
            auto* encoding = modal->findChild<QComboBox*>(QStringLiteral("saveAsEncoding"));
            auto* breaks = modal->findChild<QComboBox*>(QStringLiteral("saveAsLineBreaks"));
            QVERIFY(path && encoding && breaks);
            proposedPath = path->text();
            proposedEncoding = encoding->currentText();
            proposedBreaks = breaks->currentIndex();
            path->setText(QStringLiteral("relative/out.txt"));
            encoding->setCurrentIndex(encoding->findText(QStringLiteral("Shift_JIS")));
            breaks->setCurrentIndex(1);
            auto* box = modal->findChild<QDialogButtonBox*>();
            QVERIFY(box);
            (save ? box->button(QDialogButtonBox::Ok) : box->button(QDialogButtonBox::Cancel))->click();
        });
        const std::optional<workspace::SaveAsChoice> choice =
            dialogs.AskSaveAs({u"/tmp/in.txt", util::Encoding::Big5, workspace::LineBreakForm::CrLf});
        QCOMPARE(proposedPath, QStringLiteral("/tmp/in.txt"));
        QCOMPARE(proposedEncoding, QStringLiteral("Big5"));
        QCOMPARE(proposedBreaks, 0);
        QCOMPARE(choice.has_value(), save);
        if (save) {
            QCOMPARE(app::ToQString(choice->path),
                     QDir::current().absoluteFilePath(QStringLiteral("relative/out.txt")));
            QVERIFY(choice->encoding == util::Encoding::ShiftJis);
            QVERIFY(choice->lineBreaks == workspace::LineBreakForm::Lf);
        }
    }

    void openFile_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addRow("a file without a dot in its name") << true;
        QTest::addRow("cancelled") << false;
    }

    // One filter for every file, described as 所有文件(*.*); the chosen full path, or nothing.
    void openFile()
    {
        QFETCH(bool, choose);
        QTemporaryDir dir;
        const QString path = EmptyFile(dir, QStringLiteral("README"));
        QVERIFY(QFile::exists(path));

        app::QtDialogs dialogs;
        QStringList filters;
        QString shownFilter;
        QObject scope;  // the wait for the box ends with the test
        guitest::WhenModalIsUp(&scope, [&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(fileDialog);
            filters = fileDialog->nameFilters();
            if (auto* combo = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                shownFilter = combo->currentText();
            ChooseOrCancel(fileDialog, choose ? path : QString());
        });
        const std::u16string chosen = dialogs.AskOpenFile();
        QCOMPARE(filters, QStringList{app::AllFilesFilter()});
        QCOMPARE(shownFilter, QString::fromUtf8("所有文件(*.*)"));
        QCOMPARE(app::ToQString(chosen), choose ? path : QString());
    }

    // The file dialog opens in the working directory, then in the folder of the file chosen last
    // in this run; a cancelled dialog changes nothing.
    void openFileStartsWhereTheLastFileWasChosen()
    {
        QTemporaryDir elsewhere;
        const QString picked = EmptyFile(elsewhere, QStringLiteral("data.bin"));
        QVERIFY(QFile::exists(picked));

        app::QtDialogs dialogs;
        QStringList openedIn;
        QObject scope;  // the wait for the box ends with the test
        const auto answer = [&](bool choose) {
            guitest::WhenModalIsUp(&scope, [&openedIn, &picked, choose](QWidget* modal) {
                auto* fileDialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(fileDialog);
                openedIn << QDir(fileDialog->directory()).canonicalPath();
                ChooseOrCancel(fileDialog, choose ? picked : QString());
            });
        };
        answer(false);
        QCOMPARE(dialogs.AskOpenFile(), std::u16string());
        answer(true);
        QCOMPARE(app::ToQString(dialogs.AskOpenFile()), picked);
        answer(false);
        dialogs.AskOpenFile();
        answer(false);
        dialogs.AskOpenFile();
        const QString here = QDir::current().canonicalPath();
        const QString there = QDir(elsewhere.path()).canonicalPath();
        QCOMPARE(openedIn, (QStringList{here, here, there, there}));
    }

    void messageTextCanBeCopied_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("message") << 0;
        QTest::addRow("question") << 1;
        QTest::addRow("choice") << 2;
    }

    // Every box's text can be selected with the mouse or the keyboard, and Enter still presses
    // the default button.
    void messageTextCanBeCopied()
    {
        QFETCH(int, kind);
        app::QtDialogs dialogs;
        Qt::TextInteractionFlags flags;
        QObject scope;  // the wait for the box ends with the test
        guitest::WhenModalIsUp(&scope, [&flags](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            flags = box->textInteractionFlags();
            QTest::keyClick(box, Qt::Key_Return);
        });
        if (kind == 0)
            dialogs.ShowMessage(u"d41d8cd98f00b204e9800998ecf8427e");
        else if (kind == 1)
            QVERIFY(!dialogs.AskYesNo(u"clear?"));
        else
            QCOMPARE(dialogs.AskChoice(u"which?", {u"a", u"b"}), 1);
        QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
    }

    // Qt's own parts of the file dialog speak Chinese, as the window does, whatever the locale.
    void fileDialogInChinese_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addRow("C locale") << QStringLiteral("C");
        QTest::addRow("English locale") << QStringLiteral("en_US");
        QTest::addRow("Chinese locale") << QStringLiteral("zh_CN");
    }

    void fileDialogInChinese()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QTranslator translator;
        QVERIFY2(app::InstallQtChineseTranslation(translator), "Qt's Chinese translation is not installed");

        app::QtDialogs dialogs;
        QString cancelText;
        QString fileNameLabel;
        QObject scope;  // the wait for the box ends with the test
        guitest::WhenModalIsUp(&scope, [&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(fileDialog);
            if (auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
                    cancelText = cancel->text();
            if (auto* label = fileDialog->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                fileNameLabel = label->text();
            fileDialog->reject();
        });
        dialogs.AskOpenFile();
        QCoreApplication::removeTranslator(&translator);
        QLocale::setDefault(before);
        QCOMPARE(cancelText, QString::fromUtf8("取消"));
        QVERIFY2(fileNameLabel.contains(QString::fromUtf8("文件")), qPrintable(fileNameLabel));
    }
};

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
