#pragma once

#include "AddOnLists.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "ReplyLimits.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QStringView>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AweasomeAction;
class AweasomePopupMenu;
class AweasomePushButton;
class CItemPreview;
class CListWidget;
class COpenFileDlgWin;
class EmptySpace;
class MyTableWidgetItem;
class QAction;
class AweasomePopupMenuColumnar;
class CAppSettings;
class CCategoryList;
class CProgressDialog;
class CStatusWidget;
class CTab;
class CWebPage;
class LongJob;
class QPrinter;
class QHBoxLayout;
class QActionGroup;
class QHeaderView;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QTableWidget;
class QTableWidgetItem;
class QTextDocument;
class QMouseEvent;
class NetworkOnDemand;
class QNetworkReply;
class QVBoxLayout;

// The controller of the application: the only child of the main window. It owns the
// settings, the image store and the document, builds the panes and the status line, and
// carries every command as a slot. Its implementation is spread over CCollector_*.cpp by
// concern.
class CCollector : public QWidget
{
    Q_OBJECT
public:
    explicit CCollector(QWidget *parent = nullptr);
    // Writes the window geometry and the splitter sizes into the settings and saves them.
    ~CCollector() override;

    // Shows one widget in the content area under the ribbon. Whatever was shown there is
    // hidden and taken out, never deleted; a null widget leaves the area empty.
    void addWidgetRedesignContentLayput(QWidget *wgt);

    // The program the ".znt" file association starts: the running executable, unless a
    // test has named another.
    static QString programPath();
    static void setProgramPath(const QString &path);
    // Whether a new controller starts its deferred start (on unless a test turns it off: the
    // start opens the database manager, which a test of something else does not answer).
    static void setDeferredStartEnabled(bool enabled);
    static bool deferredStartEnabled();
    // Starts the deferred start by hand, for a controller built with it off.
    void startDeferredStart();

    QHBoxLayout *mainLayout = nullptr;
    QWidget *contentArea = nullptr;
    QHBoxLayout *contentAreaLayout = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    int topBarHeight = 60; // fixed height of the ribbon
    int logicalScreenWidth = 0;
    bool isParentMaximized = false;
    CTab *ribbon = nullptr;
    QSplitter *outerSplitter = nullptr;
    QSplitter *innerSplitter = nullptr;
    CStatusWidget *stat = nullptr;
    CAppSettings *settings = nullptr;              // a Qt child
    CStorage::sImageSettings *imageSettings = nullptr; // owned
    CStorage *m_pStorage = nullptr;                // a Qt child
    CDataFile *datafile = nullptr;                 // owned
    CDataFile::sdocdata *doc = nullptr;            // datafile's doc
    int thumbSize = 64;
    CProgressDialog *loadingBarData = nullptr;
    CDataFile::sFormulaElement fastSearchParam;
    AweasomePopupMenuColumnar *fieldListMenu = nullptr; // no parent, owned
    AweasomePopupMenu *cardTemplatePopup = nullptr;

    // The item grid (CCollector_grid.cpp).
    CListWidget *listWidget = nullptr;
    CCategoryList *catList = nullptr;
    // Rebuilds the grid's columns and rows from the document; `text` labels the progress dialog.
    void refillViews(bool keepSort, bool showProgress, const QString &text);
    // The same refill for a command that shows a progress window of its own: `step` is given
    // the refill's progress (0 to 100) at every hundredth of the items and between the steps
    // after them, and lets the events through, so that the window keeps repainting.
    void refillViews(bool keepSort, const std::function<void(double percent)> &step);
    // What a command that only adds items notes before it writes anything: where its items
    // begin in the record list and the item change mark. The refresh after it
    // (refreshViewsAfterAdding) takes the grid's rows of the items already there as they
    // stand, and makes only the added items' rows.
    struct ItemsAdding
    {
        int firstRecord = 0;
        quint64 markBefore = 0;
    };
    ItemsAdding startAddingItems() const;
    // The refresh after such a command, the grid keeping its sort (`step` as refillViews
    // takes it, or none): the grid, the category menu and tree, and the cards when shown.
    void refreshViewsAfterAdding(const ItemsAdding &adding, const std::function<void(double percent)> &step = {});
    // Fills grid row `row` from record `recordIndex`; nothing when there is no such record.
    void fillItemRow(int row, int recordIndex);
    void setItemCell(int row, int column, int recordIndex, const QString &text, const QVariant &sortValue);
    // True while refillViews runs: the handler of the header's sortIndicatorChanged ignores
    // the indicator changes the refill makes itself.
    bool isRefillingGrid() const { return m_refillingGrid; }
    // What the last refill did with the rows it listed: made anew (an item with no row and no
    // parked row), compared with their items, or taken as they stood.
    struct GridFillCounts
    {
        int made = 0;
        int compared = 0;
        int taken = 0;
    };
    GridFillCounts lastGridFill() const { return m_lastGridFill; }

public slots:
    // Category manager command (CCollector_categories.cpp): edits the Tags fields' values,
    // then the views and the entry form follow them.
    void OnCategoryManager();

public:
    // The category tree's field menu ends with this entry, which runs OnCategoryManager.
    AweasomeAction *categoryManagerEntry = nullptr;
    void addCategoryManagerEntry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // First start and shipped files (CCollector_firststart.cpp).
    void copySamplesOnFirstStart();
    void installShippedParsers();
    void installPreviewTemplates();

    // File association (CCollector_association.cpp).
    void writeFileAssociation();
    void runDesktopDatabaseTool(const QString &tool, const QString &folder);
    void waitForDesktopDatabaseTools();

    // The list pane and the category tree (CCollector_grid.cpp).
    void buildGridPanes();
    bool m_reverseAuthorNames = false; // "rew_author_name", as of the last refill
    bool m_refillingGrid = false;
    GridFillCounts m_lastGridFill;
    // The step the next refillViews reports its progress to (see the overload with a step).
    std::function<void(double)> m_refillStep;
    // The items the command before the next refill added, and nothing else it wrote; null
    // for any other refill.
    const ItemsAdding *m_refillAdding = nullptr;
    // After such a command: when what the grid showed was current before it began, it is
    // current still (the items it added have no rows yet).
    void keepGridMarksOverAdding(const ItemsAdding &adding);
    // No record before `firstRecord` has formulas that working them out would change.
    bool noFormulasDueBefore(int firstRecord) const;
    // Set while a collection is opened: the card view is built once, at the end of the open.
    bool m_holdCards = false;
    bool m_cardsHeld = false;
    // Texts of recurring values, shared by the cells of one refill; null outside a refill.
    struct GridTexts;
    GridTexts *m_gridTexts = nullptr;
    void startRefillOverCells(QTableWidget *grid);
    // The rows of a refill, their cells taken over from the previous fill where it had them.
    // `progress`, when given, is called with the share of rows taken so far, at every
    // hundredth of them: it may let events through (the model says nothing meanwhile).
    struct GridRows;
    void takeGridRows(QTableWidget *grid, GridRows *rows, const std::function<void(double)> &progress);
    void fillGridRow(GridRows *rows, int slot, int recordIndex, const std::vector<bool> &made);
    // Places the rows in the table's order, reporting them together. `progress`, when given,
    // is called with the share of rows placed so far: it may let events through, and every
    // row placed before it is reported first.
    void placeGridRows(QTableWidget *grid, GridRows *rows, int sortColumn, Qt::SortOrder order,
                       const std::vector<bool> &made, const std::function<void(double)> &progress);
    // The display text and sort value of column `column` for a record; false when the
    // record has no value there (the grid has no cell there).
    bool gridCellValues(CDataFile::slinedata *record, int column, QString *text, QVariant *sortValue);
    // Whether a cell a fill wrote for column `column` still shows the record's value, so that
    // it can stay as it is, under the settings it was made with. Texts of several values (tags,
    // authors, locations) are compared with the values without being made; a currency Formula
    // with a result text, whose number the cell does not hold, is made again. Where the cell's
    // texts are the item's own string (a String, Text, Category or result text), `same` is
    // pointed at that string.
    bool gridCellCurrent(const MyTableWidgetItem *cell, CDataFile::slinedata *record, int column,
                         const QString **same) const;
    // Everything besides a record's own values that its cells' texts follow from: the listed
    // fields, the date and number formats, the authors' order. Cells are kept as they are
    // only while it stays the same.
    QByteArray gridFillSettings() const;
    QByteArray m_gridFillSettings;
    // The item change mark (ItemChangeMark) at which the last fill's cells showed their items,
    // under the search folding below; 0 when not known (a fill cut short, or items changed
    // while it ran). While the mark stands, a later fill takes those cells as they are.
    quint64 m_gridCellsMark = 0;
    bool m_gridCellsFolding = false;
    // Makes the cells of a column the last fill left out (CDataGrid::makeColumnCells).
    void makeGridColumnCells(int column);
    // The place of every item in the order of the last fill that listed them all, sorted by
    // `column` (by record index; `from` a copy of the record list, shared while unchanged).
    // A fill that writes none of its listed rows' sort cells takes their order from it.
    struct GridOrder
    {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        int subColumn = -1; // the sub-sort the order was taken with; -1 none
        Qt::SortOrder subOrder = Qt::AscendingOrder;
        QList<CDataFile::slinedata *> from;
        std::vector<int> rankOfRecord;
        // Sorted by a header click: the ranks are the grid's rows as the next fill takes them.
        bool fromGridRows = false;
    };
    GridOrder m_gridOrder;
    void forgetGridOrder();
    // After the grid's rows were sorted by `column` (and the sub-sort) in place: while they list
    // every item, their order is the one a later fill of the same sort takes over. The next fill
    // reads it from the rows it takes (a click itself reads none of them).
    void takeGridOrderFromRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder);
    // The grid column and direction of the sub-sort the document keeps ("subSortingId",
    // "subSortingIdAZ"); column -1 when there is none or no listed field has its key.
    void gridSubSort(int *column, Qt::SortOrder *order) const;

    // The scheme switch of OnApplyStyle; without rebuildForm the entry form is left for the
    // caller to rebuild (opening a collection rebuilds it anyway).
    void applyScheme(int a, bool setchecked, bool rebuildForm);
    bool m_checkingSchemeEntry = false;

    // Keeps the status line where it hides nothing the user reads: in the strip that the list
    // pane leaves free under its grid and cards; on the start page at the right of the bottom
    // strip, whose left shows the chosen collection's path.
    void placeStatusLine();
    // The status line's text and rows follow the interface scale; the list pane's strip
    // follows the status line.
    void scaleStatusLine();

    // ---- The preview pane and its template menu (CCollector_templates.cpp) ----------------
public:
    CItemPreview *itemPreview = nullptr;
    QMenu *templateMenu = nullptr;               // "Style"; the template list is built only with it
    QActionGroup *templateActionGroup = nullptr; // the list's entries, exclusive

public slots:
    // Refills the ribbon's Details menu: its layout Manager entry, a separator, "Default" and
    // one entry per preview template, the current layout's template checked.
    void OnUpdateTemplatesSet();
    // The checked entry becomes the current layout's template and the page is compiled again.
    void OnTemplateSelected();
    // Pops up the preview's "Layout" menu, rebuilt first, at the pointer (a right click on the
    // preview runs it).
    void OnLayoutSettings();

private:
    void buildPreviewPane();
    QList<QPointer<AweasomeAction>> templateEntries; // made by the last refill

    // ---- Saving and autosave (CCollector_save.cpp) ----------------------------------------
public slots:
    void OnSaveDoc();
    void OnSaveCopy(bool isTemplate = false);
    void OnSaveTemplate();
    // The autosave timer runs both on every timeout, OnSaveAfterClosing first.
    void OnAutoSave();
    void OnSaveAfterClosing();

public:
    // Writes the document through "<name>.tmp" and keeps the previous file as "<name>.000".
    // False after a failure, which the user has been told of; the file and its ".000" are
    // then as they were and the document stays modified. As a template it writes the
    // structure without items and gives the document its own identity back either way.
    // A file made new (a copy's) gets `newFileMode` where it is not -1. A progress window shown
    // by the caller follows the items written and lets events through (the caller runs a
    // LongJob and keeps the main window's input off meanwhile); it is hidden before a failure's box.
    bool saveDocument(bool asTemplate, int newFileMode = -1, CProgressDialog *progress = nullptr);
    // Suspensions nest: every stopAutoSave is paired with one restartAutoSave, and autosave
    // runs again only when the last one has ended. The restart takes up a changed period
    // and saves at once when a save fell due meanwhile.
    void stopAutoSave();
    void restartAutoSave();
    bool isAutoSaveSuspended() const { return autoSaveSuspensions > 0; }
    // Writes the sort of gridHeader and the category choice of catList into the document;
    // a pane not built yet leaves the document's value as it is.
    void storeSortAndCategory();

    QTimer *autoSaveTimer = nullptr;
    QHeaderView *gridHeader = nullptr; // the item grid's header, once the grid is built

private:
    // The view state every save stores: pane sizes, colour scheme, thumbnail size, sort and
    // category choice.
    void storeViewState();
    // "Can't save DB!", with the path and the system's reason under it where they are known.
    void reportSaveFailure(const QString &path, const QString &reason);
    // The answer to "where does Save as write": the copy's path, or empty when the command
    // ends here (cancelled, a name that is no name, or the user kept an existing collection).
    QString chooseCopyPath(bool isTemplate);

    struct DocumentIdentity
    {
        QString fileName;       // with its extension
        QString folder;
        QString baseName;       // the document's own fileName, which a save sets
        QString documentFolder; // which a save sets too
        QString cfuid;
        QString docName;
        QString imagesPath;
        QString cachePath;
    };
    DocumentIdentity currentIdentity() const;
    void restoreIdentity(const DocumentIdentity &identity);
    // Save as onto a collection that exists (its file, its image folder or both at `path`) from
    // the collection file `from`: the copy of `oldImages` and the file are made in a hidden work
    // folder beside it, and the collection's picture folder and file are swapped for them under
    // a journal only once both are whole (CDataFile::CopySwap), so that the next open finishes a
    // swap a killed program left. A failure leaves that collection as it was and says why.
    // `stopped`: a test stopped a step as if the program were killed there, and what was made
    // stays. The copy's file gets `fileMode` (-1: the process's default) before the swap narrows
    // it to what the replaced file showed.
    bool saveCopyOver(const QString &path, const QString &from, const QString &oldImages, int fileMode,
                      bool *stopped);

    int autoSaveSuspensions = 0;
    bool autoSaveRunning = false;
    DocumentIdentity templateStash;
    // ---- Filters and the tags filter (CCollector_filters.cpp) ----------------------------
public slots:
    // Runs the filter editor; the row chosen there becomes the current filter ("filterId",
    // "lastFilterId") and the views are refilled.
    void OnFilter();
    // Runs the tags dialog; its choice is kept in "tagFilterEna" and "filterEnaAndVal" and
    // the views are refilled.
    void OnTagsTrig();

private:
    // The refill both commands end with: the grid keeping its sort, then the category menu.
    void refreshAfterFilterChange();

    // ---- The entry window (CCollector_entry.cpp) ------------------------------------------
public:
    // The entry window of the open document, made once and reused by every item edit; owned.
    class CEntryDlgWin *edlg = nullptr;
    // Replaces the kept entry window by a new one for the open document; the web-search page
    // of the old one goes on in the new one.
    void rebuildEntryWindow();
    // The controller's own teardown of the window.
    void deleteEntryWindow();
    // One modal run of the kept window, once the caller has filled its form; autosave waits
    // meanwhile. The form's exit code: -1 when it was closed without saving.
    int runEntryWindow(bool saveWithoutClosing);

    // ---- Item commands (CCollector_items.cpp) ----------------------------------------------
public slots:
    // One new item, or with isMassEdit the records at the positions in listId edited at once.
    // With isWeb the record comes from the add-from-web dialog; closed without a record, the
    // command ends there.
    void OnAddItem(bool isMassEdit = false, QList<int> *listId = nullptr, bool isWeb = false,
                   bool doOnOkNoExit = true);
    void OnAddItemNoWeb();
    // Stops the form's camera, then adds one item through the add-from-web dialog.
    void OnAddItemWeb();
    // A mass edit of the selected rows' records; a single row is the grid's own edit.
    void OnEditItem();
    void OnEditItems();
    void OnDelItem();
    // Shows the copy's progress window; the copy runs once it is on screen.
    void OnCopyItem();
    void OnCopyItemContinue();
    // Selects the row of the record at position id.
    void onSelectItem(int id);
    // The statistics of the selected rows' items, or with isVis of every row's, in the
    // preview's statistics pane (CCollector_stats.cpp); a hidden pane takes them up when it is
    // next shown.
    void OnCalcSelectedItemsStat(bool isVis);
    void OnCalcSelectedItemsStat();
    void OnCalcVisibleItemsStat();
    // The Statistic Manager over the preview's statistics (CCollector_stats.cpp), placed at the
    // main window's corner (kept on the positive side of the desktop), with autosave held while
    // it is open.
    void OnStatisticManager();

public:
    CProgressDialog *copyProgress = nullptr; // only while a copy runs

private:
    // Runs the add-from-web dialog; the record it prepared, or null when it added nothing
    // (a record it left behind then freed).
    CDataFile::slinedata *runAddFromWeb();
    // Where the store stands before a new item is prepared: the next picture id and its folder.
    struct PictureMark
    {
        int nextId = -1;
        QString folder;
    };
    PictureMark pictureMark() const;
    // A new item that was not added leaves no pictures behind: the files the store wrote since
    // `mark` (for the item, by the add dialog or the entry form) that no item and not the
    // template refers to are removed.
    void dropPicturesSince(const PictureMark &mark);
    // Positions of the records of the rows whose first cell is selected, top to bottom; rows
    // naming no record are skipped. *lastRow: the last such row, -1 when none.
    QList<int> selectedRecordPositions(int *lastRow = nullptr) const;
    // The delete command's question for the records at `positions`.
    QString deleteQuestion(const QList<int> &positions) const;
    // The refresh after records changed: the grid keeping its sort, then the category menu.
    void refreshViewsAfterItemChange();
    // The preview's statistics after values changed: settings read again, cache trimmed
    // without force, recomputed.
    void refreshStatistics();
    // Closes a fast-edit panel that has lost its form.
    bool fastEditShown() const;
    void runFastEditCheck(bool wasShown);
    // The thumbnails of the record at `position`, from its first Icon and Image List fields.
    // `inBackground`: files missing are made by the store's workers, the views told as each
    // arrives (copies of many items), instead of on this thread now.
    void buildRecordThumbnails(int position, bool inBackground = false);
    // A new record (next item id, no static id) with every value of `source`, its texts' search
    // copies included and its pictures stored as files of its own; not yet in the document.
    // `pictures`: the copy's pictures are queued there (CDataFile::copyRecordValues).
    CDataFile::slinedata *copyOfRecord(const CDataFile::slinedata *source, CProgressDialog *progress,
                                       CDataFile::PictureCopies *pictures = nullptr);

    // ---- Fast edit and the embedded entry form (CCollector_fastedit.cpp) ---------------------
public slots:
    // Shows the item of the grid's current row in the form embedded under the preview, after
    // writing the item shown before.
    void OnFastEdit(bool showHiddenButtons = false);
    // Deletes the entry window; its web-search page is kept for the next one.
    void deleteEdlg();
    // Hands the kept web-search page to the entry window's form.
    void initWview();

public:
    // The one autosave suspension fast edit holds while its form is embedded.
    bool holdsFastEditSuspension() const { return fastEditSuspended; }
    class MyQWebEnginePage *keptWebPage() const;

private slots:
    void releaseFastEditSuspension();
    // The list gets back the width fast edit took for its form, unless the user has moved the
    // divider since.
    void restoreListWidth();
    // A value the embedded form wrote is a change of the collection; only showing an item in
    // the form is none.
    void onFastEditRecordChanged(CDataFile::slinedata *record);
    // Delete or Backspace that no field of the embedded form used deletes the chosen items,
    // as from the list.
    void onFastEditKeyNotUsed(QKeyEvent *event);

private:
    // Writes the form into the record it shows and refreshes that record's row, when the
    // record is still one of the document's.
    void finishPreviousFastEdit();
    // Before anything that ends fast edit asks about unsaved changes, refills or replaces its
    // form, or saves: what the embedded form holds (typed and not yet written) goes into its
    // item first, so the question and the file see it. Nothing is written, and nothing marked,
    // while the form shows its item as stored.
    void writePendingFastEdit();
    // The form in the fast-edit panel shows typing not yet written into its item: the "*"
    // stands for it, as closing would ask about it.
    bool fastEditHoldsTyping() const;
    // Whether a hand-off must wait: a modal command runs. Fast edit's own hold is no command.
    bool handOffMustWait() const;
    // Asks about unsaved work with autosave held, so no timeout answers it meanwhile; after No
    // a save that fell due is dropped as well. Returns askQuestion's answer.
    int askAboutUnsavedWork(const QString &question, bool centre = false);
    // With the list and the preview side by side, gives the preview the width the form's first
    // page needs, the list keeping at least a third of the two.
    void widenPreviewForForm();
    // The keys that add and copy items act from fast edit's form as from the list.
    void makeFastEditKeys();
    QPointer<class MyQWebEnginePage> m_keptWebPage;
    bool fastEditSuspended = false;
    // The divider's sizes before and after widenPreviewForForm moved it; empty when it did not.
    QList<int> splitBeforeFastEdit;
    QList<int> splitForFastEdit;

    // ---- Opening, creating and closing collections (CCollector_documents.cpp), the view state
    // a document keeps (CCollector_viewstate.cpp), the deferred start and the window title
    // (CCollector_start.cpp) -----------------------------------------------------------------
public slots:
    // With isSkipDlg false the user picks a collection in the database manager; with true the
    // file the document names already is loaded directly.
    void OnOpenDoc(bool isSkipDlg = false);
    // With isTemlate true the collection is made from templateBytes and templateFiles.
    void OnNewDoc(bool isTemlate = false);
    // The database manager's New: ends the manager's run with its "new collection" result.
    void onCreateNew();
    // Offers to save a modified collection. False when the program must not end: a save was
    // wanted and failed, so the collection stays open and modified. The main window refuses
    // its close on false; on true the running event loop ends with code 0. While a job runs
    // (runningJob) it first asks whether to stop it and is false: with Yes the job is stopped
    // and exitAfterJob follows once it has ended.
    bool OnExit();
    void OnOVTimer();
    void updateZtTitle();
    // Titles the main window with the open collection's name, and a "*" while it holds unsaved
    // changes; with none open, with the controller's title alone. Commands set the collection's
    // modified flag directly, without repainting the controller: each change of the flag runs
    // this, as well as every paint and the closing of a collection.
    void refreshWindowTitle();

public:
    // The job running with events let through, null when none (LongJob sets it).
    LongJob *runningJob = nullptr;
    // A close asked for the running job to stop: exitAfterJob is emitted when it has ended.
    bool exitAfterJobEnds = false;

signals:
    // Emitted by OnExit when it refuses to let the program end.
    void exitRefused();
    // The job that a close stopped has ended: the window closes again.
    void exitAfterJob();

public:
    // Reads the file that the document names into it. A file that cannot be opened, is
    // foreign, newer or damaged, or whose password is not given, leaves the document as it
    // was and answers false after telling the user.
    bool loadDocument(bool showProgress);
    // Reads the collection the document was just saved to back into it, the reading shown in
    // `progress` (a window the caller shows). When the file's head counts as many items as the
    // document holds, the items in memory are let go before the file is read: it holds every
    // one of them. When the file then cannot be read (the message says why) the document is
    // left without items, and the caller closes it.
    bool readBackDocument(CProgressDialog *progress);
    // The status line after a load: "Loading database...done", then, when the load's formulas
    // were stopped by their Cancel, that the items not reached show their stored values.
    void showLoadedMessage();
    // Runs the new-collection wizard in a folder the user picks; false when cancelled.
    bool createDatabase(bool fromTemplate);
    // Offers to translate the field names (and Category values) into the interface language.
    bool localizeFieldNames();

    // A complete collection file and the files that go with it, handed over by the template
    // browser for OnNewDoc(true); emptied after use.
    QByteArray templateBytes;
    QList<QPair<QString, QByteArray>> templateFiles;
    // The category choice the grid was last refilled for; a sentinel after the manager was
    // closed without a choice, so that the next choice counts as a change.
    QString categoryMemoValue;
    int categoryMemoIndex = -1;
    QString windowTitleText;
    QTimer *deferredStartTimer = nullptr;
    int startTickCount = 0;

private:
    // Steps of OnOpenDoc.
    int runDatabaseManager(QString *chosenPath, bool *passwordChecked);
    void restoreViewState();
    void restoreTagFilter();
    void restoreFastSearchParam();
    void restoreGeometry();
    void restoreSort();
    void runDailyBackup();
    // Opening a collection whose image folder another collection file beside it uses too
    // says so once, naming that file.
    void warnOfSharedImages();
    // No file under path, but a whole copy lies beside it (the previous version a save keeps,
    // or the new file of a save cut off): asks whether to put it back, saying which it is.
    // Back: the name holds a file again (the copy, or one that came under the name meanwhile,
    // which is kept); Said: the copy could not be put back, and the user has been told why;
    // None: nothing was put back (no whole copy, or the user said no).
    enum class LeftoverCopy { None, Back, Said };
    LeftoverCopy offerLeftoverCopy(const QString &path);
    void rebuildEmbeddedEntryForm();
    // chosenCount: the pictures per item are the count the structure dialog or the wizard has
    // just put into the document; otherwise every picture, as a collection's reading sets.
    void copyImageOptions(bool chosenCount = false);
    // What No to the question does with the changes: drop them at once (the collection read
    // again from its file), or keep them in the window where no later save can follow (the
    // program's end) or where No means "not now" rather than "never".
    enum class RefusedChanges { drop, keep };
    // Asks "save changes?" about a modified collection (with `question`); false when a Yes was
    // followed by a failed save, or the box was closed without an answer: the command must stop.
    bool offerToSave(const QString &question, RefusedChanges refused = RefusedChanges::drop);
    // The changes refused with No go: the collection is read again from its file; one that
    // cannot be read back is closed, so that nothing writes them under its name.
    void dropRefusedChanges();
    // OnOpenDoc's work; true when a collection was read from its file.
    bool openDocument(bool isSkipDlg);
    // Empties the ribbon's search box, its clear button with it.
    void clearSearchBox();
    // After a failed open the document names the last collection loaded or saved again (or
    // none), so nothing is ever written under the failed file's name.
    void forgetFailedOpen();
    // Opens the collection the document's names point at (named on the command line or handed
    // over by a second start); when that fails and nothing is open, shows the start page.
    void openNamedDocument();
    // Empties the document and forgets every collection it named.
    void abandonDocument();
    // The window that shows a collection being read ("Loading database...", not yet shown).
    std::unique_ptr<CProgressDialog> makeLoadingProgress();
    // loadDocument's and readBackDocument's work: the reading shown in `progress` when the
    // caller shows it or showProgress asks for it; with itemsFirst the items go first.
    bool readDocumentFile(CProgressDialog *progress, bool showProgress, bool itemsFirst);
    bool askDocumentPassword(const QString &path);
    // Writes the template's files into `folder`; names that would leave it are skipped.
    void writeTemplateFiles(const QString &folder);

    // The collection last loaded or saved: what a failed open returns to.
    DocumentIdentity lastGoodIdentity;
    bool hasLastGoodIdentity = false;
    // The file the open collection was read from (where it was opened through a link, the file
    // the link pointed to) and its mode then: a save that finds the file gone since gives the
    // new one that mode, not the default one.
    QString fileReadFrom;
    int fileModeAtRead = -1;
    // The manager has just checked this path's password; loadDocument does not ask again.
    QString passwordCheckedPath;
    bool deleteButtonConnected = false;

    // ---- New collections from a template: the "Create New" chooser and the on-line templates
    // (CCollector_chooser.cpp) ------------------------------------------------------------------
public slots:
    // Runs the chooser of how a new collection begins, then what was chosen in it once the
    // chooser is gone: the template browser, the wizard (plain or with the collection the
    // chooser read), or, after its close button, the database manager again.
    void slotCreatDBDialog();
    // Offers to save a modified collection, then runs the template site's browser; a template
    // downloaded there becomes a new collection through the wizard. Closing the browser before
    // any download brings the database manager back. Nothing happens without a site address.
    void OnLoadTemplate();

    // ---- Hand-off of a later start's arguments (CCollector_handoff.cpp) --------------------
public slots:
    // One payload of a later start (HandOffPayload): its document is taken when the list
    // holds at least the program path and a ".znt" document, once no modal command runs;
    // anything else is dropped without a word.
    void listenUPDParam(const QByteArray &payload);

private:
    // Listens to the process's serving instance, when there is one.
    void connectHandOff();
    void applyHandOff(const QByteArray &payload);
    // Hand-offs that came while a modal command ran; taken once it has ended.
    void takeWaitingHandOffs();
    bool handOffBusy = false;
    QList<QByteArray> handOffQueue;
    QList<QByteArray> handOffWaiting;

    // ---- Look-ups of the selected items on outside sites (CCollector_lookups.cpp) -------------
public slots:
    // The grid's current row on BidStart.
    void OnLookSW();
    // Up to ten selected rows, from the top, each on the eBay search address `domen`.
    void OnLookEBay(QString domen);
    void OnLookEBayCom();
    void OnLookEBayCoUk();
    void OnLookEBayFr();
    void OnLookEBayDe();
    void OnLookEBayEs();
    void OnLookEBayIt();
    // Up to ten selected rows, from the top, on Delcampe.
    void OnLookDelcampe();

private:
    // The search text of a row's item (its "id" String field, else its "title") and its
    // category text ("cat"); false when the row names no record or the collection has neither.
    bool lookUpTexts(int row, QString *search, QString *category) const;

    // ---- Search as you type and the search settings (CCollector_search.cpp) -----------------
public:
    // Selects the record of the grid's first row (in the current sort order). False when the
    // grid has no row, its first cell carries no item id, or no record has that id.
    bool selectFirsItem();

    int searchTimerId = -1;    // the running search delay timer, -1 when none
    bool searchFocus = false;  // the search box gets the keyboard focus back after the refill
    // The field list of the open "Search Settings" dialog; null while none is open.
    QPointer<class CheckBoxCEListWidget> searchFieldList;

public slots:
    // The search box text was edited: it becomes the Search filter, and the views follow
    // once the typing pauses.
    void slotOnSearch(QString val);
    void slotOnSearchSetting();
    // Runs the "Search Settings" dialog; 0 when it was answered with OK, and then the chosen
    // field keys and comparison code are filled in.
    int slotSearchSetting(QStringList &fieldId, CDataFile::FILTERS_OP &op);
    // "All" of the dialog (checks every field), despite the name.
    void OnClearSelSearchFiled();
    // "None" of the dialog (clears every field), despite the name.
    void OnSelAllSearchFiled();
    void ignoreDiaeresisChecked(bool checked);

protected:
    void timerEvent(QTimerEvent *event) override;

    // ---- The panes and their arrangement (CCollector_layout.cpp) ----------------------------
public slots:
    // Arranges the splitters as the first checked entry of the Layout list says and keeps
    // its index in the settings; nothing when no entry is checked.
    void OnLayoutChange();

private:
    // Puts the panes into the two splitters: the tree beside the views, the grid beside the
    // preview.
    void fillSplitters();
    // Checks the Layout entry the settings name and arranges the panes by it.
    void applyStoredLayout();
    // Clears the category tree's choice when the tree is out of sight, so that all items are
    // listed again.
    void dropHiddenCategoryChoice();

    // ---- The calculator's formula (CCollector_formula.cpp) ---------------------------------
public:
    // The field calculator's formula line while the calculator is open; null otherwise.
    QPointer<QLineEdit> calcFieldScriptLine;

public slots:
    // Edits the document property "calcFieldScript" in the script editor (as a formula) and
    // shows the result in the calculator's formula line when that is open.
    void OnShowFormulaEditor();

    // ---- Formula passes and what follows a change of values (CCollector_formula.cpp) ---------
public:
    // The Formula fields of every item a command wrote are computed again, and fast edit shows
    // its item as it now stands: the refill of the views does both (refillViews), the save the
    // first (saveDocument).
    void recalcChangedFormulas();
    // The form in the fast-edit panel shows its item again when items were written since it was
    // filled (a command's values, its formulas) and holds nothing typed and not yet written.
    void showFastEditItemAsStored();

private:
    // The window's part in a long pass of the formulas (CFormulaEngine::PassWindow): a progress
    // window with Cancel over the window, which answers meanwhile, or the progress window of the
    // command under way; autosave is held and a close asks to stop it, as for every long job.
    void installFormulaPassWindow();
    bool formulaPassTurn(int done, int total);
    void formulaPassEnded();
    // Says on the status line that a pass was stopped (its Cancel) before it reached every item.
    void noteFormulasLeft();
    std::unique_ptr<CProgressDialog> m_formulaProgress;
    std::unique_ptr<LongJob> m_formulaJob;
    QElapsedTimer m_formulaPassClock; // from the pass's first turn
    // The command's own progress window the pass reports to, and the line it showed before.
    QPointer<CProgressDialog> m_formulaShownProgress;
    QString m_formulaShownText;
    static QString formulaProgressText(int done, int total);
    // The item change mark when fast edit's form was last filled with its item.
    quint64 m_fastEditFilledAt = 0;

    // ---- Items from images and item series (CCollector_batch.cpp) ----------------------------
public:
    // The "Series" button; it has no place of its own on screen and stays hidden.
    class QToolButton *seriesButton = nullptr;
    // The image files and the progress window of the items-from-images run under way; empty and
    // null between runs.
    QStringList imagesToCreate;
    CProgressDialog *imagesProgress = nullptr;

public slots:
    // One new item per image file, its thumbnails built by tasks on the global pool in batches;
    // every task of the run has finished when this returns.
    void createItemFromImage(QStringList images);
    // One new item from one image file, appended; the future of its thumbnail task (an empty
    // one when the collection has no fields and nothing was made).
    QFuture<void> createItemFromImage(QString imagePath, int threadId);
    QFuture<void> createItemFromImage(QString imagePath);
    // A numbered series of copies of the item in the grid's current row.
    void OnAddSItem();

signals:
    // A batch of thumbnail tasks has finished, after `files` files of the run.
    void thumbnailBatchFinished(int files);

private:
    void buildSeriesButton();

    // ---- The field calculator and find-and-replace (CCollector_calc.cpp) --------------------
public slots:
    // Evaluates "calcFieldScript" for every item into the Number, Integer or Rating field the
    // user picks (kept as "calcFieldId").
    void OnFieldCalculator();
    // Find and replace in chosen String and Text fields of every item.
    void OnFieldReplace();

    // ---- Collection settings, the form and static ids (CCollector_structure.cpp) -----------
public slots:
    // Runs the "Database Settings" dialog and applies its choices to the store, the
    // thumbnails, the views and the entry form; with skipDialog the settings the document
    // holds are applied as they stand.
    void OnChangeStructure(bool skipDialog = false);
    // Asks before the form of a collection with a structure is changed (not for a new
    // collection's template, isTemplate).
    void OnEditTemplate(bool isTemplate = false);
    // A fresh static id: the clock mixed with three random draws and `id`.
    qint64 OnGenerateStaticID(int id);
    // Gives every record without a static id a fresh one that no other record has.
    void OnChectDBToUStaticID();

public:
    // After the form editor has applied a change to the document: saves it and reads it back
    // (a failed save keeps the change in memory, marked modified), then rebuilds the entry
    // window, the category menu and the views. Its progress window is `shown` (the one the
    // editor's Ok already stood behind) or one of its own; it is hidden at the end.
    void applyEditedTemplate(bool isTemplate, CProgressDialog *shown = nullptr);
    // Builds every record's thumbnails again; with newUid each record's Icon node gets a new
    // key first, so that cached thumbnails of the old quality are not taken up again.
    void addThumbToCash(bool newUid);

signals:
    // Emitted by addThumbToCash once every record's thumbnails are built.
    void thumbnailsRebuilt(bool newUid);

private:
    void refreshAfterStructureChange();

    // ---- Grid and card events, selection and navigation (CCollector_events.cpp), the ribbon's
    // sort lists (CCollector_sorting.cpp) ---------------------------------------------------
public slots:
    // Enables the commands that need a document, those that need a selection, and checks
    // Filter and TAGs by the document's filter state. Missing arguments are false.
    void updateControlStatus(bool isSelectedGrid, bool notSetTableFocus);
    void updateControlStatus(bool isSelectedGrid);
    void updateControlStatus();
    // Shows the record of the clicked row (the two-argument form only forwards).
    void OnGridItemChanged(QTableWidgetItem *item, QTableWidgetItem *prev);
    void OnGridItemChanged(QTableWidgetItem *item);
    // The grid's current row moved (click, keys, a step or the cards): the preview follows.
    void OnGridCurrentRowChanged();
    // Opens the record of the row in the entry window, modally.
    void OnGridItemDoubleClicked(QTableWidgetItem *item);
    // The header's menu: column alignment and column visibility (right button only).
    void OnGridMouseClick(QMouseEvent *event);
    // Sorts the grid by the column, the sub-sort list's column first, and keeps the lists in step.
    void OnGridMouseClicked(int column, Qt::SortOrder sortOrder);
    void OnClickColumnAlign();
    void OnGridRowListChange();
    void OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void OnSectionResized(int logicalIndex, int oldSize, int newSize);
    // The item menu for the selected rows (right button only).
    void OnGridListMouseClick(QMouseEvent *event);
    void OnThreeMouseContext(QPoint point);
    // Opens the grid's current row.
    void OnThumbItemDoubleClicked();
    // Opens from the category tree unless the one selected entry is a group.
    void OnThumbItemDoubleClickedCheck();
    // A category or an item chosen in the tree: the grid follows a changed choice, and an
    // item (id other than -1) becomes the grid's current row.
    void OnCatItemSelected(int id);
    void selectAllStart();
    void selectAllEnd();
    // Steps the open entry window to the previous row (the next with isReverse).
    void OnMoveLeft(bool isReverse);
    void OnMoveLeft();
    void OnMoveRight();
    void OnUpdateCellData(CDataFile::slinedata *ld);
    // Opens a picture of the preview, only from the open collection's image folder.
    void itemViewImageClicked(QString hostName, QString url);
    // Refills both sort lists from the grid's columns and selects the current sort and sub-sort.
    void slotSubSortingList();
    // Applies the sort list's choice to the grid.
    void slotSubSorting();

public:
    // The item id of the record last opened or stepped to in the entry window.
    int lastGridRow = -1;
    // Set by a step in the entry window; the next selection reloads the fast-edit panel.
    bool gridMoveFlag = false;
    // The record position handled by the last grid selection.
    int lastClickedRow = -1;
    // The record position the item preview shows, -1 for none: selecting the record already
    // shown does not render it again. Every loaded document starts with none.
    int currentItemMemo = -1;
    // The header menu's column entries (entry j is list column j) and its alignment group,
    // rebuilt on every opening.
    QList<AweasomeAction *> fieldListActions;
    QActionGroup *columnAlignGroup = nullptr;

private:
    QObject *fieldListEntries = nullptr; // owns the header menu's column entries
    // Set while the program itself shows, hides or sizes grid columns: those header changes
    // are not the user's and are not written into the document.
    bool columnsByProgram = false;
    // Connects the grid's, its header's and the category tree's signals to the slots above.
    void wireGridEvents();
    // The record position of a grid row by the item id of its first cell; -1 when the cell is
    // missing, carries no number, or names no record.
    int recordOfGridRow(int row, int *itemId = nullptr) const;
public:
    // The preview shows the item of the grid's current row, or the welcome page when no row is
    // current; `reload` renders the item again also when it is the one already shown.
    void showCurrentItem(bool reload = false);
    // After a search, a filter, the tags or the tree changed what the grid lists: the current
    // item stays current while it is listed; otherwise the first listed item becomes current,
    // highlighted and previewed, as after opening.
    void selectAfterListChange();
private:
    // The item id of the grid's current row, -1 for none.
    int currentGridItemId() const;
    // Makes the row of the item current and selected again after a refill, without the signals
    // of a user's selection; false when the refilled grid no longer lists the item.
    bool restoreCurrentItem(int itemId);

    // ---- Update check, server messages and the installer download (CCollector_update.cpp) ----
public:
    // Carry the update request and the server-message request; each holds a network manager
    // only while its request is under way.
    NetworkOnDemand *updateManager = nullptr;
    NetworkOnDemand *messageManager = nullptr;
    // Set by the start-up check: an up-to-date answer is then not reported.
    bool silentUpdateCheck = false;
    // Limits the wait for the installer's first data; the data itself may take its time.
    QTimer *installerTimer = nullptr;
    int installerGuardMs = 30000;
    // The largest installer taken, and the longest it may pause once it has started.
    qint64 installerMaxBytes = ReplyLimits::kInstallerBytes;
    int installerStallMs = ReplyLimits::kStallTimeoutMs;
    // The longest the update check and the server messages may take; a test may lower it.
    int serverReplyTimeoutMs = ReplyLimits::kShortTimeoutMs;

    // Each sends one GET to its address; an empty address sends nothing (the check then
    // returns false, as it does for an address that is no web address).
    bool requestUpdateCheck();
    void requestServerMessages();

public slots:
    // The "Check for updates" command: a check that reports every answer.
    void onUpdate();
    void replyFinished(QNetworkReply *reply);
    void replyFinishedBan(QNetworkReply *reply);
    // Acts on one server message; true when it had the "#OPENWEB" form, whether or not a
    // page was opened.
    bool tryOpenWeb(QString data);
    // Downloads the installer and keeps it; returns when it is saved, failed or cancelled.
    void OnDownloadUpdate();
    void setValueUpdateRpogress(qlonglong bytes, qlonglong bytesTotal);

signals:
    // The progress bar's new maximum (0 when the size is unknown) and the bytes received.
    void updateSize(int size);
    void loadedBytes(int bytes);

private:
    // The start-up check, when due, and the server messages, which are asked at every start.
    void startUpdateRequests();
    bool sendServerRequest(NetworkOnDemand *manager, const QString &address);
    void handleUpdateReply(QNetworkReply *reply);

    // ---- Add-on downloads: the parser file and the preview templates (CCollector_addons.cpp) ----
public:
    // The chain of requests runs on this sender; which handler its finished() reaches tells
    // what is pending (parser list, parser file, template list).
    NetworkOnDemand *addOnManager = nullptr;
    QNetworkReply *addOnReply = nullptr; // the pending chain request, null between requests
    // Ends a chain request that gets no answer in time (every one but the first).
    QTimer *downloadCloseTimer = nullptr;
    int addOnGuardMs = 30000;
    // The longest one chain request may take once it has started to answer.
    int addOnFileTimeoutMs = ReplyLimits::kFileTimeoutMs;
    // The wait of one template page or resource.
    int syncGetGuardMs = 20000;
    bool addOnClosed = false;       // cancelled or timed out; cleared by the next parser list
    bool forcedAddOnUpdate = false; // "Update Scripts": everything is fetched again
    QStringList localTemplateNames; // the "*.html" pages in the template folder at the start
    QStringList remoteParserFiles;  // the parser file to fetch, at most one
    // The newest parser file fetched since the program started.
    QList<QByteArray> downloadedParserFiles;

    // The version of the user's parser set, read from the per-user folder: by default from its
    // parser file; tests set a reader of their own, and a null reader restores the default.
    using ParserSetReader = std::function<AddOnLists::ParserVersion(const QString &folder)>;
    static void setParserSetReader(ParserSetReader reader);

    // A plain GET with the program's browser headers, waiting at most syncGetGuardMs and
    // taking at most maxBytes; the body of a successful answer, empty on any failure.
    QByteArray httpGetSync(QString address, qint64 maxBytes = ReplyLimits::kTemplatePageBytes);

public slots:
    void onForcedUpdate();
    // Starts the chain: the parser list first, then the parser file when it is not the
    // user's, then the template list and its pages.
    void onUpdateAddOns();
    void slotRepFinPars(QNetworkReply *reply);
    void slotLoadParsersList(QNetworkReply *reply);
    void slotLoadItemTemplates(QNetworkReply *reply);
    // Stops the chain (Cancel or a request past its guard), closes the dialog and rebuilds
    // the template menu.
    void slotDownloadDataClose();

signals:
    // A run came to its end with the template menu rebuilt (finished, cancelled or timed out).
    void addOnUpdateEnded();

private:
    QString addOnBase() const;
    QString userAddOnFolder() const;
    QString addOnTemplateFolder() const;
    // Connects finished() to the one handler (none for nullptr).
    void setAddOnHandler(void (CCollector::*handler)(QNetworkReply *));
    // Forgets the pending request without letting any handler see it.
    void dropAddOnRequest();
    // Sends a guarded chain request to `handler`, taking at most maxBytes of its answer.
    void requestAddOn(const QString &address, void (CCollector::*handler)(QNetworkReply *), qint64 maxBytes);
    // The body of a successful chain reply; the reply is released either way. False for a
    // failed reply or one that is not the pending request.
    bool takeAddOnReply(QNetworkReply *reply, QByteArray *body);
    void showAddOnDialog();
    void downloadTemplates(const QList<AddOnLists::TemplateEntry> &entries);
    void fetchTemplate(const AddOnLists::TemplateEntry &entry, const QString &folder);
    void releaseUpdateScriptsButton();
    // Every add-on run ends here: the button let go, a forced run's outcome in the status line,
    // addOnUpdateEnded.
    void reportAddOnEnd(bool updated);
    bool downloadingTemplates = false;
    bool parserFetchedThisRun = false;

    // ---- The card view (CCollector_cards.cpp) ---------------------------------------------
public:
    // Makes the card whose record has item id `itemId` the card view's current one (the first
    // such card); false when no card carries it.
    bool selectCardOfItem(int itemId);

private:
    // Connects the card view's double click and select-all bracket to the slots above, and the
    // ribbon's card settings Manager to slotOnThumbSet.
    void wireCardView();

    // ---- The card template manager (CCollector_cards.cpp) ----------------------------------
public slots:
    // The ribbon's card settings Manager: runs the "Cards Manager" with autosave held, and
    // redraws the cards when it changed the templates while the cards are shown.
    void slotOnThumbSet();

    // ---- The report manager (CCollector_reports.cpp) ---------------------------------------
public slots:
    // The Report list's "Advanced Report": the report manager over the collection's report
    // templates, printing from the grid's selected or visible items, with autosave held.
    void OnTACT();
    // The Report list's "Checklist Wizard" and "Cards Wizard": slotOnContentList(0) and (1).
    void slotOnContentList();
    void slotOnCards();
    // The wizard of `mode` (0 checklist, 1 cards). A template it saved opens at once in the
    // template editor over the report manager, which then prints it for every item the grid
    // lists, in the grid's order; nothing opens when the wizard saved none, nor when a grid row
    // names no record (the template stays on disk).
    void slotOnContentList(int mode);

public:
    // The items of a report run from the grid: with a cell selected the "Print Items:" question
    // chooses the selected rows (first cell selected) or every row; without one every row is
    // taken unasked. `records` gets each chosen row's record position in the order the grid
    // shows the rows, -1 for a row that names no record. False when the question was closed:
    // the run ends without output.
    bool chooseReportItems(QList<int> *records);
    // The same choice as grid rows (table row numbers) in the order the grid shows them.
    bool chooseReportRows(QList<int> *rows);
    // The grid's rows (table row numbers) in the order it shows them; only those whose first
    // cell is selected with `selectedOnly`.
    QList<int> gridRowsInShownOrder(bool selectedOnly) const;
    // The progress window of a report run: "Generating report...", a title bar without buttons,
    // 250 x 80, its own Cancel replaced by one at (160, 55) that runs cancel(); at `value` of
    // 0..`maximum` and shown. The caller sets its modality and wires cancel to its stop.
    // Another job's window says `label` instead.
    std::unique_ptr<CProgressDialog> makeReportProgress(int maximum, int value, const QString &label = QString());
    // The Cancel of those windows: its own hidden, a styled one at (160, 55) running cancel(), the
    // window 250 x 80.
    void addProgressCancel(CProgressDialog *progress);
    // OnRefreshAll, calling `step` with the percent done between its slices (the thumbnail
    // cache's files, the formulas a slice of items at a time); `step` may let events through.
    void refreshAllSteps(const std::function<void(double percent)> &step);
    // Runs a backup's or a restore's copy as a job that a close of the window waits for, and
    // stops as the copy's Cancel does.
    void runCopyJob(const std::function<void()> &copy);
    // The same window for a run that lets events through row by row: 0 of 100, application-
    // modal, both Cancel buttons and its cancel signal running onStopReport; `stopRequested`
    // cleared; shown. The run opens its LongJob beside it, stopped by onStopReport.
    std::unique_ptr<CProgressDialog> showStoppableReportProgress();

    // ---- Item printing and the full report (CCollector_printing.cpp) -------------------------
public:
    // The file that receives the next page text. An item print sets the temporary page file;
    // when a hand-off finds it empty it asks for a file and keeps the answer, so later full
    // reports write there unasked.
    QString reportPageFile;
    // The text the hand-off writes. An item print and a full report write their pages straight
    // into their file and leave it empty.
    QString reportHtml;
    // The record positions of the current run, in print order.
    QList<int> reportRecords;
    // Page texts handed on in the current run.
    int reportPosition = 0;
    // The progress window of the current run; gone once the text is handed on.
    CProgressDialog *reportProgress = nullptr;
    // Hidden, without a parent or view; its loadFinished runs the hand-off.
    CWebPage *reportWebPage = nullptr;
    // The item print's page file: a fixed name inside the program's private temporary folder.
    static QString itemPrintFile();

public slots:
    // The item menu's "Print": the same as the ribbon's.
    void OnPrintItem();
    // The ribbon's "Print": the selected rows, in the order shown, as one page file opened in
    // the browser, which prints it; the printer's A4 margins become the report margins. The
    // file is written as the full report's is, with its progress, Cancel and messages.
    void OnPrintPreview();
    // The Report list's "Full report": the chosen rows (asked when rows are selected) written
    // a page at a time into reportPageFile (asked for first when empty), then opened in the
    // browser. The progress window's Cancel stops it and leaves no new file; a file that
    // cannot be written, or a page too large for memory, is said.
    void OnGenFullPDFReport();
    // The hand-off: writes reportHtml, made printable, as UTF-8 into reportPageFile (asked for
    // when empty) and opens it in the browser; then closes the progress window. The load
    // result is not looked at: a page the engine refuses still goes to the browser.
    void OnGFPDFLoadFinished(bool ok);

public:
    // The selected rows' pages written a page at a time into reportPageFile (asked for when
    // empty), then opened in the browser, as the full report's are. The printer is not drawn on.
    void printPreview(QPrinter *printer);

private:
    // Creates reportWebPage and connects it to the hand-off.
    void buildReportWebPage();
    // The "Save file" question of a report page file; empty when not answered.
    QString askReportPageFile();
    // Counts the run's text as handed on and closes its progress window.
    void endReportRun();
    // The report progress window of a print run: window-modal, its Cancel only marks it.
    void openPrintProgress(int maximum);
    // Writes the pages of reportRecords into `fileName` a page at a time under the progress
    // window (percent for the full report, the pages for an item print), which repaints and
    // whose Cancel stops the run, leaving a file already there as it was; opens the file, or
    // says why it could not be written (a page too large for memory among the reasons).
    void writeReportPages(const QString &fileName, bool fullReport);

    // ---- The PDF list report (CCollector_pdflist.cpp) ------------------------------------
public slots:
    // The Report list's "PDF List Report": the grid as one printed table, its visible columns
    // in the order shown, the chosen rows in the order shown, with the stamps' small pictures,
    // written as a PDF file and opened in the PDF viewer.
    void genPDFReport();

public:
    // The rich-text document of the pages being printed (a few pages' rows at a time); null
    // between runs.
    QTextDocument *listReportDocument = nullptr;
    // The stages of a PDF list report, each told to listReportHook as it ends.
    enum ListReportStage { ListReportHtmlBuilt, ListReportPrinted };
    // Tests and benchmarks look in here: with ListReportHtmlBuilt `html` is the text before the
    // document gets it; empty for the later stages.
    std::function<void(ListReportStage stage, const QString &html)> listReportHook;

    // ---- The HTML report site (CCollector_htmlreport.cpp) ------------------------------------
public slots:
    // The Report list's "HTML Report": genHTMLReport(false).
    void genHTMLReport();
    // Writes the site of the grid rows in reportRecords (isSelected) or of the rows the item
    // choice gives, into a folder the user picks: "index.html", one page per item under
    // "items/", the pictures under "items/images/". Cancel removes what the run wrote.
    void genHTMLReport(bool isSelected);
    // The item menu's "Save to HTML": the rows whose first cell is selected, in row-number order.
    void OnSaveHTMLItem();

    // ---- CSV export (CCollector_csv.cpp) ---------------------------------------------------
public:
    // Set by onStopReport while a long export or report runs; every run clears it when it
    // starts and looks at it after each line or page it writes.
    bool stopRequested = false;

public slots:
    void onStopReport();
    // Every item of the collection, in the document's order, to a CSV file.
    void OnExportCSV();
    // The grid's rows top down to a CSV file: every row with isVisible, else the selected ones.
    void OnExportCSVSel(bool isVisible);
    void OnExportCSVSel();
    void OnExportCSVVisible();

private:
    // The options, the file, then the lines with a progress window that can stop them.
    void exportCsv(bool fromGrid, bool isVisible);

    // ---- CSV import (CCollector_csvimport.cpp) ---------------------------------------------
public:
    // The stages of an import, each reported by csvImportStageEnded as it ends.
    enum CsvImportStage { CsvFileChosen, CsvFileParsed, CsvItemsBuilt, CsvViewsRefreshed, CsvIconsRebuilt };
    // What every row of one import shares: the column map, the CSV file's folder, the progress.
    struct CsvImportContext;
    // A new item from a data row's cells: a copy of the template record with the next item id,
    // no static id and the time now, the cells' values set over it. Not yet in the document;
    // null when the cells do not match the column map.
    CDataFile::slinedata *importCsvRow(const QStringView *cells, int cellCount, CsvImportContext &context);
    // A cancelled import: the items from position `recordsBefore` on are freed with the pictures
    // stored for them, and the next item id and the next picture id are as they were before.
    void takeBackImportedItems(int recordsBefore, int nextItemIdBefore, int nextImageIdBefore);

public slots:
    // One new item per data row of a CSV file the user picks. The whole file is read first: a
    // file that does not read whole says where and changes nothing.
    void OnImportCSV();

signals:
    void csvImportStageEnded(int stage);

    // ---- The on-line catalogue: import and sync with the collector's collection kept there
    // (CCollector_catalogue.cpp) ---------------------------------------------------------------
public slots:
    // "Import from Colnect": the on-line collection or wish list comes in as new items.
    void onImportColnect();
    // "Sync with Colnect": after a warning, the collection is made to mirror the on-line one.
    void onSyncColnect();

private:
    // Runs the catalogue dialog in `mode` (0 import, 1 sync) with autosave held, and refreshes
    // every view when the run changed the collection.
    void runColnectDialog(int mode);

    // ---- Wiring and menus (CCollector_wiring.cpp), the left tool bar (CCollector_leftbar.cpp),
    // the database-manager top bar (CCollector_topbar.cpp) --------------------------------------
public:
    // Builds the item menu and the ribbon's Style, Layout and Report entries once, then
    // connects every command source to its slot. Running it again adds no second connection.
    void wireCommands();
    // Sizes a hidden database manager to the area right of the tool bar and under the top bar.
    void fitDbManager(int w, int h);
    // Makes the manager's list lay itself out again at the body's size.
    void relayoutDbManager();

    QMenu *itemMenu = nullptr; // no parent, owned; its actions are the controller's
    QMenu *ebayMenu = nullptr; // a child of itemMenu
    QList<QAction *> styleActions;
    QActionGroup *styleActionGroup = nullptr;
    QList<QAction *> layoutActions; // position = the settings' layout index
    QList<QAction *> reportActions;

    QWidget *leftToolBar = nullptr;
    QVBoxLayout *leftToolBarLayout = nullptr;
    AweasomePushButton *homeTabBtn = nullptr;
    AweasomePushButton *fileTabBtn = nullptr;
    AweasomePushButton *someTabBtn = nullptr;
    AweasomePushButton *toolsTabBtn = nullptr;
    AweasomePushButton *helpTabBtn = nullptr;
    AweasomePushButton *openBtn = nullptr;
    AweasomePushButton *saveBtn = nullptr;
    AweasomePushButton *addBtn = nullptr;
    AweasomePushButton *addWebBtn = nullptr;
    AweasomePushButton *helpBtn = nullptr; // outside the layout, kept at the bottom-left
    EmptySpace *upperSpacer = nullptr;
    EmptySpace *lowerSpacer = nullptr;
    AweasomePushButton *currentTabBtn = nullptr;
    int currentPage = 1; // the ribbon page last chosen other than Home: 2 file ... 5 help
    int leftBarSize = 120;
    bool altHeld = false;
    bool aHeld = false;

    QWidget *dbManagerTopBar = nullptr;
    COpenFileDlgWin *dbManager = nullptr;
    AweasomePushButton *dbBackupBtn = nullptr;
    AweasomePushButton *dbManagerBtn = nullptr;
    AweasomePushButton *dbDeleteBtn = nullptr;
    bool preloadDbManager = true;
    // True while the start page waits for the user's choice (its modal run). The window
    // around it stays live, so its commands may ask for the start page again meanwhile.
    bool startPageRunning = false;
    // Set for one showing of the start page whose save question has been answered already (it
    // comes back after the "Create New" chooser, which it led to, was closed without a choice).
    bool startPageSaveOffered = false;

public slots:
    void resize(int w, int h);
    void resize(QSize size);
    void showMainMenuTopBarTab_home();
    void showMainMenuTopBarTab_file();
    void showMainMenuTopBarTab_some();
    void showMainMenuTopBarTab_tools();
    void showMainMenuTopBarTab_help();
    void hideMainMenuTopBarTabs();
    void initMainMenu_leftBar();
    void setMainMenuLeftBarEnabled(bool value);
    void setTabButtonsExceptHomeEnabled(bool value);
    void leftToolBar_tabBtnClicked(AweasomePushButton *button);
    void leftToolbar_tabBtn_setCurrent(AweasomePushButton *button);
    void initMainMenu_topBar();
    void moveHelp_bottomLeftButtons();
    void moveHelp_bottomLeftButtons(int height);
    void OnBrowseWrapper();
    void OnDeleteWrapper();
    void initDatabaseManagerTopBar();
    void showDatabaseManagerTopBar();
    void hideDatabaseManagerTopBar();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildItemMenu();
    void fillRibbonLists();
    void showRibbonPage(int page);
    // Where the two add buttons belong at controller height h; they sit in the tool bar's
    // layout, which would otherwise stack them under Save.
    void placeAddButtons(int h);
    AweasomePushButton *leftBarButton(int glyph, const QColor &iconColor, const QString &tooltip);
    AweasomePushButton *topBarButton(int glyph, const QString &caption, const QColor &normal,
                                     const QColor &hover, int pressedEffect);

    // ---- Cloud copies: sending the open collection to the cloud, taking one back, and the
    // login prompt the cloud asks for (CCollector_cloud.cpp) -----------------------------------
public:
    // Made by the first "Send to Dropbox", a Qt child, then kept for every later one; the
    // import makes its own in its dialog.
    class CDropBoxManager *dropBoxManager = nullptr;
    // The latest login prompt (a Qt child, kept when closed) and its code field.
    class QDialog *dropBoxCodeDialog = nullptr;
    QLineEdit *dropBoxCodeEdit = nullptr;
    // The start page's Dropbox button, made with the top bar.
    AweasomePushButton *dbDropboxBtn = nullptr;

public slots:
    // "Send to Dropbox": the open collection as last saved (after the offer to save changes)
    // goes to the cloud under a progress window; returns when the upload has ended.
    void OnSendDropBox();
    // "Import from Dropbox": the cloud manager dialog, once the open collection may be
    // replaced (and its changes were offered for saving); true when a copy was taken back.
    bool onSyncDropBox();
    // The start page's Dropbox: the same; a copy taken back is open, so the start page gives
    // way to it.
    void onSyncDropBoxWraper();
    // The cloud manager's result texts, as they come.
    void outMessageBox(QString mes);
    // Asks the user to allow access at `url` and to paste the code the service gives there.
    void dropBoxTokenExpired(QString url);
    // Hands the pasted code to the cloud manager, which exchanges it for a token.
    void regDropBox();
    void cancelConnectWrapper();

private:
    // True when the program's registration at the cloud service is set. Otherwise says in one
    // box what is missing and where it is kept, and offers to enter it: true once the user gave
    // both key and secret (stored and saved at once), false when nothing was given.
    bool cloudRegistered();

    // ---- Preferences, help, and the collection-wide commands: backup, password, currency
    // (CCollector_prefs.cpp) ----------------------------------------------------------------
public slots:
    // Runs the preferences dialog; an accepted one is followed by the rebuild of the entry
    // form and the panes' sizes, and autosave takes up a changed period.
    void OnPreferences();
    // Opens the collection's own folder of files ("<name>/custom-files/" beside the collection
    // file), made when missing; nothing without an open collection.
    void OnShowUserFiles();
    // Edits the collection's default field values in an entry window of their own.
    void OnDataDefValues();
    void OnManual();
    void OnSupport();
    // The feature-request mail; without isContact it carries a body to start from.
    void OnRequest(bool isContact);
    void OnRequest();
    void OnContact();
    void OnAbout();
    // Offers to delete the image files of the collection that no item refers to.
    void OnImagesTrash();
    // A backup of the collection file into a folder the user picks; "done" only after success.
    void manualBackupNow();
    // Runs the backup manager; after a restore the collection is read again from its file.
    void OnBackupManager();
    // The start page's Manager: the start page's own backup manager while no collection is
    // open; with one open, the ribbon's (a restore over it must be read again).
    void onStartPageBackupManager();
    // Sets, changes or (with an empty new password) removes the password, then saves.
    void OnSetPassword();
    // Runs the currency and date settings; accepted, the views show values in the new format.
    void OnCurSettings();

private:
    // Opens the mail program on the support address with this subject (and body); nothing
    // when no support address is set.
    void openSupportMail(const QString &subject, const QString &body);

    // ---- Switching views, card scale, the card-template menu and the full refresh
    // (CCollector_views.cpp); the card view's context menu and selection (CCollector_cards.cpp);
    // the colour scheme and the style pass (CCollector_style.cpp) ------------------------------
public:
    // The grid's row height: the chosen one at the interface scale, and never lower than one
    // whole line of the cell text at that scale.
    int gridRowHeight() const;
    // A column's width on screen for the width the collection keeps, and back: the kept
    // widths are those of the "Normal" interface scale, so that a header that fits there fits
    // at every scale.
    int gridColumnWidth(int keptWidth) const;
    int keptColumnWidth(int shownWidth) const;

public slots:
    // Grid or cards in the list pane, kept in the document as "dataViewer".
    void OnList();
    void OnThumb();
    // Gives every grid row the scaled row height, every column its width at the interface
    // scale and the grid its icon size; with skipSwitch (the style pass) the collection is not
    // marked changed.
    void OnRowList(bool skipSwitch);
    void OnRowList();
    // Details or statistics in the right-hand pane, kept in the document as "details".
    // Neither touches autosave: they run in the middle of an open, which holds it off.
    void OnDetails();
    void OnStat();
    // The row-height and card-scale sliders. Card scales just off 100 % become 100 % and the
    // slider is put there without calling this slot again.
    void slotScaledGrid(int val);
    void slotScaledThumbs(int val);
    void slotPopupScaleThumbsWrapper();
    // Opens the card-template menu under the ribbon's Cards button.
    void OnThumbSelSet();
    // The checked card-template entry becomes the document's card template (-1 for the
    // built-in card) and the cards are built again.
    void OnCatChange();
    // The grid's selection and current row, carried over to the cards.
    void slotUpdateThumbsSelect();
    // Runs the layout manager; a changed layout set is parsed again (the default layout when
    // it cannot be) and the current item is shown again.
    void OnLayoutManager();
    // Rebuilds the thumbnails, every formula, the statistics and the views.
    void OnRefreshAll();
    // The item menu shown for the cards; the selection it acts on is the grid's.
    void OnThumbMouseContext(QPoint point);
    // The cards' selection, carried over to the grid. An empty card selection gives the grid's
    // back to the cards unless isNotUpdateSelection.
    void OnThumbItemChanged(bool isNotUpdateSelection);
    void OnThumbItemChanged();
    // The first checked Style entry becomes the colour scheme; nothing when none is checked.
    void OnStyleChange();
    // Switches to colour scheme a; with setchecked the Style entry is checked and triggered
    // as well (its own command then leaves the scheme to this one).
    void OnApplyStyle(int a);
    void OnApplyStyle(int a, bool setchecked);

public:
    // Gives every pane its sheets, properties, colours, fonts and icons in the current scheme.
    // Running it again changes nothing.
    void applyStyle();
    // Rebuilds the card-template menu: the ribbon's card Manager and Scale, a separator,
    // "Default", then the templates, continued in nested "Next" submenus once a menu is as
    // high as the screen allows. A rowHeight of 0 takes the height of the first template row.
    void fillCardTemplateMenu(const QStringList &templates, int screenHeight, int rowHeight);
    // The card templates the menu offers.
    QStringList cardTemplateNames() const;
    bool cardViewShown() const;

    QList<QAction *> cardTemplateActions; // "Default" first, then the templates in order
    QActionGroup *cardTemplateGroup = nullptr;
    // The one Cancel button the style pass puts on loadingBarData.
    class QPushButton *loadingBarCancel = nullptr;

private:
    // Connects (or only disconnects) the card view's selection changes to OnThumbItemChanged.
    void connectCardSelection(bool on);
};
