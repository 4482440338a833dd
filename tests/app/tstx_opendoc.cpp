#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFormulaEngine.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "HandOffPayload.h"
#include "InfoBoxes.h"
#include "NamedPipe.h"
#include "OpenDocFixture.h"
#include "WaitFor.h"
#include "ZT.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>

namespace {
// The bytes of a collection damaged as the test names it ("missing" removes the file).
QByteArray damaged(const QString &path, const QString &damage)
{
    QByteArray bytes = readAll(path);
    if (damage == "whole") {
        return bytes;
    } else if (damage == "missing") {
        QFile::remove(path);
    } else if (damage == "foreign") {
        bytes = "not a collection at all, but long enough to be read as one";
    } else if (damage == "newer") {
        // The format version follows the magic: a 32-bit length and 27 characters.
        QDataStream patch(&bytes, QIODevice::ReadWrite);
        patch.device()->seek(31);
        patch << qint32(536);
    } else {
        bytes.truncate(bytes.size() / 2);
    }
    return bytes;
}

// Shows the controller's window and opens `path` in it, every box answered as the seam does.
bool openShown(CCollector &c, const QString &path, const QString &password = QString())
{
    c.settings->firstStart = false;
    Seam opening;
    opening.passwordAnswer = password;
    c.resize(1000, 700);
    c.show();
    if (!QTest::qWaitForWindowExposed(&c))
        return false;
    nameDocument(c, path);
    c.OnOpenDoc(true);
    return true;
}
} // namespace

class TestOpenDoc : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    // ---- Failed opens ---------------------------------------------------------------------

    // The message names the file and says why it was not opened.
    void failedOpen_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<QString>("reason");
        const QMap<QString, QString> reasons{{"missing", "No such file or directory"},
                                             {"foreign", "This is not a collection file."},
                                             {"newer", "The collection was written by a newer version of the program."},
                                             {"cut", "The file is damaged or incomplete."}};
        for (const char *damage : {"missing", "foreign", "newer", "cut"}) {
            QTest::newRow(qPrintable(QString(damage) + ", after a collection"))
                << QString(damage) << true << reasons.value(damage);
            QTest::newRow(qPrintable(QString(damage) + ", first")) << QString(damage) << false << reasons.value(damage);
        }
    }

    void failedOpen()
    {
        QFETCH(QString, damage);
        QFETCH(bool, previous);
        QFETCH(QString, reason);

        const QString good = writeCollection(dir() + "/good", "Good", 1, 2);
        QString bad = writeCollection(dir() + "/bad", "Bad", 1, 40);
        const QByteArray bytes = damaged(bad, damage);
        if (damage != "missing")
            QVERIFY(writeAll(bad, bytes));

        Seam seam;
        CCollector c(nullptr);
        if (previous) {
            nameDocument(c, good);
            c.OnOpenDoc(true);
            QCOMPARE(c.datafile->doc.docName, QString("Good"));
        }
        const QByteArray goodBefore = readAll(good);

        nameDocument(c, bad);
        c.OnOpenDoc(true);
        QCOMPARE(seam.boxes, QStringList{QString(kCantOpen) + "\n" + bad + "\n" + reason});
        // Not a collection: the start page does not list it (nor does the next start).
        QVERIFY2(!c.settings->recentDocuments.contains(bad), qPrintable(c.settings->recentDocuments.join('\n')));
        {
            CAppSettings stored;
            stored.loadSettings();
            QVERIFY2(!stored.recentDocuments.contains(bad), qPrintable(stored.recentDocuments.join('\n')));
        }

        if (previous) {
            QCOMPARE(c.datafile->doc.docName, QString("Good"));
            QCOMPARE(c.datafile->currentFileName(), QString("Good.znt"));
            QCOMPARE(c.datafile->currentFolder(), QFileInfo(good).absolutePath());
            QCOMPARE(c.m_pStorage->imageSettings.imagesPath(), dir() + "/good/Good/");
        } else {
            QVERIFY(c.datafile->isEmpty());
            QVERIFY(c.datafile->currentFileName().isEmpty());
        }
        // An autosave later (a timeout runs both slots) nothing is written under the failed name.
        // A change is made first: an autosave writes only a collection with unsaved changes.
        c.datafile->modified = true;
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        if (damage == "missing")
            QVERIFY(!QFile::exists(bad));
        else
            QCOMPARE(readAll(bad), bytes);
        QVERIFY(!QFile::exists(bad + ".000"));
        if (previous) {
            // The previous collection is saved where it belongs.
            QVERIFY(QFile::exists(good + ".000"));
            QCOMPARE(readAll(good + ".000"), goodBefore);
        }
    }

    // A collection named at the start or handed over by a second start that cannot be opened,
    // with nothing open, ends on the start page after its message, as does one picked on the
    // start page itself: not on an empty window whose commands are all off.
    void failedOpenShowsTheStartPage_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("damage");
        QTest::newRow("named at the start, missing") << "named" << "missing";
        QTest::newRow("named at the start, not a collection") << "named" << "foreign";
        QTest::newRow("handed over, missing") << "handed" << "missing";
        QTest::newRow("picked on the start page, cut") << "picked" << "cut";
    }

    void failedOpenShowsTheStartPage()
    {
        QFETCH(QString, road);
        QFETCH(QString, damage);
        const QString bad = writeCollection(dir() + "/bad", "Bad", 1, 40);
        // The picked one is damaged once the start page has listed it whole.
        const QByteArray bytes = damaged(bad, road == "picked" ? QString("whole") : damage);
        if (damage != "missing")
            QVERIFY(writeAll(bad, bytes));
        Seam seam;
        int managerRuns = 0;
        CCollector c(nullptr);
        c.settings->addRecentDocument(bad, false);
        bool listedAfter = false;
        seam.manager = [&](COpenFileDlg *body) {
            // The first run of the picked road opens the file; every later one is the start
            // page coming back, left without a choice, without the refused file among its cards.
            if (++managerRuns > 1 || road != "picked") {
                for (const auto &entry : body->entries())
                    listedAfter = listedAfter || entry.filePath == bad;
                return;
            }
            body->reloadList();
            for (int row = 0; row < body->entries().size(); ++row) {
                if (body->entries().at(row).filePath == bad)
                    body->list()->setCurrentRow(row);
            }
            QVERIFY(writeAll(bad, damaged(bad, damage)));
            body->OnOpen();
        };
        if (road == "named") {
            nameDocument(c, bad);
            c.startDeferredStart();
            QTRY_VERIFY2_WITH_TIMEOUT(seam.count("databaseManager") > 0, "the start page did not come", 10000);
        }
        else if (road == "handed") {
            QStringList arguments{"/usr/bin/zentari", bad};
            QByteArray payload;
            QDataStream out(&payload, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << arguments;
            c.listenUPDParam(payload);
        }
        else {
            c.OnOpenDoc(false);
        }
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith(QString(kCantOpen) + "\n" + bad + "\n"), qPrintable(seam.boxes.first()));
        // The message came before the start page that follows it.
        const int box = seam.kinds.indexOf("info");
        QVERIFY(box >= 0);
        QVERIFY2(seam.kinds.indexOf("databaseManager", box) > box, qPrintable(seam.kinds.join(',')));
        QVERIFY(c.datafile->isEmpty());
        QVERIFY2(!listedAfter, "the start page listed the refused file");
    }

    // A named pipe under a collection's name (handed over, listed among the recent ones) is
    // refused at once: the open collection stays.
    void pipeUnderTheName()
    {
        const QString good = writeCollection(dir() + "/good", "Good", 1, 2);
        QVERIFY(QDir().mkpath(dir() + "/bad"));
        const QString bad = dir() + "/bad/Bad.znt";
        NamedPipe pipe(bad);
        QVERIFY(pipe.made());
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, good);
        c.OnOpenDoc(true);
        nameDocument(c, bad);
        c.OnOpenDoc(true);
        QVERIFY2(!pipe.released(), "the open waited on the pipe for a writer");
        QCOMPARE(seam.boxes, QStringList{QString(kCantOpen) + "\n" + bad + "\nThis is not a regular file."});
        QCOMPARE(c.datafile->doc.docName, QString("Good"));
        QCOMPARE(c.datafile->currentFileName(), QString("Good.znt"));
    }

    // ---- The start page after the program opened collections itself ------------------------

    // One collection named at the start, another handed over by a second start: the start
    // page shown next lists both, rather than waiting for a list nothing reads.
    void startPageListsAfterDirectOpens()
    {
        const QString first = writeCollection(dir() + "/a", "First", 1, 2);
        const QString second = writeCollection(dir() + "/b", "Second", 1, 2);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, first);
        c.OnOpenDoc(true);
        nameDocument(c, second);
        c.OnOpenDoc(true);
        QStringList listed;
        seam.manager = [&](COpenFileDlg *body) {
            QVERIFY2(QTest::qWaitFor([&] { return !body->entries().isEmpty() && !body->list()->isHidden(); }, 10000),
                     "the start page never listed the collections");
            for (const CDatabaseEntry &entry : body->entries())
                listed << entry.filePath;
        };
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("databaseManager"), 1);
        // Earlier tests' collections may be listed too.
        QVERIFY2(listed.contains(first) && listed.contains(second), qPrintable(listed.join('\n')));
    }

    // ---- Passwords ------------------------------------------------------------------------

    void passwordOnDirectOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("cancel") << QString() << false << QStringList();
        QTest::newRow("wrong") << QString("guess") << false << QStringList{kWrongPassword};
        QTest::newRow("right") << kPassword << true << QStringList();
    }

    void passwordOnDirectOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opened);
        QFETCH(QStringList, boxes);

        const QString path =
            writeCollection(dir() + "/p", "Locked", 1, 2, [](CDataFile &d) { d.setPassword(kPassword); });
        const QByteArray before = readAll(path);
        Seam seam;
        seam.passwordAnswer = typed;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        QCOMPARE(seam.count("password"), 1);
        QCOMPARE(seam.boxes, boxes);
        QCOMPARE(c.datafile->doc.docName, opened ? QString("Locked") : QString());
        QCOMPARE(c.datafile->isEmpty(), !opened);
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        if (!opened)
            QCOMPARE(readAll(path), before);
    }

    void passwordThroughManagerAskedOnce()
    {
        const QString path =
            writeCollection(dir() + "/p", "Locked", 1, 2, [](CDataFile &d) { d.setPassword(kPassword); });
        Seam seam;
        seam.passwordAnswer = kPassword;
        CCollector c(nullptr);
        c.settings->addRecentDocument(path, false);
        seam.manager = [&](COpenFileDlg *body) {
            body->reloadList();
            for (int row = 0; row < body->entries().size(); ++row) {
                if (body->entries().at(row).filePath == path)
                    body->list()->setCurrentRow(row);
            }
            body->OnOpen();
        };
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("databaseManager"), 1);
        QCOMPARE(seam.count("password"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("Locked"));
        QCOMPARE(c.datafile->currentFolder(), QFileInfo(path).absolutePath());
        // The manager has gone and the panes are shown.
        QVERIFY(c.dbManagerTopBar->isHidden());
        QVERIFY(!c.settings->firstStart);

        // Opened again directly, the same file asks again: the manager's check was for one open.
        c.OnOpenDoc(true);
        QCOMPARE(seam.count("password"), 2);
    }

    // The top bar's New ends the manager with its "new collection" result, which runs the
    // chooser of how a new collection begins.
    void newFromTheTopBar()
    {
        Seam seam;
        CCollector c(nullptr);
        c.settings->firstStart = false;
        seam.manager = [&](COpenFileDlg *) {
            AweasomePushButton *create = nullptr;
            for (AweasomePushButton *b : c.dbManagerTopBar->findChildren<AweasomePushButton *>()) {
                if (b->text() == QLatin1String("New"))
                    create = b;
            }
            QVERIFY(create);
            create->click();
        };
        c.OnOpenDoc(false);
        QCOMPARE(seam.kinds, (QStringList{"databaseManager", "newDatabaseChooser"}));
        QCOMPARE(c.dbManager->body->result(), 1);
        QVERIFY(c.dbManagerTopBar->isHidden());
    }

    // With the start page up, its folder icon clicked again (a second click, or one made
    // while a save ran): the page stays as it is, asking nothing, and its New brings the
    // chooser of how a new collection begins. A second run of the page inside the first once
    // ended both, and after Yes to the save question the start page was gone.
    void startPageAskedForAgainWhileUp_data()
    {
        QTest::addColumn<int>("firstAnswer"); // to "Would you like to save changes?"
        QTest::newRow("Yes, then the icon again") << 0;
        QTest::newRow("No, then the icon again") << 1;
    }

    void startPageAskedForAgainWhileUp()
    {
        QFETCH(int, firstAnswer);
        const QString path = writeCollection(dir() + "/again", "Again", 1, 3);
        CCollector c(nullptr);
        QVERIFY(openShown(c, path));
        c.datafile->modified = true;

        QStringList kinds;
        bool pageStayed = false;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            if (r.kind == QLatin1String("databaseManager")) {
                if (kinds.count(r.kind) == 1) {
                    // Run for real; the user acts on it once it is up.
                    QTimer::singleShot(0, &c, [&] {
                        QTest::mouseClick(c.openBtn, Qt::LeftButton);
                        QTest::qWait(50);
                        pageStayed = c.dbManager->isVisible() && c.dbManagerTopBar->isVisible() && c.startPageRunning;
                        for (AweasomePushButton *b : c.dbManagerTopBar->findChildren<AweasomePushButton *>()) {
                            if (b->text() == QLatin1String("New"))
                                b->click();
                        }
                    });
                    // Whatever happens, the page does not outlive the test.
                    QTimer::singleShot(20000, c.dbManager, [&c] { c.dbManager->close(); });
                }
                return a;
            }
            a.answered = true;
            a.result = r.kind == QLatin1String("question") ? firstAnswer : -1;
            return a;
        });
        QTest::mouseClick(c.openBtn, Qt::LeftButton);
        ModalSeam::install(previous);

        QCOMPARE(kinds, (QStringList{"question", "databaseManager", "newDatabaseChooser"}));
        QVERIFY2(pageStayed, "the start page was gone after its icon was clicked on it");
        // Yes saved the changes, No dropped them.
        QVERIFY(!c.datafile->modified);
        QVERIFY(!c.startPageRunning);
    }

    // No to "Would you like to save changes?" means the change is never written: when the way
    // out is given up afterwards, the collection shown is the one saved, and the auto-save
    // (at one minute) leaves its file as it was.
    void refusedChangeNeverWritten_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("locked");
        QTest::newRow("Open, then Home on the start page") << "home" << false;
        QTest::newRow("a protected collection: no password asked to drop the change") << "home" << true;
        QTest::newRow("Generate standard Template, then Cancel in Add DataBase") << "standard" << false;
        QTest::newRow("Backup Manager closed without a restore") << "backups" << false;
        QTest::newRow("a handed-over file that cannot be opened") << "handed" << false;
    }

    void refusedChangeNeverWritten()
    {
        QFETCH(QString, way);
        QFETCH(bool, locked);
        const Prepare lock = [locked](CDataFile &d) {
            if (locked)
                d.setPassword(kPassword);
        };
        const QString path = writeCollection(dir() + "/refused", "Refused", 1, 3, lock);
        const QString damagedFile = writeCollection(dir() + "/damaged", "Damaged", 1, 3);
        QVERIFY(writeAll(damagedFile, damaged(damagedFile, "half")));
        CCollector c(nullptr);
        QVERIFY(openShown(c, path, kPassword));
        QCOMPARE(c.datafile->doc.docName, QString("Refused"));
        const QByteArray saved = readAll(path);
        c.settings->autosaveMinutes = 1;
        c.datafile->doc.records.at(0)->setStringValue(0, QStringLiteral("refused"), D::FT_STRING);
        c.datafile->modified = true;

        QStringList kinds;
        bool homeClicked = false;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            if (r.kind == QLatin1String("databaseManager")) {
                // Run for real, left by the left bar's Home.
                QTimer::singleShot(0, &c, [&] {
                    QTest::mouseClick(c.homeTabBtn, Qt::LeftButton);
                    homeClicked = true;
                });
                QTimer::singleShot(20000, c.dbManager, [&c] { c.dbManager->close(); });
                return a;
            }
            a.answered = true;
            // No to the question; the folder chooser and the backup manager cancelled.
            a.result = r.kind == QLatin1String("question") ? 1 : r.kind == QLatin1String("info") ? 0 : -1;
            return a;
        });
        if (way == "home")
            QTest::mouseClick(c.openBtn, Qt::LeftButton);
        else if (way == "standard")
            c.OnNewDoc(false);
        else if (way == "backups")
            c.OnBackupManager();
        else
            c.listenUPDParam(HandOffPayload::encode({"/usr/bin/zentari", damagedFile}));
        ModalSeam::install(previous);

        QCOMPARE(kinds.first(), QString("question"));
        QCOMPARE(kinds.count("question"), 1);
        QVERIFY2(!kinds.contains("password"), qPrintable(kinds.join(' ')));
        if (way == "home")
            QVERIFY(homeClicked);
        QVERIFY(!c.isAutoSaveSuspended());
        // The collection as saved, shown without "*".
        QCOMPARE(c.datafile->doc.docName, QString("Refused"));
        QVERIFY(!c.datafile->modified);
        QCOMPARE(c.datafile->doc.records.at(0)->stringValue(0, D::FT_STRING), QString("item 0"));

        QCOMPARE(c.autoSaveTimer->interval(), 60000);
        QVERIFY(QMetaObject::invokeMethod(c.autoSaveTimer, "timeout"));
        QCOMPARE(readAll(path), saved);
    }

    // The title follows the collection. A changed collection whose file another program moved
    // away, its changes refused with No, cannot be read again: it is closed, and the window
    // names no collection and shows no "*", as closing it asks nothing; fast edit's form keeps
    // none of its items. Put back from the version beside it, it is named without "*".
    void titleAfterTheFileWent_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<QString>("title");
        QTest::newRow("Open, No") << "open" << false << "Zentari";
        QTest::newRow("Open, No, the previous version put back") << "open" << true << "Zentari - Other";
        QTest::newRow("New, No, Add DataBase cancelled") << "new" << false << "Zentari";
        QTest::newRow("a handed-over file that cannot be opened, No") << "handed" << false << "Zentari";
        QTest::newRow("Backup Manager, No, closed without a restore") << "backups" << false << "Zentari";
    }

    void titleAfterTheFileWent()
    {
        QFETCH(QString, way);
        QFETCH(bool, putBack);
        QFETCH(QString, title);
        // A form page, so that the entry form shows the items.
        const QString path = writeCollection(dir() + "/other", "Other", 1, 3, [](CDataFile &d) {
            d.doc.forms.append(D::sForm{QStringLiteral("Main"), QIcon()});
        });
        Seam seam;
        ZT window;
        CCollector &c = *window.controller();
        c.settings->firstStart = false;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        nameDocument(c, path);
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.docName, QString("Other"));
        // Saved once, so the version before lies beside it.
        c.OnSaveDoc();
        QVERIFY(QFile::exists(path + ".000"));
        // The first item in fast edit: the form holds it.
        c.listWidget->dataGrid->setCurrentCell(0, 0);
        c.ribbon->editButton()->click();
        QVERIFY(c.itemPreview->isFastEditActive());
        QVERIFY(c.edlg->body->record);
        c.datafile->doc.records.at(0)->setStringValue(0, QStringLiteral("changed"), D::FT_STRING);
        c.datafile->modified = true;
        ZT_WAIT_COMPARE(window.windowTitle(), QString("Zentari - Other*"), "the \"*\" of the change", 5000);
        QVERIFY(QFile::rename(path, dir() + "/moved.znt"));

        // No to saving the changes; the offer to put the version beside it back as the row says.
        seam.onBox = [&](const QString &box) {
            seam.questionAnswer = putBack && box.startsWith("Warning|No collection file was found") ? 0 : -1;
        };
        if (way == "open")
            QTest::mouseClick(c.openBtn, Qt::LeftButton);
        else if (way == "new")
            c.OnNewDoc(false);
        else if (way == "handed")
            c.listenUPDParam(HandOffPayload::encode({"/usr/bin/zentari", dir() + "/gone/Gone.znt"}));
        else
            c.OnBackupManager();
        QCOMPARE(seam.boxes.filter("Would you like to save changes?").size(), 1);
        QCOMPARE(seam.boxes.filter("Warning|No collection file was found under this name:").size(), 1);

        ZT_WAIT_COMPARE(window.windowTitle(), title, "the title after the file went", 5000);
        QCOMPARE(c.datafile->isEmpty(), !putBack);
        QVERIFY(!c.datafile->modified);
        // The form holds no item the closed collection took with it.
        D::slinedata *shown = c.edlg->body->record;
        QVERIFY(!shown || c.datafile->doc.records.contains(shown));
        // Nothing is left to ask about.
        seam.boxes.clear();
        QVERIFY(window.close());
        QCOMPARE(seam.boxes, QStringList());
    }

    // The first start shows the preferences before the manager, once.
    void firstStartOpensThePreferencesFirst()
    {
        Seam seam;
        CCollector c(nullptr);
        c.settings->firstStart = true;
        c.OnOpenDoc(false);
        QCOMPARE(seam.kinds, (QStringList{"preferences", "databaseManager"}));
        QVERIFY(!c.settings->firstStart);
        c.OnOpenDoc(false);
        QCOMPARE(seam.kinds, (QStringList{"preferences", "databaseManager", "databaseManager"}));
    }

    // An opened collection shows its first item in the grid's order, selected and previewed.
    void openingSelectsTheFirstItem()
    {
        const QString path = writeCollection(dir() + "/f", "First", 1, 3);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        CDataGrid *grid = c.listWidget->dataGrid;
        QVERIFY(grid->rowCount() > 1);
        QCOMPARE(grid->currentRow(), 0);
        const int first = c.datafile->recordIndexById(grid->item(0, 0)->data(Qt::UserRole).toInt());
        QVERIFY(first >= 0);
        // The memo names the record the preview was given.
        QCOMPARE(c.currentItemMemo, first);
    }

    // The collection opened through the manager is one card when the manager is shown again
    // (it rebuilds its list after every open), with the figures of its file.
    void managerShownAgainListsEachFileOnce()
    {
        const QString path = writeCollection(dir() + "/once", "Once", 1, 2);
        const QString other = writeCollection(dir() + "/other", "Other", 1, 3);
        Seam seam;
        CCollector c(nullptr);
        c.settings->firstStart = false;
        c.settings->recentDocuments = QStringList{path, other};
        QList<QStringList> shown;
        seam.manager = [&](COpenFileDlg *body) {
            body->reloadList();
            QStringList cards;
            for (int row = 0; row < body->list()->count(); ++row)
                cards << body->list()->item(row)->data(COpenFileDlg::NameRole).toString();
            shown << cards;
            if (shown.size() == 1) {
                body->list()->setCurrentRow(0);
                body->OnOpen();
            }
        };
        c.OnOpenDoc(false);
        QCOMPARE(c.datafile->doc.docName, QString("Once"));
        c.OnOpenDoc(false);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), QStringList({"Once", "Other"}));
        QCOMPARE(shown.at(1), QStringList({"Once", "Other"}));
    }

    void managerClosedWithoutChoice()
    {
        const QString path = writeCollection(dir() + "/a", "Kept", 1, 2);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("databaseManager"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("Kept"));
        QCOMPARE(c.categoryMemoIndex, -2);
        QVERIFY(c.dbManagerTopBar->isHidden());
        // Shown again, the manager is the same one, its buttons connected once.
        COpenFileDlgWin *manager = c.dbManager;
        c.OnOpenDoc(false);
        QCOMPARE(c.dbManager, manager);
        // Exactly one connection each: the first removal succeeds, a second finds nothing.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(bool(QObject::disconnect(c.dbBackupBtn, &QAbstractButton::clicked, manager->body,
                                              &COpenFileDlg::manualBackupNow)),
                     round == 0);
            QCOMPARE(bool(QObject::disconnect(c.dbDeleteBtn, &QAbstractButton::clicked, &c,
                                              &CCollector::OnDeleteWrapper)),
                     round == 0);
        }
    }

    // A collection handed over by a later start while the start page is up opens at once,
    // in place of the page; with a box of the page's own open it waits for the page.
    void handOffWhileTheStartPageIsUp_data()
    {
        QTest::addColumn<bool>("boxOnThePage");
        QTest::newRow("the page alone") << false;
        QTest::newRow("a box over the page") << true;
    }
    void handOffWhileTheStartPageIsUp()
    {
        QFETCH(bool, boxOnThePage);
        const QString first = writeCollection(dir() + "/first", "First", 1, 2);
        const QString handed = writeCollection(dir() + "/handed", "Handed", 1, 3);
        CCollector c(nullptr);
        QVERIFY(openShown(c, first));
        bool pageWasUp = false;
        bool pageStayed = false;
        QStringList kinds;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            if (r.kind != QLatin1String("databaseManager") || kinds.count(r.kind) > 1) {
                a.answered = true;
                a.result = -1;
                return a;
            }
            QTimer::singleShot(0, &c, [&] {
                pageWasUp = c.startPageRunning && c.dbManager->isVisible();
                if (boxOnThePage) {
                    QDialog box(c.dbManager);
                    box.setWindowModality(Qt::ApplicationModal);
                    QTimer::singleShot(0, &box, [&] {
                        c.listenUPDParam(HandOffPayload::encode({QStringLiteral("zentari"), handed}));
                        QTest::qWait(50);
                        pageStayed = c.dbManager->isVisible();
                        box.close();
                    });
                    box.exec();
                    c.dbManager->close();
                } else {
                    c.listenUPDParam(HandOffPayload::encode({QStringLiteral("zentari"), handed}));
                    pageStayed = c.dbManager->isVisible();
                }
            });
            // Whatever happens, the page does not outlive the test.
            QTimer::singleShot(20000, c.dbManager, [&c] { c.dbManager->close(); });
            return a;
        });
        c.OnOpenDoc(false);
        // A document left waiting is taken once the page has ended.
        QTRY_COMPARE_WITH_TIMEOUT(c.datafile->doc.docName, QString("Handed"), 10000);
        ModalSeam::install(previous);

        QVERIFY2(pageWasUp, "the start page was not up when the document was handed over");
        QCOMPARE(pageStayed, boxOnThePage);
        QVERIFY(!c.startPageRunning);
        QCOMPARE(QDir(c.datafile->currentFolder()).filePath(c.datafile->currentFileName()), handed);
        QCOMPARE(c.datafile->doc.records.size(), 3);
    }

    // ---- The daily backup -----------------------------------------------------------------

    void dailyBackup_data()
    {
        QTest::addColumn<bool>("folderUsable");
        QTest::addColumn<QStringList>("answers"); // to the backup folder question
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("pictures"); // the collection has its picture folder
        QTest::newRow("usable folder") << true << QStringList() << 0 << true << true;
        QTest::newRow("failing, then No") << false << QStringList{""} << 1 << false << true;
        // The same folder would fail again: the failure is said once.
        QTest::newRow("failing, the same folder kept") << false << QStringList{"keep", ""} << 1 << false << true;
        QTest::newRow("failing twice, then No") << false << QStringList{"other", ""} << 2 << false << true;
        QTest::newRow("failing, then another folder") << false << QStringList{"good"} << 1 << true << true;
        QTest::newRow("no picture folder") << true << QStringList() << 0 << true << false;
    }

    void dailyBackup()
    {
        QFETCH(bool, folderUsable);
        QFETCH(QStringList, answers);
        QFETCH(int, asked);
        QFETCH(bool, made);
        QFETCH(bool, pictures);

        const QString path = writeCollection(dir() + "/a", "Daily", 1, 3);
        const QString pictureFolder = dir() + "/a/Daily";
        if (pictures)
            QVERIFY(QDir().mkpath(pictureFolder));
        else
            QVERIFY(!QFileInfo::exists(pictureFolder) || QDir(pictureFolder).removeRecursively());
        const QString other = dir() + "/other-file";
        QVERIFY(writeAll(other, "x"));
        const QString good = dir() + "/backups/";
        QVERIFY(QDir().mkpath(good));
        // A file where the folder should be can hold no backup.
        const QString unusable = dir() + "/not-a-folder";
        QVERIFY(writeAll(unusable, "x"));
        for (QString &a : answers) {
            if (a == "keep")
                a = unusable;
            else if (a == "good")
                a = good;
            else if (a == "other")
                a = other;
        }

        Seam seam;
        seam.backupFolderAnswers = answers;
        CCollector c(nullptr);
        c.settings->backupsKept = 1;
        c.settings->backupFolder = folderUsable ? good : unusable;
        QList<int> rowsWhenAsked;
        seam.onBox = [&](const QString &) { rowsWhenAsked << c.listWidget->dataGrid->rowCount(); };
        nameDocument(c, path);
        c.OnOpenDoc(true);

        QCOMPARE(seam.count("backupFolder"), asked);
        QCOMPARE(seam.boxes.size(), asked);
        if (made)
            QCOMPARE(QFileInfo(good + "Daily.znt0/Daily").isDir(), true);
        // Every failure was told before the grid showed the collection.
        for (int rows : rowsWhenAsked)
            QCOMPARE(rows, 0);
        QCOMPARE(c.listWidget->dataGrid->rowCount(), 3);
        QCOMPARE(QFileInfo::exists(good + "Daily.znt0/Daily.znt"), made);
        QCOMPARE(c.datafile->doc.docName, QString("Daily"));
    }

    // ---- Formulas at the open ----------------------------------------------------------------

    // A received collection whose formula runs long for every item opens with the window
    // answering all the while: the formulas run in turns under the load's progress window, each
    // item's once, and its Cancel, offered once they take long, leaves the items it did not
    // reach with the values their file holds. The collection opens either way, unchanged.
    void slowFormulasLetTheWindowAnswer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to their end") << false;
        QTest::newRow("Cancel") << true;
    }
    void slowFormulasLetTheWindowAnswer()
    {
        QFETCH(bool, cancel);
        const int count = 8;
        // Each run takes 300 ms on the clock (never past the 500 ms limit of the processor,
        // whatever the load) and gives how many runs there were.
        const QString script = "var t = Date.now(); while (Date.now() - t < 300) {} "
                               "ztRuns = (typeof ztRuns == 'number' ? ztRuns : 0) + 1";
        const QString key = QStringLiteral("total");
        const QString path = writeCollection(dir() + "/slow", "Slow", 1, count, [&](CDataFile &d) {
            D::sheaderdata h;
            h.type = D::FT_FORMULA;
            h.key = key;
            h.caption = QStringLiteral("Total");
            h.listKind = 1;
            h.gridPosition = d.doc.docHeader.size() + 1;
            h.values = QStringList{script};
            d.doc.docHeader.append(h);
            QList<D::slinedata *> records = d.doc.records;
            for (D::slinedata *r : records << d.doc.templateRecord) {
                r->appendField(D::createField(D::FT_FORMULA, key), key);
                D::sfieldFormula v = r->formulaField(r->fieldCount() - 1);
                v.value = -1.0;
                r->setFormulaField(r->fieldCount() - 1, v);
            }
            d.updateDocumentState();
        });
        QVERIFY(!path.isEmpty());
        Seam seam;
        CCollector c(nullptr);
        c.settings->firstStart = false;
        c.resize(1000, 700);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));

        // A timer due every 200 ms notes each turn of whatever loop runs: the longest stretch
        // between two is the longest the window could not repaint or take a click. It counts
        // from the open's progress window on (the panes a first open builds before it are no
        // part of the formulas).
        QElapsedTimer sinceTurn;
        qint64 longest = 0;
        bool cancelled = false;
        QTimer watch;
        watch.setInterval(200);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QList<CProgressDialog *> windows = c.findChildren<CProgressDialog *>();
            const bool loading = std::any_of(windows.cbegin(), windows.cend(), [](CProgressDialog *p) {
                return p->isVisible();
            });
            if (sinceTurn.isValid())
                longest = qMax(longest, sinceTurn.elapsed());
            if (sinceTurn.isValid() || loading)
                sinceTurn.start();
            if (!cancel || cancelled)
                return;
            // Cancel once the window's bar says a few records were computed (the default
            // values' record and the first items), so that the pass stops part way.
            const bool partWay = std::any_of(windows.cbegin(), windows.cend(), [](CProgressDialog *p) {
                return p->isVisible() && p->value() >= 30;
            });
            if (!partWay)
                return;
            for (CProgressDialog *p : windows) {
                if (p->isVisible() && p->cancelButton && p->cancelButton->isVisible()) {
                    p->cancelButton->click();
                    cancelled = true;
                }
            }
        });
        nameDocument(c, path);
        watch.start();
        c.OnOpenDoc(true);
        watch.stop();
        QVERIFY2(sinceTurn.isValid(), "the open showed no progress window");
        longest = qMax(longest, sinceTurn.elapsed());

        QCOMPARE(c.datafile->doc.docName, QString("Slow"));
        QVERIFY2(longest <= 1000, qPrintable(QString("the window did not answer for %1 ms").arg(longest)));
        QCOMPARE(cancelled, cancel);
        const int idx = c.datafile->headerIndexByKey(key);
        // The default values' record (the entry form's template) runs first.
        QCOMPARE(c.datafile->doc.templateRecord->formulaField(idx).value, 1.0);
        int reached = 0;
        for (int i = 0; i < count; ++i) {
            const double value = c.datafile->doc.records.at(i)->formulaField(idx).value;
            const QString where = QString("item %1: %2").arg(i).arg(value);
            if (value >= 0)
                ++reached;
            // Each item's formula once, in the items' order; the rest as the file holds them.
            QVERIFY2(value == (i < reached ? i + 2.0 : -1.0), qPrintable(where));
        }
        QCOMPARE(int(c.datafile->formulaEngine().evaluateInEngine("ztRuns").number), reached + 1);
        if (cancel)
            QVERIFY2(reached > 0 && reached < count, qPrintable(QString::number(reached)));
        else
            QCOMPARE(reached, count);
        QVERIFY(!c.datafile->modified);
        // The status line says so after a Cancel, below the load's own line.
        QStringList lines;
        for (const CStatusWidget::Entry &e : c.stat->entries())
            lines << e.text;
        const QString note = QStringLiteral("Formulas stopped: the items not reached show the values they had");
        QVERIFY2(lines.contains(note) == cancel, qPrintable(lines.join(" | ")));
        if (cancel)
            QCOMPARE(lines.first(), note);
    }

    // ---- A Yes whose save fails --------------------------------------------------------------

    void failingSaveKeepsCollection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("exit") << "exit";
        QTest::newRow("open") << "open";
        QTest::newRow("new") << "new";
    }

    void failingSaveKeepsCollection()
    {
        QFETCH(QString, command);
        const QString path = writeCollection(dir() + "/a", "Busy", 1, 2);
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.datafile->doc.docName = "Busy, changed";
        c.datafile->modified = true;
        const auto saving = blockSaving(c);
        QSignalSpy refused(&c, &CCollector::exitRefused);

        if (command == "exit")
            QVERIFY(!c.OnExit());
        else if (command == "open")
            c.OnOpenDoc(false);
        else
            c.OnNewDoc(false);

        QCOMPARE(seam.boxes.size(), 2);
        QVERIFY2(seam.boxes.at(1).startsWith("Error|Can't save DB!"), qPrintable(seam.boxes.at(1)));
        QCOMPARE(refused.count(), command == "exit" ? 1 : 0);
        // Neither the manager nor the wizard's folder chooser came up.
        QCOMPARE(seam.count("databaseManager"), 0);
        QCOMPARE(seam.count("folder"), 0);
        QVERIFY(c.datafile->modified);
        QCOMPARE(c.datafile->doc.docName, QString("Busy, changed"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // The main window's close goes through OnExit: a failed save keeps the window and the
    // collection, a later close with nothing to save ends it.
    void windowCloseFollowsExit()
    {
        const QString path = writeCollection(dir() + "/w", "Busy", 1, 2);
        Seam seam;
        ZT window;
        CCollector &c = *window.controller();
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.datafile->modified = true;
        const auto saving = blockSaving(c);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(c.datafile->modified);
        QCOMPARE(seam.boxes.count("Warning|Save changes?"), 1);

        c.datafile->modified = false;
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void exitAnswers_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("unchanged") << false << 0 << 0 << false << true;
        QTest::newRow("changed, Yes") << true << 0 << 1 << true << true;
        QTest::newRow("changed, No") << true << -1 << 1 << false << true;
        // Closed without Yes or No: not now; the collection stays open, changed.
        QTest::newRow("changed, box closed") << true << questionDismissed << 1 << false << false;
    }

    void exitAnswers()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, saved);
        QFETCH(bool, leaves);
        const QString path = writeCollection(dir() + "/a", "Leaving", 1, 2);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.datafile->modified = modified;
        QCOMPARE(c.OnExit(), leaves);
        QCOMPARE(seam.boxes.count("Warning|Save changes?"), questions);
        QCOMPARE(QFile::exists(path + ".000"), saved);
        QCOMPARE(c.datafile->modified, modified && !saved);
    }

};

ZT_TEST_WIDGETS_MAIN(TestOpenDoc)
#include "tstx_opendoc.moc"
