#pragma once

#include "CDatabaseEntry.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class AweasomeLabel;
class CAppSettings;
class CDataFile;
class CEListWidget;
class QLabel;
class QListWidgetItem;
class QPainter;
class QTimer;
class ScrollArea;

// The database manager's body: the start page that lists the known collections (the
// settings' recent documents) as cards, and opens, adds, removes and reorders them.
//
// The list is rebuilt in two phases. Phase A reads the heads of the files and touches no
// widget; it may run on a worker. Phase B builds the list items on the GUI thread. Each
// rebuild takes a generation number; a background result of an older generation than the
// newest rebuild is dropped, so the list always shows the latest rebuild.
class COpenFileDlg : public QWidget
{
    Q_OBJECT

public:
    // Item data roles the card painter reads.
    static constexpr int EntryIndexRole = Qt::UserRole; // 256
    static constexpr int NameRole = 280;                // the name elided to the card's width
    static constexpr int PictureRole = 282;             // QImage
    static constexpr int NameFontRole = 283;            // QFont

    static constexpr int GridWidth = 272;
    static constexpr int GridHeight = 93;
    static constexpr int StripHeight = 95;
    static constexpr int NameWidth = 150;

    using ItemPair = QPair<QListWidgetItem *, QString>; // list item and the name of its collection

    // Runs the backup or restore handed to it; the program's window sets it to register the
    // copy as a job that a close of the window waits for. Unset, the copy just runs.
    std::function<void(const std::function<void()> &copy)> runJob;

    // What phase A found: the readable collections in list order with their size texts, and
    // the paths that could not be read.
    struct ReadResult
    {
        int generation = 0;
        QList<CDatabaseEntry> entries;
        QStringList sizeTexts;      // one per entry
        QStringList unreadablePaths;
        QStringList duplicatePaths; // another spelling of a file listed before
    };
    // Phase A over a copy of the recent documents; reads files only, so any thread may run it.
    static ReadResult readEntries(int generation, const QStringList &paths, const QString &fallbackPicture);

    COpenFileDlg(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);
    ~COpenFileDlg() override;

    // -1 none, 1 a new collection wanted, 2 open chosenPath().
    int result() const { return m_result; }
    void setResult(int result) { m_result = result; }
    QString chosenPath() const { return m_chosenPath; }
    // Ends the start page's run with `path` to open, as a choice in its list does (a restore over
    // the open collection, a document handed over by a later start); a password is asked when it
    // opens.
    void openPath(const QString &path)
    {
        m_passwordCheckedPath.clear();
        m_chosenPath = path;
        closeWithResult(2);
    }
    // The path whose password OnOpen has just accepted, handed over once: whoever opens it
    // need not ask again. Empty when none was asked.
    QString takePasswordCheckedPath()
    {
        const QString path = m_passwordCheckedPath;
        m_passwordCheckedPath.clear();
        return path;
    }
    // The list is built anew, not reused, when it is next filled.
    void clearListBuilt() { m_itemsCreated = false; }
    // Makes the open collection's card the current and highlighted one, so that the commands
    // of the start page act on the collection the user works with; false (and nothing changed)
    // when no collection is open or it is not listed.
    bool selectOpenCollection();
    // The list row of the open collection; -1 when none is open or it is not listed.
    int openCollectionRow() const;

    const QList<CDatabaseEntry> &entries() const { return m_entries; }
    const QVector<ItemPair> &itemPairs() const { return m_itemPairs; }
    CEListWidget *list() const { return m_list; }
    ScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *contentWidget() const { return m_contentWidget; }
    AweasomeLabel *waitIcon() const { return m_waitIcon; }
    QLabel *loadingLabel() const { return m_loadingLabel; }
    QFont nameFont() const { return m_nameFont; }
    QString modifiedText() const { return m_modifiedText; }
    QString linkPath() const { return m_linkPath; }
    int selectedIndex() const { return m_selectedIndex; }
    int lastOpenedRow() const { return m_lastOpenedRow; }
    bool isPreloadRunning() const { return !m_preloadFuture.isFinished(); }
    // The information strip's pointer state and the timer that checks the pointer for it.
    bool isOverLink() const { return m_overLink; }
    bool isOverPicture() const { return m_overPicture; }
    QTimer *hoverTimer() const { return m_hoverTimer; }

    // With show true the list replaces the wait indicator (nothing when it is already shown);
    // with false the indicator replaces the list.
    void showList(bool show);
    void reloadList();
    void refreshList(bool focusList);
    void applyStyle();

signals:
    void needShowColicon();
    void needRepaintColicon();
    // A line for the controller's status line: how a backup or a restore started here ended.
    void statusMessage(const QString &text);

public slots:
    void placeWaitLoadIcon();
    void showColIcon();
    void openSelectedDB();
    void selectedRowChangedDown(int row);
    void selectedRowChangedUp(int row);
    void resize(const QSize &size);
    void resize(int w, int h);
    // Lays the body out again at its current size.
    void resize();
    void OnNew();
    void OnDelete();
    void OnOpen();
    void OnBrowse();
    void OnThumbItemDoubleClicked(QListWidgetItem *item);
    void onHelp();
    void onSelectItem();
    void OnMoved();
    void OnSelected();
    void manualBackupNow();
    // Runs the backup manager over the backup folder, then lists the collections anew.
    void OnBckManager();
    void repaintColicon();
    void preloadDBPreviews();
    void preloadDBPreviews(QEvent *event);
    void setIsMousePressedTrue();
    void setIsMousePressedFalse();
    void setIsMousePressedFalse(bool repaint);
    // Hover tracking of the information strip at the pointer's place on the screen; the
    // second form takes a place in body coordinates.
    void mouseMove();
    void trackPointer(const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // While the body is shown: any move of the pointer over the program (or its leaving it)
    // starts the strip's pointer check, at most one every 10 ms.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Phase B and what follows it; nothing when a newer rebuild has begun meanwhile.
    void applyReadResult(const ReadResult &read, bool focusList);
    void buildItems();
    // Item count and size lines of a card.
    static QString cardText(int itemCount, const QString &sizeText);
    // Gives the item of `row` the texts and data of the entry at `row`.
    void setItemTexts(int row);
    void layoutBody(int w, int h);
    bool rowIndexesEntry(int row) const;
    // The list's current row when it shows an entry, else -1.
    int currentEntryRow() const;
    QWidget *wrapper() const;
    void closeWithResult(int result);
    QString fallbackPicture() const;
    // The information strip (COpenFileDlg_strip.cpp).
    void paintStrip(QPainter &painter);
    QRect stripRect() const;

    bool m_mousePressed = false;
    QCursor m_savedCursor; // the cursor to give back when the pointer leaves the path link
    bool m_notOverLink = true;
    bool m_overLink = false;
    bool m_overPicture = false;
    QFontMetrics m_pathMetrics{QFont()}; // of the font the path line was last painted in
    QString m_shownPath;
    int m_shownPathWidth = 0; // of m_shownPath in m_pathMetrics, for the pointer check
    QString m_sizeCachePath;
    QString m_sizeCacheText;
    QTimer *m_hoverTimer = nullptr;
    AweasomeLabel *m_waitIcon = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QFuture<void> m_preloadFuture;
    bool m_itemsCreated = false;
    int m_leftMargin = 15;
    int m_itemWidth = 242;
    QString m_linkPath;
    int m_selectedIndex = -1;
    QFont m_nameFont;
    QString m_backgroundColor = QStringLiteral("#e1e1ea");
    QVector<ItemPair> m_itemPairs;
    QStringList m_itemPaths; // the collection each item was built for, beside m_itemPairs
    int m_lastOpenedRow = -1;
    ScrollArea *m_scrollArea = nullptr;
    QWidget *m_contentWidget = nullptr;
    CEListWidget *m_list = nullptr;
    QWidget *m_leftFiller = nullptr;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_document = nullptr;
    QList<CDatabaseEntry> m_entries;
    QStringList m_sizeTexts; // beside m_entries
    int m_result = -1;
    QString m_chosenPath;
    QString m_passwordCheckedPath;
    QString m_modifiedText = QStringLiteral("......");
    int m_pressedRow = -1;
    // Raised by every rebuild and every change of the entries; GUI thread only.
    int m_generation = 0;
};
