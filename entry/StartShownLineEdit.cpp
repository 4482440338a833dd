/*
 * Paints the overlong text of an unfocused line edit itself and leaves the other cases to
 * QLineEdit. textRect works out where the text goes, textCut measures the text against that width,
 * and both the painting and the tool tip follow its answer. The geometry has to match QLineEdit's,
 * or the text would jump when the focus changes.
 */
#include "StartShownLineEdit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {
// QLineEdit's own margins between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;
const QChar kEllipsis(0x2026);
} // namespace

StartShownLineEdit::StartShownLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

QRect StartShownLineEdit::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const int height = qMax(fontMetrics().boundingRect(text()).height(), fontMetrics().height());
    // Centred unless aligned otherwise, an odd spare pixel going above: contents 20 high at y 0
    // and a text 15 high give (20 - 15 + 1) / 2 = 3.
    int top = contents.y() + (contents.height() - height + 1) / 2;
    if (alignment() & Qt::AlignTop)
        top = contents.y() + kVerticalMargin;
    else if (alignment() & Qt::AlignBottom)
        top = contents.bottom() + 1 - height - kVerticalMargin;
    return QRect(contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin, height);
}

bool StartShownLineEdit::textCut() const
{
    // Other echo modes stay with QLineEdit, so a masked password reaches neither this painting nor
    // the tool tip.
    if (echoMode() != QLineEdit::Normal || text().isEmpty())
        return false;
    // As QLineEdit tells a text that fits from one it scrolls.
    return fontMetrics().horizontalAdvance(text()) + 1 > textRect().width();
}

void StartShownLineEdit::paintEvent(QPaintEvent *e)
{
    if (hasFocus() || !textCut()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = textRect();
    const QFontMetrics metrics = fontMetrics();
    p.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins()));
    p.setPen(palette().text().color());
    // Whole characters from the first, then the mark: a cut value must not read as a whole one.
    QString shown = metrics.elidedText(text(), Qt::ElideRight, r.width());
    // In a very narrow field the elided text can come back without the mark; then the mark stands
    // alone.
    if (!shown.endsWith(kEllipsis))
        shown = kEllipsis;
    // drawText takes the baseline, hence the ascent added to the top.
    p.drawText(QPoint(r.x(), r.y() + metrics.ascent()), shown);
}

bool StartShownLineEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty() && textCut()) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), text(), this);
        return true;
    }
    return QLineEdit::event(e);
}
