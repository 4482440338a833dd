/*
 * Keeps a list of checkable menu entries with one current index and shows the current entry in the
 * title. New entries are added to the menu and then registered here in order. A choice in the menu
 * reaches zaplatka through QAction::triggered; it finds the newly checked entry and hands it to
 * setCurrentIndex, which moves the check mark, emits currentIndexChanged and sets the title.
 * Entries are held by QPointer, so one that the menu has deleted reads as null instead of
 * dangling.
 */
#include "AweasomeDropDownComboBox.h"

#include "AweasomeActionComboBox.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "TextHelpers.h"

#include <QFontMetrics>

namespace {
const int kMenuPointSize = 10;
const int kMenuItemHeight = 20;
const int kMenuMaxHeight = 800;
const int kComboExtraWidth = 35;
// Captions wider than this are shortened in the title; the suffix (a sort direction) stays whole.
const int kTitleCaptionWidth = 200;
} // namespace

AweasomeDropDownComboBox::AweasomeDropDownComboBox(QWidget *parent)
    : AweasomeDropDownList(parent)
{
    m_current = -1;
    // Makes fitWidthToText size the list from the text plus m_extraWidth, set to 35 below: a text
    // 100 pixels wide asks for at least 135.
    m_fitToText = true;
    if (m_menu) {
        QFont f = m_menu->menuFont();
        f.setPointSize(kMenuPointSize);
        m_menu->setMenuFont(f);
        m_menu->setItemHeight(kMenuItemHeight);
        m_menu->setCheckMode(true);
        m_menu->setMaxHeight(kMenuMaxHeight);
    }
    m_extraWidth = kComboExtraWidth;
    if (m_titleButton)
        m_titleButton->setGlyphWidthExtra(0);
}

AweasomeDropDownComboBox::~AweasomeDropDownComboBox() = default;

AweasomeActionComboBox *AweasomeDropDownComboBox::addItem(const QString &text)
{
    if (!m_menu)
        return nullptr;
    auto *entry = new AweasomeActionComboBox(text, m_menu->menuFont(), m_menu.data());
    m_menu->addAweasomeAction(entry);
    registerEntry(entry);
    return entry;
}

AweasomeActionComboBox *AweasomeDropDownComboBox::addItem(const QString &text, const QVariant &data)
{
    AweasomeActionComboBox *entry = addItem(text);
    if (entry)
        entry->setData(data);
    return entry;
}

AweasomeActionComboBox *AweasomeDropDownComboBox::addItemWithData(const QString &text, const QString &suffix,
                                                                  const QVariant &data)
{
    // The joined string becomes the entry's text; the two parts are stored as well so that
    // setTitle can shorten one and leave the other whole.
    AweasomeActionComboBox *entry = addItem(text + suffix, data);
    if (entry) {
        entry->setCaptionText(text);
        entry->setSuffixText(suffix);
    }
    return entry;
}

void AweasomeDropDownComboBox::registerEntry(AweasomeActionComboBox *entry)
{
    entry->setEmitTriggered(true);
    connect(entry, &AweasomeActionComboBox::signalTriggered_, this,
            qOverload<AweasomeActionComboBox *>(&AweasomeDropDownComboBox::setTitle));
    // Connected after the menu's own handling, so the chosen entry is already checked here.
    connect(entry, &QAction::triggered, this, &AweasomeDropDownComboBox::zaplatka);
    entry->setCheckable(true);
    // Taken before the append, so the first entry gets 0 and the index matches its place in the
    // list.
    entry->setIndex(m_entries.size());
    m_entries.append(entry);
    fitWidthToText(entry->caption());
    if (m_emitSizeChanged)
        emit sizeChanged(size());
}

AweasomeActionComboBox *AweasomeDropDownComboBox::itemAt(int index) const
{
    return inRange(index) ? m_entries.at(index).data() : nullptr;
}

QVariant AweasomeDropDownComboBox::itemData(int index) const
{
    AweasomeActionComboBox *entry = itemAt(index);
    if (!entry || !entry->isAweasomeAction())
        return QVariant();
    return entry->data();
}

void AweasomeDropDownComboBox::setCurrentIndex(int index)
{
    // An index outside the list, such as -1, is stored without a signal or a new title.
    if (!inRange(index)) {
        m_current = index;
        return;
    }
    if (inRange(m_current) && m_entries.at(m_current))
        m_entries.at(m_current)->setChecked(false);
    m_current = index;
    AweasomeActionComboBox *entry = m_entries.at(index).data();
    // The menu marks the current entry, whether it was chosen there or set from outside.
    if (entry)
        entry->setChecked(true);
    // Sent even when the index equals the old one, and before setTitle runs, so a slot must not
    // count on the title being up to date.
    emit currentIndexChanged(index);
    setTitle(entry);
}

// Finds the choice by its check mark. With entry 0 current and entry 2 just checked in the menu, 0
// is unchecked first and the loop then stops at 2. setChecked emits toggled but not triggered, so
// this slot does not set itself off again.
void AweasomeDropDownComboBox::zaplatka()
{
    AweasomeActionComboBox *previous = itemAt(m_current);
    if (previous)
        previous->setChecked(false);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i == m_current)
            continue;
        AweasomeActionComboBox *entry = m_entries.at(i).data();
        if (entry && entry->isChecked()) {
            setCurrentIndex(i);
            return;
        }
    }
    // Choosing the current entry again leaves it current, and so still marked.
    if (previous)
        previous->setChecked(true);
}

void AweasomeDropDownComboBox::setTitle(QString value)
{
    AweasomeDropDownList::setTitle(value, false);
}

void AweasomeDropDownComboBox::setTitle(AweasomeActionComboBox *action)
{
    if (!action || !m_titleButton)
        return;
    const AweasomeMenuActionWidget *row = action->menuWidget();
    QString title = row ? row->text() : QString();
    const QFont titleFont = m_titleButton->font();
    const QString caption = action->captionText();
    // A caption of 260 pixels is cut to 200 and gets its suffix back in full; at 200 or less the
    // row's text is used as it is.
    if (QFontMetrics(titleFont).horizontalAdvance(caption) > kTitleCaptionWidth)
        title = elideText(caption, kTitleCaptionWidth, titleFont) + action->suffixText();
    AweasomeDropDownList::setTitle(title, false);
}

void AweasomeDropDownComboBox::clear()
{
    for (const auto &entry : qAsConst(m_entries)) {
        if (entry && m_menu)
            m_menu->removeAction(entry.data());
    }
    m_entries.clear();
    // Deletes the entries it holds.
    refreshMenu();
}

void AweasomeDropDownComboBox::setSelectionColor(const QColor &colour)
{
    if (!m_menu)
        return;
    m_menu->setSelectionColor(colour);
    const QList<AweasomeAction *> actions = m_menu->entries();
    for (AweasomeAction *action : actions) {
        if (action && action->menuWidget())
            action->menuWidget()->setHoverBackgroundColor(m_menu->selectionColor());
    }
}

// Hides QWidget::resize, which is not virtual. Calls through this class respect the text width and
// resize the title button too, while resizeTitle in the base still reaches QWidget::resize and so
// does not recurse.
void AweasomeDropDownComboBox::resize(QSize size)
{
    resizeTitle(size);
}

void AweasomeDropDownComboBox::resize(int width, int height)
{
    resizeTitle(width, height);
}
