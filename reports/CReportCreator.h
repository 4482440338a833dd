#pragma once

#include "background.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class AweasomeTreeWidget;
class CAppSettings;
class CDataFile;
class CILItem;
class CIconList;
class CPropertiesWidget;
class CREPage;
class CREPageItem;
class CReportCreatorW1;
class CReportCreatorW2;
class CReportCreatorW3;
class CReportPE;
class CReportPEPages;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;

// The body of the report and card creator window (CReportCreatorWin): the page editor view,
// which owns the template being edited, the tool box whose entries are dropped onto the page,
// the pages and blocks panel, the property table, the tool bar and Save and Close.
//
// Report mode (`cardsMode` 0) edits a template file in the document's image folder; cards mode
// (1) edits one entry of the document's card-template list, in memory. Printing and the card
// view also build the window without ever showing it, only as a holder of the view, so
// construction shows nothing and asks nothing.
class CReportCreator : public QWidget
{
    Q_OBJECT
public:
    CReportCreator(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode);
    ~CReportCreator() override;

    // The tool codes of the tool box's entries (Qt::UserRole of column 0). A field entry's code
    // is its position in the document's field list + 1.
    enum ToolCode {
        PageNumberTool = 1000,
        DateTool = 1001,
        DbNameTool = 1002,
        TextTool = 2000,
        ImageTool = 2001,
        BarcodeTool = 2002
    };

    int cardsMode;
    // The card background last chosen with "Set Background"; mode -1 while nothing was chosen.
    ::background background{QColor(255, 255, 255), QImage(), -1};
    int cardIndex = -1; // the edited card's position in the card-template list; -1 not stored yet
    int unsaved = -1;   // 0 once a save succeeded: callers read it as "the user saved"
    CDataFile *doc;           // not owned
    CAppSettings *settings;   // not owned
    QPushButton *saveButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *zoomInButton = nullptr;
    QPushButton *zoomOutButton = nullptr;
    QPushButton *zoomNormalButton = nullptr;
    QPushButton *propertiesButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *gridButton = nullptr;
    QPushButton *snapButton = nullptr;
    QPushButton *boundariesButton = nullptr;
    QPushButton *frontButton = nullptr;
    QPushButton *backButton = nullptr;
    QSplitter *splitter = nullptr;
    CReportCreatorW1 *leftPane = nullptr;
    CReportCreatorW2 *centrePane = nullptr;
    CReportCreatorW3 *rightPane = nullptr;
    AweasomeTreeWidget *toolBox = nullptr;
    QLabel *fieldsLabel = nullptr;
    QLabel *propertiesLabel = nullptr;
    CReportPE *view = nullptr;
    CPropertiesWidget *propertiesWidget = nullptr;
    CReportPEPages *pagesPanel = nullptr;
    QList<QTreeWidgetItem *> toolItems; // the entries, not the group items, in creation order
    QStringList barcodeFieldKeys; // listed fields a barcode may show: no Rating, Image List, Icon
    QStringList fieldKeys;        // listed fields a field element may show: no Image List, Icon
    bool altHeld = false;

    // The tool box's groups.
    QTreeWidgetItem *dataGroup = nullptr;
    QTreeWidgetItem *variablesGroup = nullptr;
    QTreeWidgetItem *objectsGroup = nullptr;

    // ---- page and block commands (CReportCreator_pages.cpp) ----
    // The panel's buttons enabled as the template and the selection allow.
    void updateButtonStates();
    // The panel's tiles refilled from the template, after a caller loaded one or changed pages.
    void refreshPanels();
    // The tiles of both lists rebuilt from the first page group and the blocks; no selection.
    void refillPageLists();
    // The template's pages and blocks put in the order their tiles stand in.
    void syncPageOrder();
    void syncBlockOrder();

    // Takes the template as it stands for what its file or card holds, as after loading it:
    // Close then asks only once something changed.
    void markStored();
    // The template as markStored or the last save wrote it.
    const QByteArray &storedBytes() const { return savedBytes; }
    // Whether the design differs from what markStored or the last save took (always true while
    // neither happened): closing the window then asks.
    bool designChanged();
    // Writes the template to its file or into the card list; false (after the message) when
    // nothing was stored.
    bool saveTemplate();

public slots:
    // ---- saving and closing (CReportCreator_save.cpp) ----
    void OnCancel();
    void OnOk();
    // ---- template properties (CReportCreator_properties.cpp) ----
    void OnProperties();
    void slotOnBackground();
    // ---- the tool box and the page (CReportCreator_drop.cpp) ----
    void OnDelete();
    void OnAddField(QPoint pos);
    // ---- element properties (CReportCreator_properties.cpp) ----
    void OnPageSelectionChanged();
    void OnPropertyChanged();
    // ---- page and block commands (CReportCreator_pages.cpp) ----
    void OnBlockItemDropped(CILItem *tile, QPoint globalPos);
    // ---- layout (CReportCreator.cpp) ----
    void OnUpdateWidgetGeometry();
    // ---- page and block commands (CReportCreator_pages.cpp) ----
    void OnAddBlock();
    void OnDelBlock();
    void OnBlockProp();
    void OnAddPage();
    void OnDelPage();
    void OnPageProp();
    void OnListDrop();
    void OnBlockDrop();
    void OnPageSelected(CILItem *tile);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // ---- construction and layout (CReportCreator.cpp) ----
    void buildToolBar();
    void buildToolBox();
    void connectPanel();
    void applyStyles();
    void placeWindow();
    QPushButton *makeToolButton(const QString &icon, const QString &toolTip);

    // ---- the tool box and the page (CReportCreator_drop.cpp) ----
    void addFieldElement(int fieldIndex, QPoint pos, int pointSize);
    void addVariableElement(int code, QPoint pos, int pointSize);
    void addObjectElement(int code, QPoint pos, int pointSize);

    // ---- element properties (CReportCreator_properties.cpp) ----
    // Applies the field-value element's "Field" row at position `row` to `content`; *changed
    // tells whether the key changed, after which the rows no longer fit the element.
    void applyFieldChoice(CREPageItem *content, CPropertiesWidget *table, int row, bool *changed);
    // The one selected frame of the current page, or null.
    CREPageItem *singleSelectedFrame() const;

    // ---- page and block commands (CReportCreator_pages.cpp) ----
    // Makes `page` the one shown; the page left behind gets its preview drawn again, and the
    // references to it (when it is a block) show that preview.
    void showPage(CREPage *page);
    // A page or block just added to the template: its tile alone selected (in `list`), and shown.
    void showAdded(CREPage *page, CIconList *list, CIconList *other);
    // Every block reference to `block` shows its current preview.
    void refreshReferencePreviews(CREPage *block);
    // The properties dialog for the page or block of `tile`; pages also get their repeat count.
    void editPageProperties(CILItem *tile, bool isPage);

    // ---- saving and closing (CReportCreator_save.cpp) ----
    // The template as the file holds it; false when the view cannot write it.
    bool templateBytes(QByteArray *bytes);
    // Writes the template into the report folder under the view's file name; on failure
    // `why` names the file (or what is missing) and the reason.
    bool saveReportFile(const QByteArray &bytes, QString *why);
    // "Can't save report!" with `why` on the lines below.
    void saveFailed(const QString &why);
    void closeWindow();

    // The template's bytes at the last successful save or load; Close asks while they differ,
    // and always while neither happened.
    QByteArray savedBytes;
    bool stored = false;
};
