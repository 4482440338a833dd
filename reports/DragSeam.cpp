#include "DragSeam.h"

#include <QDrag>
#include <QDropEvent>

namespace {
DragSeam::Player &player()
{
    static DragSeam::Player p;
    return p;
}
// The drag a player is acting out; drags nest only through a player that starts another.
QDrag *g_played = nullptr;
}

DragSeam::Player DragSeam::install(Player p)
{
    Player previous = std::move(player());
    player() = std::move(p);
    return previous;
}

Qt::DropAction DragSeam::exec(QDrag *drag, Qt::DropActions actions)
{
    if (!player())
        return drag->exec(actions);
    QDrag *outer = g_played;
    g_played = drag;
    // A copy: the player may install another while it runs.
    const Player play = player();
    const Qt::DropAction result = play(drag, actions);
    g_played = outer;
    // As after a real drag, which Qt deletes once it has ended.
    drag->deleteLater();
    return result;
}

QObject *DragSeam::source(const QDropEvent *event)
{
    if (g_played)
        return g_played->source();
    return event->source();
}
