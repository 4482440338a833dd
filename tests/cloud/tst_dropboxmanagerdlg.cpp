/*
 * Runs the cloud manager dialog against a scripted HTTPS server on this machine and checks what it
 * shows, requests, stores and reports. A case first sets what the service holds and accepts, then
 * builds the dialog with makeWin(); construction already lists the folder, so a login may be asked
 * for before makeWin() returns. Requests end in serve(), while dialogs and message boxes end in
 * one seam handler that hands them to the case's callback or records them as text. This script and
 * these records are members shared by the cases, so init() resets them and the documents, settings
 * and controller are built anew for each run.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CDropBoxManager.h"
#include "CDropBoxManagerDlg.h"
#include "CDropBoxManagerDlgWin.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CloudTls.h"
#include "CollectionFile.h"
#include "FileUtilities.h"
#include "DropboxTestSupport.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "PasteLineEdit.h"
#include "QDropbox.h"
#include "SyncStream.h"
#include "TestFiles.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QClipboard>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>

#include <functional>
#include <memory>

// The cloud manager dialog against the local HTTPS stand-in of the service: the rows and the
// chosen one, deleting, the keys, taking a copy back (over a known collection or as a new one),
// the account-link dialog with its pasted code, and logging out.

using namespace DropboxTest;

// Stands in for the controller, whose open command the dialog reaches by name.
class DlgTestController : public QWidget
{
    Q_OBJECT
public:
    // Borrowed from the fixture, which sets it in init(). OnOpenDoc reads through it without a
    // check, so it must be set before the dialog can call.
    CDataFile *doc = nullptr;
    QStringList opened; // "flag|folder|file name" at each call

public slots:
    // The name and the signature must stay as they are, because the call is resolved at run time.
    // The folder and file name are read from the document at that moment, which shows that the
    // dialog had pointed it at the placed copy before calling. A true argument is written as 1, as
    // in "1|<folder>|Stamps0.znt".
    void OnOpenDoc(bool isSkipDlg)
    {
        opened << QStringLiteral("%1|%2|%3").arg(isSkipDlg).arg(doc->currentFolder(), doc->currentFileName());
    }
};

namespace {

// Matches the document that init() sets up: file name "coll", collection name "My stamps" with its
// blank as an underscore, and identifier "c0ffee". Changing one side alone leaves the own copy
// unrecognized.
const QString kOwnCopy = QStringLiteral("/ZentariVelloma/coll_My_stamps_c0ffee.zntsync");
// The identifiers x1 and y2 are given to no document in these cases, so these two rows are never
// the own copy. They stand before and after it to show that the right row is picked, not just the
// first.
const QString kCopyA = QStringLiteral("/ZentariVelloma/A_B_x1.zntsync");
const QString kCopyB = QStringLiteral("/ZentariVelloma/C_D_y2.zntsync");
// The copy taken back in the import cases: a collection "Cloud stamps" with identifier c1d2.
const QString kCloudCopy = QStringLiteral("/ZentariVelloma/Stamps_Cloud_stamps_c1d2.zntsync");
// Must equal the last part of kCloudCopy. It is also written into the database that the service
// hands out, so listing and content agree on the identifier.
const QString kCloudId = QStringLiteral("c1d2");
// Handed out only in exchange for the right code, so finding it in the settings shows that the
// whole login took place.
const QString kNewToken = QStringLiteral("NEWTOKEN-sl.Dlg77");
const QString kDownloadPath = QStringLiteral("/2/files/download");
const QString kListPath = QStringLiteral("/2/files/list_folder");
const QString kTokenPath = QStringLiteral("/oauth2/token");
const QString kSyncDone = QStringLiteral("Synchronization successful");

// Cuts the query off, so "/oauth2/token?x=1" and "/oauth2/token" compare equal. A path without a
// question mark comes back whole.
QString bare(const QString &path)
{
    return path.section(QLatin1Char('?'), 0, 0);
}

// The paths go into the JSON text unescaped, so they must hold no quotes or backslashes. Size and
// time are the same for each entry, which leaves path and identifier as the only differences
// between rows. An empty list gives a valid listing with no entries.
QByteArray listingOf(const QStringList &paths)
{
    QStringList entries;
    for (const QString &p : paths)
        entries << QStringLiteral("{\".tag\": \"file\", \"name\": \"x\", \"path_display\": \"%1\", \"size\": 300, "
                                  "\"client_modified\": \"2024-03-05T14:07:09Z\"}")
                       .arg(p);
    return QStringLiteral("{\"entries\": [%1], \"cursor\": \"AAE\", \"has_more\": false}")
        .arg(entries.join(QStringLiteral(", ")))
        .toUtf8();
}

// Gives a code of exactly the wanted length, running through a to z again and again. The blank
// replaces the middle character instead of being added: codeOf(30, true) is still 30 long, with
// the blank at index 15. Asking for a blank needs a length of at least 1.
QString codeOf(int length, bool blank = false)
{
    QString code;
    for (int i = 0; i < length; ++i)
        code += QLatin1Char(char('a' + i % 26));
    if (blank)
        code[length / 2] = QLatin1Char(' ');
    return code;
}

// Presses a button the way a user does.
void press(QPushButton *button)
{
    // A failed check leaves only this function: the case is marked as failed, but the caller runs
    // on. It keeps a null from buttonOf() away from the click.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Compares the visible text, so the wanted text must be in the language loaded at that time. The
// search includes nested children and takes the first match; without one the result is null, which
// press() reports.
QPushButton *buttonOf(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Shows a dialog and lets its window become active, as the user sees it; the field that gets
// the focus then looks at the clipboard only when the test says so.
void showActive(QDialog *dialog)
{
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Handles what the activation left in the queue before the test goes on, so a late focus
    // change does not meet a code that the test puts on the clipboard afterwards.
    QCoreApplication::processEvents();
}

// Clicks the first cell of a row, as the user chooses a copy.
void clickRow(CDropBoxManagerDlg *form, int row)
{
    // The rectangle is in coordinates of the viewport, so the click has to go there and not to the
    // grid itself. The row must exist and the window must be shown, or there is no cell to hit.
    const QRect cell = form->grid->visualItemRect(form->grid->item(row, 0));
    QTest::mouseClick(form->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

// One object serves the whole run: initTestCase() and cleanupTestCase() frame it, while init() and
// cleanup() frame each case and each of its data rows. A member that a case changes therefore
// stays changed unless init() sets it back. The server, its certificates and the cloud copy are
// made once and kept.
class TstDropboxManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void formAndRows_data();
    void formAndRows();
    void clickEnablesImport();
    void cancelledLoginLeavesItUnconnected();
    void deleteKey_data();
    void deleteKey();
    void otherKeysDoNothing();
    void messages_data();
    void messages();
    void addDbNeedsALongerPath_data();
    void addDbNeedsALongerPath();
    void importReplacesTheKnownCollection();
    void importPlacesANewCollection_data();
    void importPlacesANewCollection();
    void failedImportIsNoImport();
    void linkDialog();
    void linkDialogIgnoredWhileVisible();
    void doneWithAnEmptyField();
    void autoPaste_data();
    void autoPaste();
    void refusedPastedCodeStopsAutoPaste();
    void loginDuringAnImportRepeatsIt();
    void logoutEmptiesTheSavedToken();
    void progressDialog();

private:
    // The port is read from the running server instead of being fixed here. The authorization link
    // is checked against the same value.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port()); }
    // The wrapper as the controller builds it, with the fake controller as parent.
    std::unique_ptr<CDropBoxManagerDlgWin> makeWin();
    // Gives the document a field, so that it counts as a collection, and a file.
    void makeDocumentNonEmpty();
    // Counts since the last clearRequests(), with queries ignored. Construction of the dialog
    // already adds list requests, so a case that looks for later ones takes a count first.
    int requestCount(const QString &path) const;
    // The service: answers only the accepted bearer tokens, the rest with 401.
    bool serve(const LocalHttpServer::Request &request, LocalHttpServer::Answer *answer);
    // The collection the import cases take back, known locally or not.
    QString writeLocal(const QString &folder, const QString &name, const QString &cfuid);

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    // Replaced in init(), which also removes the directory of the case before.
    std::unique_ptr<QTemporaryDir> m_docDir;
    // This and the next three members are declared in order of dependence: the store and the
    // document are built from what stands above them, and the controller points at the document.
    // Destruction in reverse order, as in cleanup(), keeps these pointers valid.
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<CDataFile> m_doc;
    std::unique_ptr<DlgTestController> m_controller;
    UrlOpener::Handler m_previousOpener;
    ModalSeam::Handler m_previousSeam;

    // What the service holds and accepts.
    QStringList m_paths;
    // Bare tokens, without the "Bearer " prefix. Emptying the set plays an expired token; a
    // successful code exchange adds kNewToken.
    QSet<QByteArray> m_accepted;
    // The one code that the service exchanges for a token. While it is empty, token requests are
    // refused.
    QString m_goodCode;
    // Answers of the first list requests, in order, whatever their token, before the usual ones.
    QList<LocalHttpServer::Answer> m_firstLists;
    // The answer to a download, made from m_cloudDatabase and one picture. The database is also
    // kept by itself, so a placed file can be compared byte for byte.
    QByteArray m_stream;
    QByteArray m_cloudDatabase;

    // What reached the user.
    QList<QUrl> m_opened;
    QStringList m_boxes; // kind|title|text
    // The result given to a question box: 0 stands for Yes and -1 for No, as in the rows of
    // deleteKey_data().
    int m_questionAnswer = 0;
    // Runs where the link dialog would wait for the user. The handler does not show or close the
    // dialog, so a callback that needs it visible calls show() and then presses its buttons.
    std::function<void(QDialog *)> m_onLink;
    // Plays the user in the placement dialog by calling its OnOk() or OnCancel().
    std::function<void(CNewFileDlgWin *)> m_onPlace;
    // Raised before m_onLink runs, so the callback sees 1 for the first link dialog. Several
    // callbacks return when it is above 1, leaving a repeated request to the count checked at the
    // end.
    int m_linkRuns = 0;
};

void TstDropboxManagerDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // HTTPS and the certificates have to be ready before the first case, since building a dialog
    // already connects to the server.
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
    m_server.answerFor = [this](const LocalHttpServer::Request &r, LocalHttpServer::Answer *a) { return serve(r, a); };
    m_previousOpener = UrlOpener::install([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    m_previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        // Each request is reported as answered, with 0 as the default result, so no case waits for
        // a person.
        a.answered = true;
        a.result = 0;
        // Link dialogs are counted but not written to m_boxes. That is why a case can go through a
        // login and still expect m_boxes to be empty.
        if (r.kind == QLatin1String("dropboxLink")) {
            ++m_linkRuns;
            if (m_onLink)
                m_onLink(r.dialog);
        } else if (r.kind == QLatin1String("newCollection")) {
            // Recorded by its kind alone and before the callback runs, so it keeps its place
            // before a message that follows. The cast below relies on this kind being sent with a
            // CNewFileDlgWin.
            m_boxes << r.kind;
            if (m_onPlace)
                m_onPlace(static_cast<CNewFileDlgWin *>(r.dialog));
        } else {
            // For example "info|Message|Synchronization successful". Only a question gets the
            // answer chosen by the case; other boxes get 0.
            m_boxes << r.kind + "|" + r.title + "|" + r.text;
            a.result = r.kind == QLatin1String("question") ? m_questionAnswer : 0;
        }
        return a;
    });

    // Needed only until the bytes are read: the directory goes at the end of this function, and
    // the cases use the copy in memory.
    QTemporaryDir source;
    const QString path = writeStringCollection(source.path(), QStringLiteral("Stamps"), 3, [](CDataFile &d) {
        d.doc.cfuid = kCloudId;
        d.doc.docName = QStringLiteral("Cloud stamps");
    });
    QVERIFY(!path.isEmpty());
    m_cloudDatabase = readAll(path);
    // The import cases rely on these names: "Stamps.znt" leads to the proposed file names, and the
    // picture "new1.jpg" with the content "one" must turn up in the folder of the placed
    // collection.
    m_stream = streamOf(QStringLiteral("Stamps.znt"), m_cloudDatabase, {{QStringLiteral("new1.jpg"), "one"}});
}

void TstDropboxManagerDlg::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    m_paths = QStringList{kCopyA, kOwnCopy, kCopyB};
    m_accepted = {kToken.toUtf8()};
    m_goodCode.clear();
    m_firstLists.clear();
    m_opened.clear();
    m_boxes.clear();
    m_questionAnswer = 0;
    m_onLink = nullptr;
    m_onPlace = nullptr;
    m_linkRuns = 0;
    // The flag is static and outlives the dialog, so a login cancelled in the previous case would
    // still count here. Passing true reads and clears it; passing false only reads it.
    CDropBoxManagerDlg::wasLoginCanceled(true);
    // The code field looks at the clipboard when it gets the focus, so a code left by an earlier
    // case could be pasted into this one.
    QApplication::clipboard()->clear();

    m_docDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docDir->isValid());
    m_settings = std::make_unique<CAppSettings>();
    pointCloudAt(*m_settings, host());
    // Starts from an empty list, because several cases compare the whole list and not just the
    // entry they expect.
    m_settings->recentDocuments.clear();
    m_store = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
    m_doc = std::make_unique<CDataFile>(m_store.get(), m_settings.get());
    // These three values make up the name in kOwnCopy. A case that needs another identifier must
    // set it before makeWin(), since the row is chosen while the dialog is built.
    m_doc->doc.fileName = QStringLiteral("coll");
    m_doc->doc.docName = QStringLiteral("My stamps");
    m_doc->doc.cfuid = QStringLiteral("c0ffee");
    m_controller = std::make_unique<DlgTestController>();
    m_controller->doc = m_doc.get();
}

void TstDropboxManagerDlg::cleanup()
{
    // No language file: the English texts.
    loadLanguageFile(m_dir.path() + "/none.lng");
    // The callbacks of many cases hold references to local variables that are gone by now, so they
    // are dropped before anything else is taken down.
    m_onLink = nullptr;
    m_onPlace = nullptr;
    // Users go before what they use: the controller points at the document, and the document was
    // built from the store and the settings.
    m_controller.reset();
    m_doc.reset();
    m_store.reset();
    m_settings.reset();
    // Whatever the folder of documents received belongs to this case alone.
    QDir(CAppSettings().documentsFolder()).removeRecursively();
}

void TstDropboxManagerDlg::cleanupTestCase()
{
    // Both handlers refer to this object, so the earlier ones are put back before it goes away.
    UrlOpener::install(m_previousOpener);
    ModalSeam::install(m_previousSeam);
}

// The order of the checks matters. The code exchange comes first, since a client whose token has
// expired must still be able to get a new one; scripted list answers come next; only then is the
// bearer token checked, ahead of the ordinary requests.
bool TstDropboxManagerDlg::serve(const LocalHttpServer::Request &r, LocalHttpServer::Answer *a)
{
    const QString path = bare(r.path);
    if (path == kTokenPath) {
        // The code is looked for in its percent-encoded form, as a form body carries it. The test
        // for an empty code is needed because each body contains the empty string, so any code
        // would be accepted without it.
        if (!m_goodCode.isEmpty() && r.body.contains(QUrl::toPercentEncoding(m_goodCode))) {
            // From here on the client's next requests with the new token pass, which lets the
            // listing or import after a login succeed.
            m_accepted.insert(kNewToken.toUtf8());
            *a = answer(200, "{\"access_token\": \"" + kNewToken.toUtf8()
                                 + "\", \"token_type\": \"bearer\", \"uid\": \"12\", \"account_id\": \"dbid:q\"}");
        } else {
            *a = answer(400, "{\"error\": \"invalid_grant\"}");
        }
        return true;
    }
    // Takes one answer per request until the list is used up; after that, listings depend on the
    // token again.
    if (path == kListPath && !m_firstLists.isEmpty()) {
        *a = m_firstLists.takeFirst();
        return true;
    }
    const QByteArray auth = r.header("Authorization");
    // "Bearer " is 7 characters long, so mid(7) leaves the bare token as it is stored in
    // m_accepted.
    if (!auth.startsWith("Bearer ") || !m_accepted.contains(auth.mid(7))) {
        *a = answer(401, "{\"error_summary\": \"expired_access_token/\"}");
        return true;
    }
    if (path == kListPath) {
        *a = answer(200, listingOf(m_paths));
        return true;
    }
    if (path == QLatin1String("/2/files/get_metadata")) {
        *a = answer(200, "{\".tag\": \"file\", \"size\": 1}");
        return true;
    }
    if (path == QLatin1String("/2/files/delete")) {
        // The copy is really taken out of m_paths, so the listing that follows a deletion is
        // shorter. A path that is not there removes nothing and is still answered with 200.
        const QString removed = QJsonDocument::fromJson(r.body).object().value("path").toString();
        m_paths.removeAll(removed);
        *a = answer(200, "{\"metadata\": {}}");
        return true;
    }
    // The same stream is sent whichever copy is asked for, so the import cases list kCloudCopy,
    // whose identifier fits the content.
    if (path == kDownloadPath) {
        *a = answer(200, m_stream, "application/octet-stream");
        return true;
    }
    // Tells the server that this script has no answer for the path.
    return false;
}

std::unique_ptr<CDropBoxManagerDlgWin> TstDropboxManagerDlg::makeWin()
{
    // The dialog already talks to the service in here, so documents, paths, tokens and a callback
    // for an expected login must be set beforehand. The case owns the result and destroys it on
    // return, before cleanup() deletes the controller that is its Qt parent; otherwise the parent
    // would delete it too.
    return std::make_unique<CDropBoxManagerDlgWin>(m_doc.get(), m_settings.get(), m_controller.get());
}

void TstDropboxManagerDlg::makeDocumentNonEmpty()
{
    CDataFile::sheaderdata field;
    field.type = CDataFile::FT_STRING;
    field.key = QStringLiteral("f0");
    field.caption = QStringLiteral("Field 0");
    m_doc->doc.docHeader = {field};
    // Done after the header is set, so that the template record is laid out for the new field.
    m_doc->initRecordFields(m_doc->doc.templateRecord);
    // Only the names are set; no file is written at this place.
    m_doc->setCurrentFolder(m_docDir->path());
    m_doc->setCurrentFileName(QStringLiteral("coll.znt"));
    QVERIFY(!m_doc->isEmpty());
}

int TstDropboxManagerDlg::requestCount(const QString &path) const
{
    int n = 0;
    // Adds 1 for a request whose path matches once its query is cut off, and 0 for any other.
    for (const QString &r : m_server.requests())
        n += bare(r) == path ? 1 : 0;
    return n;
}

QString TstDropboxManagerDlg::writeLocal(const QString &folder, const QString &name, const QString &cfuid)
{
    const QString path = writeStringCollection(folder, name, 2, [&](CDataFile &d) {
        d.doc.cfuid = cfuid;
        d.doc.docName = QStringLiteral("Local stamps");
    });
    // Being listed among the recent documents is how a case makes a local collection known. If
    // writing failed, nothing is listed and the empty path goes back to the caller, which checks
    // it.
    if (!path.isEmpty())
        m_settings->recentDocuments << path;
    return path;
}

// ---- The form and its rows ----------------------------------------------------------------

void TstDropboxManagerDlg::formAndRows_data()
{
    QTest::addColumn<QString>("cfuid");
    QTest::addColumn<bool>("emptyDocument");
    // In this column -1 means that no row is cyan, and in the next that no row is chosen.
    QTest::addColumn<int>("cyanRow");
    QTest::addColumn<int>("current");
    QTest::newRow("the open collection's copy") << "c0ffee" << false << 1 << 1;
    // Separates two rules: the identifier alone chooses the row, but the cyan mark also needs the
    // open document to be a real collection.
    QTest::newRow("an empty document holding its identifier") << "c0ffee" << true << -1 << 1;
    QTest::newRow("no identifier") << "" << false << -1 << -1;
    QTest::newRow("no copy of it") << "0ther" << false << -1 << -1;
}

void TstDropboxManagerDlg::formAndRows()
{
    QFETCH(QString, cfuid);
    QFETCH(bool, emptyDocument);
    QFETCH(int, cyanRow);
    QFETCH(int, current);
    if (!emptyDocument)
        makeDocumentNonEmpty();
    m_doc->doc.cfuid = cfuid;
    auto win = makeWin();
    CDropBoxManagerDlg *form = win->form;
    QVERIFY(form);
    QCOMPARE(win->dlg, form);
    QVERIFY(form->isConnected());
    QVERIFY(!form->imported);
    QCOMPARE(form->property("CDropBoxManagerDlg_").toBool(), true);
    QCOMPARE(win->windowTitle(), QStringLiteral("Dropbox Manager"));
    // Masks out the two flags of interest, so that others which Qt or the platform adds do not
    // matter.
    QCOMPARE(win->windowFlags() & (Qt::Dialog | Qt::WindowTitleHint), Qt::Dialog | Qt::WindowTitleHint);
    QCOMPARE(win->minimumSize(), QSize(580, 400));
    QCOMPARE(win->maximumSize(), QSize(580, 400));
    QCOMPARE(form->size(), QSize(580, 400));
    QCOMPARE(form->importButton->geometry(), QRect(200, 370, 80, 20));
    QCOMPARE(form->closeButton->geometry(), QRect(300, 370, 80, 20));
    QCOMPARE(form->logoutButton->geometry(), QRect(500, 370, 70, 20));
    // The style sheet selects buttons by this property, so without it the rule for a disabled
    // button checked below would not apply to them.
    for (QPushButton *b : {form->importButton, form->closeButton, form->logoutButton})
        QCOMPARE(b->property("QPushButton_2").toBool(), true);
    QCOMPARE(form->importButton->text(), QStringLiteral("Import"));
    QVERIFY(form->importButton->styleSheet().contains("QPushButton[QPushButton_2=true]:disabled { background: rgb("));

    CDataGrid *grid = form->grid;
    QCOMPARE(grid->geometry(), QRect(10, 10, 560, 340));
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Data"));
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(grid->rowCount(), 3);
    const QStringList paths{kCopyA, kOwnCopy, kCopyB};
    // What tells two copies apart: when each was made, in the collection's date format, its
    // size and its identifier.
    const QString made = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)
                             .toLocalTime()
                             .toString(m_doc->doc.dateFormat.dateFormat + " hh:mm");
    // The identifier is what follows the last underscore. "coll_My_stamps_c0ffee" has underscores
    // inside the collection name as well, so splitting at the first one would give a wrong text.
    const QStringList ids{"x1", "c0ffee", "y2"};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(grid->item(row, 0)->text(), paths.at(row));
        QCOMPARE(grid->item(row, 1)->text(), made + ", " + sizeToText(300) + ", ID:" + ids.at(row));
        const QColor expected = row == cyanRow ? QColor(Qt::cyan) : QColor(Qt::white);
        for (int column = 0; column < 2; ++column) {
            // Compared exactly, so a cell that became editable would fail here too.
            QCOMPARE(grid->item(row, column)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            QCOMPARE(grid->item(row, column)->background().color(), expected);
        }
    }
    QCOMPARE(grid->currentRow(), current);
    if (current >= 0)
        QCOMPARE(grid->currentColumn(), 0);
    // Without a chosen row there is nothing to import, and the button has to say so from the
    // start.
    QCOMPARE(form->importButton->isEnabled(), current >= 0);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_linkRuns, 0);
}

void TstDropboxManagerDlg::clickEnablesImport()
{
    // An identifier that no copy has, so the dialog opens without a chosen row. With the default
    // one Import would be on already and the click would prove nothing.
    m_doc->doc.cfuid = QStringLiteral("0ther");
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    QVERIFY(!form->importButton->isEnabled());
    clickRow(form, 2);
    QCOMPARE(form->grid->currentRow(), 2);
    QVERIFY(form->importButton->isEnabled());
}

void TstDropboxManagerDlg::cancelledLoginLeavesItUnconnected()
{
    // The first answer is an empty folder, the second asks for a login, which the user cancels.
    m_firstLists << answer(200, listingOf({})) << answer(401, "{\"error_summary\": \"expired_access_token/\"}");
    // This runs inside makeWin(), when the case has no pointer to the dialog yet. The form is
    // therefore reached as the parent of the link dialog.
    m_onLink = [this](QDialog *link) {
        if (m_linkRuns > 1)
            return;
        link->show();
        auto *form = qobject_cast<CDropBoxManagerDlg *>(link->parentWidget());
        QVERIFY(form);
        press(buttonOf(link, QStringLiteral("Cancel")));
        QVERIFY(!link->isVisible());
        QVERIFY(form->manager->client()->isCancelled());
        // Reads without clearing: the dialog still has to find the flag after the link dialog
        // closes, or it would go on to report an empty list.
        QVERIFY(CDropBoxManagerDlg::wasLoginCanceled(false));
    };
    auto win = makeWin();
    // One request for each scripted answer: the empty listing is followed by a second request, and
    // that one leads to the login.
    QCOMPARE(requestCount(kListPath), 2);
    QCOMPARE(m_linkRuns, 1);
    QVERIFY(!win->form->isConnected());
    // The cancelled login is not answered by "List Empty", and the flag was read once.
    QCOMPARE(m_boxes, QStringList());
    QVERIFY(!CDropBoxManagerDlg::wasLoginCanceled(false));
}

// ---- Deleting and the keys ----------------------------------------------------------------

void TstDropboxManagerDlg::deleteKey_data()
{
    QTest::addColumn<int>("key");
    // The result given to the question: 0 is Yes, -1 is No.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Delete, Yes") << int(Qt::Key_Delete) << 0 << true << true;
    QTest::newRow("Backspace, Yes") << int(Qt::Key_Backspace) << 0 << true << true;
    QTest::newRow("Delete, No") << int(Qt::Key_Delete) << -1 << true << false;
    QTest::newRow("Delete, no row") << int(Qt::Key_Delete) << 0 << false << false;
}

void TstDropboxManagerDlg::deleteKey()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, chosen);
    QFETCH(bool, deleted);
    // An empty identifier matches no copy, which is how the case gets a dialog without a chosen
    // row.
    m_doc->doc.cfuid = chosen ? QStringLiteral("c0ffee") : QString();
    m_questionAnswer = answer;
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    QCOMPARE(form->importButton->isEnabled(), chosen);
    // Taken after construction, which has already listed the folder; only a rise above this number
    // shows a new listing.
    const int listsBefore = requestCount(kListPath);

    // The key goes to the window, not to the grid, so deleting must work without the grid having
    // the focus.
    QTest::keyClick(win.get(), Qt::Key(key));
    QVERIFY(win->isVisible());
    // Without a chosen row the key must not even ask, let alone send a request.
    if (!chosen) {
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(requestCount(QStringLiteral("/2/files/delete")), 0);
        return;
    }
    QCOMPARE(m_boxes, QStringList{"question|Warning|Are You sure?\r\nDo You want to delete?"});
    QCOMPARE(requestCount(QStringLiteral("/2/files/delete")), deleted ? 1 : 0);
    if (deleted) {
        const auto details = m_server.requestDetails();
        for (const LocalHttpServer::Request &r : details) {
            if (bare(r.path) == QLatin1String("/2/files/delete"))
                QCOMPARE(QJsonDocument::fromJson(r.body).object().value("path").toString(), kOwnCopy);
        }
        // Listed again, without the deleted copy, and nothing chosen.
        QVERIFY(requestCount(kListPath) > listsBefore);
        // The row below the deleted one moves up: kCopyB was at row 2 and is now at row 1.
        QCOMPARE(form->grid->rowCount(), 2);
        QCOMPARE(form->grid->item(0, 0)->text(), kCopyA);
        QCOMPARE(form->grid->item(1, 0)->text(), kCopyB);
        QVERIFY(!form->importButton->isEnabled());
    } else {
        QCOMPARE(requestCount(kListPath), listsBefore);
        QCOMPARE(form->grid->rowCount(), 3);
        // After No the row is still chosen, so Import stays on.
        QVERIFY(form->importButton->isEnabled());
    }
}

// Other keys do nothing wherever the focus is; Escape alone closes the manager.
void TstDropboxManagerDlg::otherKeysDoNothing()
{
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QSignalSpy finished(win.get(), &QDialog::finished);
    CDropBoxManagerDlg *form = win->form;
    // The own copy is chosen and Import is on: Return on the focused button must not import.
    QVERIFY(form->importButton->isEnabled());
    // Sixteen presses, four keys on each of four widgets. A key that a child ignores is passed on
    // to its parents, so both the widgets' own handling and the window's are reached.
    for (QWidget *target : {static_cast<QWidget *>(win.get()), static_cast<QWidget *>(form->grid),
                            static_cast<QWidget *>(form->importButton), static_cast<QWidget *>(form->closeButton)}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_A, Qt::Key_F2})
            QTest::keyClick(target, key);
    }
    QVERIFY(win->isVisible());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(form->grid->rowCount(), 3);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(requestCount(QStringLiteral("/2/files/delete")), 0);
    QCOMPARE(requestCount(kDownloadPath), 0);
    // Escape closes it, as the window's close button does, and takes nothing back.
    form->grid->setFocus();
    // Sent to the grid on purpose: the key must get from the focused child up to the dialog. The
    // spy then expects exactly one closing.
    QTest::keyClick(form->grid, Qt::Key_Escape);
    QVERIFY(!win->isVisible());
    QCOMPARE(finished.size(), 1);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(requestCount(kDownloadPath), 0);
}

// ---- Messages and new paths ---------------------------------------------------------------

void TstDropboxManagerDlg::messages_data()
{
    // Success is recognized by the text of the message, so it has to match both in English and in
    // the loaded language. Any other text is shown and leaves the dialog open.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<bool>("closes");
    QTest::newRow("success") << kSyncDone << false << true;
    QTest::newRow("success, in English under a translation") << kSyncDone << true << true;
    QTest::newRow("success, translated") << QStringLiteral("Abgleich gelungen") << true << true;
    QTest::newRow("an error") << QStringLiteral("Connection ERROR") << false << false;
    QTest::newRow("failure") << QStringLiteral("Synchronization failed") << false << false;
}

void TstDropboxManagerDlg::messages()
{
    QFETCH(QString, message);
    QFETCH(bool, translated);
    QFETCH(bool, closes);
    if (translated) {
        // This directory is removed at the end of the block, while the texts are used further
        // down, so they must be in memory by then. Each line of the file holds the English text,
        // "##" and the translation.
        QTemporaryDir languages;
        const QString file = languages.path() + "/de.lng";
        const QString text = QStringLiteral("Synchronization successful##Abgleich gelungen\r\nMessage##Meldung\r\n");
        QVERIFY(writeAll(file, QTextCodec::codecForName("UTF-16LE")->fromUnicode(text)));
        loadLanguageFile(file);
        QCOMPARE(tr_("Synchronization successful"), QStringLiteral("Abgleich gelungen"));
    }
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->form->OnMessage(message);
    // The title follows the loaded language, while the message is shown exactly as it was passed
    // in.
    QCOMPARE(m_boxes, QStringList{"info|" + QString(translated ? "Meldung" : "Message") + "|" + message});
    QCOMPARE(win->isVisible(), !closes);
}

void TstDropboxManagerDlg::addDbNeedsALongerPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("added");
    // The border lies between 4 and 5 characters: "a.zn" is dropped and "a.znt" is kept. The
    // length decides, not whether the file exists.
    QTest::newRow("4 characters") << "a.zn" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("5 characters") << "a.znt" << true;
    QTest::newRow("a collection") << "/docs/Stamps.znt/Stamps.znt" << true;
}

void TstDropboxManagerDlg::addDbNeedsALongerPath()
{
    QFETCH(QString, path);
    QFETCH(bool, added);
    auto win = makeWin();
    win->form->OnAddDB(path);
    QCOMPARE(m_settings->recentDocuments, added ? QStringList{path} : QStringList());
    // Kept in the settings file at once.
    CAppSettings saved;
    // A second settings object reads what was stored, so the check does not merely see the list in
    // memory.
    saved.loadSettings();
    QCOMPARE(saved.recentDocuments.contains(path), added);
}

// ---- Taking a copy back -------------------------------------------------------------------

void TstDropboxManagerDlg::importReplacesTheKnownCollection()
{
    const QString docs = m_docDir->path();
    const QString local = writeLocal(docs, QStringLiteral("Stamps"), kCloudId);
    QVERIFY(!local.isEmpty());
    makeDocumentNonEmpty();
    // Makes the open document the collection that gets replaced, so its row is chosen and cyan
    // without a click.
    m_doc->doc.cfuid = kCloudId;
    m_paths = QStringList{kCopyA, kCloudCopy};

    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    QCOMPARE(form->grid->currentRow(), 1);
    QCOMPARE(form->grid->item(1, 0)->background().color(), QColor(Qt::cyan));
    press(form->importButton);

    // The copy is not written over the old file. It goes to a folder and file with 0 added to the
    // name, and the old file is gone afterwards.
    const QString placed = docs + "/Stamps0.znt/Stamps0.znt";
    QCOMPARE(readAll(placed), m_cloudDatabase);
    // The pictures lie beside the database, in a folder named like the file without ".znt".
    QCOMPARE(readAll(docs + "/Stamps0.znt/Stamps0/new1.jpg"), QByteArray("one"));
    QVERIFY(!QFileInfo::exists(local));
    // Asked first, naming the collection replaced.
    QCOMPARE(m_boxes.size(), 2);
    QVERIFY2(m_boxes.first().startsWith("question|Warning|The cloud copy will replace this collection:\n"),
             qPrintable(m_boxes.first()));
    // The line breaks around the path make sure that the full path stands on a line of its own,
    // not just as part of a longer one.
    QVERIFY2(m_boxes.first().contains("\n" + local + "\n"), qPrintable(m_boxes.first()));
    QCOMPARE(m_boxes.last(), "info|Message|" + kSyncDone);
    QVERIFY(!win->isVisible());
    QVERIFY(form->imported);
    // The controller opens the placed copy without asking.
    QCOMPARE(m_controller->opened, QStringList{"1|" + docs + "/Stamps0.znt|Stamps0.znt"});
    // The new path takes the place of the old one; an entry for the removed file would fail this
    // comparison.
    QCOMPARE(m_settings->recentDocuments, QStringList{placed});
    // The transfer created the progress dialog, which is hidden at the end but kept.
    QVERIFY(form->progressDlg);
    QVERIFY(!form->progressDlg->isVisible());
}

void TstDropboxManagerDlg::importPlacesANewCollection_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("placed") << true;
    QTest::newRow("placement cancelled") << false;
}

void TstDropboxManagerDlg::importPlacesANewCollection()
{
    QFETCH(bool, confirm);
    const QString docs = m_settings->documentsFolder();
    QVERIFY(QDir().mkpath(docs));
    // A collection of that file name is there already: the name proposed is the next one.
    QVERIFY(QDir().mkpath(docs + "/Stamps.znt"));
    // A known collection with another identifier, so the copy matches nothing local and has to be
    // placed as new. It also puts an entry in the recent list, which is why only the last one is
    // compared at the end.
    QVERIFY(!writeLocal(m_docDir->path(), QStringLiteral("Other"), QStringLiteral("other1")).isEmpty());
    m_paths = QStringList{kCloudCopy};
    QStringList fields;
    // Called while OnSync() is still running, so what the user would see is read here and compared
    // after the call returns.
    m_onPlace = [&](CNewFileDlgWin *place) {
        CNewFileDlg *body = place->body;
        QCOMPARE(body->mode, 2);
        fields << body->folderEdit->text() << body->fileNameEdit->text() << body->collectionNameEdit->text();
        // The name belongs to the copy that is taken back, so the user may choose the place and
        // the file name but not this.
        QVERIFY(!body->collectionNameEdit->isEnabled());
        if (confirm)
            body->OnOk();
        else
            body->OnCancel();
    };

    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    QVERIFY(!form->importButton->isEnabled());
    form->grid->setCurrentCell(0, 0);
    form->OnSync();

    // "Stamps.znt" was created above, so the proposal moves on to "Stamps1".
    QCOMPARE(fields, (QStringList{docs, "Stamps1", "Cloud stamps"}));
    // The documents folder may already end in a slash; cleanPath() folds the double one, so the
    // text can be compared with the path in the recent list.
    const QString placed = QDir::cleanPath(docs + "/Stamps1.znt/Stamps1.znt");
    // Cancelling must leave no trace: no folder, no success message and no call to the controller,
    // and the manager stays open for another choice.
    if (!confirm) {
        QCOMPARE(m_boxes, QStringList{"newCollection"});
        QVERIFY(!form->imported);
        QVERIFY(win->isVisible());
        QVERIFY(!QFileInfo::exists(docs + "/Stamps1.znt"));
        QVERIFY(m_controller->opened.isEmpty());
        return;
    }
    QCOMPARE(readAll(placed), m_cloudDatabase);
    QCOMPARE(m_boxes, (QStringList{"newCollection", "info|Message|" + kSyncDone}));
    QVERIFY(form->imported);
    QVERIFY(!win->isVisible());
    QCOMPARE(m_controller->opened, QStringList{"1|" + QFileInfo(placed).absolutePath() + "|Stamps1.znt"});
    QCOMPARE(m_settings->recentDocuments.last(), placed);
}

void TstDropboxManagerDlg::failedImportIsNoImport()
{
    const QString docs = m_docDir->path();
    const QString local = writeLocal(docs, QStringLiteral("Stamps"), kCloudId);
    QVERIFY(!local.isEmpty());
    const QByteArray before = readAll(local);
    m_doc->doc.cfuid = kCloudId;
    m_paths = QStringList{kCloudCopy};
    // The head arrives; the rest of the copy stops short.
    int downloads = 0;
    // The path is tested first, so only downloads are counted. The first one sets up the broken
    // answer before it is served.
    m_server.onRequest = [&](const QString &path) {
        if (bare(path) != kDownloadPath || ++downloads != 1)
            return;
        // Two bytes are left out while the full length is announced, and then the connection
        // closes. The client can tell that the copy is incomplete although almost all of it
        // arrived.
        LocalHttpServer::Answer cut = answer(200, m_stream.left(m_stream.size() - 2), "application/octet-stream");
        cut.announcedLength = m_stream.size();
        cut.closeShort = true;
        m_server.setAnswer("GET", kDownloadPath, cut);
    };
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    QVERIFY(form->importButton->isEnabled());
    press(form->importButton);
    // The hook refers to a local counter, so it is taken off the server before the case ends.
    m_server.onRequest = nullptr;
    QCOMPARE(downloads, 1);
    // The error is the only box: the question about replacing the local collection was never
    // asked, because the transfer failed before that point.
    QCOMPARE(m_boxes, QStringList{"info|Message|Connection ERROR"});
    // Started, but nothing came back: the controller must not take it for an import.
    QVERIFY(!form->imported);
    QVERIFY(win->isVisible());
    QCOMPARE(readAll(local), before);
    QVERIFY(m_controller->opened.isEmpty());
}

// ---- The account link ---------------------------------------------------------------------

void TstDropboxManagerDlg::linkDialog()
{
    // With no accepted token the first listing is refused with 401, which brings up the link
    // dialog during construction.
    m_accepted.clear();
    // An old text must be gone by the time the dialog appears, or it could be mistaken for the
    // code.
    QApplication::clipboard()->setText(QStringLiteral("an old clipboard text"));
    QString html;
    QString link;
    m_onLink = [&](QDialog *dialog) {
        if (m_linkRuns > 1)
            return;
        auto *form = qobject_cast<CDropBoxManagerDlg *>(dialog->parentWidget());
        QVERIFY(form);
        QCOMPARE(form->linkDlg, dialog);
        // Kept for the checks after makeWin(), where the text of the label is compared with this
        // same link.
        link = form->manager->getLink();
        QCOMPARE(QApplication::clipboard()->text(), QString());
        QCOMPARE(m_opened, QList<QUrl>{QUrl(link)});
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Dropbox"));
        QCOMPARE(dialog->minimumSize(), QSize(640, 225));
        QCOMPARE(dialog->maximumSize(), QSize(640, 225));
        QLabel *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        html = label->text();
        QCOMPARE(label->geometry(), QRect(0, 0, 640, 180));
        QCOMPARE(label->font().pointSize(), 14);
        // Qt must not open the link by itself; the click is passed on to the program's opener,
        // which the handler of this test records.
        QVERIFY(!label->openExternalLinks());
        QCOMPARE(form->codeEdit->parentWidget(), dialog);
        QCOMPARE(form->codeEdit->geometry(), QRect(128, 150, 384, 15));
        QCOMPARE(form->codeEdit->styleSheet(), QStringLiteral(" qproperty-alignment: AlignCenter; "));
        QCOMPARE(form->codeEdit->text(), QString());
        QCOMPARE(buttonOf(dialog, "Done")->geometry(), QRect(237, 200, 80, 20));
        QCOMPARE(buttonOf(dialog, "Cancel")->geometry(), QRect(323, 200, 80, 20));
        // A link in the text opens through the program's opener too.
        emit label->linkActivated(link);
        // One opening from the request itself and one from the click.
        QCOMPARE(m_opened.size(), 2);
        dialog->show();
        QSignalSpy rejected(dialog, &QDialog::rejected);
        press(buttonOf(dialog, "Cancel"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(rejected.size(), 1);
        QVERIFY(form->manager->client()->isCancelled());
        // The rejection reached the slot once and was then let go: a second one sets nothing.
        QVERIFY(CDropBoxManagerDlg::wasLoginCanceled(true));
        emit dialog->rejected();
        QVERIFY(!CDropBoxManagerDlg::wasLoginCanceled(false));
    };
    auto win = makeWin();
    QCOMPARE(m_linkRuns, 1);
    QCOMPARE(html, "<font size=\"4\"><p>Allow access to your Dropbox<br>Click or open this link: </p><a href=\"" + link
                       + "\">" + link + "</a><br><p>PASTE DROPBOX CODE HERE:</p></font>");
    QVERIFY(link.startsWith(QStringLiteral("https://%1/oauth2/authorize?").arg(host())));
    // Still two, so cancelling did not open the browser again.
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(requestCount(kTokenPath), 0);
}

void TstDropboxManagerDlg::linkDialogIgnoredWhileVisible()
{
    m_accepted.clear();
    QDialog *first = nullptr;
    m_onLink = [&](QDialog *dialog) {
        if (m_linkRuns > 1)
            return;
        first = dialog;
        auto *form = qobject_cast<CDropBoxManagerDlg *>(dialog->parentWidget());
        dialog->show();
        // Asks for a login while one is already on screen. The call must neither make a second
        // dialog nor open this other address, so the count stays at 1.
        form->tokenExpired(QStringLiteral("https://example.invalid/again"));
        QCOMPARE(form->linkDlg, dialog);
        QCOMPARE(m_opened.size(), 1);
        press(buttonOf(dialog, "Cancel"));
    };
    auto win = makeWin();
    QCOMPARE(m_linkRuns, 1);
    QVERIFY(first);
    QCOMPARE(m_opened.size(), 1);
}

void TstDropboxManagerDlg::doneWithAnEmptyField()
{
    m_accepted.clear();
    // Set before makeWin(), because the login takes place during construction.
    m_goodCode = codeOf(43);
    m_onLink = [&](QDialog *dialog) {
        if (m_linkRuns > 1)
            return;
        auto *form = qobject_cast<CDropBoxManagerDlg *>(dialog->parentWidget());
        dialog->show();
        // Without a code there is nothing to send: the dialog stays open and no token request goes
        // out.
        press(buttonOf(dialog, "Done"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(requestCount(kTokenPath), 0);
        QTest::keyClicks(form->codeEdit, m_goodCode);
        press(buttonOf(dialog, "Done"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    };
    auto win = makeWin();
    QCOMPARE(m_linkRuns, 1);
    QCOMPARE(requestCount(kTokenPath), 1);
    QCOMPARE(m_settings->cloudToken, kNewToken);
    // The listing was repeated after the login, so the rows are there although the first request
    // was refused.
    QCOMPARE(win->form->grid->rowCount(), 3);
    QVERIFY(!CDropBoxManagerDlg::wasLoginCanceled(false));
    QVERIFY(m_boxes.isEmpty());
}

void TstDropboxManagerDlg::autoPaste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<bool>("sent");
    // These rows mark the borders: 21 is too short, 22 to 64 are taken, 65 is too long.
    QTest::newRow("19 characters") << codeOf(19) << false << false;
    QTest::newRow("21 characters") << codeOf(21) << false << false;
    QTest::newRow("22 characters") << codeOf(22) << true << true;
    QTest::newRow("64 characters") << codeOf(64) << true << true;
    QTest::newRow("65 characters") << codeOf(65) << false << false;
    // The length fits, so the text is pasted, but the blank keeps it from being sent without the
    // user.
    QTest::newRow("with a blank") << codeOf(30, true) << true << false;
}

void TstDropboxManagerDlg::autoPaste()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, pasted);
    QFETCH(bool, sent);
    m_accepted.clear();
    // The service accepts exactly this text, so whether it is sent depends on the dialog alone and
    // a refusal cannot blur the result.
    m_goodCode = clipboard;
    QString field;
    bool stillOpen = false;
    m_onLink = [&](QDialog *dialog) {
        if (m_linkRuns > 1)
            return;
        auto *form = qobject_cast<CDropBoxManagerDlg *>(dialog->parentWidget());
        showActive(dialog);
        // The user copies the code in the browser and comes back to the field.
        QApplication::clipboard()->setText(clipboard);
        // The window is active already, so no focus change would come by itself. sendEvent()
        // returns only after the event is handled, so the field and the dialog can be read right
        // after it.
        QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(form->codeEdit, &focus);
        field = form->codeEdit->text();
        stillOpen = dialog->isVisible();
        if (stillOpen)
            press(buttonOf(dialog, "Cancel"));
    };
    auto win = makeWin();
    QCOMPARE(field, pasted ? clipboard : QString());
    QCOMPARE(stillOpen, !sent);
    QCOMPARE(requestCount(kTokenPath), sent ? 1 : 0);
    // When nothing was sent, the refused token is still in the settings; only a new one replaces
    // it.
    QCOMPARE(m_settings->cloudToken, sent ? kNewToken : QString(kToken));
    QVERIFY(!win->form->autoPasteFailed);
    if (sent)
        QCOMPARE(win->form->grid->rowCount(), 3);

    // A typed text under 20 characters is not sent by itself either.
    if (!sent) {
        // Called directly, without a link dialog on screen, to test the length limit for text that
        // is already in the field.
        win->form->codeEdit->setText(codeOf(19));
        win->form->regDropBoxAutoPaste();
        QCOMPARE(requestCount(kTokenPath), 0);
    }
}

void TstDropboxManagerDlg::refusedPastedCodeStopsAutoPaste()
{
    m_accepted.clear();
    // Has 37 characters, within the limits for pasting, so its length is no reason for holding it
    // back further down.
    m_goodCode = QStringLiteral("the-code-the-service-wants-0123456789");
    const QString wrong = codeOf(40);
    m_onLink = [&](QDialog *dialog) {
        auto *form = qobject_cast<CDropBoxManagerDlg *>(dialog->parentWidget());
        showActive(dialog);
        // Only the first dialog gets the wrong code, which is 40 characters long and therefore
        // pasted and sent at once.
        if (m_linkRuns == 1) {
            QApplication::clipboard()->setText(wrong);
            QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(form->codeEdit, &focus);
        }
        // The listing after the refused code asks again; the user gives up there.
        if (dialog->isVisible())
            press(buttonOf(dialog, "Cancel"));
    };
    auto win = makeWin();
    CDropBoxManagerDlg *form = win->form;
    QCOMPARE(requestCount(kTokenPath), 1);
    QVERIFY(form->autoPasteFailed);

    // The next request leaves the clipboard and the browser alone, and waits for Done.
    const int opened = m_opened.size();
    const int runs = m_linkRuns;
    QApplication::clipboard()->setText(m_goodCode);
    QString field;
    bool stillOpen = false;
    m_onLink = [&](QDialog *dialog) {
        showActive(dialog);
        // Unlike at a first request, the clipboard is not emptied here, so the code that the user
        // has copied is still there.
        QCOMPARE(QApplication::clipboard()->text(), m_goodCode);
        QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(form->codeEdit, &focus);
        field = form->codeEdit->text();
        stillOpen = dialog->isVisible();
        press(buttonOf(dialog, "Done"));
    };
    // Asks for a login directly, as a refused request would, with autoPasteFailed still set from
    // the construction.
    form->tokenExpired(form->manager->getLink());
    QCOMPARE(m_linkRuns, runs + 1);
    QCOMPARE(m_opened.size(), opened);
    // The code is still pasted into the field, but after a refusal it is no longer sent without
    // the user: the dialog stays open until Done.
    QCOMPARE(field, m_goodCode);
    QVERIFY(stillOpen);
    // Done sent it.
    QCOMPARE(requestCount(kTokenPath), 2);
    QCOMPARE(m_settings->cloudToken, kNewToken);

    // Logging out starts over: the next link dialog opens the browser again.
    m_onLink = nullptr;
    // Logging out empties the token, so the listing that follows leads to a login again. No
    // callback is set, so that link dialog is only counted.
    form->OnLogOut();
    QVERIFY(!form->autoPasteFailed);
    QVERIFY(m_opened.size() > opened);
}

void TstDropboxManagerDlg::loginDuringAnImportRepeatsIt()
{
    // Its identifier is not that of the cloud copy, so the import has to go through the placement
    // dialog.
    QVERIFY(!writeLocal(m_docDir->path(), QStringLiteral("Other"), QStringLiteral("other1")).isEmpty());
    m_paths = QStringList{kCloudCopy};
    m_goodCode = codeOf(43);
    m_onPlace = [](CNewFileDlgWin *place) { place->body->OnOk(); };
    auto win = makeWin();
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    CDropBoxManagerDlg *form = win->form;
    // The flag decides what follows a login: the list while it is true, the import again once an
    // import has set it to false.
    QVERIFY(form->listAfterLogin);

    // The token runs out before the import: the service asks for a login, which the user gives.
    m_accepted.clear();
    m_onLink = [&](QDialog *dialog) {
        dialog->show();
        form->codeEdit->setText(m_goodCode);
        press(buttonOf(dialog, "Done"));
    };
    clickRow(form, 0);
    press(form->importButton);

    QVERIFY(!form->listAfterLogin);
    QCOMPARE(m_linkRuns, 1);
    QCOMPARE(requestCount(kTokenPath), 1);
    // There is no slash in between, as the folder's own text ends in one. No number is added to
    // "Stamps", since cleanup() empties this folder after each case.
    const QString placed = m_settings->documentsFolder() + "Stamps.znt/Stamps.znt";
    QCOMPARE(readAll(placed), m_cloudDatabase);
    QVERIFY(form->imported);
    QVERIFY(!win->isVisible());
    // The import ran twice, once refused and once after the login, but the user was asked for a
    // place only once.
    QCOMPARE(m_boxes.count("newCollection"), 1);
    QCOMPARE(m_boxes.filter("info|Message|" + kSyncDone).size(), 1);
    QCOMPARE(m_controller->opened.size(), 1);
}

void TstDropboxManagerDlg::logoutEmptiesTheSavedToken()
{
    // Puts the token into the stored settings first; otherwise finding it empty at the end would
    // prove nothing.
    QVERIFY(m_settings->saveSettings());
    {
        CAppSettings saved;
        saved.loadSettings();
        QCOMPARE(saved.cloudToken, kToken);
    }
    auto win = makeWin();
    CDropBoxManagerDlg *form = win->form;
    // Set by hand so that the case can see the logout clear it.
    form->autoPasteFailed = true;
    const int lists = requestCount(kListPath);
    press(form->logoutButton);
    QVERIFY(!form->autoPasteFailed);
    QVERIFY(m_settings->cloudToken.isEmpty());
    QVERIFY(requestCount(kListPath) > lists);
    // Read back with a new object: the logout must also empty the stored token, or the next start
    // would log in again.
    CAppSettings saved;
    saved.loadSettings();
    QVERIFY(saved.cloudToken.isEmpty());
    QVERIFY(saved.cloudTokenSecret.isEmpty());
}

void TstDropboxManagerDlg::progressDialog()
{
    auto win = makeWin();
    CDropBoxManagerDlg *form = win->form;
    // The progress dialog is made at the first progress value. Until then, setting a title or
    // locking must do nothing and must not create it.
    QVERIFY(!form->progressDlg);
    form->setProgresTitle(QStringLiteral("nothing yet"));
    form->lock();
    QVERIFY(!form->progressDlg);

    form->progress(50);
    CProgressDialog *dialog = form->progressDlg;
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->value(), 50);
    QCOMPARE(dialog->label->text(), QStringLiteral("Uploading..."));
    QCOMPARE(dialog->minimumSize(), QSize(250, 80));
    QCOMPARE(dialog->maximumSize(), QSize(250, 80));
    QVERIFY(!dialog->cancelButton->isVisible());
    QPushButton *cancel = nullptr;
    // The dialog's built-in cancel button stays hidden and another one does the work, so the
    // visible one is found by leaving the built-in one out.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b != dialog->cancelButton)
            cancel = b;
    }
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->geometry(), QRect(160, 55, 80, 20));

    form->setProgresTitle(QStringLiteral("Downloading"));
    QCOMPARE(dialog->label->text(), QStringLiteral("Downloading"));
    // Reaching 100 hides the dialog without deleting it: the next lower value shows the same
    // object again.
    form->progress(100);
    QVERIFY(!dialog->isVisible());
    form->progress(30);
    QVERIFY(dialog->isVisible());
    QCOMPARE(form->progressDlg, dialog);

    // Cancel stops the manager's connection.
    QVERIFY(!form->manager->client()->isCancelled());
    press(cancel);
    QVERIFY(dialog->wasCanceled);
    QVERIFY(form->manager->client()->isCancelled());

    // Now that the dialog exists, locking disables it.
    form->lock();
    QVERIFY(!dialog->isEnabled());
    // A value above 100 counts as finished too, and a locked dialog is hidden as well.
    form->progress(120);
    QVERIFY(!dialog->isVisible());
}

// The generated code is included after this line because the classes with Q_OBJECT are defined in
// this source file, not in a header, and it needs their full definitions.
ZT_TEST_WIDGETS_MAIN(TstDropboxManagerDlg)
#include "tst_dropboxmanagerdlg.moc"
