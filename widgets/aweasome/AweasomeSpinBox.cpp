/*
 * Keeps the native spin box for behaviour and replaces only its look. The constructor fills the
 * widget's own style sheet once, the enter and leave handlers pass the hover state to the shared
 * base, and painting draws the arrows last.
 */
#include "AweasomeSpinBox.h"

AweasomeSpinBox::AweasomeSpinBox(QString prefix, CAppSettings *settings, QWidget *parent)
    : QSpinBox(parent)
    , AweasomeComboBoxAbstract(prefix, settings, kAngleDownGlyph, QColor(QStringLiteral("#4FADD8")), nullptr)
    , upGlyph(kAngleUpGlyph)
{
    setMouseTracking(true);
    // Set before the sheets below, because a changed property does not by itself make Qt match the
    // attribute selectors again.
    setProperty("AweasomeSpinBox_", true);
    const QString &p = selectorPrefix;
    // setStyleSheet replaces the whole sheet, so each call starts from the current text to keep
    // the earlier rules.
    setStyleSheet(QWidget::styleSheet() + p + QStringLiteral(" QSpinBox[AweasomeSpinBox_=true]::up-button { image: none; } ")
                  + p + QStringLiteral(" QSpinBox[AweasomeSpinBox_=true]::down-button { image: none; } "));
    setStyleSheet(QWidget::styleSheet() + p
                  + QStringLiteral(" QSpinBox[AweasomeSpinBox_=true]::up-button:hover { background: #ECECEC  } ") + p
                  + QStringLiteral(" QSpinBox[AweasomeSpinBox_=true]::down-button:hover {  background: #ECECEC } "));
    setStyleSheet(QWidget::styleSheet() + p
                  + QStringLiteral(" QSpinBox[AweasomeSpinBox_=true] { border: none; border-radius: 0px; "
                                   "border-bottom: 1px solid ")
                  + tintedRgb(QStringLiteral("6086C5")) + QStringLiteral("; } "));
    glyphLeft = 1;
}

void AweasomeSpinBox::enterEvent(QEvent *event)
{
    QSpinBox::enterEvent(event);
    setHovered(true);
}

void AweasomeSpinBox::leaveEvent(QEvent *event)
{
    QSpinBox::leaveEvent(event);
    setHovered(false);
}

void AweasomeSpinBox::paintEvent(QPaintEvent *event)
{
    // Must run first, or the box would be drawn over the glyphs.
    QSpinBox::paintEvent(event);
    paintArrowGlyphs(this, upGlyph);
}
