#pragma once

#include "CDataFile.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class AweasomePushButton;
class CAppSettings;
class CDataGrid;
class CGridDelegate;
class CMenu;
class CStorage;
class PixLabel;
class QIcon;
class QLabel;
class QSlider;
class iconDelegate;

// The left pane of the main window: the item grid over a plain background widget, the scale
// pop-up the ribbon opens for the grid's row height, and the drop target for image files that
// become new items. The controller fills the grid and decides what is visible; the pane never
// switches by itself.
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

signals:
    void pleaseCrateItemsFromImages(QStringList paths);

public slots:
    void slotPopupScaleGrid();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void popUpBelow(QWidget *anchor);

    iconDelegate *m_iconDelegate = nullptr;  // owned
    CGridDelegate *m_cellDelegate = nullptr; // owned
    QIcon *m_placeholder = nullptr;          // owned
    CDataFile *m_document = nullptr;         // not owned
    CAppSettings *m_settings = nullptr;      // not owned
    QPointer<CMenu> m_popup;                 // its parent is the pane's grandparent, when there is one
    QPointer<AweasomePushButton> m_rowHeightButton;
    QPointer<AweasomePushButton> m_cardButton;
    int m_rowHeight = 22;
};
