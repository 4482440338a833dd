/*
 * Shows a title button that opens a popup menu, and keeps the widget's width in step with the
 * title text. The button fills the list, so its mouse signals are forwarded to the list's own
 * handlers, where a press toggles the menu. Setting a title shows the text, then fitWidthToText
 * records its width in m_textWidth, which setFixedWidth and resizeTitle use for their lower
 * limits. m_pressed ties a press to the next leave, so that the hover colour outlasts the opening
 * of the menu. Menu and button are held by QPointer and checked before use once construction is
 * over.
 */
#include "AweasomeDropDownList.h"

#include "AweasomeAction.h"
#include "AweasomeActionComboBox.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const int kAngleDownGlyph = 0xF107;
const double kArrowScale = 0.63;
const int kArrowAlignRight = 1;
const double kArrowOffsetY = 1.0;
const int kArrowWidthExtra = 20;
// Room the arrow takes from a title that is shrunk to its text.
const int kTitleArrowArea = 2 * kArrowWidthExtra;
const int kTitlePointSize = 9;
const int kStartSize = 50;
// Without fitting to the text, the list keeps this much beside the title button's own width.
const int kButtonSlack = 20;
const int kShrinkableTitleWidth = 10;
const double kWideTitleGlyphOffsetY = 7;
const int kWideTitleGlyphOffsetX = -30;

const QString kTitleRule = QStringLiteral(
    " QToolButton {  }  QToolButton[enabled=\"false\"] { color: black;  } AweasomePopupMenu { background-color: white; }");
const QString kHoverRule = QStringLiteral("QToolButton {  background-color: #f2f2f2; }");
const QString kPlainRule = QStringLiteral("QToolButton {  background-color: white; }");

} // namespace

AweasomeDropDownList::AweasomeDropDownList(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *button = new AweasomePushButton(this, kAngleDownGlyph, QColor(QStringLiteral("#4FADD8")), kArrowScale, false,
                                          false);
    m_titleButton = button;
    button->setGlyphAlignment(kArrowAlignRight);
    button->setGlyphOffset(kArrowOffsetY);
    button->setGlyphWidthExtra(kArrowWidthExtra);
    button->setIconWidthExtra(0);

    connect(button, &AweasomePushButton::mousePressEventSignal, this, &AweasomeDropDownList::mousePressEvent);
    connect(button, &AweasomePushButton::mouseMoveEventSignal, this, &AweasomeDropDownList::mouseMoveEvent);

    setObjectName(QStringLiteral("widgets/aweasome/DropDownList"));
    QFont titleFont = button->font();
    titleFont.setBold(true);
    titleFont.setPointSize(kTitlePointSize);
    button->setButtonFont(titleFont);
    button->appendStyleSheet(kTitleRule);
    button->setTextColor(QColor(Qt::black));
    button->setDisabledTextColor(QColor(QStringLiteral("#B9B9B9")));
    button->setBackgroundColors(button->backgroundColor(), QColor(QStringLiteral("#F2F2F2")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right to left puts the arrow to the right of the text.
    button->setLayoutDirection(Qt::RightToLeft);
    m_layout->addWidget(button);

    auto *menu = new AweasomePopupMenuColumnar(this);
    m_menu = menu;
    menu->setTitleText(QStringLiteral("alignMenu"));
    // Emitting this signal opens the menu without a press, so m_pressed stays as it was.
    connect(this, &AweasomeDropDownList::showAlignMenuSignal, menu, &AweasomePopupMenuColumnar::show);

    // m_textWidth is still 0, so the lower limit is the arrow area of 40 and the start size of 50
    // holds.
    resizeTitle(kStartSize, kStartSize);

    connect(menu, &AweasomePopupMenuAbstract::signalHide, this, &AweasomeDropDownList::slotAboutToHide);
    connect(menu, &AweasomePopupMenuAbstract::signalHide, button, &AweasomePushButton::leaveEventWrapper);
}

AweasomeDropDownList::AweasomeDropDownList(const QString &title, QWidget *parent)
    : AweasomeDropDownList(parent)
{
    setTitle(title);
}

AweasomeDropDownList::~AweasomeDropDownList() = default;

void AweasomeDropDownList::setTitle(QString value, bool setWidthToZero)
{
    // Trimming first keeps the two leading spaces from piling up when setTitleWidthExtra passes
    // m_titleText back in.
    m_titleText = QStringLiteral("  ") + value.trimmed();
    if (!m_titleButton)
        return;
    // A narrow button first, so that it can shrink to a shorter text.
    if (setWidthToZero)
        m_titleButton->setButtonWidth(kShrinkableTitleWidth);
    m_titleButton->setText(m_titleText);
    fitWidthToText(m_titleText);
}

void AweasomeDropDownList::setTitle(QString value)
{
    setTitle(value, true);
}

void AweasomeDropDownList::setTitle(AweasomeActionComboBox *action)
{
    if (!action)
        return;
    setTitle(action->caption());
}

// m_textWidth takes the new text's width even when the list keeps its size. When fitting to the
// text, with 120 pixels of text and an extra of 30, a list 100 wide grows to 150 and one 200 wide
// is left alone.
void AweasomeDropDownList::fitWidthToText(const QString &text)
{
    if (!m_titleButton)
        return;
    m_textWidth = QFontMetrics(m_titleButton->font()).horizontalAdvance(text);
    if (m_fitToText) {
        if (width() < m_textWidth + m_extraWidth)
            setFixedWidth(m_textWidth + m_extraWidth);
    } else {
        const int wanted = m_titleButton->minimumWidth() + kButtonSlack;
        if (width() < wanted)
            setFixedWidth(wanted);
    }
}

// Raises the width to the last measured text: 80 asked for with 120 pixels of text gives 120.
// QWidget::setFixedWidth is hidden, not overridden, so a call through a QWidget pointer does not
// apply this limit.
void AweasomeDropDownList::setFixedWidth(int width)
{
    width = qMax(width, m_textWidth);
    // Equal minimum and maximum keep an outer layout from stretching or squeezing the list.
    setMinimumWidth(width);
    setMaximumWidth(width);
    resize(width, height());
    if (m_titleButton)
        m_titleButton->setButtonSize(size());
    if (m_emitSizeChanged)
        emit sizeChanged(size());
}

void AweasomeDropDownList::setFixedHeight(int height)
{
    setMinimumHeight(height);
    setMaximumHeight(height);
    resize(width(), height);
    if (m_titleButton)
        m_titleButton->setButtonSize(size());
}

// The result may be wider than asked for: with 100 pixels of text the limit is 140, so 50 becomes
// 140 while 200 stays 200. Unlike fitWidthToText, this can also narrow the list, down to that
// limit.
void AweasomeDropDownList::resizeTitle(const QSize &size)
{
    // The arrow shares the title's width: counting only the text elides the title under it.
    const QSize s(qMax(size.width(), m_textWidth + kTitleArrowArea), size.height());
    setMinimumSize(s);
    setMaximumSize(s);
    resize(s);
    if (m_titleButton)
        m_titleButton->setButtonSize(this->size());
    // Reports the size after the limit was applied; the plain name size would be the parameter,
    // which is only what was asked for.
    if (m_emitSizeChanged)
        emit sizeChanged(this->size());
}

void AweasomeDropDownList::resizeTitle(int width, int height)
{
    resizeTitle(QSize(width, height));
}

void AweasomeDropDownList::setTitleWidthExtra(int extra)
{
    if (!m_titleButton)
        return;
    m_titleButton->setGlyphOffset(kWideTitleGlyphOffsetY);
    m_titleButton->setGlyphOffsetX(kWideTitleGlyphOffsetX);
    m_titleButton->setTextWidthExtra(extra);
    // Set again last, so that the title is laid out and measured with the offsets and the extra
    // width already in place.
    setTitle(m_titleText, true);
}

AweasomeAction *AweasomeDropDownList::addItem(const QString &text)
{
    if (!m_menu)
        return nullptr;
    AweasomeAction *action = m_menu->addAction(text);
    // The row gets the selection colour the menu holds at this moment, because each row keeps a
    // hover colour of its own.
    if (action && action->menuWidget())
        action->menuWidget()->setHoverBackgroundColor(m_menu->selectionColor());
    return action;
}

AweasomeAction *AweasomeDropDownList::addGlyphItem(int glyph, const QString &text)
{
    if (!m_menu)
        return nullptr;
    return m_menu->addAction(glyph, text);
}

void AweasomeDropDownList::refreshMenu()
{
    if (m_menu)
        m_menu->refreshActions();
}

void AweasomeDropDownList::setMenuItemHeight(int height)
{
    if (m_menu)
        m_menu->setItemHeight(height);
}

int AweasomeDropDownList::menuItemHeight() const
{
    // -1 tells a missing menu apart from a real height.
    return m_menu ? m_menu->itemHeight() : -1;
}

QFont AweasomeDropDownList::menuFont() const
{
    return m_menu ? m_menu->menuFont() : QFont();
}

QFont AweasomeDropDownList::font() const
{
    return menuFont();
}

void AweasomeDropDownList::setMenuCheckable(bool on)
{
    if (m_menu)
        m_menu->setCheckMode(on);
}

void AweasomeDropDownList::setMenuSelectionColor(const QColor &colour)
{
    if (m_menu)
        m_menu->setSelectionColor(colour);
}

void AweasomeDropDownList::setMenuCentered(bool on)
{
    if (m_menu)
        m_menu->setCentred(on);
}

void AweasomeDropDownList::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    if (m_titleButton)
        m_titleButton->setEnabled(value);
}

void AweasomeDropDownList::setDisabled(bool value)
{
    // QWidget::setDisabled would call QWidget's own setEnabled; going through the version above
    // also switches the title button.
    setEnabled(!value);
}

void AweasomeDropDownList::mousePressEvent(QMouseEvent *)
{
    if (m_menu) {
        if (m_menu->isVisible())
            m_menu->close();
        else
            m_menu->show();
    }
    // Set after the toggle, because a hide signal sent while the menu closes runs mouseLeave,
    // which clears the flag.
    m_pressed = true;
    enterMouse();
}

void AweasomeDropDownList::mouseMoveEvent(QMouseEvent *_event)
{
    QWidget::mouseMoveEvent(_event);
}

void AweasomeDropDownList::mouseReleaseEvent(QMouseEvent *_event)
{
    QWidget::mouseReleaseEvent(_event);
}

void AweasomeDropDownList::enterMouse()
{
    if (isEnabled() && m_titleButton)
        m_titleButton->appendStyleSheet(kHoverRule);
}

// After a press the first leave only clears m_pressed and keeps the hover colour, for instance
// when the pointer moves off into the menu. The next leave, loss of focus or hiding of the menu
// finds the flag clear and restores the white background.
void AweasomeDropDownList::mouseLeave()
{
    // The hover background stays while the menu a press opened is up.
    if (!m_pressed && m_titleButton)
        m_titleButton->appendStyleSheet(kPlainRule);
    m_pressed = false;
}

void AweasomeDropDownList::slotAboutToHide()
{
    mouseLeave();
}

void AweasomeDropDownList::enterEvent(QEvent *event)
{
    enterMouse();
    QWidget::enterEvent(event);
}

void AweasomeDropDownList::leaveEvent(QEvent *event)
{
    mouseLeave();
    QWidget::leaveEvent(event);
}

// Losing focus counts as a leave and uses up m_pressed in the same way.
void AweasomeDropDownList::focusOutEvent(QFocusEvent *event)
{
    mouseLeave();
    QWidget::focusOutEvent(event);
}
