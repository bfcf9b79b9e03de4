#pragma once
// A tab page of the main window: a borderless child that holds the buttons of its rows of the
// operation table (workspace/OperationTable.h), each of which hands the main window to its
// operation's command. Pages keep no text of their own.

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "app/DialogUnits.h"
#include "workspace/MainWindow.h"
#include "workspace/OperationTable.h"

class QPushButton;

namespace app {

class FlowLayout;

// The table's texts in the window's language (Qt's translation of the Chinese source texts).
QString Caption(const workspace::OperationInfo& operation);
QString Description(const workspace::OperationInfo& operation);
QString Caption(const workspace::PageInfo& page);

class CommandPage : public QWidget {
public:
    // The page's own font, in which its dialog units are measured: the window's font one point
    // smaller, as the pages' templates use a smaller font than the main window's. The widget is
    // named after the page's row.
    CommandPage(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);

    const workspace::PageInfo& Page() const { return m_page; }

protected:
    // The page's rows (those in the group box group alone, when given), in table order.
    std::vector<const workspace::OperationInfo*> Rows(std::string_view group = {}) const;
    // The operation's button, captioned, named, described and at least of its place's size, in
    // no layout yet.
    QPushButton* AddButton(const workspace::OperationInfo& operation);
    // The buttons of Rows(group) in a flow of their own in box (the page when none), in order of
    // their places (rows without one keep the table's order); a click runs the operation.
    FlowLayout* AddButtons(std::string_view group = {}, QWidget* box = nullptr);
    // Runs the operation as a click on its button does: as long work named by its caption, its
    // outcome in the status line, and noted with recorded for a recording (IMainWindow::OperationRan).
    void Run(const workspace::OperationInfo& operation, const std::vector<std::u16string>& arguments,
             const std::vector<std::u16string>& recorded);

    // Enter inside a page stays in the page: it must not close the main window.
    void keyPressEvent(QKeyEvent* event) override;

    const workspace::PageInfo& m_page;
    workspace::IMainWindow& m_window;
    DialogUnits m_units;
};

// A page of no layout of its own: its buttons in table order, all of one width, flowing into as
// many rows as the page's width needs.
class FlowingPage : public CommandPage {
public:
    FlowingPage(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);
};

}  // namespace app
