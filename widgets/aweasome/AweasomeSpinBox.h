#pragma once

#include "AweasomeComboBoxAbstract.h"

#include <QSpinBox>

// The kit's integer box: image-less step buttons with icon-font arrows painted over them.
// Deliberately without a meta object of its own, so style sheets select it as QSpinBox.
class AweasomeSpinBox : public QSpinBox, public AweasomeComboBoxAbstract
{
public:
    // The widget's own sheet; the built sheet is AweasomeComboBoxAbstract::styleSheet.
    using QWidget::styleSheet;

    AweasomeSpinBox(QString selectorPrefix, CAppSettings *settings, QWidget *parent = nullptr);

    // The spin box's rules are appended once, at construction.
    void buildStyleSheet() override {}
    void openBasePopup() override {}

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    int upGlyph;
};
