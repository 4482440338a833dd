#pragma once

#include "CDataFile.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class AweasomeListWidget;
class CAppSettings;
class CCamWidget;
class CCategoryManager;
class CImageManager;
class CStorage;
class CWebPage;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class ScrollArea;

// The body of the item entry window: a stack of pages in a scroll area on the left, the page
// tabs on the right and a row of buttons at the bottom. One form serves every item edited in
// a document (and, in its own window, the document's default field values).
class CEntryDlg : public QWidget
{
    Q_OBJECT
public:
    // The data role that marks the tab of the first form page (its value is the role itself).
    static constexpr int firstFormPageRole = 389;
    // Logical sizes of the form at scale 1; the scale shrinks so that the height fits the screen.
    static constexpr int baseWidth = 800;
    static constexpr int baseHeight = 570;
    // Below this width OK leaves the middle and follows the navigation buttons.
    static constexpr int narrowWidth = 560;
    static constexpr int resizeDelayMs = 100;

    CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings, bool defaultValuesMode);
    ~CEntryDlg() override;

    // The interface scale of the settings, made smaller when the form at that scale would be
    // higher than the screen less 100 pixels.
    static double fittedScale(const CAppSettings *settings);

    QList<QPushButton *> navButtons() const;

    // Copies the record's values, one slot per field of the structure (empty for fields
    // without a value), for Cancel to bring back. Nothing without a document and a record.
    void snapshotRecord();
    // Puts the copy back into the record it was taken of: the record's nodes are freed and the
    // copy's nodes become the record's. Nothing without a record or a copy of that record.
    void restoreRecord();
    bool hasSnapshot() const { return snapshotHeld; }
    // Lets the form follow a Tags editor's renumbering of its field's values.
    void watchTagPositions(CCategoryManager *tagsEditor);
    // The camera of the images page; its pictures come to OnImageCaptured.
    void attachCamera(CCamWidget *camera);

    void ensureMinimumWindowSize();
    // The resize layout, as a resize event runs it.
    void layoutForm();

    // Context
    CStorage *storage = nullptr;      // not owned
    CAppSettings *settings = nullptr; // not owned
    bool defaultValuesMode = false;

    // Sizes
    double zoomPercent = 100;
    double formScale = 1.0;
    int rowHeight = 40;
    QSize pageSize;
    QSize areaSize;
    // The width the first page's scroll area gives it, the room of its vertical bar kept.
    int pageRoom() const;
    // Embedded in another pane (fast edit), a first page wider than its room is narrowed to
    // it: every field keeps its row and height while its place and width along the row shrink
    // by one factor, never below this one (beyond it the area scrolls sideways). In its own
    // window the form keeps the structure's sizes.
    static constexpr double narrowestWidthFit = 0.6;
    double widthFit() const { return widthFactor; }
    // Narrows the first page to its room, or gives it back its width (see widthFit); each
    // layout of the form runs it.
    void fitPageToRoom();

    // Flags
    bool pagesBuilt = false;
    bool areaKnown = false;
    bool firstFormShown = true;
    bool saveWithoutClosing = true;
    bool massEdit = false;
    bool ctrlDown = false; // every field editor reads it through its address
    bool enterDown = false;

    // Document and record
    CDataFile *document = nullptr;          // not owned
    CDataFile::slinedata *record = nullptr; // not owned
    int itemId = -1;
    QList<CDataFile::sfielddata *> recordSnapshot; // owned until a restore hands them over
    QDateTime snapshotTime;
    int exitCode = -1; // -1 while open or closed without saving
    // The run ended with Cancel, Escape or the window's close, with nothing applied since the
    // form was filled. Leaving an editor saves the form as it goes and so sets exitCode to 0 as
    // OK does: this tells a run the user dismissed from one the user confirmed.
    bool dismissed = false;
    // Apply was pressed since the form was filled: a later Cancel returns to what was applied.
    bool applied = false;
    // The run wrote a change that stays: one written since the record's copy was taken, which
    // Cancel takes back, or one kept before it (applied, or written into an item the form then
    // stepped away from). OK on a form the user did not change leaves the collection as it was.
    bool changedInRun() const { return changesKept || changesSinceSnapshot; }
    // The window starts each run with nothing changed.
    void beginRun() { changesKept = changesSinceSnapshot = false; }
    // closeWindow is under way: the window's close is the form's own, not the user's.
    bool closingFromForm = false;

    // Window parts
    ScrollArea *scrollArea = nullptr;
    QStackedWidget *pageStack = nullptr;
    AweasomeListWidget *tabList = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *prevButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *editTemplateButton = nullptr;
    QList<QListWidgetItem *> pageItems;
    QList<QWidget *> pageWidgets;

    // The Image List editor of header field 2, when there is one. It lives on the first page
    // and is lent as a strip to the web-search and images pages while one of them is shown.
    CImageManager *mainImageManager = nullptr;
    // Parts of the web-search and images pages; null until the pages are built.
    QLabel *pickHintLabel = nullptr;
    QWidget *webContainer = nullptr;
    QGraphicsScene *scene = nullptr;
    QGraphicsView *graphicsView = nullptr;
    // Over the web view while it has been asked for nothing: says what would fill it.
    QLabel *webNoticeLabel = nullptr;
    CCamWidget *cameraWidget = nullptr;
    CWebPage *hiddenPage = nullptr; // owned

    QTimer *requestTimer = nullptr; // the time limit of a web search
    QTimer *resizeTimer = nullptr;
    int searchKind = 0;
    QString jQueryScript;
    QString title;

    // ---- Pages and filling (CEntryDlg_pages.cpp, CEntryDlg_fill.cpp) ----
public:
    // The widgets of one field that got an editor, [caption, editor], and the field's place in
    // the structure.
    struct fieldWidgetEntry
    {
        QList<QWidget *> widgets;
        int headerIndex = -1;
        QWidget *caption() const { return widgets.value(0); }
        QWidget *editor() const { return widgets.value(1); }
    };
    // Positions and sizes of the structure are packed as low byte x (or width), high byte y
    // (or height), in units of this many pixels.
    static constexpr int layoutUnit = 8;
    // Tab order key: x + (y / tabRowHeight) * tabRowWeight.
    static constexpr int tabRowHeight = 16;
    static constexpr int tabRowWeight = 1000;
    // The web view is laid out at this size and shown scaled down in its scene.
    static constexpr int webViewWidth = 1062;
    static constexpr int webViewHeight = 479;
    static constexpr double webSceneScale = 0.6;
    // Category values offered from the items are 1 to this many characters long.
    static constexpr int longestOfferedCategory = 127;

    // Replaces the pages by one page per form of `data`, then "Web search" and "Manage images".
    void buildPages(CDataFile *data, bool connectFocus);
    // Gives the keyboard to the first field of the first page (top row, leftmost), when that
    // page is shown: the window does it each time it opens, whichever button had the focus when
    // it last closed.
    void focusFirstField();
    // Shows `cld` (or, for a new item, the document's default values) in the editors.
    void updateLayout(CDataFile *cdata, CDataFile::slinedata *cld, bool newLD, int id, bool isMassEdit,
                      bool isFirstTab, bool conectFormulaAutoupdate);
    // The view of the web-search page; it survives a rebuild of the pages and goes with the
    // form. Its own page goes with it: a page meant to outlive the form is taken from the view
    // and given another parent first, and comes back through `webPage`.
    class CWView *webView() const { return m_webView; }
    // Takes the view for the web-search page (null is refused); a page kept in `webPage` goes
    // into it, otherwise it gets one of its own.
    void setWebView(class CWView *view);

    // The text of a Number, Formula or Location value, as the document shows it
    // (`CDataFile::numberText`).
    static QString numberText(double value);
    // The choices of Category editors, one list per field asked for: the field's values and
    // every record's value of 1 to 127 characters, sorted by code unit, each once.
    static QVector<QStringList> categoryChoices(const CDataFile *data, const QVector<int> &headerIndexes);
    // The page of a structure field counted from 0 (-1: none); `pageCount` counts the two
    // fixed pages too.
    static int fieldPage(const CDataFile::sheaderdata &field, int pageCount);
    // A packed structure position or size in pixels.
    static QPoint unpackPoint(int packed);
    static QSize unpackSize(int packed);

    QList<fieldWidgetEntry> fieldWidgets;
    // The page the controller kept from an earlier form; it goes into the web view.
    class MyQWebEnginePage *webPage = nullptr;
    class QLineEdit *phraseEdit = nullptr;
    QLineEdit *addressEdit = nullptr;
    QPushButton *ebayButton = nullptr;
    QPushButton *amazonButton = nullptr;
    QPushButton *delcampeButton = nullptr;
    QPushButton *openUrlButton = nullptr;
    class AweasomePushButton *webBackButton = nullptr;
    AweasomePushButton *webCaptureButton = nullptr;

private:
    void makeWebSearchPage(const QFont &tabFont);
    void makeImagesPage(const QFont &tabFont);
    QListWidgetItem *addTab(const QIcon &icon, const QString &name, const QFont &font);
    // The caption and editor of one field on `page`; false for a type without an editor.
    bool makeFieldWidgets(int headerIndex, QWidget *page, QList<QWidget *> &pageEditors, QPoint &farCorner);
    QWidget *makeEditor(const CDataFile::sheaderdata &field, int headerIndex, QWidget *page);
    void orderTabs(QList<QWidget *> editors) const;
    // Takes the web view out of its scene so that the scene can go without it.
    void releaseWebView();
    void markEditors(bool isMassEdit);
    void fillEditor(const fieldWidgetEntry &entry, const CDataFile::slinedata *source, CDataFile::slinedata *cld,
                    bool newLD, const QStringList &choices);
    void fillDate(class CDateEdit *edit, const CDataFile::slinedata *source, int index, const QString &key, bool newLD);
    QString searchPhrase(const CDataFile::slinedata *cld) const;
    void placeWindow();

    class CWView *m_webView = nullptr;
    class QGraphicsProxyWidget *webProxy = nullptr;
    // The editor that comes first on the first page, in the order Tab follows.
    QPointer<QWidget> firstField;

    // ---- Web search (CEntryDlg_websearch.cpp) ----
public:
    // Search kinds, the values of `searchKind`.
    enum SearchKind { eBayKind = 0, amazonKind = 1, delcampeKind = 2 };
    // The web view is laid out this wide and scaled to the page: result pages keep the
    // layout of a desktop browser.
    static constexpr int webFitWidth = 1066;
    static constexpr double searchZoom = 1.13;
    static constexpr int defaultRequestTimeoutMs = 20000;
    static constexpr int webUpdateIntervalMs = 25;
    // The image table shows at most this many pictures, this many to a row.
    static constexpr int mostTableCells = 30;
    static constexpr int tableCellsPerRow = 4;

    // The search address of a site for `phrase`: every word percent-encoded, the words after
    // the first joined with "+" and empty ones left out. `site` is scheme and host.
    static QString searchAddress(int kind, const QString &site, const QString &phrase);
    // The page that shows the result pictures, their addresses written as attribute values.
    static QString imageTableHtml(const QStringList &images);
    // What "Open URL" navigates to for the typed text.
    static QString openUrlAddress(const QString &text, const QString &home);
    // The search engine the address line shows and an empty "Open URL" opens.
    QString searchEngineHome() const;

    void searchEBay(const QString &phrase);
    void searchAmazon(const QString &phrase);
    void searchDelcampe(const QString &phrase);
    void setSearchButtonsDisabled(bool disabled);
    void runSearchScript(class QWebEnginePage *page);
    // Sizes the web view to the page area: a fixed logical width, scaled down to fit.
    void fitWebView();

    QStringList searchResultImages;
    QStringList searchResultLinks;
    QStringList searchResultTexts;
    QTimer *webUpdateTimer = nullptr;
    // The time limit of one search; tests shorten it.
    int requestTimeoutMs = defaultRequestTimeoutMs;

public slots:
    void wviewLoadFinished(bool ok);
    void wviewUpdateTimerOut();
    void reinitGscene(bool unused = false);
    void OnEBaySearch();
    void OnDelcampe();
    void OnGoogleSearch();
    void OnAmazonSearch();
    void OnWebBack();
    void OnWebCaptured();
    void OnWebClick(QImage image);
    void OnWebClick(QPixmap pixmap);
    void pageFinished(bool ok);
    void pageTimeout();
    void pageFinishedProcess(bool unused);
    void pageFinishedProcess();

private:
    // The buttons, the update timer and the view's signals of a freshly built web-search page.
    void connectWebSearchPage();
    void connectWebView();
    void startSearch(int kind);
    void startRequest(int kind, const QString &phrase);
    void searchResultsArrived(int kind, int serial, const QVariant &value);
    void showInView(const QString &html);
    // The notice over a view that was asked for nothing yet; an empty text hides it.
    void showWebNotice(const QString &text);
    static QString nothingAskedText();
    // Stores the picture and adds it to the item's main pictures, or says why not. The
    // caller has made sure there is a main images editor.
    void addPictureToItem(const QImage &image);
    bool mainImagesFull() const;

    QMetaObject::Connection requestConnection;
    // Counts requests, so that the result of an earlier one never fills a later one's lists.
    int requestSerial = 0;

    // ---- Write-back (CEntryDlg_write.cpp) ----
public:
    // What a record keeps of a typed or pasted text; an editor refuses input beyond it, but
    // shows a longer stored value whole.
    static constexpr int longestString = 1000;
    static constexpr int longestText = 4000;
    static constexpr int longestCategory = 200;
    static constexpr int longestFormula = 2000;

    // A Number, Integer or Location text: "." or the user's locale separator, no group
    // separators; an empty text is 0. False (value untouched) when neither reading works.
    static bool readNumberText(const QString &text, double *value);
    static bool readIntegerText(const QString &text, int *value);

    // After OK in a mass edit the record holds a node exactly at the fields the user changed
    // (their header indexes, ascending); every other slot is empty. The controller copies
    // these into the selected items and leaves every other field of theirs alone.
    static QVector<int> keptFields(const CDataFile::slinedata *massEditRecord);

    // Wires the editors' focus-out (and the Tags list's change) to OnOkNotExit and
    // OnFormulaUpdated, and each formula editor to OnFormulaUpdated; a connection is made once
    // however often the form is built or filled.
    void connectEditors();

public slots:
    void OnEditTemplate();
    void OnApply();
    void OnExit();
    void OnOkNotExit();
    void OnOk(bool noExit);
    void OnOk();
    void OnCancel();
    void OnFormulaUpdated();

public:
    // The form holds something a close would drop or half keep: a change written since the copy
    // Cancel restores, or an editor changed and not written yet.
    bool holdsChanges() const;
    // An editor shows other than what the record was filled with or last given by the form:
    // typing that only a write (Ok, leaving the editor, the next item) puts into the record.
    bool holdsUnwrittenChanges() const;
    // A way out other than Ok or Cancel (Escape, the window's close button): a form holding
    // changes asks "Save changes?"; Yes is Ok, No is Cancel (every change of the run taken back,
    // ticks included). False when the question was closed without an answer: the form stays.
    bool settleBeforeLeaving();

private:
    // Remembers what every editor shows right after a fill: an existing item's editor still
    // showing it writes nothing.
    void rememberFilledState();
    // The editor's value in one comparable text (the raw state, before any cutting).
    QString editorState(const fieldWidgetEntry &entry) const;
    // Writes one editor into the record; false when its content could not be stored (then
    // nothing of it is written).
    bool writeField(const fieldWidgetEntry &entry);
    void keepThumbnail(int index, const QString &key);
    // Marks an editor whose changed content cannot be stored, and clears the mark otherwise.
    void checkEditor(const fieldWidgetEntry &entry);
    void guardLength(QWidget *editor, int type);
    // Strips a mass edit's record down to the fields whose editors were changed and written.
    void stripUnchanged(const QSet<int> &written);
    // Connects the editor's typing (and a Rating's click) to editorEdited, once.
    void reportEdits(QWidget *editor);

    // New items and the default values are written whole; an existing item only where changed.
    bool writeWhole = true;
    QHash<int, QString> filledState;

signals:
    void moveLeft();
    void moveRight();
    void itemUpdated(CDataFile::slinedata *ld);
    // The record took a value the form wrote into it (itemUpdated comes after every write,
    // changed or not).
    void recordChanged(CDataFile::slinedata *ld);
    // An editor's content changed, by the user or by a fill; nothing is written by it.
    void editorEdited();
    // A key pressed in the form that nothing in it used (no field, nor the form's own Escape
    // and Control+Return): the pane holding the form may take it. Accepting the event ends it
    // there.
    void keyNotUsed(QKeyEvent *event);

public slots:
    // Control, Return and Enter set their flags; Control+Return and Escape are the form's own,
    // every other key is reported as not used and, unless taken then, goes on to the window.
    void keyPressEvent(QKeyEvent *ev) override;
    void timerResize();
    // The form owns the picture from here on.
    void OnImageCaptured(QImage *img);
    void OnChangeTab(QListWidgetItem *current, QListWidgetItem *previou);
    // A Tags editor renumbered its field's values (-1: deleted): the copy that Cancel restores
    // follows, so it never brings back positions that now name another value or none.
    void remapSnapshotTags(int fieldIndex, const QVector<int> &oldToNew);

protected:
    void keyReleaseEvent(QKeyEvent *ev) override;
    void paintEvent(QPaintEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;
    void showEvent(QShowEvent *ev) override;
    // Runs the web view's repaint timer only while the view can be seen.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void styleFormParts();
    // Lays the images strip along the bottom of the page stack, the hint just above it.
    void placeImageStrip();
    bool imageStripPage(int row) const;
    QPushButton *makeButton(const QString &text, int width, const char *property);
    // Control and Return are tracked whether the key came to the form or through the pages;
    // Control+Return saves and closes, Escape closes. True when the key did one of those.
    bool trackShortcutKeys(const QKeyEvent *ev);
    void freeSnapshot();
    // The window the form runs in; null while fast edit has it inside another pane, where
    // nothing of the form may move, resize or close that pane.
    QWidget *formWindow() const;
    // Closes the form's window; an embedded form stays where it is.
    void closeWindow();

    QSize fittedPageSize() const;
    // Moves a field's caption or editor to its place at the current width factor.
    void placeAtHome(QWidget *widget, const QRect &home) const;
    // Each field widget with its place on the page as the structure lays it out.
    QVector<QPair<QPointer<QWidget>, QRect>> fieldHomes;
    double widthFactor = 1.0;

    // Where the images strip sits on the first page, kept while it is lent to another page.
    QRect imageStripHome;
    bool imageStripLent = false;
    bool snapshotHeld = false;
    // The record the snapshot was taken of; a restore goes nowhere else.
    const CDataFile::slinedata *snapshotOf = nullptr;
    // See changedInRun.
    bool changesSinceSnapshot = false;
    bool changesKept = false;
    // A write-back changed the record: noted for changedInRun, and told to the controller.
    void noteRecordChanged();
};
