// One list of operations: every button of every page has its orvitools-cli operation, listed by
// --help, and every operation names a button that exists; where the result depends only on the
// text, the button and the operation give the same result.

#include <QProcess>

#include <set>

#include "GuiTestSupport.h"
#include "cli/Dispatcher.h"

using guitest::Q;

class OperationListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyButtonHasItsOperation()
    {
        guitest::ScopedWorkDir dir;
        guitest::StartedWindow started;
        QVERIFY(started.m_active);

        std::set<QString> buttons;
        for (const auto& [index, entry] : started.m_window.Pages())
            for (const QPushButton* button : entry.pageWindow->findChildren<QPushButton*>())
                buttons.insert(button->objectName());

        QProcess help;
        help.start(QStringLiteral(ORVITOOLS_CLI_PATH), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        const QString helpText = QString::fromUtf8(help.readAllStandardOutput());

        std::set<QString> named;
        for (const cli::OperationInfo& operation : cli::Operations()) {
            const QString button = QString::fromLatin1(cli::ButtonOf(operation));
            const QString name = QString::fromLatin1(operation.name);
            QVERIFY2(buttons.count(button) == 1, qPrintable(name + QStringLiteral(" names no button: ") + button));
            QVERIFY2(helpText.contains(QStringLiteral("\n  ") + name + QLatin1Char(' ')) ||
                         helpText.contains(QStringLiteral("\n  ") + name + QLatin1Char('\n')),
                     qPrintable(name + QStringLiteral(" has no --help line")));
            named.insert(button);
        }
        for (const QString& button : buttons)
            QVERIFY2(named.count(button) == 1, qPrintable(button + QStringLiteral(" has no operation")));
    }

    void buttonAndOperationGiveTheSameResult_data()
    {
        QTest::addColumn<QString>("operation");
        for (const cli::OperationInfo& operation : cli::Operations())
            if ((operation.kind == cli::OperationKind::Text || operation.kind == cli::OperationKind::Report) &&
                operation.argumentCount == 0 && operation.readsInput)
                QTest::addRow("%s", std::string(operation.name).c_str()) << QString::fromLatin1(operation.name);
    }

    void buttonAndOperationGiveTheSameResult()
    {
        QFETCH(QString, operation);
        const cli::OperationInfo* info = cli::FindOperation(operation.toStdString());
        QVERIFY(info);
        const std::u16string text = u"ab 12 中\r\n3F 4a\r\n\r\n0101 x.5";

        guitest::ScopedWorkDir dir;
        guitest::StartedWindow started;
        QVERIFY(started.m_active);
        guitest::TypeOver(guitest::ActiveEdit(started.m_window), Q(text));
        QPushButton* button = started.m_window.findChild<QPushButton*>(QString::fromLatin1(cli::ButtonOf(*info)));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);

        const cli::RunResult result = cli::Run(*info, {}, text);
        if (info->kind == cli::OperationKind::Report) {
            QCOMPARE(started.m_dialogs.m_messages.size(), std::size_t{1});
            QCOMPARE(Q(started.m_dialogs.m_messages[0]), Q(result.output));
        } else {
            QCOMPARE(guitest::Shown(guitest::ActiveEdit(started.m_window)), Q(result.output));
        }
    }
};

QTEST_MAIN(OperationListTest)
#include "OperationListTest.moc"
