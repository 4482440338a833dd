/*
 * A QComboBox that takes its sheet handling, hover state and popup sizing from
 * AweasomeComboBoxAbstract. The constructor marks the box and its popup parts with dynamic
 * properties, then applies a sheet whose rules select on the box's mark. Opening goes from
 * showPopup() to the shared class, which comes back through openBasePopup() to Qt.
 */
#include "AweasomeComboBox.h"

#include <QAbstractItemView>
#include <QFrame>

AweasomeComboBox::AweasomeComboBox(bool flag, QString prefix, CAppSettings *settings, QWidget *parent)
    : QComboBox(parent)
    , AweasomeComboBoxAbstract(prefix, settings, kAngleDownGlyph, QColor(QStringLiteral("#4FADD8")), this)
    , flag(flag)
{
    // Property selectors are evaluated when a sheet is applied, so the mark must be set before
    // updateStyleSheet().
    setProperty("AweasomeComboBox_", true);
    // The shared class's constructor has already called view(), which makes Qt create the popup
    // container, so there is a frame to find.
    if (auto *container = findChild<QFrame *>())
        container->setProperty("popup_", true);
    buildStyleSheet();
    updateStyleSheet();
}

void AweasomeComboBox::buildStyleSheet()
{
    view()->setProperty("AweasomeComboBoxView_", true);
    const QString &p = selectorPrefix;
    // The qualified name is needed because plain styleSheet means the QWidget getter in this
    // class.
    QString &sheet = AweasomeComboBoxAbstract::styleSheet;
    sheet = p + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView { outline: 0; }")
        + p + QStringLiteral("  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }");
    sheet += p
        + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView  { border-width: 0px; "
                         "border-radius: 0px;  } ");
    sheet += p + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]::item:selected { background: ")
        + tintedRgb(QStringLiteral("464646")) + QStringLiteral(";  color: white;}              ");
    sheet += p + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]::item:disabled { color: ")
        + tintedRgb(QStringLiteral("808080")) + QStringLiteral("; }");
    sheet += QStringLiteral("QWidget {  border-radius: 0px; }");
}

void AweasomeComboBox::openBasePopup()
{
    // Must name QComboBox explicitly; a virtual call would return to the shared showPopup() and
    // recurse without end.
    QComboBox::showPopup();
}

void AweasomeComboBox::showPopup()
{
    AweasomeComboBoxAbstract::showPopup();
}

void AweasomeComboBox::enterEvent(QEvent *event)
{
    QComboBox::enterEvent(event);
    setHovered(true);
}

void AweasomeComboBox::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    setHovered(false);
}
