/*
 * Turns mouse drags on a square beside a tile into a new tile geometry. A press stores the pointer
 * and the tile's geometry in page coordinates; a move computes the size afresh from that start,
 * snaps it to the grid and passes it to setItemGeometry if the left or top edge moves, otherwise
 * to resizeItem. The tile's resize event then brings the handles along.
 */
#include "CTEPageItemHandle.h"

#include "CTEPageItem.h"

#include <QMouseEvent>
#include <QPainter>

CTEPageItemHandle::CTEPageItemHandle(CTEPageItem *tile, int index)
    : QWidget(tile->parentWidget()), tile(tile), m_index(index)
{
    setFixedSize(kSide, kSide);
    // Hidden explicitly, as Qt would otherwise show it together with the page; the tile shows it
    // when selected.
    hide();
    setMouseTracking(false);
    setAutoFillBackground(true);
    updateCursor();
}

int CTEPageItemHandle::snapX(int value) const
{
    return value / gridX * gridX;
}

int CTEPageItemHandle::snapY(int value) const
{
    return value / gridY * gridY;
}

// A corner answers to two of these four tests and a side to one: 0 to left and top, 3 just to
// right.
bool CTEPageItemHandle::movesLeft() const
{
    return m_index == 0 || m_index == 6 || m_index == 7;
}

bool CTEPageItemHandle::movesTop() const
{
    return m_index == 0 || m_index == 1 || m_index == 2;
}

bool CTEPageItemHandle::movesRight() const
{
    return m_index == 2 || m_index == 3 || m_index == 4;
}

bool CTEPageItemHandle::movesBottom() const
{
    return m_index == 4 || m_index == 5 || m_index == 6;
}

void CTEPageItemHandle::updateCursor()
{
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (m_index >= 0 && m_index < 8)
        setCursor(shapes[m_index]);
}

void CTEPageItemHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    QWidget *page = tile->parentWidget();
    if (event->button() != Qt::LeftButton || !page)
        return;
    // Page coordinates stay valid during the drag, while the handle's own shift as it moves.
    pressPoint = page->mapFromGlobal(event->globalPos());
    pressGeometry = tile->geometry();
}

void CTEPageItemHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
}

void CTEPageItemHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    QWidget *page = tile->parentWidget();
    if (!page)
        return;
    const int pageW = page->width();
    const int pageH = page->height();
    // A pointer outside the page counts as the nearest border.
    QPoint p = page->mapFromGlobal(event->globalPos());
    p.setX(qBound(0, p.x(), pageW));
    p.setY(qBound(0, p.y(), pageH));
    const QPoint d = p - pressPoint;

    // Keeps the pointer two handles away from the border the moving edge heads for.
    const int guardX = 2 * width();
    const int guardY = 2 * height();
    if (movesLeft() && p.x() > pageW - guardX)
        return;
    if (movesTop() && p.y() > pageH - guardY)
        return;
    if (movesRight() && p.x() < guardX)
        return;
    if (movesBottom() && p.y() < guardY)
        return;

    const QRect current = tile->geometry();
    int nw = current.width();
    int nh = current.height();
    // Measured from the size at the press, so rounding does not add up. From 64 wide, a right drag
    // of 13 gives 77, snapped to 72; a drag of 16 gives 80.
    if (movesLeft())
        nw = snapX(pressGeometry.width() - d.x());
    if (movesRight())
        nw = snapX(pressGeometry.width() + d.x());
    if (movesTop())
        nh = snapY(pressGeometry.height() - d.y());
    if (movesBottom())
        nh = snapY(pressGeometry.height() + d.y());

    // The opposite edge stays put: at x 40 and 64 wide, a new width of 72 puts x at 40 + (64 - 72)
    // = 32, and the right edge is still 104.
    if (movesLeft() || movesTop()) {
        const int x = movesLeft() ? current.x() + (current.width() - nw) : current.x();
        const int y = movesTop() ? current.y() + (current.height() - nh) : current.y();
        setItemGeometry(x, y, nw, nh);
    } else {
        resizeItem(nw, nh);
    }
}

// A size over the maximum is dropped whole, because clamping it alone would still move the corner.
// With a minimum of 16, a tile whose right edge is 104 and that is asked for x 96 and width 8 gets
// x 96 + 8 - 16 = 88 and width 16.
void CTEPageItemHandle::setItemGeometry(int x, int y, int width, int height)
{
    const int minW = qMax(tile->minimumWidth(), 2 * gridX);
    const int minH = qMax(tile->minimumHeight(), 2 * gridY);
    if (qMax(minW, width) > tile->maximumWidth() || qMax(minH, height) > tile->maximumHeight())
        return;
    // Grown back to the minimum from the left or top, the opposite edge stays put.
    if (width < minW && x != tile->x())
        x = x + width - minW;
    if (height < minH && y != tile->y())
        y = y + height - minH;
    tile->setGeometry(x, y, qMax(minW, width), qMax(minH, height));
}

void CTEPageItemHandle::resizeItem(int width, int height)
{
    const int minW = qMax(tile->minimumWidth(), 2 * gridX);
    const int minH = qMax(tile->minimumHeight(), 2 * gridY);
    tile->resize(qMax(minW, width), qMax(minH, height));
}

void CTEPageItemHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::blue);
    p.drawRect(0, 0, width() - 1, height() - 1);
}
