#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QTransform>

class CAppSettings;
class CDataFile;
class CDrawMode;
class CREPage;
class CREPageItem;
class CStyle;
class QDataStream;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;

// The owner of a report or card template in memory: its title and file name, the editor's
// grid settings, the page groups with their pages and the reusable blocks. Reads and writes
// the template file. It is a scroll area because the template editor shows the current page
// in it; printing and card rendering build one that is never shown.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CReportPE(CDataFile *doc, CAppSettings *settings, QWidget *parent = nullptr);
    ~CReportPE() override;

    // Deletes every page, group and block; no page is current afterwards.
    void clearReport();
    // Replaces the template by an untitled one with one empty A4 page, which becomes current.
    void newReport();
    // Reads a template file. 0 on success; -1 when the stream holds no template (another
    // kind of file, a newer version, or one damaged or cut short), which leaves a new report.
    // Either way a page is current afterwards.
    // The pictures of one template decode at most TemplateStream::kMaxTemplatePixels pixels
    // together; a template past that is refused like a damaged one, and
    // pictureBudgetExceeded says why. So is one that holds an element or a page no page can
    // show (placed, scaled or sized past what drawing takes), before anything of it is drawn,
    // and geometryRefused says so. refusalReason() says why in the user's words.
    int load(QDataStream &stream);
    bool pictureBudgetExceeded = false;
    bool geometryRefused = false;
    // Why the last load refused the template, one sentence for a message; empty after a load
    // that read one.
    QString refusalReason() const;
    // Writes the template. -1 when there is no page to write (nothing is written) or the
    // stream could not take the bytes; 0 otherwise.
    int save(QDataStream &stream);

    // A new page of `size` named `name` at the end of the first group (made when missing).
    CREPage *addPage(QSizeF size, QString name);
    // A new block of `size` named `name` at the end of `blocks`.
    CREPage *addBlock(QSizeF size, QString name);

    // The text that block references carry as their key to name `block`: a decimal number
    // unique among the blocks of this report. A loaded block has its 1-based position in the
    // file; a block made later takes the next number of a counter that continues after them.
    QString blockIdentity(CREPage *block);

    CDataFile *doc;
    CAppSettings *settings;
    QString title;
    QString fileName;
    CStyle *style;        // owned
    CDrawMode *drawMode;  // owned
    int showGrid = 1;     // 0 or 1
    int snapToGrid = 1;   // only 1 snaps
    double gridStepX = 10.0; // page units
    double gridStepY = 10.0;
    double zoom = 0.75;   // viewport pixels per page unit
    QList<QList<CREPage *>> pageGroups; // owned
    QList<CREPage *> blocks;            // owned

    // ---- the page shown and edited (CReportPE_view.cpp) ----
    // One of the pages or blocks above; null only between clearReport and a new template.
    CREPage *currentPage() const { return currentPage_; }
    // Every switch of the shown page goes through here: fades and a drag in progress belong to
    // the frames of the old page. Callers then run refreshView or OnZoomNormal.
    void setCurrentPage(CREPage *page);

    // ---- geometry, painting and adding elements (CReportPE_view.cpp) ----
    // A selection outline fading in or out; `item` is a frame of the current page, not owned.
    struct SelectionFade
    {
        int remaining = 0;
        int total = 0;
        bool fadeIn = false;
        CREPageItem *item = nullptr;
    };

    // Top-left corner of the current page in viewport pixels.
    QPointF pageOrigin() const;
    // Page units to viewport pixels; its inverse maps viewport positions to page units.
    QTransform pageTransform() const;
    // Scroll ranges and grid spacing for the current page and zoom, then a repaint.
    void refreshView();

    // Each adds an element at viewport position `pos` to the current page and returns its
    // content item, or null when nothing was added.
    CREPageItem *addDataItem(QString text, QPoint pos, QSize objSz);
    CREPageItem *addImageItem(QImage image, QPoint pos);
    // `block` must be one of `blocks`.
    CREPageItem *addBlockItem(CREPage *block, QPoint pos);

    QList<SelectionFade> selectionFades;
    QTimer repaintTimer;   // single-shot; each timeout paints the next fade step
    QPointF insertPos;     // page units, left by the last add
    double viewMargin = 10.0; // viewport pixels around the scaled page

    // ---- mouse, keyboard and drops (CReportPE_mouse.cpp) ----
    enum DragMode {
        DragNone = 0,
        DragPanContent = 1,
        DragMove = 2,
        DragRotate = 3,
        DragScale = 4,
        DragResize = 12
    };

    // The nearest grid point when `snap` is 1; otherwise, or without a usable grid step, the
    // point itself.
    QPointF snapPoint(QPointF point, int snap) const;
    // Asks, then deletes the selected frames of the current page.
    void deleteSelectedItems();
    // Gives the block references of the current page the orders 0, 1, 2 ... in their order;
    // equal orders (from a file) keep their page order.
    void renumberBlockReferences();
    // One step of hover feedback or of the drag in progress; `finish` ends the drag after it.
    void trackMouse(QMouseEvent *event, bool finish);

    CREPageItem *activeItem = nullptr; // not owned
    QTransform startTransform;
    double startRotation = 0.0;
    QPainterPath startOutline;
    int dragMode = DragNone;
    QPointF pressPos;  // page units
    QSizeF startSize;
    QRectF startRect;  // page units
    int activeHandle = -1;
    QPointF lastPos;   // page units

signals:
    void itemDropped(QPoint pos);
    void selectionChanged();

public slots:
    void OnZoomIn();
    void OnZoomOut();
    void OnGrid();
    void OnSnap();
    void OnBoundaries();
    void moveToFrontSelItems();
    void moveToBackSelItems();
    void OnZoomNormal();

protected:
    // ---- view events (CReportPE_view.cpp) ----
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // ---- mouse, keyboard and drops (CReportPE_mouse.cpp) ----
    // Also called without an event after deleting: it then only reports the selection change.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // ---- geometry, painting and adding elements (CReportPE_view.cpp) ----
    // The scaled page with its margins, in whole pixels.
    QSize contentSize() const;
    QPointF toPage(const QPointF &viewportPos) const;
    void paintPageFrame(QPainter &painter, const QRectF &page);
    void paintSelection(QPainter &painter);
    // Places a new frame holding `content` of (w, h) page units at `pos` on the current page.
    CREPageItem *placeElement(CREPageItem *content, int kind, QPoint pos, QSizeF size);

    // ---- mouse, keyboard and drops (CReportPE_mouse.cpp) ----
    bool hasFade(const CREPageItem *frame) const;
    void dropFadesOf(const CREPageItem *frame);
    // Records the active frame's geometry at the start of a drag.
    void startDrag(const QPointF &p);
    void scaleStep(QPointF p);
    // The selected frames of the current page to the top (drawn last) or the bottom.
    void restackSelection(bool toFront);
    // The active frame when it is still on the current page.
    CREPageItem *draggedFrame() const;

    CREPage *currentPage_ = nullptr;

private:
    // Reads everything after the magic; false when the stream turns out damaged.
    int loadWithin(QDataStream &stream);
    bool readReport(QDataStream &stream, int version);
    // Points block references on pages at their blocks, then makes the pages' previews.
    void resolveBlockReferences();
    // The content items of the frames on pages (not in blocks) that are block references.
    QList<CREPageItem *> pageBlockReferences() const;

    // The last number blockIdentity gave.
    int lastBlockIdentity = 0;
    // Whether the last load refused what it read.
    bool loadRefused = false;
};
