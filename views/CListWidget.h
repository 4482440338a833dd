#pragma once

#include "CCardSettings.h"
#include "CDataFile.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class AweasomePushButton;
class CAppSettings;
class CDataGrid;
class CGridDelegate;
class CListView;
class CMenu;
class CReportCreatorWin;
class CStorage;
class PixLabel;
class QIcon;
class QLabel;
class QSlider;
class iconDelegate;
class viewItemDelegate;
class viewListModel;
struct viewListItemData;

// The left pane of the main window: the item grid over a plain background widget, the card
// view (every grid row drawn as a card from the collection's card template), the scale pop-up
// the ribbon opens for the grid's row height or the card scale, and the drop target for image
// files that become new items. The controller fills the grid and decides what is visible; the
// pane never switches by itself.
class CListWidget : public QWidget
{
    Q_OBJECT
public:
    // `searchParameters` is the controller's fast-search condition, read by the cell delegate.
    CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *document,
                const CDataFile::sFormulaElement *searchParameters, QWidget *parent = nullptr);
    ~CListWidget() override;

    // The ribbon buttons the scale pop-up hangs from; the controller passes them once the
    // ribbon exists. Either may be null: the pop-up then opens at the mouse pointer.
    void setScaleAnchors(AweasomePushButton *rowHeightButton, AweasomePushButton *cardButton);
    // The grid's row height in pixels before the interface scale, as the controller keeps it;
    // the row-height slider shows it when the pop-up opens.
    void setRowHeight(int pixels) { m_rowHeight = pixels; }
    int rowHeight() const { return m_rowHeight; }
    // The strip under the grid and the cards that they leave free for the status line, in
    // pixels; the status line stands there, so that it hides no row.
    void setStatusStripHeight(int pixels);
    int statusStripHeight() const { return m_statusStrip; }

    // Rebuilds the card template and one card per grid row, in the grid's order, from the
    // document's card settings; the cards draw only when painted. Nothing changes for an empty
    // document.
    void updateThumbs(CDataFile *document);
    // The card template index the document's card settings name: entry 0's value, -1 (the
    // built-in card) when it is not a number, -2 when the settings are empty. Any index that
    // is not a template's gives the built-in card.
    static int storedCardIndex(const CDataFile *document);
    // The stored card scale in percent of a template index (-1, or -2 for card settings that
    // are still empty: the built-in card); 100 where nothing usable is stored.
    static int cardScaleFor(int templateIndex, const CDataFile *document);
    // Stores the card scale of a template index, filling the settings out to one scale per
    // template plus the built-in card's; an index below -1 only fills them out.
    static void storeCardScale(int templateIndex, int percent, CDataFile *document);

    // The image file suffixes a drop accepts (compared without the dot, any case).
    static const QStringList imageSuffixes;
    // The question a drop of image files asks.
    static const QString createItemsQuestion;

    CDataGrid *dataGrid = nullptr;
    QWidget *wvbkg = nullptr;
    CMenu *scalePopup() const;
    QSlider *rowHeightSlider = nullptr;
    PixLabel *rowHeightLabel = nullptr;
    QLabel *sliderContainer = nullptr;
    iconDelegate *thumbnailDelegate() const { return m_iconDelegate; }
    CGridDelegate *cellDelegate() const { return m_cellDelegate; }

    CListView *thumbview = nullptr;
    QSlider *cardScaleSlider = nullptr;
    QLabel *cardScaleLabel = nullptr;
    // The card size in pixels at scale 1 and the card scale (1.0 at 100 %), shared with every
    // card: the controller changes the scale here and resets the card view, and every card
    // follows without a rebuild.
    int *const cardWidth;
    int *const cardHeight;
    double *const cardScale;
    viewListModel *model() const { return m_model; }
    viewItemDelegate *cardDelegate() const { return m_cardDelegate; }
    // The hidden card creator that holds the current card template; null before the first
    // rebuild.
    CReportCreatorWin *templateHolder() const { return m_templateHolder; }
    // The mark under the card-scale slider at 100 %.
    const QImage &arrowPicture() const { return m_arrow; }
    const CCardSettings &cardSettings() const { return m_cardSettings; }

signals:
    void pleaseCrateItemsFromImages(QStringList paths);

public slots:
    void slotPopupScaleGrid();
    void slotPopupScaleThumbs();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Thumbnails made in the background show as they arrive: the grid's thumbnail cells and the
    // cards on screen whose records got theirs are repainted, a few times a second at most.
    void thumbnailsArrived(int recordIndex);
    void repaintArrivedThumbnails();
    void popUpBelow(QWidget *anchor);
    void sizePanes();
    void buildDefaultCard();
    void setCards(std::vector<viewListItemData> cards);

    iconDelegate *m_iconDelegate = nullptr;  // owned
    CGridDelegate *m_cellDelegate = nullptr; // owned
    QIcon *m_placeholder = nullptr;          // owned
    CDataFile *m_document = nullptr;         // not owned
    CAppSettings *m_settings = nullptr;      // not owned
    const CDataFile::sFormulaElement *m_searchParameters = nullptr; // the controller's
    viewItemDelegate *m_cardDelegate = nullptr;                     // owned
    viewListModel *m_model = nullptr;                               // owned
    CReportCreatorWin *m_templateHolder = nullptr;                  // owned, never shown
    // The records behind the model's list; the model holds pointers into this, so it is
    // replaced only while the model is empty.
    std::vector<viewListItemData> m_cards;
    QHash<int, int> m_cardOfRecord;          // record index -> card row
    QSet<int> m_arrivedThumbnails;           // record indexes, until the next repaint
    QTimer m_arrivalRepaint;
    CCardSettings m_cardSettings;
    QImage m_arrow;
    QPointer<CMenu> m_popup;                 // its parent is the pane's grandparent, when there is one
    QPointer<AweasomePushButton> m_rowHeightButton;
    QPointer<AweasomePushButton> m_cardButton;
    int m_rowHeight = 22;
    int m_statusStrip = 0;
};
