/*
 * Presents the known collections as a grid of cards and turns the user's choice into a result code
 * that ends the surrounding window's run. The list's signals keep the current row, the link path
 * and the modified text in step, and the commands then look up their collection in m_entries by
 * that row. The body starts with a wait indicator, the list hidden and its painting off.
 * needShowColicon brings the list in and needRepaintColicon then lays it out and turns painting
 * on; that order matters, because layoutBody sizes the content only while the list is shown.
 */
#include "COpenFileDlg.h"

#include "AppLogging.h"
#include "AweasomeLabel.h"
#include "BackupWithoutPictures.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CDataFile.h"
#include "CEListWidget.h"
#include "CStorage.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "MaterializeItemDelegate.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both the opening size and the minimum size of the window, see applyStyle. With the 15 pixel left
// margin it fits (800 - 15) / 272 = 2 columns of cards.
const int kWindowWidth = 800;
const int kWindowHeight = 530;
const int kOpenFileDlgScrollBarWidth = 15;
const int kContentTop = 30; // the spacer above the list

// The body font on this system where the design names Tahoma.
QFont sansFont(int pointSize, bool bold)
{
    QFont font(QStringLiteral("Sans Serif"), pointSize, bold ? QFont::Bold : QFont::Normal);
    // Lets Qt fall back to another sans-serif family where none of this name is installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

COpenFileDlg::COpenFileDlg(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_nameFont(sansFont(10, true))
    , m_settings(settings)
    , m_document(document)
{
    // Checks the pointer for the information strip's hover states, 10 ms after the pointer
    // moved (see eventFilter): a pointer at rest costs nothing, where a poll every 10 ms kept
    // the program from ever idling.
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(10);
    m_hoverTimer->setSingleShot(true);
    connect(m_hoverTimer, &QTimer::timeout, this, static_cast<void (COpenFileDlg::*)()>(&COpenFileDlg::mouseMove));

    m_leftFiller = new QWidget(this);
    m_contentWidget = new QWidget;
    m_list = new CEListWidget(settings, QStringLiteral("COpenFileDlg"), m_contentWidget);
    m_list->setObjectName(QStringLiteral("COpenFileDlg"));
    m_scrollArea = new ScrollArea(settings, QStringLiteral("COpenFileDlg"), this);
    m_scrollArea->setObjectName(QStringLiteral("COpenFileDlg"));
    m_list->setEmitMousePressed(true);
    m_list->setEmitMouseReleased(true);
    // Stays off until repaintColicon has laid the body out.
    m_list->setPaintDisabled(true);
    // The list never scrolls itself: layoutBody makes the content as tall as all its rows, and
    // m_scrollArea moves that content as a whole.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *column = new QVBoxLayout(m_contentWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *spacer = new QWidget(m_contentWidget);
    // layoutBody adds the same kContentTop to the content's height; change the two together or the
    // last row is cut off.
    spacer->setFixedSize(10, kContentTop);
    column->addWidget(spacer);
    column->addWidget(m_list);
    m_scrollArea->setWidget(m_contentWidget);

    m_list->setIconSize(QSize(65, 65));
    m_list->setFlow(QListView::LeftToRight);
    m_list->setViewMode(QListView::IconMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setGridSize(QSize(GridWidth, GridHeight));
    // The list owns the painter of its cards.
    auto *cards = new MaterializeItemDelegate;
    // setItemDelegate takes no ownership, so without a parent the delegate would leak.
    cards->setParent(m_list);
    m_list->setItemDelegate(cards);
    m_list->setIconSize(QSize(65, GridHeight));

    // Qt calls slots in the order they were connected, so OnSelected reads the current row as
    // OnMoved left it.
    connect(m_list, &CEListWidget::signalMoved, this, &COpenFileDlg::OnMoved);
    connect(m_list, &CEListWidget::signalMoved, this, &COpenFileDlg::OnSelected);
    // One click on another card can fire several of these signals. That does no harm because
    // OnSelected and onSelectItem take no row from the signal but read the list's current row
    // afresh each time.
    connect(m_list, &QListWidget::itemPressed, this, &COpenFileDlg::OnSelected);
    connect(m_list, &QListWidget::currentRowChanged, this, &COpenFileDlg::OnSelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &COpenFileDlg::OnThumbItemDoubleClicked);
    connect(m_list, &QAbstractItemView::clicked, this, &COpenFileDlg::onSelectItem);
    connect(m_list, &QListWidget::currentItemChanged, this, &COpenFileDlg::onSelectItem);
    connect(m_list, &CEListWidget::signalSelectedRowDown, this, &COpenFileDlg::selectedRowChangedDown);
    connect(m_list, &CEListWidget::signalSelectedRowUp, this, &COpenFileDlg::selectedRowChangedUp);
    connect(m_list, &CEListWidget::mousePressedSignal, this, &COpenFileDlg::setIsMousePressedTrue);
    // The cast picks the overload without arguments; the one taking a bool has the same name.
    connect(m_list, &CEListWidget::mouseReleasedSignal, this,
            static_cast<void (COpenFileDlg::*)()>(&COpenFileDlg::setIsMousePressedFalse));
    // Handed to the list's own key handling directly: a sent event that the list leaves
    // unaccepted would travel up through the scroll area and come back here.
    connect(m_scrollArea, &ScrollArea::signalKeyPressed, this,
            [this](QKeyEvent *event) { static_cast<QObject *>(m_list)->event(event); });
    connect(m_scrollArea, &ScrollArea::enterPressedSignal, this, &COpenFileDlg::openSelectedDB);
    connect(m_scrollArea, &ScrollArea::deletePressedSignal, this, &COpenFileDlg::OnDelete);
    connect(this, &COpenFileDlg::needRepaintColicon, this, &COpenFileDlg::repaintColicon);

    applyStyle();
    m_leftFiller->move(0, 0);
    m_scrollArea->move(0, 0);
    onSelectItem();

    m_waitIcon = new AweasomeLabel(this);
    m_waitIcon->setRotationInterval(200);
    m_waitIcon->setGlyph(0xF110);
    m_waitIcon->setColor(QColor(QStringLiteral("#888888")));
    m_waitIcon->setGlyphSize(80);
    m_waitIcon->resize(85, 85);
    m_loadingLabel = new QLabel(QStringLiteral("Loading..."), this);
    m_loadingLabel->setStyleSheet(QStringLiteral("font-family: 'Sans Serif'; font-size: 35pt; color: #888888"));
    m_loadingLabel->adjustSize();

    // Needs both indicator widgets, which showList uses without a null check, so it cannot move
    // further up.
    showList(false);
    connect(this, &COpenFileDlg::needShowColicon, this, &COpenFileDlg::showColIcon);
    layoutBody(width(), height());
}

// Waits for a preload that is still running. A QFuture that was never given a task counts as
// finished, so a body that started none is destroyed without delay.
COpenFileDlg::~COpenFileDlg()
{
    // The task holds nothing of this body, but nothing of the manager should outlive it.
    m_preloadFuture.waitForFinished();
}

// The parent widget is treated as the manager's window. It is null for a body built without a
// parent, so callers test it before use.
QWidget *COpenFileDlg::wrapper() const
{
    return parentWidget();
}

void COpenFileDlg::applyStyle()
{
    QWidget *win = wrapper();
    // Changing the flags hides a window that is already on the screen, so whoever restyles a
    // visible manager has to show it again.
    if (win)
        win->setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    if (m_settings && m_settings->appstyle) {
        m_settings->appstyle->applyStyleSheet(this, CAppStyle::dialogRole);
        m_settings->appstyle->applyStyleSheet(m_list, 4);
    }
    // Has to follow the scheme's sheets above, since setStyleSheet replaces the sheet the list
    // holds instead of adding to it.
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: #e1e1ea; border: 0px; outline: 0; } "
        "QListWidget::item { background: white; border: 0px; border-radius: 3px; padding-left: 15px; "
        "margin-top: 0px; padding-right: -3px; padding-top: 6px; color: #000000; } "
        // The card texts keep their own colours in every scheme: the cards are not tinted. The
        // greys are dark (chosen) or light (hovered) enough for the delegate's name colours and
        // these lines to read at 5:1 and more; the chosen card stays dark under the pointer.
        "QListWidget::item:hover { background: #BBBBBB; border-color: #CCCCCC; color: #000000; } "
        "QListWidget::item:selected { background: #5A5A5A; border-color: #AAAAAA; color: #FFFFFF; "
        "selection-color: #FFFFFF; } "
        "QListWidget::item:selected:hover { background: #4E4E4E; } "));
    m_scrollArea->verticalScrollBar()->setStyleSheet(
        buildScrollBarStyleSheet(QColor(QStringLiteral("white")), QColor(QStringLiteral("#888888")), kOpenFileDlgScrollBarWidth,
                                 QString()));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QWidget::resize(kWindowWidth, kWindowHeight);
    if (win) {
        win->setWindowTitle(translateText(QStringLiteral("DataBase Manager")));
        win->setMinimumSize(kWindowWidth, kWindowHeight);
        win->resize(kWindowWidth, kWindowHeight);
        QRect area;
        if (QWidget *owner = win->parentWidget())
            area = owner->window()->geometry();
        else if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->geometry();
        // Centres the window on its owner, or on the primary screen without one. An owner at (100,
        // 50) sized 1200 x 900 gives x = 100 + 400 / 2 = 300 and y = 50 + 370 / 2 = 235. An owner
        // smaller than the window can give a negative place, which becomes 0.
        const int x = qMax(0, area.x() + (area.width() - kWindowWidth) / 2);
        const int y = qMax(0, area.y() + (area.height() - kWindowHeight) / 2);
        win->move(x, y);
        keepWidgetOnScreen(win);
    }
    m_scrollArea->setStyleSheet(QStringLiteral("background: ") + m_backgroundColor + QStringLiteral("; "));
    m_leftFiller->setStyleSheet(QStringLiteral(" background-color: ") + m_backgroundColor + QStringLiteral(";"));
}

void COpenFileDlg::showList(bool show)
{
    if (show) {
        // isHidden tells whether the list itself was hidden, even while the whole body is not on
        // the screen yet; isVisible would be false in that case and the early return would be
        // missed.
        if (!m_list->isHidden())
            return;
        m_waitIcon->hide();
        m_loadingLabel->hide();
        m_list->show();
    } else {
        m_list->hide();
        m_loadingLabel->show();
        m_waitIcon->show();
    }
}

void COpenFileDlg::showColIcon()
{
    showList(true);
}

void COpenFileDlg::placeWaitLoadIcon()
{
    if (!m_waitIcon || !m_loadingLabel)
        return; // a resize during construction, before the indicator exists
    const int w = width();
    const int h = height();
    const QSize label = m_loadingLabel->size();
    const QSize icon = m_waitIcon->size();
    // The text sits above the icon and a little left of the middle. In an 800 x 530 body a 200 x
    // 50 label goes to (280, 155) and the 85 x 85 icon to (315, 223).
    m_loadingLabel->move(int(w / 2 - 0.6 * label.width()), h / 2 - label.height() / 2 - icon.height());
    m_waitIcon->move(w / 2 - icon.width(), h / 2 - icon.height() / 2);
}

void COpenFileDlg::resize(const QSize &size)
{
    QWidget::resize(size);
}

void COpenFileDlg::resize(int w, int h)
{
    QWidget::resize(w, h);
}

// The class's own resize overloads hide those of QWidget, which is why the two sized forms above
// only forward. This one changes no size and just repeats the layout.
void COpenFileDlg::resize()
{
    layoutBody(width(), height());
}

void COpenFileDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    layoutBody(width(), height());
}

// Centres the block of cards and sizes the scroll area and its content. For w = 800 and five
// cards, avail is 785, columns 2, rows (5 + 1) / 2 = 3, rest 785 % 272 - 5 = 236 and margin 118.
// When all cards fit in one row the rest is what the cards leave free: one card gives 785 - 272 -
// 5 = 508, so it is centred alone.
void COpenFileDlg::layoutBody(int w, int h)
{
    const int avail = w - m_leftMargin;
    const int columns = qMax(1, avail / GridWidth);
    m_list->setItemsPerRow(columns);
    const int n = m_itemPairs.size();
    const int rows = (n + columns - 1) / columns;
    const int rest = columns < n ? avail % GridWidth - 5 : avail - GridWidth * n - 5;
    const int margin = rest / 2;
    // Only the left margin is taken off, so the scroll area, and its scroll bar with it, reaches
    // the right edge. StripHeight stays free below for the information strip.
    m_scrollArea->QWidget::resize(w - margin, h - StripHeight);
    m_scrollArea->move(margin, 0);
    m_leftFiller->QWidget::resize(margin + 10, m_scrollArea->height());
    // While the list is hidden the content keeps its old size, so a layout has to follow once the
    // list is shown; repaintColicon does this.
    if (!m_list->isHidden())
        m_contentWidget->QWidget::resize(m_scrollArea->width(), GridHeight * rows + kContentTop);
    placeWaitLoadIcon();
}

void COpenFileDlg::keyPressEvent(QKeyEvent *event)
{
    // Other keys end here as well: the base handler, which would let them travel on to the parent,
    // is not called.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnOpen();
}

void COpenFileDlg::enterEvent(QEvent *)
{
}

// The pointer is followed while the body can be seen: a hidden manager (a collection is
// open) has no strip to follow it over.
void COpenFileDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A body shown under the pointer hears of it too: the shown widget is entered.
    qApp->installEventFilter(this);
}

void COpenFileDlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // One removal is enough however often showEvent ran, because Qt keeps a filter object only
    // once per watched object.
    qApp->removeEventFilter(this);
    // A check started within the last 10 ms would otherwise still fire on the hidden body.
    m_hoverTimer->stop();
}

// Installed on the application, so it sees events of the whole program and has to stay cheap. It
// only starts the timer and lets every event through.
bool COpenFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        // A running timer is left alone rather than restarted; restarting it on every move would
        // put the check off for as long as the pointer keeps moving.
        if (!m_hoverTimer->isActive())
            m_hoverTimer->start();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Scrolls just far enough for `row` to fit, plus 20 pixels. With a view 435 high at value 0, row 4
// outside column 0 ends at 5 * 93 = 465, which is 30 too far, so the bar goes to 50. In column 0
// one more row has to fit, so row 3 already gives the same result.
void COpenFileDlg::selectedRowChangedDown(int row)
{
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int v = bar->value();
    const int top = row * GridHeight;
    if (top < v) {
        bar->setValue(top);
        return;
    }
    const int k = m_list->currentColumn() == 0 ? 2 : 1;
    const int over = (row + k) * GridHeight - m_scrollArea->height() - v;
    if (over > 0)
        bar->setValue(v + over + 20);
}

// Aims one row above `row` in column 0 and two rows above it elsewhere. From value 300, row 3 in
// column 0 gives top = 186 and the bar goes there. Near the start top can be negative, which the
// scroll bar limits to its minimum.
void COpenFileDlg::selectedRowChangedUp(int row)
{
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int v = bar->value();
    const int top = (m_list->currentColumn() == 0 ? row - 1 : row - 2) * GridHeight;
    if (top + GridHeight > m_scrollArea->height() + v)
        bar->setValue(top + GridHeight - m_scrollArea->height() + 20);
    else if (top < v)
        bar->setValue(top);
}

// List rows and m_entries share one index. The check keeps the list's -1 for no current item, and
// rows beyond the entries, away from at().
bool COpenFileDlg::rowIndexesEntry(int row) const
{
    return row >= 0 && row < m_entries.size();
}

int COpenFileDlg::currentEntryRow() const
{
    const int row = m_list->currentRow();
    return rowIndexesEntry(row) ? row : -1;
}

int COpenFileDlg::openCollectionRow() const
{
    // isEmpty has to be asked as well as the file name: onSelectItem gives an empty document the
    // name of the selected card, which does not make that collection open.
    if (!m_document || m_document->isEmpty() || m_document->currentFileName().isEmpty())
        return -1;
    const QFileInfo open(QDir(m_document->currentFolder()).filePath(m_document->currentFileName()));
    const QString openPath = open.canonicalFilePath();
    for (int row = 0; row < m_entries.size() && row < m_list->count(); ++row) {
        const QFileInfo listed(m_entries.at(row).filePath);
        // The absolute path also matches a file that no longer exists; the canonical path finds
        // the same file through a symbolic link. A missing file has an empty canonical path, so
        // without the isEmpty test two different missing files would match.
        if (listed.absoluteFilePath() == open.absoluteFilePath()
            || (!openPath.isEmpty() && listed.canonicalFilePath() == openPath))
            return row;
    }
    return -1;
}

bool COpenFileDlg::selectOpenCollection()
{
    const int row = openCollectionRow();
    if (row < 0)
        return false;
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    // setCurrentRow emits nothing when the row is already current, and OnSelected holds back while
    // the button counts as pressed, so the link path and index are set here directly. No repaint
    // is asked for because onSelectItem ends with one.
    setIsMousePressedFalse(false);
    onSelectItem();
    if (QListWidgetItem *item = m_list->item(row))
        m_list->scrollToItem(item);
    return true;
}

void COpenFileDlg::openSelectedDB()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // Takes the same way as a double click, through OnThumbItemDoubleClicked.
    if (selected.size() == 1)
        emit m_list->itemDoubleClicked(selected.first());
}

void COpenFileDlg::OnThumbItemDoubleClicked(QListWidgetItem *item)
{
    const int row = m_list->row(item);
    // OnOpen takes its entry from the current row, not from an item, so the row has to be set
    // first.
    m_list->setCurrentRow(row);
    OnOpen();
    m_lastOpenedRow = row;
}

// Refreshes the modified text of the current card. It also changes the document while that is
// empty: selecting /data/coins.znt makes coins.znt its current file and /data/coins/ its image
// folder, with the folder of a symbolic link worked out by imageFolderOf. An open collection is
// left untouched.
void COpenFileDlg::onSelectItem()
{
    if (!m_list || m_entries.isEmpty() || m_list->currentRow() < 0)
        return;
    const int row = m_list->currentRow();
    // Remains as the placeholder when the file is gone or there is no document to supply the date
    // format.
    m_modifiedText = QStringLiteral("......");
    if (rowIndexesEntry(row)) {
        const QFileInfo file(m_entries.at(row).filePath);
        if (file.exists() && m_document) {
            if (m_document->isEmpty()) {
                m_document->setCurrentFileName(file.fileName());
                if (m_document->storage)
                    m_document->storage->imageSettings.setImagesPath(
                        (file.isSymLink() ? CDataFile::imageFolderOf(file.filePath())
                                          : file.path() + QLatin1Char('/') + file.completeBaseName())
                        + QLatin1Char('/'));
            }
            m_modifiedText = file.lastModified().toString(m_document->doc.dateFormat.dateFormat);
        }
    }
    update();
}

void COpenFileDlg::OnSelected()
{
    m_pressedRow = m_list->currentRow();
    // While the button is held, the link path and the selected index stay as they are; the release
    // signal brings them up to date.
    if (!m_mousePressed)
        setIsMousePressedFalse();
}

void COpenFileDlg::setIsMousePressedTrue()
{
    m_mousePressed = true;
}

void COpenFileDlg::setIsMousePressedFalse()
{
    setIsMousePressedFalse(true);
}

void COpenFileDlg::setIsMousePressedFalse(bool repaint)
{
    m_mousePressed = false;
    const int row = m_list->currentRow();
    if (rowIndexesEntry(row)) {
        m_linkPath = m_entries.at(row).filePath;
        m_selectedIndex = row;
    } else {
        // m_linkPath keeps its last value here, so only m_selectedIndex tells that no entry is
        // selected.
        m_selectedIndex = -1;
    }
    if (repaint)
        update();
}

void COpenFileDlg::closeWithResult(int result)
{
    // Stored before the close, so that result() is already right for whatever runs when the window
    // closes.
    m_result = result;
    // Closing the window ends its modal run.
    if (QWidget *win = wrapper())
        win->close();
}

void COpenFileDlg::OnNew()
{
    closeWithResult(1);
}

void COpenFileDlg::OnOpen()
{
    const int row = currentEntryRow();
    if (row < 0)
        return;
    // A copy, since the password box runs an event loop in which the list may be rebuilt and a
    // reference into m_entries would dangle.
    const CDatabaseEntry entry = m_entries.at(row);
    // Drops a path accepted earlier, so that it cannot be handed over for the collection opened
    // now.
    m_passwordCheckedPath.clear();
    if (entry.accessMode != 0) {
        QString entered;
        if (askPassword(m_settings, &entered, this) != 0)
            return;
        // A protected file that keeps no password opens as the document itself would open it;
        // the open collection's own password has nothing to do with it.
        const bool accepted = entry.password.isEmpty()
            || (m_document ? m_document->checkPassword(entered, entry.password)
                           : CDataFile(nullptr, nullptr, true).checkPassword(entered, entry.password));
        if (!accepted) {
            showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Wrong password!")),
                        m_settings, this);
            return;
        }
        m_passwordCheckedPath = entry.filePath;
    }
    m_chosenPath = entry.filePath;
    closeWithResult(2);
}

void COpenFileDlg::OnDelete()
{
    const int row = currentEntryRow();
    if (row < 0)
        return;
    // The question names the collection and says what the command does: the card leaves the
    // list, the file and its pictures stay where they are.
    const CDatabaseEntry &entry = m_entries.at(row);
    // Without a name of its own the collection goes by its file: coins.2.znt is shown as coins.2.
    const QString name = entry.docName.isEmpty() ? QFileInfo(entry.filePath).completeBaseName() : entry.docName;
    const QString text = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translateText(QStringLiteral("Do You want to remove \"%1\" from this list?")).arg(name)
        + QStringLiteral("\r\n")
        + translateText(QStringLiteral("Its file and pictures stay on disk:")) + QStringLiteral("\r\n")
        + QDir::toNativeSeparators(entry.filePath);
    if (askQuestion(translateText(QStringLiteral("Question")), text, m_settings, this, nullptr, true) != 0)
        return;
    ++m_generation; // a background read begun before this no longer matches the list
    if (m_settings)
        m_settings->removeRecentDocument(m_entries.at(row).filePath);
    if (row < m_itemPairs.size()) {
        // takeItem hands the item over to the caller, which therefore has to delete it.
        delete m_list->takeItem(row);
        m_itemPairs.removeAt(row);
        m_itemPaths.removeAt(row);
        // The rows behind it moved up; their entry index follows them.
        for (int i = row; i < m_itemPairs.size(); ++i)
            m_itemPairs.at(i).first->setData(EntryIndexRole, i);
    }
    // Comes after the settings call, which still reads the path from this entry; `entry` is
    // invalid from here on.
    m_entries.removeAt(row);
    m_sizeTexts.removeAt(row);
    // Taking the item out can move the current row and run OnSelected while m_entries still holds
    // the removed entry. Now that the lists agree again, the link path and index are read anew.
    setIsMousePressedFalse(true);
}

void COpenFileDlg::OnBrowse()
{
    // Without translation this gives "Zentari Files(*.znt)"; Qt takes the pattern from the
    // parentheses.
    const QString filter = translateText(QStringLiteral("Zentari Files")) + QStringLiteral("(*") + QStringLiteral(".znt")
        + QStringLiteral(")");
    const QString start = m_settings ? m_settings->documentsFolder() : QString();
    const QStringList names = ModalSeam::openFileNames(this, translateText(QStringLiteral("Add DataBase")), start, filter);
    bool added = false;
    for (const QString &name : names) {
        // Four characters are no more than the extension .znt itself, so such a name is passed
        // over.
        if (name.size() <= 4 || !m_settings)
            continue;
        m_settings->addRecentDocument(name, true);
        added = true;
    }
    // One rebuild serves all the files chosen, and a cancelled dialog causes none.
    if (added)
        reloadList();
}

void COpenFileDlg::manualBackupNow()
{
    const int row = currentEntryRow();
    if (row < 0)
        return;
    if (!m_document) {
        qCDebug(ztApp) << "ERR 3161 m_document == NULL";
        return;
    }
    const QString file = m_entries.at(row).filePath;
    if (!confirmBackupWithoutPictures(CDataFile::itemsMissingPicturesOf(file, m_settings),
                                      CDataFile::imageFolderOf(file), m_settings, this))
        return;
    const QString folder = ModalSeam::existingDirectory(this, translateText(QStringLiteral("Backup")),
                                                        m_settings ? m_settings->preparedBackupFolder() : QString(),
                                                        QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // A failed backup has told the user why.
    bool made = false;
    // Captures the local variables by reference, and `made` is read right after the call. A runJob
    // therefore has to finish the copy before it returns.
    const auto backup = [&] { made = m_document->backupToFolder(m_entries.at(row).filePath, folder, this); };
    if (runJob)
        runJob(backup);
    else
        backup();
    if (made)
        emit statusMessage(translateText(QStringLiteral("Backing up database..."))
                           + translateText(QStringLiteral("done")));
}

void COpenFileDlg::OnBckManager()
{
    auto win = std::make_unique<CBackupManagerDlgWin>(m_document, m_settings, this);
    // Passes the hook on, so that copies started in the backup manager can be registered as jobs
    // too.
    win->dlg->runJob = runJob;
    win->dlg->fillBackupList(QString());
    ModalSeam::exec(win.get(), QStringLiteral("backupManager"), win->windowTitle());
    // Read before reset() destroys the window through which the dialog is reached.
    const bool restored = win->dlg->restored == 1;
    win.reset();
    // A restore may have added the collection it made, or replaced one the list shows.
    reloadList();
    // As the ribbon's Backup Manager ends.
    if (restored)
        emit statusMessage(translateText(QStringLiteral("Backup database restored!")));
}

void COpenFileDlg::onHelp()
{
    if (m_settings)
        UrlOpener::openForUser(QUrl(m_settings->userGuideUrl()), m_settings, this);
}

void COpenFileDlg::repaintColicon()
{
    if (QWidget *win = wrapper()) {
        const QSize size = win->size();
        // Shrinking by one pixel and growing back makes the window go through a real resize. At
        // its minimum height the window does not shrink, and the resize() below still does the
        // layout.
        win->resize(size.width(), size.height() - 1);
        win->resize(size);
    }
    resize();
    // Follows the layout, so that the cards are first painted at their final places.
    m_list->setPaintDisabled(false);
    m_list->viewport()->update();
}
