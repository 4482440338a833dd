/*
 * Shows the cloud copies of collections in a two-column grid and lets the user import one, delete
 * one or log out. The cloud work is left to one CDropBoxManager, whose signals call back into the
 * slots here while a call to it is still running. The signals must therefore be connected before
 * the first listing, which the constructor starts. The cloud path in column 0 ties a row to its
 * import or deletion. A login needed during an import makes that import run again, steered by
 * syncDepth and syncAgain.
 */
#include "CDropBoxManagerDlg.h"

#include "CloudLoginPrompt.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CDropBoxManager.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "CProgressDialog.h"
#include "CloudLoginPrompt.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "MyTableWidgetItem.h"
#include "PasteLineEdit.h"
#include "ScreenHelpers.h"
#include "StyleSheetText.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "WaitMs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <memory>

namespace {

// The grid's rectangle and the x position 500 of the logout button are written out for this size,
// so a new width or height needs those numbers changed too.
constexpr int kDropBoxDlgWidth = 580;
constexpr int kDropBoxDlgHeight = 400;
const char kDropBoxDlgStyleName[] = "CDropBoxManagerDlg";
// The cloud file name of a collection ends with its identifier and this.
const char kDropBoxDlgCopySuffix[] = ".zntsync";
// OnMessage recognises a finished import by this text alone. It has to match what the manager
// sends through complite, or the dialog stays open after the import.
const char kDropBoxDlgSyncDone[] = "Synchronization successful";
// A code shorter than this, or one holding a blank, is no code the service gave.
constexpr int kDropBoxDlgShortestCode = 20;

} // namespace

// Static, so a cancelled login can still be asked about after the dialog that saw it is gone.
bool CDropBoxManagerDlg::loginWasCanceled = false;

// The flag stays set until a caller passes reset as true. The answer is the value from before the
// reset.
bool CDropBoxManagerDlg::wasLoginCanceled(bool reset)
{
    const bool canceled = loginWasCanceled;
    if (reset)
        loginWasCanceled = false;
    return canceled;
}

CDropBoxManagerDlg::CDropBoxManagerDlg(CDataFile *datafile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
    , datafile(datafile)
{
    if (QWidget *win = parentWidget())
        win->setWindowTitle(tr_("Dropbox Manager"));

    importButton = new QPushButton(tr_("Import"), this);
    importButton->resize(80, 20);
    importButton->setEnabled(false);
    connect(importButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnSync);
    closeButton = new QPushButton(tr_("Close"), this);
    closeButton->resize(80, 20);
    connect(closeButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnExit);
    logoutButton = new QPushButton(tr_("Logout"), this);
    logoutButton->resize(70, 20);
    connect(logoutButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnLogOut);
    for (QPushButton *button : {importButton, closeButton, logoutButton}) {
        button->setProperty("QPushButton_2", true);
        // Return and Enter do nothing here, also on the button that has the focus.
        button->setAutoDefault(false);
    }

    grid = new CDataGrid(settings, QLatin1String(kDropBoxDlgStyleName), this);
    grid->verticalHeader()->hide();
    // The two columns fill the grid exactly, 400 + 160 = 560, and no horizontal scroll bar is
    // shown, so a wider column would push text out of reach.
    grid->setGeometry(10, 10, 560, 340);
    grid->setColumnCount(2);
    grid->setRowCount(0);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setColumnWidth(0, 400);
    grid->setColumnWidth(1, 160);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(grid, &QTableWidget::itemClicked, this, &CDropBoxManagerDlg::OnSelection);

    // Needs the three buttons to exist, because it styles and places them.
    setupForm();

    manager = new CDropBoxManager(this);
    manager->init(datafile);
    // The Data column shows the copy's date, size and identifier, which tell two copies apart.
    connect(manager, &CDropBoxManager::addData, this,
            [this](const QString &path, const QString &, const QString &otherData, bool) {
                OnAddRow(path, otherData);
            });
    connect(manager, &CDropBoxManager::clear, this, &CDropBoxManagerDlg::OnClear);
    // Before the message: the box of a successful import closes the dialog.
    connect(manager, &CDropBoxManager::complite, this, &CDropBoxManagerDlg::OnSyncDone);
    connect(manager, &CDropBoxManager::complite, this, &CDropBoxManagerDlg::OnMessage);
    connect(manager, &CDropBoxManager::error, this, &CDropBoxManagerDlg::OnMessage);
    connect(manager, &CDropBoxManager::signalTokenExpired, this, &CDropBoxManagerDlg::tokenExpired);
    connect(manager, &CDropBoxManager::requestPath, this, &CDropBoxManagerDlg::requestPath);
    connect(manager, &CDropBoxManager::progressDropBoxManager, this, &CDropBoxManagerDlg::progress);
    connect(manager, &CDropBoxManager::addDB, this, &CDropBoxManagerDlg::OnAddDB);
    connect(manager, &CDropBoxManager::openDoc, this, &CDropBoxManagerDlg::openDoc);
    connect(manager, &CDropBoxManager::setProgresTitle, this, &CDropBoxManagerDlg::setProgresTitle);
    connect(manager, &CDropBoxManager::lock, this, &CDropBoxManagerDlg::lock);

    // Rows, errors and a login request arrive as signals during this call, so it has to follow the
    // connections above. The login prompt can thus be shown, with its own event loop, before the
    // constructor returns.
    if (!manager->getDataList())
        connected = false;

    // The open collection's own copy is the one the user most likely wants back. A collection
    // without an identifier has none.
    const QString cfuid = datafile ? datafile->doc.cfuid : QString();
    // A copy's cloud path ends in the identifier and the suffix. With the identifier AB12,
    // "ZentariVelloma/Coins.znt_My_coins_AB12.zntsync" is a match, whatever the collection was
    // called when it was sent.
    if (!cfuid.isEmpty()) {
        const QString ending = cfuid + QLatin1String(kDropBoxDlgCopySuffix);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *cell = grid->item(row, 0);
            if (cell && cell->text().endsWith(ending)) {
                grid->setCurrentCell(row, 0);
                // Selecting a cell from code sends no itemClicked, so OnSelection does not run and
                // the button has to be enabled by hand.
                importButton->setEnabled(true);
                break;
            }
        }
    }
}

void CDropBoxManagerDlg::setupForm()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(importButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(closeButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(logoutButton, CAppStyle::rejectButtonRole);
        // Appended to the sheet each button already has, since setStyleSheet replaces the whole
        // text. The selector relies on the QPushButton_2 property the constructor sets beforehand.
        const QString disabled = QStringLiteral(" QPushButton[QPushButton_2=true]:disabled { background: ")
            + rgbString(style->tintedColor(QStringLiteral("cccccc"), 0)) + QStringLiteral("; }");
        for (QPushButton *button : {importButton, closeButton, logoutButton})
            button->setStyleSheet(button->styleSheet() + disabled);
    }

    resize(kDropBoxDlgWidth, kDropBoxDlgHeight);
    if (QWidget *win = parentWidget()) {
        win->setFixedSize(kDropBoxDlgWidth, kDropBoxDlgHeight);
        // Over the window of the opener (the controller's main window), else over the screen.
        centreDialog(win, win->parentWidget(), kDropBoxDlgWidth, kDropBoxDlgHeight);
    }
    // A hidden widget gets its resize event only when it is shown, so the buttons are placed here
    // without waiting for resizeEvent.
    placeButtons();
}

// Import and Close sit on either side of the middle, 20 pixels apart. At 580 x 400, y is 370,
// Import covers x 200 to 280, Close 300 to 380 and Logout 500 to 570.
void CDropBoxManagerDlg::placeButtons()
{
    const int y = height() - 30;
    importButton->move(width() / 2 - 90, y);
    closeButton->move(width() / 2 + 10, y);
    logoutButton->move(500, y);
}

// Without an identifier the ending would be the bare suffix, which every copy's path has, and all
// rows would count as the open collection's. An empty collection has no copy marked either.
bool CDropBoxManagerDlg::isOpenCollectionCopy(const QString &path) const
{
    if (!datafile || datafile->doc.cfuid.isEmpty() || datafile->isEmpty())
        return false;
    return path.endsWith(datafile->doc.cfuid + QLatin1String(kDropBoxDlgCopySuffix));
}

// ---- Rows ---------------------------------------------------------------------------------

void CDropBoxManagerDlg::OnClear()
{
    // clear drops the header items along with the cells but keeps the column count, so both
    // headers are made anew after it.
    grid->clear();
    grid->setRowCount(0);
    grid->setHorizontalHeaderItem(0, new QTableWidgetItem(tr_("Name")));
    grid->setHorizontalHeaderItem(1, new QTableWidgetItem(tr_("Data")));
}

void CDropBoxManagerDlg::OnAddRow(QString path, QString dataStr)
{
    // Cyan marks the copy of the open collection among the white rows.
    const QColor colour = isOpenCollectionCopy(path) ? QColor(Qt::cyan) : QColor(Qt::white);
    grid->clearSelection();
    const int row = grid->rowCount();
    grid->insertRow(row);
    const QString texts[2] = {path, dataStr};
    for (int column = 0; column < 2; ++column) {
        auto *cell = new MyTableWidgetItem(datafile, 0);
        // Leaving out the editable flag keeps the path as it was listed. Import and delete read it
        // back from the cell and send it to the manager.
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setItemText(texts[column]);
        cell->setBackground(colour);
        grid->setItem(row, column, cell);
    }
}

void CDropBoxManagerDlg::OnSelection()
{
    importButton->setEnabled(true);
}

void CDropBoxManagerDlg::deleteSelected()
{
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount())
        return;
    const QTableWidgetItem *cell = grid->item(row, 0);
    if (!cell)
        return;
    // Copied before the question and the removal, because the new listing clears the grid and
    // deletes this cell.
    const QString path = cell->text();
    if (askQuestion(tr_("Warning"), tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete?"),
                    settings, this, nullptr, false)
        != 0)
        return;
    // Removing lists the folder again.
    manager->removePath(path);
    // The new listing has replaced the rows, so the user has to click one before importing again.
    importButton->setEnabled(false);
}

// ---- Import -------------------------------------------------------------------------------

void CDropBoxManagerDlg::OnSync()
{
    // Tells regDropBox that a login from now on serves an import, so it calls OnSync instead of
    // listing the folder.
    listAfterLogin = false;
    // A login asked for during the running import: that import repeats once it has returned,
    // rather than a second one running on the same transfer inside the first.
    if (syncDepth > 0) {
        syncAgain = true;
        return;
    }
    const int row = grid->currentRow();
    const QTableWidgetItem *cell = row >= 0 ? grid->item(row, 0) : nullptr;
    if (!cell || !manager)
        return;
    // The row itself goes with the listing that follows a login.
    const QString path = cell->text();
    ++syncDepth;
    bool done = false;
    // Example: sync finds the login expired and the prompt opens inside it. The pasted code leads
    // regDropBox to call OnSync, which sees syncDepth 1, sets syncAgain and returns. When the
    // outer sync then returns false, the loop runs it once more with the same path. A sync that
    // succeeded is not repeated, even with syncAgain set, and a failure without a new login ends
    // the loop.
    do {
        syncAgain = false;
        done = manager->sync(path);
    } while (!done && syncAgain);
    syncAgain = false;
    --syncDepth;
    // Hides the progress window however the import ended, as a failed one may never have reached
    // 100.
    progress(100);
}

void CDropBoxManagerDlg::OnSyncDone()
{
    imported = true;
}

// Called from within sync when the copy matches no single known collection. The copy is already
// downloaded and kept aside, so the user only chooses folder and file name here, and the
// collection name is shown but locked. If the user gives up, syncNewDB is not called and no
// collection is created.
void CDropBoxManagerDlg::requestPath(QString dbName, QString fileName)
{
    auto place = std::make_unique<CNewFileDlgWin>(datafile, settings, this, 2, nullptr);
    CNewFileDlg *body = place->body;
    if (settings)
        body->folderEdit->setText(settings->documentsFolder());
    body->fileNameEdit->setText(fileName);
    body->collectionNameEdit->setText(dbName);
    body->collectionNameEdit->setEnabled(false);
    body->makeUniqueFileName();
    ModalSeam::exec(place.get(), QStringLiteral("newCollection"), place->windowTitle());
    // The empty last argument says that no local collection is replaced. The outcome is reported
    // through the manager's signals, so the returned bool is not used.
    if (body->result == 0 && manager)
        manager->syncNewDB(body->folderEdit->text(), body->fileNameEdit->text(), QString());
}

void CDropBoxManagerDlg::OnAddDB(QString path)
{
    // A path of four characters or fewer is not remembered: a bare ".znt" is left out, "a.znt" is
    // entered.
    if (path.length() > 4 && settings)
        settings->addRecentDocument(path, true);
}

void CDropBoxManagerDlg::openDoc(QString path)
{
    if (path.isEmpty() || !datafile)
        return;
    const QFileInfo info(path);
    // Name and folder are set first because OnOpenDoc gets only a flag and no path. The direct
    // connection runs it to its end before this slot returns.
    datafile->setCurrentFileName(info.fileName());
    datafile->setCurrentFolder(info.absolutePath());
    // The controller is above this library: it is reached by its slot's name.
    QWidget *win = parentWidget();
    // The slot is looked up by name and argument type at run time. If either changes in the
    // controller, this still compiles but the document is not opened.
    if (QObject *controller = win ? win->parent() : nullptr)
        QMetaObject::invokeMethod(controller, "OnOpenDoc", Qt::DirectConnection, Q_ARG(bool, true));
}

// ---- Messages, progress -------------------------------------------------------------------

void CDropBoxManagerDlg::OnMessage(QString mes)
{
    showInfoBox(tr_("Message"), mes, settings, this);
    // Both the translated and the English text are accepted, so the dialog closes whichever of
    // them the manager sends. Other messages, errors among them, leave it open.
    if (mes == tr_(kDropBoxDlgSyncDone) || mes == QLatin1String(kDropBoxDlgSyncDone))
        OnExit();
}

void CDropBoxManagerDlg::OnExit()
{
    // This widget is only the content of its window, so the window is what has to close.
    if (QWidget *win = parentWidget())
        win->close();
}

void CDropBoxManagerDlg::progress(double val)
{
    // Made at the first progress value and reused afterwards. It is modal, which keeps the import
    // and delete controls out of reach while the manager's nested event loops run.
    if (!progressDlg) {
        progressDlg = new CProgressDialog(tr_("Uploading") + QStringLiteral("..."), tr_("Cancel"), 0, 100, this,
                                          Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        progressDlg->setModal(true);
        progressDlg->hideCancelButton();
        auto *cancel = new QPushButton(tr_("Cancel"), progressDlg);
        cancel->setFixedSize(80, 20);
        cancel->move(160, 55);
        if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
            progressDlg->setStyleSheet(style->progressBarSheet);
            style->applyStyleSheet(cancel, CAppStyle::rejectButtonRole);
        }
        progressDlg->setFixedSize(250, 80);
        connect(cancel, &QPushButton::clicked, progressDlg, &CProgressDialog::cancel);
        connect(progressDlg, &CProgressDialog::canceled, manager, &CDropBoxManager::cancelConnect);
        // The button reaches cancelConnect directly, and the dialog's own canceled signal leads
        // there as well, so a cancel may arrive more than once.
        connect(cancel, &QPushButton::clicked, manager, &CDropBoxManager::cancelConnect);
    }
    progressDlg->setValueWait(val, 1);
    // 100 is the end mark that hides the window. A lower value, such as the start of a next stage,
    // shows it again.
    if (val >= 100)
        progressDlg->hide();
    else
        progressDlg->show();
}

void CDropBoxManagerDlg::setProgresTitle(QString title)
{
    // A title that comes before the first progress value has no window to go to and is dropped.
    if (progressDlg)
        progressDlg->setLabelText(title);
}

void CDropBoxManagerDlg::setStrAdv(QString str)
{
    if (progressDlg)
        progressDlg->setAdvStr(str);
}

void CDropBoxManagerDlg::lock()
{
    // The local files are being replaced: a cancel now could only leave them half done.
    if (progressDlg)
        progressDlg->setEnabled(false);
}

// ---- Account ------------------------------------------------------------------------------

void CDropBoxManagerDlg::OnLogOut()
{
    // Lets the next login open the browser and take the code from the clipboard by itself again.
    autoPasteFailed = false;
    manager->logOut();
    if (settings)
        settings->saveSettings();
}

void CDropBoxManagerDlg::tokenExpired(QString link)
{
    // A second request while the prompt is open is ignored, since the prompt already waits for a
    // code.
    if (linkDlg && linkDlg->isVisible())
        return;
    // A hidden one from an earlier request stays a hidden child; its run may still be on the
    // stack below this one.

    if (!autoPasteFailed) {
        // The code the user copies next is the only text the field should take by itself.
        PasteLineEdit::clearClipboard();
        // After a failed automatic paste the browser is not opened again and the clipboard is
        // kept. The prompt still gets the link, and the user confirms the code with the button.
        UrlOpener::open(QUrl(link, QUrl::TolerantMode));
    }

    codeEdit = new PasteLineEdit();
    // Automatic pasting stays off until the signals are connected and goes on just before the
    // prompt runs, so no code is taken before there is a slot to receive it.
    codeEdit->setAutoPaste(false);
    const CloudLoginPrompt prompt = CloudLoginPrompt::build(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
                                                            settings ? settings->appstyle : nullptr, link, codeEdit);
    linkDlg = prompt.dialog;
    codeEdit->setStyleSheet(QStringLiteral(" qproperty-alignment: AlignCenter; "));
    connect(prompt.done, &QPushButton::clicked, this, qOverload<>(&CDropBoxManagerDlg::regDropBox));
    connect(prompt.cancel, &QPushButton::clicked, linkDlg, &QDialog::close);
    connect(prompt.cancel, &QPushButton::clicked, this, &CDropBoxManagerDlg::setLoginWasCanceled);
    connect(linkDlg, &QDialog::rejected, this, &CDropBoxManagerDlg::setLoginWasCanceled);

    disconnect(codeEdit, &PasteLineEdit::textPastedAutoSignal, this, &CDropBoxManagerDlg::regDropBoxAutoPaste);
    if (!autoPasteFailed)
        connect(codeEdit, &PasteLineEdit::textPastedAutoSignal, this, &CDropBoxManagerDlg::regDropBoxAutoPaste);

    codeEdit->setAutoPaste(true);
    ModalSeam::exec(linkDlg, QStringLiteral("dropboxLink"), linkDlg->windowTitle(), prompt.text);
}

void CDropBoxManagerDlg::regDropBox()
{
    regDropBox(nullptr);
}

void CDropBoxManagerDlg::regDropBox(bool *success)
{
    if (success)
        *success = false;
    if (!linkDlg || !codeEdit)
        return;
    // An empty field gives a beep and leaves the prompt open for another try.
    if (codeEdit->text().isEmpty()) {
        QApplication::beep();
        waitMs(50);
        return;
    }
    // Accepting, unlike closing, sends no rejected signal, so the login does not count as
    // cancelled. The prompt is hidden before the exchange starts, which lets tokenExpired show a
    // new one if the service asks again. The field outlives this and is read below.
    linkDlg->accept();
    if (!manager)
        return;
    manager->loginWithCode(codeEdit->text());
    // A login for the listing fetches the list and reports through success. A login during an
    // import goes to OnSync, which only notes the repeat while the import is still running.
    if (listAfterLogin)
        manager->getDataListCheckSuccess(true, success);
    else
        OnSync();
}

void CDropBoxManagerDlg::regDropBoxAutoPaste()
{
    if (!codeEdit)
        return;
    const QString code = codeEdit->text();
    // Text of 19 characters, or any with a blank, is ignored and the prompt stays open. A text of
    // 20 characters without a blank is sent at once. An ignored text does not count as a failed
    // automatic paste.
    if (code.length() < kDropBoxDlgShortestCode || code.contains(QLatin1Char(' ')))
        return;
    bool success = false;
    regDropBox(&success);
    // Once set, later prompts no longer act on pasted text by themselves, until OnLogOut clears
    // the flag.
    autoPasteFailed = !success;
}

void CDropBoxManagerDlg::setLoginWasCanceled()
{
    // Set before the manager is told, and kept until wasLoginCanceled is called with reset.
    loginWasCanceled = true;
    // Cancel reaches here twice: through the rejection as the dialog closes, and directly.
    if (linkDlg)
        disconnect(linkDlg, &QDialog::rejected, this, &CDropBoxManagerDlg::setLoginWasCanceled);
    if (manager)
        manager->cancelConnect();
}

// ---- Painting -----------------------------------------------------------------------------

void CDropBoxManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 2, false);
}

// Keeps the buttons at the bottom edge, with Import and Close around the middle. Logout keeps its
// fixed x and follows only the height.
void CDropBoxManagerDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    placeButtons();
}
