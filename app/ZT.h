#pragma once

#include <QAbstractNativeEventFilter>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>

class CCollector;

// The program's only top-level window. It owns the controller, which fills it (a plain child
// at its top-left corner, sized by the resize handler rather than by a layout), restores the
// window's size and position from the settings and turns the window's close into the
// controller's exit. A script process that is missing or does not start is said in it once.
class ZT : public QMainWindow, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit ZT(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZT() override;

    // The width the settings hold for a window that was maximised when the program ended.
    static const int kMaximizedWidth = -5;
    static const int kDefaultWidth = 1024;
    static const int kDefaultHeight = 650;
    static const int kMinimumWidth = 900;
    static const int kMinimumHeight = 600;

    // Where the window goes at construction, from the screen's available area and the stored
    // geometry (used only with "Save Position" on). A stored width of -5 asks for a maximised
    // start: x and y are then where the window returns to when it leaves the maximised state.
    struct Placement
    {
        int x = 0;
        int y = 0;
        int width = kDefaultWidth;
        int height = kDefaultHeight;
        bool maximizedAtStart = false;
    };
    static Placement initialPlacement(const QRect &available, bool savePosition, int storedX, int storedY,
                                      int storedWidth, int storedHeight);

    bool isMaximizedAtStart() const { return maximizedAtStart; }
    // Shown normally, then maximised when the primary screen is larger than the window's
    // minimum size; otherwise left unmaximised at the screen's top-left corner.
    void showMaximizedIfFits();
    // How the program shows its window at start: maximised when it ended so, otherwise
    // normally, centred on the screen unless "Save Position" placed it.
    void showAtStart();

    void move(int x, int y);
    void move(const QPoint &point);
    void showNormal();
    void showMinimized();

    CCollector *controller() const { return mainWidget; }

    // The window manager's close of this window while a job's modal window blocks it, which Qt
    // would drop: it closes the window as the close button does, and the controller asks about
    // the job.
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
    QSize normalWindowSize() const { return normalSize; }
    QPoint normalPosition() const { return normalPos; }
    bool windowMaximizedRecord() const { return isWindowMaximized; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layoutController(const QSize &size);

    bool maximizedAtStart = false;
    bool wasMinimized = false;
    bool restorePending = false;
    QSize normalSize;
    bool isWindowMaximized = false;
    QPoint normalPos;
    int restoreMoveStep = 0; // 0 idle, 1 armed, 2 move back on the next move event
    CCollector *mainWidget = nullptr;
};
