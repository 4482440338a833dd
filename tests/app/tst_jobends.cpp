#include "OpenDocFixture.h"

#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CInfoDlgWin.h"
#include "CheckedFileWriter.h"
#include "CReplaceFieldDialog.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "HandOffPayload.h"
#include "LongJob.h"
#include "TestTimeScale.h"

#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString kSaveChanges = QStringLiteral("question|Warning|Save changes?");

// Answers what every job asks on its way, and, at the first box whose "title|text" starts with
// `endMessage`, closes the program's window (CCollector::OnExit, as the window's close runs it)
// from within that box; questions are answered Yes, or `saveAnswer` for "Save changes?".
struct JobSeam
{
    CCollector *c = nullptr;
    QString endMessage;
    int saveAnswer = 0;
    QString path;                 // the file and folder choosers' answer
    QString csvCodec = QStringLiteral("UTF-8");
    std::function<void(const ModalSeam::Request &)> dialog; // the job's own dialogs
    QStringList asked;            // kind|title|text of every box and question
    QStringList askedAtClose;     // what the close asked
    int closes = 0;
    bool closing = false;
    bool closeResult = false;
    bool modifiedAfterClose = true;
    // The page set-up runs for real and the window is closed from within it (Yes to stopping
    // the job); a set-up still up after the ceiling is accepted, and that is told.
    bool closeInPageSetup = false;
    int pageSetupResult = -1;
    bool pageSetupOutwaited = false;
    ModalSeam::Handler previous;
    UrlOpener::Handler previousUrls;

    JobSeam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) { return answer(r); });
        // No program opens what a job made: the opener says so in its box.
        previousUrls = UrlOpener::install([](const QUrl &) { return false; });
    }
    ~JobSeam()
    {
        ModalSeam::install(previous);
        UrlOpener::install(previousUrls);
    }

    ModalSeam::Answer answer(const ModalSeam::Request &r)
    {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
            win->body->encodingCombo->setCurrentIndex(win->body->encodingCombo->findData(csvCodec));
            win->body->OnOk();
            return a;
        }
        if (r.kind == "openFile" || r.kind == "saveFile" || r.kind == "folder") {
            a.path = path;
            return a;
        }
        if (r.kind == "pageSetup" && closeInPageSetup && r.dialog) {
            QPointer<QDialog> setup = r.dialog;
            QTimer::singleShot(0, setup, [this] { closeResult = c->OnExit(); });
            QTimer::singleShot(ztScaledMs(10000), setup, [this, setup] {
                pageSetupOutwaited = true;
                setup->accept();
            });
            QObject::connect(setup, &QDialog::finished, [this](int result) { pageSetupResult = result; });
            a.answered = false;
            return a;
        }
        if (r.kind == "pageSetup") {
            a.result = QDialog::Accepted;
            return a;
        }
        if (r.kind == "printScope") {
            a.result = -1; // the visible items
            return a;
        }
        if (r.kind != "info" && r.kind != "question") {
            if (dialog)
                dialog(r);
            if (r.dialog)
                a.result = r.dialog->result();
            return a;
        }
        const QString box = r.kind + "|" + r.title + "|" + r.text;
        asked << box;
        if (closing)
            askedAtClose << box;
        if (r.kind == "question" && (r.text == "Save changes?" || r.text == "Would you like to save changes?"))
            a.result = saveAnswer;
        if (r.kind == "info" && closes == 0 && box.startsWith(endMessage)) {
            ++closes;
            closing = true;
            closeResult = c->OnExit();
            closing = false;
            // What the program ends with: the job's own steps after its message may go on.
            modifiedAfterClose = c->datafile->modified;
        }
        return a;
    }
};

// The items a collection file holds, -1 when it does not read.
int savedItems(const QString &path)
{
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    CDataFile d(&store, &settings);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_4_6);
    return d.load(s, QFileInfo(path).absolutePath() + "/", path) == 0 ? d.doc.records.size() : -1;
}

void checkFirst(CReplaceFieldDialog *dlg, const QString &key)
{
    for (int i = 0; i < dlg->fieldList->count(); ++i) {
        auto *item = static_cast<CheckboxListWidgetItem *>(dlg->fieldList->item(i));
        if (item->data(Qt::ToolTipRole).toString() != key)
            continue;
        item->setLocked(false);
        item->setCheckState(Qt::Checked, false);
        item->setLocked(true);
    }
}

} // namespace

// Every job that lets events through under its progress window ends before it says how it
// went: a close of the program's window at that message is the usual close, which offers to
// save, and never reaches the job's window, which is gone.
class TestJobEnds : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }

    // The sample collection opened in `c`, without the automatic backup of its opening.
    void open(CCollector &c)
    {
        c.settings->backupsKept = 0;
        c.settings->backupFolder = dir() + "/backups/";
        m_fixture.openSample(c);
    }

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    void closeAtTheEndMessage_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("endMessage");
        QTest::addColumn<int>("newItems");
        const QString nothingOpens = "info|Message|Nothing on this system could open";
        QTest::newRow("Print") << "print" << nothingOpens << 0;
        QTest::newRow("full report") << "full report" << nothingOpens << 0;
        QTest::newRow("PDF list report") << "pdf list" << nothingOpens << 0;
        QTest::newRow("site") << "site" << "info|Error|Can't create file!" << 0;
        QTest::newRow("CSV import") << "csv import" << "info|Import|2 items successfully imported" << 2;
        QTest::newRow("CSV export") << "csv export" << "info|Error|Item \"" << 0;
        QTest::newRow("field calculator") << "calculator" << "info|Message|Recalculation completed" << 0;
        QTest::newRow("Replace") << "replace" << "info|Message|Replaced " << 0;
        QTest::newRow("backup") << "backup" << "info|Error|Wrong backup folder!" << 0;
        QTest::newRow("restore") << "restore" << "info|Error|This backup is damaged and was not restored:" << 0;
        // Every item copied (Ctrl+Alt+N), on a disk that fills up as the pictures are synced.
        QTest::newRow("copy of items") << "copy" << "info|Copy Item|" << -1;
    }
    void closeAtTheEndMessage()
    {
        QFETCH(QString, job);
        QFETCH(QString, endMessage);
        QFETCH(int, newItems);
        JobSeam seam;
        seam.endMessage = endMessage;
        CCollector c(nullptr);
        seam.c = &c;
        open(c);
        const QString file = dir() + "/Stamps.znt";
        const int before = c.datafile->doc.records.size();
        QVERIFY(before > 0);
        if (newItems < 0)
            newItems = before;
        QSignalSpy exit(&c, &CCollector::exitAfterJob);
        // Unsaved work the close has to offer to keep.
        c.datafile->modified = true;

        if (job == "print") {
            c.listWidget->dataGrid->selectAll();
            c.OnPrintPreview();
        } else if (job == "full report") {
            seam.path = dir() + "/report.html";
            c.OnGenFullPDFReport();
            QTRY_VERIFY2_WITH_TIMEOUT(!c.reportProgress, "the full report was not handed on", 30000);
        } else if (job == "pdf list") {
            seam.path = dir() + "/list.pdf";
            c.genPDFReport();
        } else if (job == "site") {
            QVERIFY(writeAll(dir() + "/plain", "a file, not a folder"));
            seam.path = dir() + "/plain/site";
            c.genHTMLReport();
        } else if (job == "csv import") {
            seam.path = dir() + "/new.csv";
            QVERIFY(writeAll(seam.path, "title\r\nTitle\r\nNew one\r\nNew two\r\n"));
            c.OnImportCSV();
        } else if (job == "csv export") {
            // A title Windows-1252 has no letters for.
            const int title = c.datafile->headerIndexByKey("title");
            c.datafile->doc.records.first()->setStringValue(title, QString::fromUtf8("\u041c\u0430\u0440\u043a\u0430"),
                                                            D::FT_STRING);
            seam.csvCodec = "Windows-1252";
            seam.path = dir() + "/items.csv";
            c.OnExportCSV();
        } else if (job == "calculator") {
            c.datafile->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("item_id + 7"));
            seam.dialog = [](const ModalSeam::Request &r) {
                if (auto *win = qobject_cast<CInfoDlgWin *>(r.dialog)) {
                    auto *combo = win->findChild<AweasomeComboBox *>(QStringLiteral("fieldCombo"));
                    combo->setCurrentIndex(combo->findData(QStringLiteral("price")));
                    win->done(0);
                }
            };
            c.OnFieldCalculator();
        } else if (job == "replace") {
            seam.dialog = [](const ModalSeam::Request &r) {
                if (auto *dlg = qobject_cast<CReplaceFieldDialog *>(r.dialog)) {
                    checkFirst(dlg, QStringLiteral("title"));
                    dlg->findText->setText(QStringLiteral("a"));
                    dlg->replacementText->setText(QStringLiteral("A"));
                    dlg->doneButton->click();
                }
            };
            c.OnFieldReplace();
        } else if (job == "backup") {
            // A backup inside the collection's own picture folder.
            seam.path = dir() + "/Stamps/inside";
            QVERIFY(QDir().mkpath(seam.path));
            c.manualBackupNow();
        } else if (job == "restore") {
            // A backup whose picture folder is gone.
            QVERIFY(!writeCollection(dir() + "/backups/Stamps.znt0", "Stamps", 1, 1).isEmpty());
            QDir(dir() + "/backups/Stamps.znt0/Stamps").removeRecursively();
            seam.dialog = [&](const ModalSeam::Request &r) {
                auto *win = qobject_cast<CBackupManagerDlgWin *>(r.dialog);
                if (!win)
                    return;
                CBackupManagerDlg *d = win->dlg;
                QVERIFY2(d->list->count() > 0, "no backup is listed");
                d->list->setCurrentRow(0);
                // What the manager's own question offered to save has changed again since.
                c.datafile->modified = true;
                d->restoreButton->click();
            };
            c.OnBackupManager();
        } else if (job == "copy") {
            // The pictures' sync (the picture folder's) fails; the collection's own save does not.
            const CheckedFileWriter::StepHook previous =
                CheckedFileWriter::setStepHook([](CheckedFileWriter::Step step, const QString &target) {
                    return step == CheckedFileWriter::StepSync && QFileInfo(target).isDir() ? ENOSPC : 0;
                });
            const QDir images(c.m_pStorage->imageSettings.imagesPath());
            const QStringList pictures = images.entryList(QDir::Files | QDir::Hidden);
            QVERIFY(!pictures.isEmpty());
            c.listWidget->dataGrid->selectAll();
            c.OnCopyItem();
            QTRY_VERIFY2_WITH_TIMEOUT(!c.copyProgress, "the copy did not end", 30000);
            CheckedFileWriter::setStepHook(previous);
            QVERIFY2(!seam.asked.isEmpty() && seam.asked.first().contains(qt_error_string(ENOSPC)),
                     qPrintable(seam.asked.join("\n")));
            QVERIFY2(seam.asked.first().contains(" pictures could not be copied"), qPrintable(seam.asked.first()));
            // No picture of a copy is left in the folder; the copies name none.
            QCOMPARE(images.entryList(QDir::Files | QDir::Hidden), pictures);
        }

        QVERIFY2(seam.closes == 1, qPrintable("no end message came; asked:\n" + seam.asked.join("\n")));
        // The usual close: the save question alone, answered Yes, and the work kept.
        QCOMPARE(seam.askedAtClose, QStringList{kSaveChanges});
        QVERIFY(seam.closeResult);
        QVERIFY(!seam.modifiedAfterClose);
        QCOMPARE(savedItems(file), before + newItems);
        QVERIFY(!c.runningJob);
        QTest::qWait(20);
        QCOMPARE(exit.size(), 0);
    }

    // A close answered Yes while the PDF list report's page set-up is up ends the set-up as
    // turned down and then the job: no file is written, and the window closes as asked.
    void closeDuringThePageSetupEndsTheJob()
    {
        JobSeam seam;
        seam.endMessage = QStringLiteral("(no end message)");
        seam.closeInPageSetup = true;
        CCollector c(nullptr);
        seam.c = &c;
        open(c);
        QSignalSpy exit(&c, &CCollector::exitAfterJob);
        seam.path = dir() + "/list.pdf";
        c.genPDFReport();

        QVERIFY2(!seam.pageSetupOutwaited, "the page set-up stayed up after the close was answered Yes");
        QCOMPARE(seam.pageSetupResult, int(QDialog::Rejected));
        QVERIFY(seam.asked.contains("question|Question|A job is still running. Stop it and close the program?"));
        QVERIFY(!seam.closeResult);
        QVERIFY(!QFileInfo::exists(seam.path));
        QVERIFY(!c.runningJob);
        QTRY_COMPARE_WITH_TIMEOUT(exit.size(), 1, int(ztScaledMs(5000)));
    }

    // Every way that drops the collection unsaved after an import (a close at the import's
    // message, another collection opened from the start page or handed over by a later start, a
    // new collection) takes the pictures the import stored back out of the picture folder; a
    // save on the way keeps them, named by the file.
    void importNotKeptTakesItsPicturesBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("saveAnswer");
        for (const char *way : {"close", "start page", "hand-over", "new collection"}) {
            QTest::addRow("%s, saved", way) << QString(way) << 0;
            QTest::addRow("%s, not saved", way) << QString(way) << 1;
        }
    }
    void importNotKeptTakesItsPicturesBack()
    {
        QFETCH(QString, way);
        QFETCH(int, saveAnswer);
        JobSeam seam;
        const QString imported = "info|Import|2 items successfully imported";
        seam.endMessage = way == "close" ? imported : QStringLiteral("(no close)");
        seam.saveAnswer = saveAnswer;
        CCollector c(nullptr);
        seam.c = &c;
        open(c);
        const QString file = dir() + "/Stamps.znt";
        const QString pictures = dir() + "/Stamps";
        const int before = c.datafile->doc.records.size();
        const QStringList picturesBefore = QDir(pictures).entryList(QDir::Files);
        QVERIFY(!picturesBefore.isEmpty());
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(dir() + "/p.png", "PNG"));
        seam.path = dir() + "/new.csv";
        QVERIFY(writeAll(seam.path, "title,images\r\nTitle,Images\r\nNew one,p.png\r\nNew two,p.png\r\n"));
        c.OnImportCSV();
        QVERIFY2(seam.asked.contains(imported), qPrintable(seam.asked.join("\n")));
        // Stored, until the collection goes (the close came at the message).
        if (way != "close")
            QCOMPARE(QDir(pictures).entryList(QDir::Files).size(), picturesBefore.size() + 2);

        const QString other = dir() + "/other/Second.znt";
        QVERIFY(QDir().mkpath(dir() + "/other"));
        QCOMPARE(writeCollection(dir() + "/other", "Second", 1, 2), other);
        const QString unsavedQuestion = "question|Warning|Would you like to save changes?";
        if (way == "close") {
            QCOMPARE(seam.closes, 1);
            QCOMPARE(seam.askedAtClose, QStringList{kSaveChanges});
            QVERIFY(seam.closeResult);
        } else if (way == "start page") {
            seam.dialog = [&](const ModalSeam::Request &r) {
                if (auto *win = qobject_cast<COpenFileDlgWin *>(r.dialog))
                    win->body->openPath(other);
            };
            seam.asked.clear();
            c.OnOpenDoc(false);
            QVERIFY2(seam.asked.contains(unsavedQuestion), qPrintable(seam.asked.join("\n")));
            QCOMPARE(c.datafile->doc.docName, QString("Second"));
        } else if (way == "hand-over") {
            seam.asked.clear();
            c.listenUPDParam(HandOffPayload::encode({QCoreApplication::applicationFilePath(), other}));
            QCOMPARE(seam.asked.value(0), unsavedQuestion);
            QCOMPARE(c.datafile->doc.docName, QString("Second"));
        } else {
            seam.path = dir() + "/new";
            QVERIFY(QDir().mkpath(seam.path));
            seam.dialog = [&](const ModalSeam::Request &r) {
                if (auto *win = qobject_cast<CNewFileDlgWin *>(r.dialog)) {
                    win->body->collectionNameEdit->setText("Third");
                    win->body->OnOk();
                }
            };
            seam.asked.clear();
            c.OnNewDoc(false);
            QCOMPARE(seam.asked.value(0), unsavedQuestion);
            QCOMPARE(c.datafile->doc.docName, QString("Third"));
        }

        const QStringList picturesAfter = QDir(pictures).entryList(QDir::Files);
        if (saveAnswer == 0) {
            QCOMPARE(savedItems(file), before + 2);
            QCOMPARE(picturesAfter.size(), picturesBefore.size() + 2);
        } else {
            QCOMPARE(savedItems(file), before);
            QCOMPARE(picturesAfter, picturesBefore);
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestJobEnds)
#include "tst_jobends.moc"
