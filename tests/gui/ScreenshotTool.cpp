// orvitools_screenshots OUTPUT_FOLDER: the window at a fixed size, one PNG per page, each page with
// a sample text of its own, for docs/manual.md and the software centres' metadata. Run by
// scripts/screenshots.sh on Qt's offscreen platform; not a test.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "app/OrviToolsDlg.h"
#include "app/TabControl.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

struct Shot {
    int page;
    const char* file;
    std::u16string_view text;
    const char* pattern;  // the regular-expression page's fields; null elsewhere
    const char* format;
};

constexpr Shot kShots[] = {
    {0, "general.png", u"Hello, OrviTools!\r\n48 65 6C 6C 6F 2C 20 4F 72 76 69\r\n01001000 01101001\r\n你好，世界",
     nullptr, nullptr},
    {1, "programmer.png",
     u"#include <stdio.h>\r\n\r\nint main(void)\r\n{\r\n    puts(\"你好，世界\");\r\n    return 0;\r\n}", nullptr,
     nullptr},
    {2, "excel.png", u"3.14 m\r\n42kg\r\n-7 °C\r\n1e3 个\r\n0x1F 号", nullptr, nullptr},
    {3, "regex.png", u"id=42, name=orvi\r\nid=7, name=tools\r\nid=1024, name=示例", "id=(\\d+)", "#$1"},
};

// The window's size in the pictures: its narrowest (the page and the history controls side by side),
// low enough to stay legible when a software centre scales it down.
constexpr int kWidth = 1170;
constexpr int kHeight = 560;

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvitools_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // Made absolute before the working directory changes.
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    // The window reads and writes its two files in the working directory: a fresh one, so that
    // no saved text or size of the user's shows.
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()) || !output.exists()) {
        std::fprintf(stderr, "orvitools_screenshots: no working folder or no output folder\n");
        return 1;
    }
    workspace::ScriptedDialogs dialogs;
    COrviToolsDlg window(dialogs);
    window.OnInitDialog();
    window.resize(kWidth, kHeight);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    for (const Shot& shot : kShots) {
        window.Tab()->TabBar()->setCurrentIndex(shot.page);
        app::WorkspaceEdit* edit = window.WrapEdit()->isVisible() ? window.WrapEdit() : window.Edit();
        edit->setFocus();
        edit->SelectAll();
        edit->InsertText(shot.text);
        if (shot.pattern != nullptr) {
            QWidget* page = window.Pages().at(shot.page).pageWindow;
            page->findChild<QLineEdit*>(QStringLiteral("pattern"))->setText(QString::fromUtf8(shot.pattern));
            page->findChild<QLineEdit*>(QStringLiteral("format"))->setText(QString::fromUtf8(shot.format));
        }
        QTest::qWait(50);
        const QString path = output.filePath(QString::fromUtf8(shot.file));
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "orvitools_screenshots: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
