#pragma once

#include "AweasomeComboBoxAbstract.h"

#include <QComboBox>

// The kit's list choice. Its drop-down arrow comes from the application sheets; the combo
// builds the rules for its list and popup itself.
class AweasomeComboBox : public QComboBox, public AweasomeComboBoxAbstract
{
    Q_OBJECT
public:
    // The widget's own sheet; the built sheet is AweasomeComboBoxAbstract::styleSheet.
    using QWidget::styleSheet;

    // `flag` is kept for the forms that pass it; the kit does not read it.
    AweasomeComboBox(bool flag, QString selectorPrefix, CAppSettings *settings, QWidget *parent = nullptr);

    void buildStyleSheet() override;
    void openBasePopup() override;
    void showPopup() override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

    bool flag;
};
