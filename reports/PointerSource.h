#pragma once

#include <QPoint>

#include <functional>

// Where the tile lists read the pointer while they poll a press or a drag: the global cursor
// position and whether the left button is down. By default the real cursor and buttons; a
// test hands in its own reader, because an offscreen platform cannot hold a button down and a
// Wayland session does not tell a client where the cursor is on the screen.
class PointerSource
{
public:
    struct State
    {
        QPoint globalPos;
        bool leftDown = false;
    };
    using Reader = std::function<State()>;

    PointerSource() = default;
    // An empty reader means the real cursor and buttons.
    explicit PointerSource(Reader reader);

    State read() const;

private:
    Reader reader;
};
