#pragma once

#include "AweasomeComboBoxAbstract.h"

#include <QFontComboBox>

// The kit's font family choice. Its sheet is applied only when the form calls
// updateStyleSheet.
class AweasomeFontComboBox : public QFontComboBox, public AweasomeComboBoxAbstract
{
    Q_OBJECT
public:
    // The widget's own sheet; the built sheet is AweasomeComboBoxAbstract::styleSheet.
    using QWidget::styleSheet;

    AweasomeFontComboBox(QString selectorPrefix, CAppSettings *settings, QWidget *parent = nullptr);

    void buildStyleSheet() override;
    void openBasePopup() override;
    void showPopup() override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
