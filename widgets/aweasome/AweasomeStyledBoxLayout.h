#pragma once

#include "AweasomeBoxLayout.h"

#include <QColor>
#include <QList>

class AweasomeDoubleButtonVertical;
class AweasomeFastSearch;
class AweasomePushButton;

// A box layout that gives every push button added through it the same default colours, so a
// group of buttons is coloured once. A colour is applied only after it has been set.
class AweasomeStyledBoxLayout : public AweasomeBoxLayout
{
public:
    AweasomeStyledBoxLayout(bool horizontal, QWidget *parent);
    static AweasomeStyledBoxLayout horizontal(QWidget *parent);
    static AweasomeStyledBoxLayout vertical(QWidget *parent);

    void setIconDisabledColor(const QColor &colour);
    void setIconColor(const QColor &colour);
    void setTextColor(const QColor &colour);
    void setDisabledTextColor(const QColor &colour);
    void setHoverColors(const QColor &icon, const QColor &text, const QColor &background);

    QColor iconDisabledColor() const { return m_iconDisabledColor; }
    QColor disabledTextColor() const { return m_disabledTextColor; }
    QList<QColor> hoverColors() const { return m_hoverColors; }

    void addButton(AweasomePushButton *button);
    void addButtonWrapper(AweasomePushButton *button);
    void addWidget(QWidget *widget);
    void addDoubleButton(AweasomeDoubleButtonVertical *doubleButton);
    void addFastSearch(AweasomeFastSearch *search);

    void applyColors(AweasomePushButton *button) const;

    // The darker hover background of a double button's arrow half: the HSV value lowered by
    // 50 and held at 0 for colours darker than that.
    static QColor darkenedHover(const QColor &colour);

private:
    QColor m_iconDisabledColor;
    QColor m_iconColor;
    QColor m_textColor;
    QColor m_disabledTextColor;
    bool m_hasIconDisabledColor = false;
    bool m_hasIconColor = false;
    bool m_hasTextColor = false;
    bool m_hasDisabledTextColor = false;
    bool m_hasHoverColors = false;
    QList<QColor> m_hoverColors; // icon, text, background
};
