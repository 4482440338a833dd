/*
 * Stores optional default colours and pushes them onto buttons as these are added. The setters
 * touch no button: they only record a colour and raise its flag, which applyColors reads later.
 * Colours therefore have to be set before the buttons are added, since a later change does not
 * reach those already in the layout.
 */
#include "AweasomeStyledBoxLayout.h"

#include "AweasomeDoubleButtonVertical.h"
#include "AweasomeFastSearch.h"
#include "AweasomePushButton.h"

namespace {
const int kArrowHoverDarkening = 50;
}

AweasomeStyledBoxLayout::AweasomeStyledBoxLayout(bool horizontal, QWidget *parent)
    : AweasomeBoxLayout(horizontal, parent)
{
}

AweasomeStyledBoxLayout AweasomeStyledBoxLayout::horizontal(QWidget *parent)
{
    return AweasomeStyledBoxLayout(true, parent);
}

AweasomeStyledBoxLayout AweasomeStyledBoxLayout::vertical(QWidget *parent)
{
    return AweasomeStyledBoxLayout(false, parent);
}

void AweasomeStyledBoxLayout::setIconDisabledColor(const QColor &colour)
{
    m_iconDisabledColor = colour;
    // The flag, not the colour's validity, marks it as set, so even an invalid colour is passed on
    // to the buttons.
    m_hasIconDisabledColor = true;
}

void AweasomeStyledBoxLayout::setIconColor(const QColor &colour)
{
    m_iconColor = colour;
    m_hasIconColor = true;
}

void AweasomeStyledBoxLayout::setTextColor(const QColor &colour)
{
    m_textColor = colour;
    m_hasTextColor = true;
}

void AweasomeStyledBoxLayout::setDisabledTextColor(const QColor &colour)
{
    m_disabledTextColor = colour;
    m_hasDisabledTextColor = true;
}

void AweasomeStyledBoxLayout::setHoverColors(const QColor &icon, const QColor &text, const QColor &background)
{
    // Without the clear, a second call would append after the old three, and indexes 0 to 2 would
    // still give the old colours.
    m_hoverColors.clear();
    m_hoverColors << icon << text << background;
    m_hasHoverColors = true;
}

void AweasomeStyledBoxLayout::applyColors(AweasomePushButton *button) const
{
    if (!button)
        return;
    // Each setter appends a rule to the button's sheet, so this order decides which rule wins.
    if (m_hasIconDisabledColor)
        button->setIconDisabledColor(m_iconDisabledColor);
    if (m_hasIconColor)
        button->setIconColor(m_iconColor);
    if (m_hasTextColor)
        button->setTextColor(m_textColor);
    if (m_hasDisabledTextColor)
        button->setDisabledTextColor(m_disabledTextColor);
    // The flag is raised only once three entries are stored, which keeps these indexes in range.
    if (m_hasHoverColors)
        button->setHoverColors(m_hoverColors.at(0), m_hoverColors.at(1), m_hoverColors.at(2));
}

void AweasomeStyledBoxLayout::addButton(AweasomePushButton *button)
{
    if (!button)
        return;
    applyColors(button);
    addWidget(button);
}

void AweasomeStyledBoxLayout::addButtonWrapper(AweasomePushButton *button)
{
    addButton(button);
}

void AweasomeStyledBoxLayout::addWidget(QWidget *widget)
{
    // Applies no colours, so a push button added directly through here keeps its own.
    AweasomeBoxLayout::addWidget(widget);
}

QColor AweasomeStyledBoxLayout::darkenedHover(const QColor &colour)
{
    if (!colour.isValid())
        return colour;
    const QColor hsv = colour.toHsv();
    // A value of 236 becomes 186, and 30 becomes 0 instead of going negative. The alpha of 255
    // makes a translucent input opaque.
    return QColor::fromHsv(hsv.hsvHue(), hsv.hsvSaturation(), qMax(0, hsv.value() - kArrowHoverDarkening), 255);
}

void AweasomeStyledBoxLayout::addDoubleButton(AweasomeDoubleButtonVertical *doubleButton)
{
    if (!doubleButton)
        return;
    // Needs no null check here, as applyColors returns on null.
    applyColors(doubleButton->upperButton());
    if (AweasomePushButton *lower = doubleButton->lowerButton()) {
        applyColors(lower);
        // Read after applyColors, whose setHoverColors call would otherwise come later and compete
        // with the darker background.
        const QColor darker = darkenedHover(lower->hoverBackgroundColor());
        if (darker.isValid())
            lower->setHoverBackgroundColor(darker);
    }
    addWidget(doubleButton);
}

void AweasomeStyledBoxLayout::addFastSearch(AweasomeFastSearch *search)
{
    if (!search)
        return;
    addWidget(search);
    // Only the hover colours go to the search's settings button; icon, text and disabled colours
    // are not passed on.
    if (m_hasHoverColors && search->settingsButton())
        search->settingsButton()->setHoverColors(m_hoverColors.at(0), m_hoverColors.at(1), m_hoverColors.at(2));
}
