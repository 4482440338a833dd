#include "CProgressDialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
// Size until the caller gives the working size (most use a fixed 250 x 80).
constexpr int kInitialWidth = 200;
constexpr int kInitialHeight = 45;

// Child geometry, in pixels.
constexpr int kMargin = 5;
constexpr int kLabelHeightReserve = 65; // room below the label for bar, button and second line
constexpr int kBarHeight = 25;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 25;
constexpr int kAdvLabelX = 7;
constexpr int kAdvLabelWidthReserve = 100;
constexpr int kAdvLabelHeight = 20;

} // namespace

CProgressDialog::CProgressDialog(QWidget *parent, Qt::WindowFlags)
    : QDialog(parent, kWindowFlags)
{
    setWindowModality(Qt::WindowModal);
    buildControls();
    percentDecimals = 1;
}

CProgressDialog::CProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                                 int maximum, QWidget *parent, Qt::WindowFlags)
    : QDialog(parent, kWindowFlags)
{
    setWindowModality(Qt::WindowModal);
    buildControls();
    setMaximum(maximum);
    setMinimum(minimum);
    setCancelButtonText(cancelButtonText);
    setWindowTitle(labelText);
    setLabelText(labelText);
    percentDecimals = 1;
}

void CProgressDialog::buildControls()
{
    resize(kInitialWidth, kInitialHeight);
    wasCanceled = false;
    bar = new QProgressBar(this);
    cancelButton = new QPushButton(this);
    connect(cancelButton, &QPushButton::clicked, this, &CProgressDialog::cancel);
    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    advLabel = new QLabel(QString(), this);
}

void CProgressDialog::setLabelText(const QString &text)
{
    label->setText(text);
}

void CProgressDialog::setCancelButtonText(const QString &text)
{
    cancelButton->setText(text);
}

void CProgressDialog::setRange(int minimum, int maximum)
{
    setMinimum(minimum);
    setMaximum(maximum);
}

void CProgressDialog::hideCancelButton()
{
    if (cancelButton)
        cancelButton->hide();
}

int CProgressDialog::value() const
{
    return bar->value();
}

void CProgressDialog::setPercentDecimals(int decimals)
{
    percentDecimals = decimals;
}

void CProgressDialog::setPercentDecimalsForCount(int count)
{
    double x = count / 100.0;
    int decimals = 0;
    while (x > 1) {
        x = x / 10;
        ++decimals;
    }
    percentDecimals = decimals;
}

void CProgressDialog::cancel()
{
    wasCanceled = true;
    emit canceled();
}

void CProgressDialog::setValue(double val)
{
    // Converting a value outside int's range (or NaN) to int is undefined; the bar
    // would ignore such a value anyway.
    if (std::isfinite(val) && val > double(std::numeric_limits<int>::min()) - 1
        && val < double(std::numeric_limits<int>::max()) + 1)
        bar->setValue(int(val)); // truncates toward zero
    const double percent = val / bar->maximum() * 100;
    // A maximum of 0 gives a percent that is not a number; the bar keeps its old text
    // rather than showing "nan%" or "inf%".
    if (!std::isfinite(percent))
        return;
    const QString text = QString::number(percent, 'f', qMax(0, percentDecimals));
    if (text.toLower() == QLatin1String("nan"))
        return;
    bar->setFormat(text + QLatin1Char('%'));
}

void CProgressDialog::setValue(int val)
{
    setValue(double(val));
}

void CProgressDialog::setValueWait(double val, int milisec)
{
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire early; callers count on waiting at least milisec.
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative interval would leave the timer stopped and the loop running for ever.
    timer.start(qMax(0, milisec));
    setValue(val);
    // Nothing of this dialog is touched after the loop: a slot run inside it may delete it.
    loop.exec(QEventLoop::AllEvents);
}

void CProgressDialog::setValueWait(double val)
{
    setValueWait(val, 1);
}

void CProgressDialog::setAdvStr(QString str)
{
    advLabel->setText(str);
}

void CProgressDialog::setMaximum(int val)
{
    bar->setMaximum(val);
}

void CProgressDialog::setMinimum(int val)
{
    bar->setMinimum(val);
}

void CProgressDialog::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    label->setGeometry(kMargin, kMargin, qMax(0, w - 2 * kMargin), qMax(0, h - kLabelHeightReserve));
    bar->setGeometry(kMargin, label->y() + label->height() + kMargin, qMax(0, w - 2 * kMargin), kBarHeight);
    cancelButton->setGeometry(w - kButtonWidth - kMargin, h - kButtonHeight - kMargin, kButtonWidth, kButtonHeight);
    // The second line goes just below the bar: a fixed place would lie inside the bar of any
    // dialog taller than the usual 250 x 80 (where this gives the same y of 55).
    advLabel->setGeometry(kAdvLabelX, bar->y() + kBarHeight + kMargin, qMax(0, w - kAdvLabelWidthReserve),
                          kAdvLabelHeight);
}

void CProgressDialog::showEvent(QShowEvent *event)
{
    // Centred over the parent's window (a tool window the system does not place stands at the
    // screen's corner), unless the caller placed it; placed here, it is placed again at its
    // next showing.
    if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen *onScreen = over ? over->screen() : screen();
        const QRect area = over ? over->frameGeometry() : (onScreen ? onScreen->availableGeometry() : QRect());
        if (area.isValid()) {
            QPoint at(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
            if (onScreen) {
                const QRect room = onScreen->availableGeometry();
                at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - width())));
                at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - height())));
            }
            move(at);
            setAttribute(Qt::WA_Moved, false);
        }
    }
    // The work connected to showEventFinished starts once the window has been painted: a job
    // started before holds a blank window until it ends. A window the system never paints
    // (hidden by the desktop) lets the work start after a bound all the same.
    if (!event->spontaneous()) {
        m_awaitingPaint = true;
        if (!m_shownBound) {
            m_shownBound = new QTimer(this);
            m_shownBound->setSingleShot(true);
            connect(m_shownBound, &QTimer::timeout, this, &CProgressDialog::announceShown);
        }
        m_shownBound->start(kShownBoundMs);
    }
    event->accept();
}

bool CProgressDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // After the painting has reached the screen: the zero timer runs once this pass of the
    // event loop has flushed the window.
    if (event->type() == QEvent::Paint && m_awaitingPaint)
        QTimer::singleShot(0, this, &CProgressDialog::announceShown);
    return handled;
}

void CProgressDialog::announceShown()
{
    if (!m_awaitingPaint)
        return;
    m_awaitingPaint = false;
    m_shownBound->stop();
    emit showEventFinished();
}

void CProgressDialog::setValueTurning(double val)
{
    setValue(val);
    if (m_sinceTurn.isValid() && m_sinceTurn.elapsed() < kTurnIntervalMs)
        return;
    // Nothing of this dialog is touched after the turn: a slot run inside it may delete it.
    m_sinceTurn.start();
    QCoreApplication::processEvents();
}
