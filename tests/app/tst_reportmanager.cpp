/*
 * Checks the report manager window against the template files in a collection's images folder:
 * which files it lists, what New, Edit, Add, Copy and Delete do to folder and list, and how
 * unusable files are refused. init() makes a new DocumentEnv with one text field for each test. A
 * test first writes its files and then builds the window, which is expected to show the folder's
 * templates at once. Commands are called directly on the window's body; Answers replies to the
 * dialogs they raise, and the outcome is read from the list, the logged messages and the disk.
 */
#include <QtTest>

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "NamedPipe.h"
#include "ReportTemplateFiles.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Answers what the manager asks: the paper dialog with a title and Ok, the editor with Save,
// the file chooser with `addPath`, the question with `questionAnswer`; every request is noted.
struct Answers
{
    QStringList kinds;
    QStringList boxes; // title + "|" + text
    QStringList choosers; // the file chooser's caption + "|" + filter
    QString paperTitle = QStringLiteral("Stamps of 1840");
    QString addPath;
    // Result for a question: 0 agrees to a deletion, 1 is the No of "Save changes?", -1 leaves the
    // question without consent.
    int questionAnswer = 0;
    bool saveInEditor = true;
    std::function<void(CReportCreatorWin *)> onEditor;
    ModalSeam::Handler previous;

    Answers()
    {
        // Dialogs are recognised by class and the rest by kind. qobject_cast returns null for a
        // null pointer or another class, so a request that carries neither dialog falls through to
        // the branches below. The captured this obliges the object to outlive the handler, which
        // the destructor removes.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (auto *paper = qobject_cast<CPaperSizeDlgWin *>(r.dialog)) {
                paper->body->titleEdit->setText(paperTitle);
                paper->body->OnOk();
            } else if (auto *editor = qobject_cast<CReportCreatorWin *>(r.dialog)) {
                // Checked first because calling an empty std::function throws. The hook runs
                // before OnOk(), so what it changes in the editor is part of what gets saved, as
                // with the title "Renamed" in editOpensTheTemplateUnderItsName().
                if (onEditor)
                    onEditor(editor);
                if (saveInEditor)
                    editor->body->OnOk();
            } else if (r.kind == QLatin1String("openFile")) {
                choosers << r.title + "|" + r.filter;
                a.path = addPath;
            } else {
                // Everything else is logged as a box, questions included, so an empty list also
                // proves that no question was put.
                boxes << r.title + "|" + r.text;
                a.result = r.kind == QLatin1String("question") ? questionAnswer : 0;
            }
            return a;
        });
    }
    ~Answers() { ModalSeam::install(previous); }
};

QStringList rowTitles(const CCustomReport *body)
{
    QStringList titles;
    for (int i = 0; i < body->list->count(); ++i)
        titles << body->list->item(i)->text();
    return titles;
}

// Looks at the disk, not at the manager's list, so it also returns files the manager refuses to
// show. Sorted, so that it can be compared with a fixed list.
QStringList templateFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QStringList{QStringLiteral("*.ztr")}, QDir::Files);
    names.sort();
    return names;
}

} // namespace

// The report manager's list of the collection's template files, and New, Edit, Add, Copy and
// Delete on it.
class TestReportManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;

    QString folder() const { return env->store.imageSettings.imagesPath(); }
    bool writeValid(const QString &name, const QString &title)
    {
        return writeReportTemplate(folder() + name, &env->doc, &env->settings, title);
    }
    // Call it after the files are written: the tests expect the rows to be there on construction.
    // The caller owns the window, and it has to go before cleanup() frees the document and
    // settings it was given, which a local unique_ptr in the test sees to.
    std::unique_ptr<CCustomReportWin> manager()
    {
        return std::make_unique<CCustomReportWin>(&env->doc, &env->settings, nullptr);
    }

private slots:
    // Stops the run unless the home directory is a test one, so that the tests do not touch a
    // user's own files; when initTestCase() fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }
    void init()
    {
        env.reset(new DocumentEnv);
        // Drops whatever fields the new document came with, so that it has only the one added
        // below; updateDocumentState() follows once the header is complete.
        env->doc.doc.docHeader.clear();
        CDataFile::sheaderdata h;
        h.type = D::FT_STRING;
        h.key = QStringLiteral("id");
        h.caption = QStringLiteral("Id");
        env->doc.doc.docHeader.append(h);
        env->doc.updateDocumentState();
    }
    void cleanup() { env.reset(); }

    void theWindow()
    {
        auto win = manager();
        QCOMPARE(win->windowTitle(), QStringLiteral("Choose Report"));
        QCOMPARE(win->size(), QSize(650, 590));
        QCOMPARE(win->minimumSize(), win->maximumSize());
        CCustomReport *body = win->body;
        QCOMPARE(body->list->objectName(), QStringLiteral("CCustomReport"));
        QCOMPARE(body->list->geometry(), QRect(10, 10, 350, 480));
        QCOMPARE(body->previewLabel->geometry(), QRect(380, 10, 256, 256));
        QCOMPARE(body->pdfButton->pos(), QPoint(555, 500));
        QCOMPARE(body->pdfButton->text(), QStringLiteral("PDF"));
        QCOMPARE(body->pdfButton->glyph(), 0xF1C1);
    }

    // Only a readable template file with a sound head of a version the program knows is listed.
    void listing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another magic") << "magic";
        QTest::newRow("version 263") << "version";
        QTest::newRow("cut head") << "cut";
        QTest::newRow("20000-pixel preview") << "huge";
        QTest::newRow("a link to a template") << "link";
        QTest::newRow("a folder named x.ztr") << "folder";
        QTest::newRow("another suffix") << "suffix";
    }
    void listing()
    {
        QFETCH(QString, kind);
        // A valid neighbour in each case, so that the check is not met by a list that stays empty.
        QVERIFY(writeValid("report1.ztr", "Valid"));
        const QString bad = folder() + "report2.ztr";
        const QByteArray good = templateHead("ZentariVellomaReportFile->", 262, "Bad", QImage());
        if (kind == "magic") {
            QVERIFY(writeBytes(bad, templateHead("ZentariVellomaReportFile-<", 262, "Bad", QImage())));
        } else if (kind == "version") {
            QVERIFY(writeBytes(bad, templateHead("ZentariVellomaReportFile->", 263, "Bad", QImage())));
        } else if (kind == "cut") {
            // The sum keeps the first 40 bytes, so the data ends before the head is complete.
            QVERIFY(writeBytes(bad, good.left(4 + 27 + 4 + 4 + 1)));
        } else if (kind == "huge") {
            // One row of 20000 one-bit pixels takes 20000 / 8 = 2500 bytes, so it is the width
            // that is huge, not the amount of data. A new QImage is uninitialised, hence the fill.
            QImage wide(20000, 1, QImage::Format_Mono);
            wide.fill(0);
            QVERIFY(writeBytes(bad, templateHead("ZentariVellomaReportFile->", 262, "Bad", wide)));
        } else if (kind == "link") {
            QTemporaryDir elsewhere;
            // The target is a valid template, so a refusal can only be due to the link.
            QVERIFY(writeReportTemplate(elsewhere.filePath("t.ztr"), &env->doc, &env->settings, "Bad"));
            QVERIFY(QFile::link(elsewhere.filePath("t.ztr"), bad));
            // On Windows QFile::link() makes a shortcut file instead of a symbolic link; this
            // makes sure the case really tests a link.
            QVERIFY(QFileInfo(bad).isSymLink());
            // Without this the folder would vanish at the end of the block and leave a dangling
            // link, which would be passed over for the wrong reason.
            elsewhere.setAutoRemove(false);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(folder() + "x.ztr"));
        } else if (kind == "suffix") {
            QVERIFY(writeReportTemplate(folder() + "report2.zt", &env->doc, &env->settings, "Bad"));
        }

        auto win = manager();
        CCustomReport *body = win->body;
        QCOMPARE(rowTitles(body), QStringList{"Valid"});
        QCOMPARE(body->templates.size(), 1);
        QCOMPARE(body->templates.at(0).path, folder() + "report1.ztr");
        // 256 is Qt::UserRole, the first role free for a program's own data.
        QCOMPARE(body->list->item(0)->data(256).toInt(), 1);
        QCOMPARE(body->list->currentRow(), 0);
        QVERIFY(!body->previewLabel->pixmap(Qt::ReturnByValue).isNull());
        for (AweasomePushButton *b : {body->printButton, body->pdfButton, body->editButton, body->copyButton,
                                      body->deleteButton, body->newButton, body->addButton})
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    }

    void emptyFolder()
    {
        auto win = manager();
        CCustomReport *body = win->body;
        QCOMPARE(body->list->count(), 0);
        QVERIFY(body->previewLabel->pixmap(Qt::ReturnByValue).isNull());
        // These commands need a selected template, so an empty list turns them off; New, Add and
        // Done work without one.
        for (AweasomePushButton *b : {body->printButton, body->pdfButton, body->editButton, body->copyButton,
                                      body->deleteButton})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QVERIFY(body->newButton->isEnabled());
        QVERIFY(body->addButton->isEnabled());
        QVERIFY(body->doneButton->isEnabled());
    }

    // New, Add and Copy take the first free number; a refused file still holds its own.
    void nextFreeNumber_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << "New";
        QTest::newRow("Add") << "Add";
        QTest::newRow("Copy") << "Copy";
    }
    void nextFreeNumber()
    {
        QFETCH(QString, command);
        QVERIFY(writeValid("report1.ztr", "First"));
        // Its version keeps it out of the list, yet its number counts as taken. So the first run
        // makes report2.ztr and the second skips 3 and makes report4.ztr.
        QVERIFY(writeBytes(folder() + "report3.ztr",
                           templateHead("ZentariVellomaReportFile->", 263, "Newer", QImage())));
        QTemporaryDir outside;
        const QString source = outside.filePath("chosen.ztr");
        QVERIFY(writeReportTemplate(source, &env->doc, &env->settings, "Chosen"));
        Answers answers;
        answers.addPath = source;
        auto win = manager();
        CCustomReport *body = win->body;
        const auto run = [&] {
            if (command == "New")
                body->OnNew();
            else if (command == "Add")
                body->OnAdd();
            else
                body->OnCopy();
        };
        run();
        QCOMPARE(templateFiles(folder()), (QStringList{"report1.ztr", "report2.ztr", "report3.ztr"}));
        run();
        QCOMPARE(templateFiles(folder()), (QStringList{"report1.ztr", "report2.ztr", "report3.ztr", "report4.ztr"}));
        // The rows are report1.ztr and the two new files; report3.ztr is on disk but has no row.
        QCOMPARE(body->list->count(), 3);
        QVERIFY(answers.boxes.isEmpty());
        if (command == "Add")
            QCOMPARE(answers.choosers, (QStringList{"Add Report|Report files(*.ztr)", "Add Report|Report files(*.ztr)"}));
        // New takes the title from the paper dialog, Add the one stored in the chosen file, and
        // Copy repeats the title of the selected First.
        const QString expected = command == "New" ? "Stamps of 1840" : command == "Add" ? "Chosen" : "First";
        QStringList titles = rowTitles(body);
        titles.sort();
        QStringList expectedTitles{"First", expected, expected};
        expectedTitles.sort();
        QCOMPARE(titles, expectedTitles);
        // The selection stays where it was.
        QCOMPARE(body->list->currentRow(), 0);
    }

    // Add takes only a file that reads as a report template: anything else is refused with a
    // message naming it, and neither the folder nor the list changes.
    void addRefusesWhatIsNoTemplate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The list judges a file by its head, but Add has to read further and refuse a file that
        // ends there.
        const QByteArray head = templateHead("ZentariVellomaReportFile->", 262, "Head only", QImage());
        QTest::newRow("a text file") << QByteArray("Country;Issue\r\nBelgium;1945\r\n");
        QTest::newRow("an empty file") << QByteArray();
        QTest::newRow("another magic") << templateHead("ZentariVellomaReportFile-<", 262, "Bad", QImage());
        QTest::newRow("version 263") << templateHead("ZentariVellomaReportFile->", 263, "Newer", QImage());
        QTest::newRow("a sound head without pages") << head;
    }
    void addRefusesWhatIsNoTemplate()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeValid("report1.ztr", "First"));
        QTemporaryDir outside;
        const QString junk = outside.filePath("junk.ztr");
        QVERIFY(writeBytes(junk, bytes));
        Answers answers;
        answers.addPath = junk;
        auto win = manager();
        CCustomReport *body = win->body;
        body->OnAdd();
        QCOMPARE(answers.boxes, QStringList{"Error|This file is not a report template:\r\njunk.ztr"});
        QCOMPARE(templateFiles(folder()), QStringList{"report1.ztr"});
        // Hidden files are included so that a leftover of the refused copy under a dot name would
        // show up too.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"report1.ztr"});
        QCOMPARE(rowTitles(body), QStringList{"First"});
    }

    // A received template whose field picture is drawn under the transform it stores, which
    // ended the program as its previews were drawn. Add refuses it with the reason and puts
    // nothing into the folder; put there by other means it is listed (its head is sound), and
    // Edit and Print refuse it with the reason, no editor opened and the file left as it is.
    void undrawableTemplateRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Add") << "Add";
        QTest::newRow("Edit") << "Edit";
        QTest::newRow("Print") << "Print";
    }
    void undrawableTemplateRefusedWithTheReason()
    {
        QFETCH(QString, command);
        // ZT_TEST_DATA is a string literal joined to the relative part at compile time;
        // cleanPath() then folds the ".." steps, which keeps the path readable in messages.
        const QString received =
            QDir::cleanPath(QStringLiteral(ZT_TEST_DATA "/../../reports/data/picture-under-a-stretched-transform.ztr"));
        const QByteArray bytes = readBytes(received);
        QVERIFY2(!bytes.isEmpty(), qPrintable(received));
        const QString reason = "An element is placed, scaled or sized beyond what a page can show.";
        Answers answers;
        answers.addPath = received;
        // Add picks the file from outside, while Edit and Print need it already in the folder
        // before the window is built.
        if (command != "Add")
            QVERIFY(writeBytes(folder() + "report1.ztr", bytes));
        auto win = manager();
        CCustomReport *body = win->body;
        if (command == "Add") {
            body->OnAdd();
            QCOMPARE(answers.boxes, QStringList{"Error|This report template cannot be used:\r\n"
                                                + QFileInfo(received).fileName() + "\r\n" + reason});
            QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QCOMPARE(body->list->count(), 0);
            return;
        }
        QCOMPARE(rowTitles(body), QStringList{"Every kind"});
        if (command == "Edit")
            body->OnEdit();
        else
            body->OnPrint();
        QCOMPARE(answers.boxes, QStringList{"Error|This report template cannot be used:\r\nEvery kind\r\n" + reason});
        QVERIFY(!answers.kinds.contains("reportEditor"));
        QCOMPARE(readBytes(folder() + "report1.ztr"), bytes);
        QCOMPARE(rowTitles(body), QStringList{"Every kind"});
    }

    // Closing a template opened for editing asks "Save changes?" only after a change.
    void closingAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("questions");
        QTest::newRow("unchanged") << false << 0;
        QTest::newRow("retitled") << true << 1;
    }
    void closingAsksOnlyAfterAChange()
    {
        QFETCH(bool, change);
        QFETCH(int, questions);
        QVERIFY(writeValid("report1.ztr", "First"));
        const QByteArray before = readBytes(folder() + "report1.ztr");
        Answers answers;
        // The onEditor hook closes the editor itself through OnCancel(), so Answers must not press
        // Ok afterwards.
        answers.saveInEditor = false;
        answers.questionAnswer = 1; // No: nothing is saved
        answers.onEditor = [&](CReportCreatorWin *editor) {
            if (change)
                editor->body->view->title = QStringLiteral("Renamed");
            // May raise the question from inside the editor's own request; the same handler then
            // answers it with questionAnswer.
            editor->body->OnCancel();
        };
        auto win = manager();
        win->body->OnEdit();
        QCOMPARE(answers.kinds.count("question"), questions);
        // Holds in both cases: nothing changed, or the change was turned down with No.
        QCOMPARE(readBytes(folder() + "report1.ztr"), before);
    }

    // New: the paper dialog's title and size go into the editor, which saves under the bare
    // name in the report folder.
    void newTemplate()
    {
        Answers answers;
        QString editorFileName;
        double zoom = 0;
        answers.onEditor = [&](CReportCreatorWin *editor) {
            editorFileName = editor->body->view->fileName;
            zoom = editor->body->view->zoom;
        };
        auto win = manager();
        win->body->OnNew();
        QCOMPARE(answers.kinds, (QStringList{"paperSize", "reportEditor"}));
        QCOMPARE(editorFileName, QStringLiteral("report1.ztr"));
        QCOMPARE(zoom, 0.75);
        QCOMPARE(rowTitles(win->body), QStringList{"Stamps of 1840"});

        // Reads the saved file back through a second CReportPE, so that title and page size are
        // checked as stored and not as the editor held them.
        CReportPE view(&env->doc, &env->settings);
        QFile file(folder() + "report1.ztr");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        // QDataStream's encoding of Qt types depends on its version, so the reader has to set the
        // one the file was written with before load().
        stream.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(view.load(stream), 0);
        QCOMPARE(view.title, QStringLiteral("Stamps of 1840"));
        // The paper dialog starts at Letter, 8.5 × 11 inches, in quarter millimetres.
        QCOMPARE(view.currentPage()->pageSize(), QSizeF(8.5 * 101.6, 11 * 101.6));
    }

    // A chosen name that is no regular file (a named pipe) is refused at once, and said so.
    void addRefusesAPipe()
    {
        QTemporaryDir outside;
        // Opening a named pipe for reading waits until some process opens it for writing, so a
        // copy that simply opened this name would hang.
        NamedPipe pipe(outside.filePath("chosen.ztr"));
        QVERIFY(pipe.made());
        Answers answers;
        answers.addPath = outside.filePath("chosen.ztr");
        auto win = manager();
        win->body->OnAdd();
        QVERIFY2(!pipe.released(), "the copy waited on the pipe for a writer");
        QCOMPARE(answers.boxes,
                 QStringList{"Error|Can't open file!\n" + answers.addPath + "\nThis is not a regular file."});
        QCOMPARE(templateFiles(folder()), QStringList());
    }

    // Cancelled paper dialog, empty file choice: nothing is made.
    void cancelledCommandsMakeNothing()
    {
        QVERIFY(writeValid("report1.ztr", "First"));
        // Takes the place of Answers here: each request gets -1 and no path, and no dialog is
        // confirmed. There is no QVERIFY between the two installs, because a failing one returns
        // from the test and would leave this handler in place.
        const ModalSeam::Handler previous = ModalSeam::install([](const ModalSeam::Request &) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });
        auto win = manager();
        win->body->OnNew();
        win->body->OnAdd();
        ModalSeam::install(previous);
        QCOMPARE(templateFiles(folder()), QStringList{"report1.ztr"});
    }

    void editOpensTheTemplateUnderItsName()
    {
        QVERIFY(writeValid("report1.ztr", "First"));
        QVERIFY(writeValid("report2.ztr", "Second"));
        Answers answers;
        QString fileName;
        QString title;
        answers.onEditor = [&](CReportCreatorWin *editor) {
            fileName = editor->body->view->fileName;
            title = editor->body->view->title;
            editor->body->view->title = QStringLiteral("Renamed");
        };
        auto win = manager();
        win->body->selectReportByPath(folder() + "report2.ztr");
        win->body->OnEdit();
        QCOMPARE(fileName, QStringLiteral("report2.ztr"));
        QCOMPARE(title, QStringLiteral("Second"));
        QStringList titles = rowTitles(win->body);
        titles.sort();
        QCOMPARE(titles, (QStringList{"First", "Renamed"}));
        QCOMPARE(templateFiles(folder()), (QStringList{"report1.ztr", "report2.ztr"}));
    }

    void deletingTheLastRowSelectsTheFirst()
    {
        for (int n = 1; n <= 3; ++n)
            QVERIFY(writeValid(QStringLiteral("report%1.ztr").arg(n), QStringLiteral("T%1").arg(n)));
        Answers answers;
        auto win = manager();
        CCustomReport *body = win->body;
        body->list->setCurrentRow(2);
        QCOMPARE(body->currentRow, 2);
        // A copy, not the pointer: the entry is gone from the manager after the deletion, while
        // its title and path are still needed below.
        const CTemplateInfo last = *body->currentTemplate();

        // The question is first turned down, which keeps all three rows, then agreed to with 0;
        // hence the same text twice in boxes.
        answers.questionAnswer = -1;
        body->OnDelete();
        QCOMPARE(body->list->count(), 3);
        answers.questionAnswer = 0;
        body->OnDelete();

        const QString question = "Question|Are You sure?\r\nDo You want to delete selected item?\r\n" + last.title;
        QCOMPARE(answers.boxes, (QStringList{question, question}));
        QVERIFY(!QFile::exists(last.path));
        QCOMPARE(body->list->count(), 2);
        // Row 2 no longer exists among two rows; the selection goes to 0, not to the neighbour at
        // 1, and the manager's own currentRow follows.
        QCOMPARE(body->list->currentRow(), 0);
        QCOMPARE(body->currentRow, 0);
    }

    void selectByPath()
    {
        QVERIFY(writeValid("report1.ztr", "First"));
        QVERIFY(writeValid("report2.ztr", "Second"));
        auto win = manager();
        CCustomReport *body = win->body;
        body->selectReportByPath(folder() + "report2.ztr");
        QCOMPARE(body->currentTemplate()->title, QStringLiteral("Second"));
        const int row = body->list->currentRow();
        // No such file is listed, so the selection has to stay where it is instead of being
        // cleared.
        body->selectReportByPath(folder() + "report9.ztr");
        QCOMPARE(body->list->currentRow(), row);
        QCOMPARE(body->currentTemplate()->title, QStringLiteral("Second"));
    }

    // Once every number is taken, New, Add and Copy make nothing and say so.
    void allNamesTaken_data()
    {
        nextFreeNumber_data();
    }
    void allNamesTaken()
    {
        QFETCH(QString, command);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(writeValid(QStringLiteral("report%1.ztr").arg(n), QStringLiteral("T%1").arg(n)));
        QTemporaryDir outside;
        QVERIFY(writeReportTemplate(outside.filePath("chosen.ztr"), &env->doc, &env->settings, "Chosen"));
        Answers answers;
        answers.addPath = outside.filePath("chosen.ztr");
        auto win = manager();
        CCustomReport *body = win->body;
        // Lowers the limit from 999999 so that three files use up every name.
        body->lastReportNumber = 3;
        if (command == "New")
            body->OnNew();
        else if (command == "Add")
            body->OnAdd();
        else
            body->OnCopy();
        QCOMPARE(answers.boxes, QStringList{"Error|Can't save report!\n" + folder()
                                            + "\nEvery name from report1.ztr to report3.ztr is taken."});
        // New gives up before an editor opens, so nobody works on a report that has no name to be
        // saved under.
        QVERIFY(!answers.kinds.contains("reportEditor"));
        QCOMPARE(templateFiles(folder()).size(), 3);
        QCOMPARE(body->list->count(), 3);
    }

    // With the real limit the search ends after the last number, not before.
    void theLastNumberIsFree()
    {
        auto win = manager();
        CCustomReport *body = win->body;
        QCOMPARE(body->lastReportNumber, 999999);
        QCOMPARE(body->nextFreeFileName(), QStringLiteral("report1.ztr"));
        // The numbers run from 1 to the limit, so a limit of 0 leaves none to try and the result
        // is an empty string even in an empty folder.
        body->lastReportNumber = 0;
        QCOMPARE(body->nextFreeFileName(), QString());
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportManager)
#include "tst_reportmanager.moc"
