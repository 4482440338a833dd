#include "CStatusWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>

namespace {
// The pale backdrop behind each line: its opacity at full alpha, its margin and corner radius.
constexpr int kBackdropAlpha = 220;
constexpr int kBackdropMargin = 3;
constexpr int kBackdropRadius = 3;
} // namespace

CStatusWidget::CStatusWidget(QWidget *parent)
    : QWidget(parent)
{
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &CStatusWidget::OnPTmr);
    tickTimer->start(tickInterval);
}

int CStatusWidget::holdFor(const QString &text)
{
    return qMin(kHoldMostMs, kHoldBaseMs + kHoldPerCharacterMs * int(text.size()));
}

void CStatusWidget::addMessage(const QString &text)
{
    m_entries.prepend(Entry{text, 0, holdFor(text)});
    tickForLines();
    updateIfChanged();
}

void CStatusWidget::showMessage(const QString &text)
{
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
    emit ticked();
    if (m_entries.isEmpty()) {
        // Nothing to age: the window's title is all that follows the ticks, and it can wait.
        if (tickTimer->isActive() && tickTimer->interval() != kIdleTickMs)
            tickTimer->setInterval(kIdleTickMs);
        return;
    }
    for (Entry &e : m_entries)
        e.age += tickInterval;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &e) { return e.age > e.hold + kFadeMs; }),
                    m_entries.end());
    updateIfChanged();
}

void CStatusWidget::tickForLines()
{
    if (tickTimer->isActive() && tickTimer->interval() != tickInterval)
        tickTimer->start(tickInterval);
}

int CStatusWidget::shownAge(const Entry &e) const
{
    // A fading line is drawn a step ahead, on every other tick: each paint of it makes the
    // window show itself anew, and the eye needs no more steps than that.
    if (e.age <= e.hold)
        return e.age;
    const int step = kFadeStepTicks * tickInterval;
    return e.hold + (e.age - e.hold + step - 1) / step * step;
}

QVector<CStatusWidget::Drawn> CStatusWidget::frame() const
{
    QVector<Drawn> drawn;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        const int age = shownAge(e);
        const int alpha = lineAlpha(age, e.hold);
        if (alpha > 0)
            drawn.append(Drawn{e.text, lineOffset(age, e.hold) + i * rowHeight, alpha});
    }
    return drawn;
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

    QFont font(QStringLiteral("Arial"), 11);
    font.setPixelSize(13);
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The text is taller than a row: each line is drawn in a box of the font's height, lifted
    // so that the newest line ends a pixel above the widget's bottom, where the content area
    // ends, instead of losing its descenders there. The rows keep their spacing.
    const QFontMetrics metrics(font);
    const int lineHeight = qMax(rowHeight, metrics.height());
    const int lift = lineHeight - rowHeight + 1;
    // Oldest first, so that the newest line lies on top. Each sits on a pale backdrop that fades
    // with it: the line is read over the grid's scroll bar as over the start page's dark strip.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &e = m_entries.at(i);
        const int age = shownAge(e);
        const int alpha = lineAlpha(age, e.hold);
        const QRect r(3, height() - lineOffset(age, e.hold) - i * rowHeight - lift, width() - 6, lineHeight);
        const int textWidth = qMin(r.width(), metrics.horizontalAdvance(e.text));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, alpha * kBackdropAlpha / 255));
        p.drawRoundedRect(QRect(r.x() - kBackdropMargin, r.y(), textWidth + 2 * kBackdropMargin, r.height()),
                          kBackdropRadius, kBackdropRadius);
        p.setPen(QColor(0, 0, 0, alpha));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }
}
