#pragma once
// Calls from the worker thread that runs long work into the widgets, which live on the GUI
// thread: each call is carried over and waited for, and an exception it throws comes back to
// the caller. On the GUI thread the call runs at once.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>
#include <type_traits>
#include <utility>

#include "workspace/MainWindow.h"

namespace app {

inline bool OnGuiThread(const QObject* context)
{
    return QThread::currentThread() == context->thread();
}

// Runs call on context's thread and returns its result.
template <class Call> auto RunOnGuiThread(QObject* context, Call&& call) -> std::invoke_result_t<Call&>
{
    if (OnGuiThread(context))
        return call();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<std::invoke_result_t<Call&>>) {
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    call();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::invoke_result_t<Call&> result{};
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    result = call();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }
}

// The dialog services as the worker sees them: every box runs on the GUI thread. Once the run is
// ending on a signal, nothing more is shown: the boxes answer as if cancelled.
class GuiThreadDialogs : public workspace::IDialogServices {
public:
    GuiThreadDialogs(QObject* context, workspace::IDialogServices& dialogs, const bool& ending)
        : m_context(context), m_dialogs(dialogs), m_ending(ending)
    {}

    void ShowMessage(const std::u16string& text) override
    {
        RunOnGuiThread(m_context, [&] {
            if (!m_ending)
                m_dialogs.ShowMessage(text);
        });
    }
    bool AskYesNo(const std::u16string& text) override
    {
        return RunOnGuiThread(m_context, [&] { return !m_ending && m_dialogs.AskYesNo(text); });
    }
    int AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices) override
    {
        return RunOnGuiThread(m_context, [&] { return m_ending ? -1 : m_dialogs.AskChoice(text, choices); });
    }
    std::u16string AskOpenFile() override
    {
        return RunOnGuiThread(m_context, [&] { return m_ending ? std::u16string() : m_dialogs.AskOpenFile(); });
    }
    void Beep() override
    {
        RunOnGuiThread(m_context, [&] { m_dialogs.Beep(); });
    }
    std::optional<std::u16string> AskText(const std::u16string& text, const std::u16string& initial) override
    {
        return RunOnGuiThread(
            m_context, [&] { return m_ending ? std::optional<std::u16string>() : m_dialogs.AskText(text, initial); });
    }

private:
    QObject* m_context;
    workspace::IDialogServices& m_dialogs;
    const bool& m_ending;
};

// The edit control in use, as the worker sees it: its caret and selection are read and set on
// the GUI thread.
class GuiThreadEdit : public workspace::IEditControl {
public:
    GuiThreadEdit(QObject* context, workspace::IEditControl& edit) : m_context(context), m_edit(edit) {}

    std::size_t SelectionStart() const override
    {
        return RunOnGuiThread(m_context, [&] { return m_edit.SelectionStart(); });
    }
    std::size_t SelectionEnd() const override
    {
        return RunOnGuiThread(m_context, [&] { return m_edit.SelectionEnd(); });
    }
    void SetSelection(std::size_t start, std::size_t end) override
    {
        RunOnGuiThread(m_context, [&] { m_edit.SetSelection(start, end); });
    }
    void SetFocus() override
    {
        RunOnGuiThread(m_context, [&] { m_edit.SetFocus(); });
    }
    void SelectAll() override
    {
        RunOnGuiThread(m_context, [&] { m_edit.SelectAll(); });
    }

private:
    QObject* m_context;
    workspace::IEditControl& m_edit;
};

}  // namespace app
