#include "CStatusWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
// The pale backdrop behind each line: its opacity at full alpha, its margin and corner radius.
constexpr int kBackdropAlpha = 220;
constexpr int kBackdropMargin = 3;
constexpr int kBackdropRadius = 3;
} // namespace

CStatusWidget::CStatusWidget(QWidget *parent)
    : QWidget(parent)
{
    m_font = QFont(QStringLiteral("Arial"), 11);
    setScale(1.0);
    tickTimer = new QTimer(this);
    tickTimer->setSingleShot(true);
    tickTimer->setTimerType(Qt::PreciseTimer);
    connect(tickTimer, &QTimer::timeout, this, &CStatusWidget::onTimerDue);
}

void CStatusWidget::setSelfTicking(bool on)
{
    catchUp();
    m_selfTicking = on;
    m_clock.start();
    tickForLines();
}

bool CStatusWidget::ticking() const
{
    return tickTimer->isActive();
}

void CStatusWidget::setScale(double scale)
{
    m_scale = scale > 0.0 ? scale : 1.0;
    m_font.setPixelSize(qMax(1, qRound(kTextPixels * m_scale)));
    // A row shorter than the text would lay each line over the one above it.
    rowHeight = qMax(qRound(kLeastRowHeight * m_scale), QFontMetrics(m_font).height());
    m_shown.clear();
    updateGeometry();
    update();
}

QSize CStatusWidget::sizeHint() const
{
    return QSize(qRound(kWidth * m_scale), kRowsShown * rowHeight + 2 * kBottomMargin);
}

int CStatusWidget::holdFor(const QString &text)
{
    return qMin(kHoldMostMs, kHoldBaseMs + kHoldPerCharacterMs * int(text.size()));
}

void CStatusWidget::addMessage(const QString &text)
{
    catchUp();
    m_entries.prepend(Entry{text, 0, holdFor(text)});
    tickForLines();
    updateIfChanged();
}

void CStatusWidget::showMessage(const QString &text)
{
    catchUp();
    if (m_entries.isEmpty() || m_entries.first().age >= m_entries.first().hold) {
        addMessage(text);
        return;
    }
    m_entries.first() = Entry{text, 0, holdFor(text)};
    tickForLines();
    updateIfChanged();
}

int CStatusWidget::lineOffset(int age, int hold) const
{
    int offset = rowHeight;
    // A quarter of the tick per pixel: the line climbs one pixel every 15 ms.
    if (age > hold)
        offset += (age - hold) / (tickInterval / 4);
    return offset;
}

int CStatusWidget::lineAlpha(int age, int hold) const
{
    return qMax(0, 255 - (lineOffset(age, hold) - rowHeight) * kAlphaPerPixel);
}

void CStatusWidget::OnPTmr()
{
    age(tickInterval);
}

void CStatusWidget::onTimerDue()
{
    catchUp();
    // A timer may come a few milliseconds early: what was due is done now, not after a wake
    // of its own.
    const int due = msToNextChange();
    if (due > 0 && due <= kEarlyMs)
        age(due);
    tickForLines();
}

int CStatusWidget::msToNextChange() const
{
    int due = std::numeric_limits<int>::max();
    for (const Entry &e : m_entries)
        due = qMin(due, nextChangeAge(e) - e.age);
    return due;
}

void CStatusWidget::catchUp()
{
    if (!m_selfTicking || !m_clock.isValid())
        return;
    const qint64 gone = m_clock.restart();
    if (!m_entries.isEmpty() && gone > 0)
        age(int(qMin<qint64>(gone, 24 * 3600 * 1000)));
}

void CStatusWidget::age(int ms)
{
    for (Entry &e : m_entries)
        e.age += ms;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &e) { return e.age > e.hold + kFadeMs; }),
                    m_entries.end());
    updateIfChanged();
    tickForLines();
}

int CStatusWidget::nextChangeAge(const Entry &e) const
{
    if (e.age <= e.hold)
        return e.hold + 1;
    // The first age at which the line is no longer seen.
    const int pixelMs = tickInterval / 4;
    const int unseen = e.hold + (255 + kAlphaPerPixel - 1) / kAlphaPerPixel * pixelMs;
    if (e.age < unseen)
        return unseen;
    return e.hold + kFadeMs + 1;
}

int CStatusWidget::msToNextPaint() const
{
    const int first = msToNextChange();
    int due = first;
    for (const Entry &e : m_entries) {
        const int ms = nextChangeAge(e) - e.age;
        if (ms > due && ms <= first + kJoinMs)
            due = ms;
    }
    return due;
}

void CStatusWidget::tickForLines()
{
    // A window at rest wakes for nothing: without a line there is nothing to age, and a line
    // standing still needs nothing until its hold ends.
    if (!m_selfTicking || m_entries.isEmpty()) {
        tickTimer->stop();
        return;
    }
    const int due = msToNextPaint();
    if (!m_clock.isValid())
        m_clock.start();
    tickTimer->start(qMax(1, due));
}

int CStatusWidget::shownAge(const Entry &e) const
{
    // A fading line is drawn once, part way up and part faded, until it is no longer seen:
    // each paint of it makes the window show itself anew (through the web view's renderer,
    // whole), so the fade costs what a line's coming and going cost, and one step more.
    if (e.age <= e.hold || lineAlpha(e.age, e.hold) == 0)
        return e.age;
    return e.hold + kFadeShownMs;
}

QVector<CStatusWidget::Drawn> CStatusWidget::frame() const
{
    QVector<Drawn> drawn;
    int newer = 0; // the row of the line below, 0 under the newest
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        const int age = shownAge(e);
        // A newer line with a shorter text fades, and climbs, before the older ones above it:
        // it pushes them up rather than run over them.
        const int offset = qMax(lineOffset(age, e.hold) + i * rowHeight, newer + rowHeight);
        newer = offset;
        const int alpha = lineAlpha(age, e.hold);
        if (alpha > 0)
            drawn.append(Drawn{e.text, offset, alpha});
    }
    return drawn;
}

QRect CStatusWidget::boxOf(const Drawn &d) const
{
    return QRect(3, height() - kBottomMargin - d.offset, width() - 6, rowHeight);
}

QVector<QRect> CStatusWidget::lineRects() const
{
    QVector<QRect> rects;
    for (const Drawn &d : frame())
        rects.append(boxOf(d));
    return rects;
}

// The line lies over the grid and the previews, which a paint of it repaints under its strip
// and the window then shows anew: a tick that changes nothing on screen (a line standing, or
// faded out and waiting to go) paints nothing.
void CStatusWidget::updateIfChanged()
{
    QVector<Drawn> now = frame();
    if (now == m_shown)
        return;
    m_shown.swap(now);
    update();
}

void CStatusWidget::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);

    p.setFont(m_font);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetrics metrics(m_font);
    // Oldest first, so that the newest line lies on top. Each sits on a pale backdrop that fades
    // with it: the line is read over a pane's scroll bar as over the start page's dark strip.
    const QVector<Drawn> lines = frame();
    for (int i = lines.size() - 1; i >= 0; --i) {
        const Drawn &d = lines.at(i);
        const QRect r = boxOf(d);
        const int textWidth = qMin(r.width(), metrics.horizontalAdvance(d.text));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, d.alpha * kBackdropAlpha / 255));
        p.drawRoundedRect(QRect(r.x() - kBackdropMargin, r.y(), textWidth + 2 * kBackdropMargin, r.height()),
                          kBackdropRadius, kBackdropRadius);
        p.setPen(QColor(0, 0, 0, d.alpha));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, d.text);
    }
}
