#pragma once
// A tab page of the main window: a borderless child that holds buttons, each of which hands the
// main window to one operation. Pages keep no text of their own.

#include <QWidget>

#include <span>

#include "app/DialogUnits.h"
#include "workspace/MainWindow.h"
#include "workspace/Protocol.h"

class QPushButton;

namespace app {

class FlowLayout;

// One button of a page: caption, object name, place and size in dialog units, operation. The
// place at the page's design width gives the buttons' order (row by row); they flow into as many
// rows as the page's width needs.
struct PageButton {
    const char16_t* caption;
    const char* name;
    int x, y, width, height;
    workspace::CommandResult (*run)(workspace::IMainWindow& window);
};

class CommandPage : public QWidget {
public:
    // The page's own font, in which its dialog units are measured: the window's font one point
    // smaller, as the pages' templates use a smaller font than the main window's.
    CommandPage(workspace::IMainWindow& window, QWidget* parent);

protected:
    // A button at least of the size given in dialog units, in no layout yet.
    QPushButton* AddButton(const char16_t* caption, const char* name, int width, int height);
    // The buttons of the table in a flow of their own in box (the page when none), in order of
    // their places.
    FlowLayout* AddButtons(std::span<const PageButton> buttons, QWidget* box = nullptr);

    // Enter inside a page stays in the page: it must not close the main window.
    void keyPressEvent(QKeyEvent* event) override;

    workspace::IMainWindow& m_window;
    DialogUnits m_units;
};

}  // namespace app
