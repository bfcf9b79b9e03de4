#pragma once
// The strip that long work shows over the bottom of the workspace: what is going on, how far it
// is (a percentage where the work knows its size, a moving bar where it does not) and Cancel. It
// appears only when the work lasts longer than a moment, so that quick clicks do not flicker,
// and only while the program computes: while the work waits for the user's answer to a box or a
// file dialog it is hidden, and it comes back a moment after the answer if the work goes on.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace util {
class WorkProgress;
}

namespace app {

class WorkProgressPanel : public QWidget {
public:
    // How long work runs before the strip appears.
    static constexpr int kShowDelayMs = 300;

    explicit WorkProgressPanel(QWidget* parent);

    // Follows work until Stop; Cancel asks it to stop. what says what the work does.
    void Start(util::WorkProgress& work, const QString& what);
    void Stop();
    // The work waits for the user (a box, a file dialog) until Asking(false).
    void Asking(bool asking);

    QString Text() const;
    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* Bar() const { return m_bar; }

private:
    void Poll();
    void CancelWork();

    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer m_poll;
    QElapsedTimer m_since;
    util::WorkProgress* m_work = nullptr;
    int m_asking = 0;  // boxes open now (a box may open another)
};

}  // namespace app
