#pragma once
// The keyboard's way to the pages: the command palette (Ctrl+Shift+P or Ctrl+K) lists every
// button of every page by its caption with its operation's command-line name and pinyin alias
// from the operation table (and finds it by the pinyin initials of its caption too), filters the list
// as the user types and runs the chosen button exactly as a click on it does; Ctrl+R clicks the
// last page button clicked again.

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QTreeWidget;

namespace app {

// One row of the palette: a page button, a window command's action, or (for a row without either)
// what it runs, a saved recipe, and what it is found by.
struct PaletteEntry {
    QPointer<QAbstractButton> button;
    QPointer<QAction> action;  // a window command (打开…, 另存为…): run when there is no button
    QString page;              // the label of the page's tab
    QString caption;
    QString english;
    QString pinyin;
    QString initials = {};           // the caption's pinyin initials (大 写: "dx"), made from the caption
    std::function<void()> run = {};  // a row without a button: a window command, a saved recipe

    // "大 写 · upper · daxie"
    QString Label() const;
    // The button's shortcut as the user reads it; empty when it has none.
    QString Shortcut() const;
    // Whether every word of filter occurs in the caption (with or without its spaces), an alias,
    // the initials or the page's label, ignoring case.
    bool Matches(const QString& filter) const;
    // Whether the caption, an alias or the initials begin with filter, ignoring case: such a row
    // is the best guess of what the user means.
    bool BeginsWith(const QString& filter) const;
};

class CommandPalette : public QFrame {
public:
    CommandPalette(std::vector<PaletteEntry> entries, QWidget* window);

    // Shows the palette over the top of the window, every row listed, the filter empty. It
    // closes when the focus leaves it, on Escape and when a row runs.
    void Open();
    // The rows after the page buttons and the window's commands (the recipes' commands and the
    // saved recipes), which change while the window runs: replaces those of the last call.
    void SetExtraEntries(std::vector<PaletteEntry> entries);
    // Closes the palette and clicks the button of the current row (or triggers its action). False
    // when no row is current.
    bool RunCurrent();

    QLineEdit* Filter() const { return m_filter; }
    QTreeWidget* List() const { return m_list; }
    // Every row, in the list's order.
    const std::vector<PaletteEntry>& Entries() const { return m_entries; }
    // The buttons of the rows that the filter lets through, in the list's order.
    std::vector<QAbstractButton*> ShownButtons() const;
    // The button of the current row, which Enter runs; none when no row is shown.
    QAbstractButton* CurrentButton() const;
    // The current row; none when no row is shown.
    const PaletteEntry* CurrentEntry() const;
    // The captions of the rows that the filter lets through, in the list's order.
    QStringList ShownCaptions() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyFilter(const QString& filter);
    void AddItem(const PaletteEntry& entry);

    std::vector<PaletteEntry> m_entries;
    std::size_t m_buttonEntries = 0;  // the page buttons come first
    QPointer<QWidget> m_returnFocus;  // where the focus was when the palette opened
    QLineEdit* m_filter;
    QTreeWidget* m_list;
};

// The window's keyboard commands: the palette and repeating the last page operation. Their actions carry the shortcuts, so that they work wherever the focus is in the window and
// menus can show them with their keys.
class KeyboardCommands : public QObject {
public:
    struct Page {
        QString label;
        QWidget* widget;
    };

    // beep says that there is nothing to repeat. fileActions (打开…, 另存为…) and reloadActions
    // (one for each encoding) are listed after the pages' buttons.
    KeyboardCommands(QWidget* window, const std::vector<Page>& pages, std::function<void()> beep,
                     const std::vector<QAction*>& fileActions = {}, const std::vector<QAction*>& reloadActions = {});

    void OpenPalette();
    // Clicks the page button clicked last (by mouse, keyboard or palette) again, or runs the
    // recipe run last when that came after; a beep when nothing ran yet.
    void RepeatLastOperation();
    // What Ctrl+R repeats from now on, until a page button is clicked: a recipe run.
    void RepeatFromNowOn(std::function<void()> again);
    // The palette's rows after the page buttons, asked for each time it opens.
    void SetExtraEntries(std::function<std::vector<PaletteEntry>()> entries) { m_extraEntries = std::move(entries); }

    CommandPalette* Palette() const { return m_palette; }
    QAbstractButton* LastOperation() const { return m_lastOperation; }
    QAction* PaletteAction() const { return m_paletteAction; }
    QAction* RepeatAction() const { return m_repeatAction; }

private:
    CommandPalette* m_palette;
    QPointer<QAbstractButton> m_lastOperation;
    std::function<void()> m_repeatAgain;
    std::function<std::vector<PaletteEntry>()> m_extraEntries;
    std::function<void()> m_beep;
    QAction* m_paletteAction;
    QAction* m_repeatAction;
};

}  // namespace app
