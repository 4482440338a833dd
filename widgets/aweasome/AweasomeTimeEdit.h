#pragma once

#include "AweasomeComboBoxAbstract.h"
#include "CTimeEdit.h"

// The kit's time of day box, built on the Time field editor: image-less step buttons with
// icon-font arrows painted over them. Deliberately without a meta object of its own: it
// answers as CTimeEdit, with that class's signal and slots.
class AweasomeTimeEdit : public CTimeEdit, public AweasomeComboBoxAbstract
{
public:
    // The widget's own sheet; the built sheet is AweasomeComboBoxAbstract::styleSheet.
    using QWidget::styleSheet;

    // The creator sets the display format, then applies styleSheetText through
    // setExtraStyleSheet.
    AweasomeTimeEdit(QString selectorPrefix, bool *massEditFlag, CAppSettings *settings, QWidget *parent = nullptr);

    void buildStyleSheet() override {}
    void openBasePopup() override {}

    void setExtraStyleSheet(QString rule);
    QString styleSheetText() const;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    int upGlyph;
    QString timeEditStyleSheet;
};
