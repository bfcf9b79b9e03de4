/*
 * Polls the running work on a timer instead of being called by it. Start keeps a bare pointer that
 * Stop clears, so the work must live for the time between the two. Poll, not Start, brings the
 * strip up, once the delay has passed with no question open.
 */
#include "app/WorkProgressPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include "app/TextBinding.h"
#include "util/Progress.h"

namespace app {

namespace {

constexpr int kPollMs = 50;
constexpr int kSteps = 1000;

}  // namespace

WorkProgressPanel::WorkProgressPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("workProgress"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("workProgressText"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("workProgressBar"));
    m_bar->setAccessibleName(ToQString(u"处理进度"));
    m_cancel = new QPushButton(ToQString(u"取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelWork"));
    m_cancel->setToolTip(ToQString(u"停止处理，文本和缓冲区保持不变 (Esc)"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_label);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    hide();

    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &WorkProgressPanel::Poll);
    connect(m_cancel, &QPushButton::clicked, this, &WorkProgressPanel::CancelWork);
}

void WorkProgressPanel::Start(util::WorkProgress& work, const QString& what)
{
    m_work = &work;
    m_asking = 0;
    m_since.start();
    m_cancel->setEnabled(true);
    m_label->setText(what);
    // A range of 0 to 0 makes QProgressBar show a moving bar until the first poll knows more.
    m_bar->setRange(0, 0);
    m_poll.start();
}

void WorkProgressPanel::Stop()
{
    m_poll.stop();
    m_work = nullptr;
    m_asking = 0;
    hide();
}

void WorkProgressPanel::Asking(bool asking)
{
    // Questions nest: with two open, the first answer takes the count from 2 to 1 and the strip
    // stays hidden until the second.
    m_asking += asking ? 1 : -1;
    if (m_asking > 0) {
        hide();
        return;
    }
    m_asking = 0;
    m_since.restart();  // the wait before showing starts again from the answer
}

QString WorkProgressPanel::Text() const
{
    return m_label->text();
}

void WorkProgressPanel::Poll()
{
    if (!m_work || m_asking > 0)
        return;
    if (isHidden()) {
        if (m_since.elapsed() < kShowDelayMs)
            return;
        raise();
        show();
    }
    if (!m_work->Cancellable())
        m_cancel->setEnabled(false);  // the result is being written: it can no longer stop
    const double fraction = m_work->Fraction();
    if (fraction < 0) {
        m_bar->setRange(0, 0);  // size unknown: a moving bar
    } else {
        m_bar->setRange(0, kSteps);
        // A fraction of 0.256 becomes step 256 of 1000.
        m_bar->setValue(static_cast<int>(std::lround(fraction * kSteps)));
    }
}

void WorkProgressPanel::CancelWork()
{
    if (!m_work)
        return;
    // This only asks the work to end; the strip goes on following it until Stop is called.
    m_work->Cancel();
    m_cancel->setEnabled(false);
    m_label->setText(ToQString(u"正在取消…"));
}

}  // namespace app
