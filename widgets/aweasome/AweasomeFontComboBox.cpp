/*
 * Joins QFontComboBox with the behaviour shared by the kit's combos, passing hover changes and the
 * opening of the popup on to AweasomeComboBoxAbstract.
 */
#include "AweasomeFontComboBox.h"

// QFontComboBox is the first base, so it is already constructed when this is handed to the second.
AweasomeFontComboBox::AweasomeFontComboBox(QString prefix, CAppSettings *settings, QWidget *parent)
    : QFontComboBox(parent)
    , AweasomeComboBoxAbstract(prefix, settings, kAngleDownGlyph, QColor(QStringLiteral("#4FADD8")), this)
{
    setAuxValue(4);
    setAuxFlag(true);
    setProperty("AweasomeFontComboBox_", true);
    buildStyleSheet();
}

void AweasomeFontComboBox::buildStyleSheet()
{
    // The selectors name AweasomeComboBox, as the plain combo's do.
    const QString &p = selectorPrefix;
    // Qualified because the plain name styleSheet means QWidget's function here, through the using
    // declaration in the class.
    AweasomeComboBoxAbstract::styleSheet = p + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true] > QWidget { border: 1px solid ")
        + tinted(QStringLiteral("aaaaaa")).name() + QStringLiteral("; }")
        + p + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView { outline: 0; }")
        + p + QStringLiteral("  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }")
        + QStringLiteral("QWidget {  border-radius: 0px; }");
}

// Gives a way to QFontComboBox's own popup; an unqualified showPopup would land in the override
// below.
void AweasomeFontComboBox::openBasePopup()
{
    QFontComboBox::showPopup();
}

void AweasomeFontComboBox::showPopup()
{
    AweasomeComboBoxAbstract::showPopup();
}

void AweasomeFontComboBox::enterEvent(QEvent *event)
{
    QFontComboBox::enterEvent(event);
    setHovered(true);
}

void AweasomeFontComboBox::leaveEvent(QEvent *event)
{
    QFontComboBox::leaveEvent(event);
    setHovered(false);
}
