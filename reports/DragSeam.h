#pragma once

#include <Qt>

#include <functional>

class QDrag;
class QDropEvent;
class QObject;

// The one place where the field lists run a drag and ask where a drop came from.
//
// Normally that is QDrag::exec and QDropEvent::source. A platform without a drag loop (the
// offscreen one) can run neither, and a drop event carries its source only while a real QDrag
// runs; so a test installs a player that acts the drag out as enter, move and drop events on a
// target and returns the action the drop ended with. While a played drag runs, its QDrag's
// source stands in for the events' source.
class DragSeam
{
public:
    using Player = std::function<Qt::DropAction(QDrag *drag, Qt::DropActions actions)>;

    // Installs a player (an empty one restores the real drag). Returns the previous one.
    static Player install(Player player);

    static Qt::DropAction exec(QDrag *drag, Qt::DropActions actions);
    static QObject *source(const QDropEvent *event);
};
