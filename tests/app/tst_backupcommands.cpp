#include "OpenDocFixture.h"

#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CProgressDialog.h"
#include "ControllerTestSetup.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString kSaveQuestion =
    QStringLiteral("question|Warning|All unsaved data will be lost!\r\nWould you like to save changes?");
// The restore's question, naming the backup folder where what it replaces is kept.
QString restoreQuestion(const QString &backupFolder)
{
    return QStringLiteral("question|Warning|Your current database will be overwritten!\r\n"
                          "The replaced collection is kept as a backup in:\n")
        + backupFolder + QStringLiteral("\r\nWould you like to proceed with previous DB restoration?");
}
const QString kRestored = QStringLiteral("Backup database restored!");

// Answers what the backup commands open: the database manager and the backup manager are
// handed to the test's actions, questions get `questionAnswer`, boxes are recorded.
struct Answers
{
    QStringList asked; // kind, and for boxes kind|title|text
    int questionAnswer = 0;
    std::function<void(COpenFileDlg *)> manager;
    std::function<void(CBackupManagerDlgWin *)> backupManager;
    QString folderAnswer;        // what the folder chooser gives back
    std::function<void(const ModalSeam::Request &)> seen; // told of each request first
    QStringList folderStarts;    // the folder each chooser started in, "(missing)" added when absent
    ModalSeam::Handler previous;

    Answers()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (seen)
                seen(r);
            if (r.kind == QLatin1String("databaseManager")) {
                asked << r.kind;
                if (auto *win = qobject_cast<COpenFileDlgWin *>(r.dialog); win && manager)
                    manager(win->body);
            } else if (r.kind == QLatin1String("backupManager")) {
                asked << r.kind;
                if (auto *win = qobject_cast<CBackupManagerDlgWin *>(r.dialog); win && backupManager)
                    backupManager(win);
            } else if (r.kind == QLatin1String("folder")) {
                asked << r.kind;
                folderStarts << r.directory + (QFileInfo(r.directory).isDir() ? QString() : QString(" (missing)"));
                a.path = folderAnswer;
            } else {
                asked << r.kind + "|" + r.title + "|" + r.text;
                if (r.kind == QLatin1String("question"))
                    a.result = questionAnswer;
            }
            return a;
        });
    }
    ~Answers() { ModalSeam::install(previous); }

    int count(const QString &kind) const { return asked.count(kind); }
};

// Chooses the backup whose collection file is `file` and restores it (the warning is
// answered by the seam).
void restoreFrom(CBackupManagerDlgWin *win, const QString &file)
{
    CBackupManagerDlg *d = win->dlg;
    for (int row = 0; row < d->list->count(); ++row) {
        const int index = d->list->item(row)->data(Qt::UserRole).toInt();
        if (d->backups.value(index).filePath == file)
            d->list->setCurrentRow(row);
    }
    QVERIFY2(d->list->currentItem(), qPrintable(file + " is not listed"));
    d->restoreButton->click();
}

} // namespace

class TestBackupCommands : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }
    QString live() const { return dir() + "/docs/coll.znt"; }
    QString backupFile() const { return dir() + "/backups/coll.znt0/coll.znt"; }

    // The live collection docs/coll.znt (3 items) and its automatic backup (1 item, named
    // "Restored", with its image folder); the backup folder is the settings'.
    void writeFiles()
    {
        QVERIFY(!writeCollection(dir() + "/docs", "coll", 1, 3).isEmpty());
        QVERIFY(!writeCollection(dir() + "/backups/coll.znt0", "coll", 1, 1, [](CDataFile &d) {
                     d.doc.docName = "Restored";
                 }).isEmpty());
        QVERIFY(writeAll(dir() + "/backups/coll.znt0/coll/img00000001.jpg", "jpeg"));
    }

    void openLive(CCollector &c)
    {
        c.settings->backupFolder = dir() + "/backups/";
        nameDocument(c, live());
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.docName, QString("coll"));
        QVERIFY(c.settings->recentDocuments.contains(live()));
    }

private slots:
    void initTestCase()
    {
        OpenDocFixture::checkEnvironment();
    }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    // The open collection's changes are offered first; a save that fails ends the command, so
    // no restore can drop the changes it could not keep.
    void saveFirst_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged") << false << 0 << false << true << false;
        QTest::newRow("No") << true << -1 << false << true << false;
        QTest::newRow("Yes") << true << 0 << false << true << true;
        QTest::newRow("Yes, the save fails") << true << 0 << true << false << false;
    }

    void saveFirst()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, blocked);
        QFETCH(bool, dialog);
        QFETCH(bool, saved);
        writeFiles();
        Answers answers;
        answers.questionAnswer = answer;
        CCollector c(nullptr);
        openLive(c);
        answers.asked.clear();
        const QByteArray before = readAll(live());
        if (modified) {
            appendRecord(*c.datafile)->setStringValue(0, "added", D::FT_STRING);
            c.datafile->modified = true;
        }
        std::unique_ptr<BlockedSave> saving;
        if (blocked)
            saving = blockSaving(c);

        c.OnBackupManager();

        QCOMPARE(answers.asked.contains(kSaveQuestion), modified);
        QCOMPARE(answers.count("backupManager"), dialog ? 1 : 0);
        QCOMPARE(readAll(live()) != before, saved);
        // Yes saved the changes and No dropped them (the collection read again from its file):
        // they stay only where the command stopped before its dialog.
        QCOMPARE(c.datafile->modified, modified && !dialog);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // After a restore the collection is read again from the restored file, so the state in
    // memory can never be saved back over it. Without an open collection there is nothing to
    // read again, and no error about it.
    void restoredIsReopened_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true << true;
        QTest::newRow("closed without a restore") << true << false;
        QTest::newRow("restored, no collection open") << false << true;
    }

    void restoredIsReopened()
    {
        QFETCH(bool, open);
        QFETCH(bool, restore);
        writeFiles();
        Answers answers;
        CCollector c(nullptr);
        if (open) {
            openLive(c);
        } else {
            c.settings->backupFolder = dir() + "/backups/";
            c.settings->addRecentDocument(live(), false);
        }
        answers.asked.clear();
        answers.backupManager = [&](CBackupManagerDlgWin *win) {
            QCOMPARE(win->dlg->restored, 0);
            QCOMPARE(win->parent(), &c);
            if (restore)
                restoreFrom(win, backupFile());
        };

        c.OnBackupManager();

        QStringList expected{"backupManager"};
        if (restore)
            expected << restoreQuestion(c.settings->backupFolder);
        QCOMPARE(answers.asked, expected);
        QCOMPARE(c.datafile->doc.docName, open ? (restore ? QString("Restored") : QString("coll")) : QString());
        QCOMPARE(c.datafile->doc.records.size(), open ? (restore ? 1 : 3) : 0);
        QCOMPARE(statusTexts(c).value(0) == kRestored, restore);
        QVERIFY(!c.isAutoSaveSuspended());
        if (restore)
            QCOMPARE(readAll(live()), readAll(backupFile()));
        if (restore && open) {
            // The next save writes what was restored, not the collection it replaced.
            c.datafile->modified = true;
            QVERIFY(c.saveDocument(false));
            checkCollectionFile(live(), "Restored");
        }
    }

    // A restore killed while it swapped the backup in (here: the live pictures moved aside, the
    // backup's not yet in) is finished when the collection is next opened, which says so: the
    // file and the pictures are the backup's together, nothing is left hidden beside them, and
    // the box names the backup restored and the one keeping the collection it replaced.
    void killedRestoreFinishedByTheNextOpen()
    {
        writeFiles();
        QVERIFY(writeAll(dir() + "/docs/coll/img00000002.jpg", "a picture of the live collection"));
        Answers answers;
        {
            CCollector c(nullptr);
            openLive(c);
            D::restoreStepHook = [](D::RestoreStep step) { return step == D::RestoreImagesIn; };
            const int result = c.datafile->restoreBackup(backupFile());
            D::restoreStepHook = nullptr;
            QCOMPARE(result, D::RESTORE_FAILED);
            QVERIFY(!QFileInfo::exists(dir() + "/docs/coll"));
        }
        CCollector c(nullptr);
        nameDocument(c, live());
        c.OnOpenDoc(true);
        const QStringList kept = QDir(dir() + "/backups").entryList({"coll_*.znt0"}, QDir::Dirs);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(answers.asked,
                 QStringList{"info|Information|A restore that was cut off has been finished: the collection is now "
                             "the one of this backup:\n"
                             + backupFile() + "\nThe collection it replaced is kept in this backup:\n" + dir()
                             + "/backups/" + kept.first()});
        QCOMPARE(c.datafile->doc.docName, QString("Restored"));
        QCOMPARE(QDir(dir() + "/docs/coll").entryList(QDir::Files), QStringList{"img00000001.jpg"});
        QCOMPARE(readAll(dir() + "/docs/coll/img00000001.jpg"), QByteArray("jpeg"));
        QCOMPARE(QDir(dir() + "/docs").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"coll", "coll.znt", "coll.znt.000"}));
    }

    // The start page's Manager runs the backup manager whether or not a collection is open
    // (opened from the command line, say): with one open it is the ribbon's, and a restore over
    // that collection ends the start page with the restored file read again.
    void managerOverAnOpenCollection_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("closed without a restore") << false;
    }

    void managerOverAnOpenCollection()
    {
        QFETCH(bool, restore);
        writeFiles();
        Answers answers;
        CCollector c(nullptr);
        openLive(c);
        answers.asked.clear();
        answers.backupManager = [&](CBackupManagerDlgWin *win) {
            QCOMPARE(win->parent(), &c);
            if (restore)
                restoreFrom(win, backupFile());
        };
        QList<bool> enabled;
        answers.manager = [&](COpenFileDlg *) {
            enabled << c.dbManagerBtn->isEnabled();
            c.dbManagerBtn->click();
        };
        c.OnOpenDoc(false);
        QCOMPARE(enabled, QList<bool>{true});
        QCOMPARE(answers.count("backupManager"), 1);
        QCOMPARE(c.datafile->doc.docName, restore ? QString("Restored") : QString("coll"));
        QCOMPARE(c.datafile->doc.records.size(), restore ? 1 : 3);
        QCOMPARE(statusTexts(c).contains(kRestored), restore);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // The start page's Manager runs the backup manager once however often the manager was
    // shown; a restore there replaces the known collection and the list is read again.
    void managerOnTheStartPage()
    {
        writeFiles();
        Answers answers;
        CCollector c(nullptr);
        c.settings->backupFolder = dir() + "/backups/";
        c.settings->addRecentDocument(live(), false);
        QStringList names;
        answers.backupManager = [&](CBackupManagerDlgWin *win) {
            QCOMPARE(win->parent(), c.dbManager->body);
            restoreFrom(win, backupFile());
            QCOMPARE(win->dlg->restored, 1);
        };
        int shown = 0;
        answers.manager = [&](COpenFileDlg *body) {
            if (++shown < 2)
                return;
            body->reloadList();
            c.dbManagerBtn->click();
            for (const CDatabaseEntry &e : body->entries())
                names << e.docName;
        };
        c.OnOpenDoc(false);
        c.OnOpenDoc(false);
        QCOMPARE(answers.count("databaseManager"), 2);
        QCOMPARE(answers.count("backupManager"), 1);
        // The list holds the restored collection under its restored name (beside the samples
        // a first start adds).
        QVERIFY2(names.contains("Restored") && !names.contains("coll"), qPrintable(names.join(", ")));
        QCOMPARE(readAll(live()), readAll(backupFile()));
        QVERIFY(c.datafile->isEmpty());
        // Ended as the ribbon's command ends.
        QCOMPARE(statusTexts(c).value(0), kRestored);
    }

    // Backup, on the ribbon and on the start page, starts its folder chooser in the backup
    // folder of the settings, made when it is missing; taken as it is, the backup lands where
    // the backup manager looks, and the status line says it is done.
    void backupInTheBackupFolder_data()
    {
        QTest::addColumn<bool>("startPage");
        QTest::newRow("ribbon") << false;
        QTest::newRow("start page") << true;
    }

    void backupInTheBackupFolder()
    {
        QFETCH(bool, startPage);
        writeFiles();
        Answers answers;
        CCollector c(nullptr);
        const QString folder = dir() + "/fresh/Backup/";
        if (startPage) {
            c.settings->addRecentDocument(live(), false);
            answers.manager = [&](COpenFileDlg *body) {
                // The collection alone, without the samples of a first start.
                c.settings->recentDocuments = QStringList{live()};
                body->reloadList();
                c.settings->backupFolder = folder;
                answers.folderAnswer = folder;
                c.dbBackupBtn->click();
            };
            c.OnOpenDoc(false);
        } else {
            openLive(c);
            c.settings->backupFolder = folder;
            answers.folderAnswer = folder;
            c.manualBackupNow();
        }
        QCOMPARE(answers.folderStarts, QStringList{folder});
        const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(made.size() == 1 && made.first().startsWith("coll"), qPrintable(made.join(", ")));
        QCOMPARE(statusTexts(c).value(0), QString("Backing up database...done"));
    }

    // A collection whose picture folder is gone while items name pictures: the open says so
    // once, with the collection shown unchanged (its own colour scheme and category field given
    // back to it are no change), and makes no automatic backup (one without the pictures would
    // push out those that hold them); Backup asks first, and No makes none.
    void missingPictureFolder_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << 0;
        QTest::newRow("No") << -1;
    }

    void missingPictureFolder()
    {
        QFETCH(int, answer);
        QVERIFY(!writeCollection(dir() + "/docs", "coll", 1, 3, [](CDataFile &d) {
                     D::sheaderdata pictures;
                     pictures.type = D::FT_IMAGELIST;
                     pictures.key = "pictures";
                     d.doc.docHeader.append(pictures);
                     const int field = d.doc.docHeader.size() - 1;
                     for (int i = 0; i < d.doc.records.size(); ++i) {
                         D::slinedata *r = d.doc.records.at(i);
                         r->appendField(D::createField(D::FT_IMAGELIST, "pictures"), "pictures");
                         if (i > 0)
                             r->appendImage(field, idNameImg(i, "picture"));
                     }
                     d.doc.props.insert("StyleID", "3");
                 }).isEmpty());
        // The disk that held it is not mounted.
        QVERIFY(QDir(dir() + "/docs/coll").removeRecursively());
        Answers answers;
        answers.questionAnswer = answer;
        CCollector c(nullptr);
        c.settings->backupsKept = 3;
        QStringList markedAt;
        answers.seen = [&](const ModalSeam::Request &r) {
            if (c.datafile->modified)
                markedAt << r.kind + "|" + r.title;
        };
        auto forget = qScopeGuard([&] { answers.seen = nullptr; });
        openLive(c);
        QVERIFY2(markedAt.isEmpty(), qPrintable("changed while showing " + markedAt.join(", ")));
        QVERIFY(!c.datafile->modified);
        forget.dismiss();
        answers.seen = nullptr;
        const QString missing =
            "The picture folder of this collection is missing:\n" + dir() + "/docs/coll\n2 items name pictures.\n";
        QCOMPARE(answers.asked, QStringList{"info|Warning|" + missing
                                            + "No automatic backup is made while it is missing: the backups that "
                                              "hold the pictures are kept."});
        QVERIFY(!QFileInfo::exists(dir() + "/backups/coll.znt0"));

        answers.asked.clear();
        answers.folderAnswer = dir() + "/manual";
        QVERIFY(QDir().mkpath(answers.folderAnswer));
        c.manualBackupNow();
        QCOMPARE(answers.asked.value(0),
                 "question|Warning|" + missing + "Would you like to back up the collection without its pictures?");
        QCOMPARE(QDir(answers.folderAnswer).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), answer == 0 ? 1 : 0);
    }

    // A collection whose picture folder's name a regular file takes, while no item names a
    // picture: the open says so once, naming the file and what to do; no automatic backup is
    // tried (its copy of the folder could only fail), and the file is left as it is.
    void pictureFolderTakenByAFile()
    {
        QVERIFY(!writeCollection(dir() + "/docs", "coll", 1, 3).isEmpty());
        QVERIFY(QDir(dir() + "/docs/coll").removeRecursively());
        QVERIFY(writeAll(dir() + "/docs/coll", "notes"));
        Answers answers;
        CCollector c(nullptr);
        c.settings->backupsKept = 3;
        openLive(c);
        QCOMPARE(answers.asked, QStringList{"info|Warning|The picture folder of this collection is taken by a file:\n"
                                            + dir() + "/docs/coll\n"
                                              "No picture can be shown or added until that file is moved or renamed.\n"
                                              "No automatic backup is made until then."});
        QVERIFY(!QFileInfo::exists(dir() + "/backups/coll.znt0"));
        QCOMPARE(QFile(dir() + "/docs/coll").size(), qint64(5));
    }

    // A close of the program's window while a backup's copy runs, at an open, from Backup or
    // keeping what a restore replaces, asks; Yes stops the copy, which makes no backup, asks
    // for no other folder and restores nothing, and the close goes on once the command has ended.
    void closeDuringBackupStopsIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("automatic, at an open") << "open";
        QTest::newRow("Backup") << "backup";
        QTest::newRow("start page Backup") << "start page";
        QTest::newRow("restore") << "restore";
    }

    void closeDuringBackupStopsIt()
    {
        QFETCH(QString, command);
        const bool atOpen = command == "open";
        if (command == "restore")
            writeFiles();
        else
            QVERIFY(!writeCollection(dir() + "/docs", "coll", 1, 3).isEmpty());
        QVERIFY(writeAll(dir() + "/docs/coll/img00000001.jpg", "jpeg"));
        Answers answers;
        CCollector c(nullptr);
        QSignalSpy exit(&c, &CCollector::exitAfterJob);
        const QString manual = dir() + "/manual";
        QVERIFY(QDir().mkpath(manual));
        answers.folderAnswer = manual;
        bool closed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &c, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<CProgressDialog *>(w);
                // The copy's window, not the open's.
                if (!closed && progress && progress->isVisible() && progress->windowTitle() == "Copying...") {
                    closed = true;
                    poll.stop();
                    QVERIFY(!c.OnExit());
                }
            }
        });
        if (atOpen) {
            c.settings->backupsKept = 3;
            poll.start(0);
            openLive(c);
        } else if (command == "backup") {
            openLive(c);
            poll.start(0);
            c.manualBackupNow();
        } else if (command == "start page") {
            c.settings->backupFolder = dir() + "/backups/";
            c.settings->addRecentDocument(live(), false);
            answers.manager = [&](COpenFileDlg *body) {
                c.settings->recentDocuments = QStringList{live()};
                body->reloadList();
                poll.start(0);
                c.dbBackupBtn->click();
            };
            c.OnOpenDoc(false);
        } else {
            openLive(c);
            answers.backupManager = [&](CBackupManagerDlgWin *win) {
                poll.start(0);
                restoreFrom(win, backupFile());
            };
            c.OnBackupManager();
        }
        poll.stop();
        QVERIFY2(closed, "the backup's copy showed no progress window that let events through");
        QVERIFY2(answers.asked.contains("question|Question|A job is still running. Stop it and close the program?"),
                 qPrintable(answers.asked.join("\n")));
        QVERIFY2(answers.asked.last().endsWith("\nStopped by the user."), qPrintable(answers.asked.join("\n")));
        QCOMPARE(answers.count("folder"), command == "backup" || command == "start page" ? 1 : 0);
        if (command != "start page")
            QCOMPARE(c.datafile->doc.docName, QString("coll"));
        if (atOpen)
            QVERIFY(!QFileInfo::exists(dir() + "/backups/coll.znt0"));
        QCOMPARE(QDir(manual).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QTRY_VERIFY2_WITH_TIMEOUT(exit.size() == 1, "the close asked during the backup did not go on once it ended", 5000);
    }

    // With a collection open, the start page comes up with that collection's card highlighted,
    // another collection listed before it and another card highlighted last time; its Backup
    // then backs up the open collection.
    void startPageBacksUpTheOpenCollection()
    {
        writeFiles();
        const QString other = writeCollection(dir() + "/other", "album", 1, 2);
        QVERIFY(!other.isEmpty());
        Answers answers;
        CCollector c(nullptr);
        openLive(c);
        const QString folder = dir() + "/made/";
        QVERIFY(QDir().mkpath(folder));
        answers.folderAnswer = folder;
        QList<int> highlighted;
        int shown = 0;
        answers.manager = [&](COpenFileDlg *body) {
            if (++shown == 1) {
                // The list as the user keeps it, read afresh, and another card chosen.
                c.settings->recentDocuments = QStringList{other, live()};
                body->reloadList();
                highlighted << body->list()->currentRow();
                body->list()->setCurrentRow(0);
                return;
            }
            highlighted << body->list()->currentRow();
            c.dbBackupBtn->click();
        };
        c.OnOpenDoc(false);
        c.OnOpenDoc(false);
        QCOMPARE(answers.count("databaseManager"), 2);
        QCOMPARE(highlighted, (QList<int>{1, 1}));
        const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(made.size() == 1 && made.first().startsWith("coll"), qPrintable(made.join(", ")));
        QCOMPARE(c.datafile->doc.docName, QString("coll"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
