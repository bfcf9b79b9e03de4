#pragma once
// The strip that long work shows over the bottom of the workspace: what is going on, how far it
// is (a percentage where the work knows its size, a moving bar where it does not) and Cancel. It
// appears only when the work lasts longer than a moment, so that quick clicks do not flicker.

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

    // Follows work until Stop; Cancel asks it to stop.
    void Start(util::WorkProgress& work);
    void Stop();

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
};

}  // namespace app
