#pragma once

#include "CTSContainer.h"
#include "CTSContainerWidget.h"
#include "CTSItem.h"
#include "CWCLContainer.h"
#include "CWCLContainerWidget.h"
#include "CWCLItem.h"
#include "DragSeam.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

// Two field lists side by side in one window, as the dialogs lay them out: a source list of
// template chips on the left and a target list on the right, each 190 high.
template <class Container, class Item>
struct FieldChipScene
{
    QWidget window;
    Container *source;
    Container *target;

    FieldChipScene(CAppSettings *settings, const QStringList &templates, const QStringList &placed = {})
    {
        window.resize(420, 220);
        source = new Container(settings, QStringLiteral("CThumbnailSetting"), &window, false);
        target = new Container(settings, QStringLiteral("CThumbnailSetting"), &window, true);
        source->setGeometry(10, 10, 180, 190);
        target->setGeometry(220, 10, 180, 190);
        for (int i = 0; i < templates.size(); ++i)
            addChip(source, templates.at(i), i, true);
        for (int i = 0; i < placed.size(); ++i)
            addChip(target, placed.at(i), 100 + i, false);
        window.show();
        source->content->layoutItems();
        target->content->layoutItems();
    }

    // A chip as the dialogs make one: carried integers 0 and 1, not connected to OnItemSel.
    static Item *addChip(Container *list, const QString &caption, int fieldIndex, bool isTemplate)
    {
        auto *chip = new Item(list->owner, list->content);
        chip->caption = caption;
        chip->fieldIndex = fieldIndex;
        chip->carriedA = 0;
        chip->carriedB = 1;
        chip->fieldType = 3;
        chip->isTemplate = isTemplate;
        chip->resize(FieldChip::chipWidth, FieldChip::chipHeight);
        chip->show();
        list->content->items.append(chip);
        list->content->layoutItems();
        return chip;
    }
};

inline QStringList captions(const FieldChipList *list)
{
    QStringList out;
    for (const FieldChip *chip : list->items)
        out << (chip ? chip->caption : QStringLiteral("-"));
    return out;
}

// A press on the chip's centre, then a move with the left button held by `distance` pixels to
// the right: what a user does to pull a chip.
inline void pullChip(FieldChip *chip, int distance)
{
    const QPoint at = chip->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, chip->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(chip, &press);
    const QPoint to = at + QPoint(distance, 0);
    QMouseEvent move(QEvent::MouseMove, to, chip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chip, &move);
}

// Acts a drag out on `target` at `pos` as the platform would: enter, move, then drop (or leave
// when the target turns the drag away). Returns the action the drag ends with.
inline Qt::DropAction playDrop(QDrag *drag, Qt::DropActions actions, QWidget *target, QPoint pos)
{
    const QMimeData *mime = drag->mimeData();
    QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(pos, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Installs a player for the lifetime of the object and restores the real drag afterwards.
class PlayedDrags
{
public:
    explicit PlayedDrags(DragSeam::Player player) { DragSeam::install(std::move(player)); }
    ~PlayedDrags() { DragSeam::install({}); }
    PlayedDrags(const PlayedDrags &) = delete;
    PlayedDrags &operator=(const PlayedDrags &) = delete;
};

// Pulls `chip` out of its list and drops it onto `target` at `pos` (the target content's
// coordinates). Returns the action the drag ended with.
inline Qt::DropAction dragChip(FieldChip *chip, FieldChipList *target, QPoint pos)
{
    Qt::DropAction result = Qt::IgnoreAction;
    PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
        result = playDrop(drag, actions, target, pos);
        return result;
    });
    pullChip(chip, QApplication::startDragDistance());
    return result;
}
