#pragma once

#include "CDataFile.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CTEPage;
class CProgressDialog;
class CTEPageItem;
class QAction;
class QActionGroup;
class QImage;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPushButton;
class ScrollArea;

// True when the two rectangles share an area; touching edges do not overlap, and an empty
// rectangle overlaps nothing. Sums past the int range count as lying beyond.
bool rectsOverlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh);
// Every pixel of a 32-bit image keeps its colour and takes the alpha `alpha`.
void setImageAlpha(QImage &image, int alpha);

// The body of the form editor window (lives in CTmplEditorWin): the pages of a collection's
// entry form and the fields on them, edited on working copies. Nothing reaches the document
// until Ok applies the copies (StructureChange.h); Cancel and the close button drop them.
//
// The canvas shows one page: for every field on it a title tile and then an edit tile, a
// later tile lying above an earlier one. Tile geometry goes back into `header` before every
// rebuild of the canvas. The field list and the selected tiles follow each other.
class CTmplEditor : public QWidget
{
    Q_OBJECT
public:
    CTmplEditor(CDataFile *document, CAppSettings *settings, QWidget *parent);
    ~CTmplEditor() override;

    CDataFile *datafile;    // borrowed
    CAppSettings *settings; // borrowed
    QList<CDataFile::sheaderdata> header; // working field definitions
    QList<CDataFile::sForm> pages;        // working form pages
    QList<CDataFile::sForm> pageIcons;    // the icons the page dialog offers; the caller fills it
    QStringList protectedKeys;            // fields that cannot be deleted; the caller fills it
    QList<int> fieldTypes;                // the types the field dialog offers, in its order
    QList<CTEPageItem *> tiles;           // owned
    QList<int> draggedTiles;
    int shownPage = -1; // -1: the canvas must be rebuilt
    int result = -1;    // 0 once Ok applied the structure
    bool leaving = false; // Ok or Cancel closes the window: it asks nothing more
    // Set by the caller, or empty: called at Ok once the change is confirmed, it gives the
    // progress window (borrowed, shown) that stands over the items being brought to the new
    // structure and lets events through at its turns; the caller's work after Ok goes on
    // behind it.
    std::function<CProgressDialog *()> applyStarts;
    QPoint pressPos;    // body coordinates; (0, 0) after a release

    CTEPage *canvas;
    ScrollArea *canvasArea;
    ScrollArea *sideArea;
    QWidget *sidePanel;
    AweasomeComboBox *pagesCombo;
    AweasomeListWidget *fieldList;
    QLabel *pagesLabel;
    QLabel *fieldsLabel;
    QPushButton *pageEditButton;
    QPushButton *pageAddButton;
    QPushButton *pageDelButton;
    QPushButton *fieldEditButton;
    QPushButton *fieldAddButton;
    QPushButton *fieldDelButton;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QMenu *contextMenu;
    QMenu *moveMenu;
    QActionGroup *moveGroup;
    QAction *deleteAction;
    QAction *editAction;
    QAction *copyAction;
    QList<QAction *> moveActions;

    void reloadPagesAndFields();
    void loadPages();
    void loadFieldList();
    void updateButtons();
    void showPage(int index);
    void saveTileGeometry();
    // The fields and pages as the window first showed them; hasChanges compares with them, so
    // that the window's close asks only when something was changed.
    void takeBaseline();
    bool hasChanges();
    void selectTile(int index, bool sync);
    void syncListToTiles();
    QList<int> selectedTiles() const;

    // Hit tests on canvas coordinates; the topmost (last) tile wins.
    bool tileContains(int x, int y, int index) const;
    int tileAt(int x, int y) const;
    int selectedTileAt(int x, int y) const;
    void startDrag();

    // A free block of `blockWidth` by `blockHeight` cells (16 by 5 unless given) among the fields
    // of `field`'s page (the shown page's tiles as they stand): the title at its top, the editor
    // two rows below. The first free block of the search area, row by row; without one, column 0
    // below the page's lowest field; when that runs off the canvas, the first free block anywhere
    // on it. False, with the positions left as they are, when the canvas has no free block at
    // all: a new field never covers another one.
    bool placeInFreeBlock(CDataFile::sheaderdata &field, int blockHeight = 5, int blockWidth = 16);

public slots:
    void OnCancel();
    void OnOk();
    void OnPageChanged(int index);
    void OnFieldChanged();
    void OnFieldDoubleClicked(QListWidgetItem *item);
    void OnAddPage();
    void OnDelPage();
    void OnEditPage();
    void OnAddField();
    void OnEditField();
    void OnCopyField();
    void OnDelField();
    void OnApplyField();
    void OnMoveSelectedTopage();
    void OnLoadPagesMenuList();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QByteArray baseline; // takeBaseline's fields and pages
    void placeControls();
    void closeWrapper();
    // The body point on the canvas, and whether it lies on the visible part of the canvas.
    QPoint toCanvas(const QPoint &bodyPoint) const;
    bool onCanvas(const QPoint &bodyPoint) const;
    int currentFieldIndex() const; // the current row's item data; -1 without one
    QStringList selectedKeys() const; // each once, in tile order
    void connectFieldList(bool on);
    // Runs the field dialog on `field`; true (and `field` the dialog's) when confirmed.
    bool runFieldDialog(CDataFile::sheaderdata &field, bool newField, const QList<int> &extraTypes);
    // Adding and copying: `field` placed in the first free block, through the dialog onto the
    // end of the list, then the canvas rebuilt with the last two tiles selected.
    void addThroughDialog(CDataFile::sheaderdata field, const QList<int> &extraTypes);
};
