/*
 * Prepares a time editor's style sheet as text but does not apply it in the constructor. The rules
 * collect in timeEditStyleSheet, and they take effect only when the creator passes them back in.
 * Hover and paint events follow the base class first, then update the hover state or draw the
 * arrows.
 */
#include "AweasomeTimeEdit.h"

AweasomeTimeEdit::AweasomeTimeEdit(QString prefix, bool *massEditFlag, CAppSettings *settings, QWidget *parent)
    : CTimeEdit(massEditFlag, parent)
    , AweasomeComboBoxAbstract(prefix, settings, kAngleDownGlyph, QColor(QStringLiteral("#4FADD8")), nullptr)
    , upGlyph(kAngleUpGlyph)
{
    setMouseTracking(true);
    setProperty("AweasomeTimeEdit_", true);
    const QString &p = selectorPrefix;
    // The first rule's blue is fixed; the last rule's tinted blue overrides it.
    timeEditStyleSheet = p
        + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true] { background: white; border: none; border-bottom: 1px "
                         "solid #6086C5; border-radius: 0px; }");
    timeEditStyleSheet += p + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true]::up-button { image: none; } ") + p
        + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true]::down-button { image: none; } ");
    timeEditStyleSheet += p
        + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true]::up-button:hover { background: #ECECEC  } ") + p
        + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true]::down-button:hover {  background: #ECECEC } ");
    // Has the same selector as the first rule, so it wins by coming later. It names no background,
    // so the white set there stays.
    timeEditStyleSheet += p
        + QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true] { border: none; border-radius: 0px; border-bottom: 1px "
                         "solid ")
        + tintedRgb(QStringLiteral("6086C5")) + QStringLiteral("; } ");
    glyphLeft = 1;
}

void AweasomeTimeEdit::setExtraStyleSheet(QString rule)
{
    // Appends to the sheet the widget already has, so passing the same rule twice leaves two
    // copies in it.
    setStyleSheet(QWidget::styleSheet() + rule);
}

QString AweasomeTimeEdit::styleSheetText() const
{
    return timeEditStyleSheet;
}

void AweasomeTimeEdit::enterEvent(QEvent *event)
{
    CTimeEdit::enterEvent(event);
    setHovered(true);
}

void AweasomeTimeEdit::leaveEvent(QEvent *event)
{
    CTimeEdit::leaveEvent(event);
    setHovered(false);
}

void AweasomeTimeEdit::paintEvent(QPaintEvent *event)
{
    // The base paints first so that the glyphs end up on top of the step buttons.
    CTimeEdit::paintEvent(event);
    paintArrowGlyphs(this, upGlyph);
}
