#pragma once
// Calls from the worker thread that runs long work into the widgets, which live on the GUI
// thread: each call is carried over and waited for, and an exception it throws comes back to
// the caller. On the GUI thread the call runs at once.

#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

#include "workspace/MainWindow.h"

namespace app {

inline bool OnGuiThread(const QObject* context)
{
    return QThread::currentThread() == context->thread();
}

// The calls that workers hand to the GUI thread. A worker queues a call under a mutex of ours and
// wakes the GUI thread with a queued signal; the GUI thread runs the queued calls and tells each
// worker under the same mutex. Every object that crosses threads is ours and guarded by that
// mutex, so a thread checker (ThreadSanitizer) sees the whole hand-over; Qt only carries the
// wake-up. Made on the GUI thread by the first window, before any worker runs.
class GuiThreadCalls : public QObject {
    Q_OBJECT

public:
    // The one queue, made on first use (which must be on the GUI thread).
    static GuiThreadCalls& Instance();

    // From a worker: runs call on the GUI thread and returns once it has run.
    void RunAndWait(const std::function<void()>& call);
    // From a worker: has call run on the GUI thread later, if context still exists then, and
    // returns at once.
    void Post(QObject* context, std::function<void()> call);

Q_SIGNALS:
    void Queued();

private:
    GuiThreadCalls();
    void RunQueued();

    struct Pending {
        const std::function<void()>* call;
        bool done = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<Pending*> m_pending;
    struct Later {
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::deque<Later> m_later;
};

// Runs call on context's thread and returns its result.
template <class Call> auto RunOnGuiThread(QObject* context, Call&& call) -> std::invoke_result_t<Call&>
{
    using Result = std::invoke_result_t<Call&>;
    if (OnGuiThread(context))
        return call();
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<Result>, bool, Result> result{};
    GuiThreadCalls::Instance().RunAndWait([&] {
        try {
            if constexpr (std::is_void_v<Result>)
                call();
            else
                result = call();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return result;
}

// The dialog services as the worker sees them: every box runs on the GUI thread, and asking(true)
// and asking(false) are told before and after it (the window hides its progress meanwhile). Once
// the run is ending on a signal, nothing more is shown: the boxes answer as if cancelled.
class GuiThreadDialogs : public workspace::IDialogServices {
public:
    GuiThreadDialogs(QObject* context, workspace::IDialogServices& dialogs, const bool& ending,
                     std::function<void(bool)> asking)
        : m_context(context), m_dialogs(dialogs), m_ending(ending), m_asking(std::move(asking))
    {}

    void ShowMessage(const std::u16string& text) override
    {
        Ask([&] {
            if (!m_ending)
                m_dialogs.ShowMessage(text);
        });
    }
    bool AskYesNo(const std::u16string& text) override
    {
        return Ask([&] { return !m_ending && m_dialogs.AskYesNo(text); });
    }
    int AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices) override
    {
        return Ask([&] { return m_ending ? -1 : m_dialogs.AskChoice(text, choices); });
    }
    std::u16string AskOpenFile() override
    {
        return Ask([&] { return m_ending ? std::u16string() : m_dialogs.AskOpenFile(); });
    }
    std::optional<workspace::SaveAsChoice> AskSaveAs(const workspace::SaveAsChoice& proposed) override
    {
        return Ask([&] { return m_ending ? std::optional<workspace::SaveAsChoice>() : m_dialogs.AskSaveAs(proposed); });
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
    template <class Call> auto Ask(Call&& call) -> std::invoke_result_t<Call&>
    {
        return RunOnGuiThread(m_context, [&] {
            struct Told {
                const std::function<void(bool)>& asking;
                explicit Told(const std::function<void(bool)>& a) : asking(a) { asking(true); }
                ~Told() { asking(false); }
                Told(const Told&) = delete;
                Told& operator=(const Told&) = delete;
            } told(m_asking);
            return call();
        });
    }

    QObject* m_context;
    workspace::IDialogServices& m_dialogs;
    const bool& m_ending;
    std::function<void(bool)> m_asking;
};

// The edit control in use, as the worker sees it: its caret and selection are read and set on
// the GUI thread.
class GuiThreadEdit : public workspace::IEditControl {
public:
    // focused is told when the work gives the control the focus (it keeps it after the work).
    GuiThreadEdit(QObject* context, workspace::IEditControl& edit, std::function<void()> focused)
        : m_context(context), m_edit(edit), m_focused(std::move(focused))
    {}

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
        RunOnGuiThread(m_context, [&] {
            m_edit.SetFocus();
            m_focused();
        });
    }
    void SelectAll() override
    {
        RunOnGuiThread(m_context, [&] { m_edit.SelectAll(); });
    }

private:
    QObject* m_context;
    workspace::IEditControl& m_edit;
    std::function<void()> m_focused;
};

}  // namespace app
