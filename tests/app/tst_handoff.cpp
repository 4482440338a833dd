/*
 * Tests the way from a program start to an already running instance. A command line is split into
 * a document and the remaining arguments, the hand-off list is encoded to bytes and decoded again,
 * and CCollector::listenUPDParam is given such bytes directly, without a second process. The
 * receiver tests then compare three things: the collection the controller holds, the recent
 * documents in the stored settings, and the message boxes raised. Boxes are answered through a
 * handler installed in ModalSeam, which is process-wide state, so each test that installs one puts
 * the earlier handler back. Stored settings are shared between tests too, and init() clears them.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "CAppSettings.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "HandOffPayload.h"
#include "ModalSeam.h"
#include "OpenDocFixture.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QDataStream>
#include <QTimer>

using D = CDataFile;

namespace {

// The first string of the payloads, where a command line has the program path. Keep it plain
// ASCII: the "null string" row takes strlen() of it as its number of UTF-16 units.
const char kProgram[] = "/usr/bin/zentari";

// QDataStream writes big-endian by default, so this gives the same four bytes as a count or length
// inside an encoded list: 3 becomes 00 00 00 03. The decode rows use it to put false headers
// before real string data.
QByteArray bigEndian32(quint32 value)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << value;
    return b;
}

// Answers every box: questions with `answer`; remembers title + "|" + text of each.
struct Boxes
{
    // For questions 0 means Yes and -1 means No, so a test that sets nothing declines. The handler
    // reads it when a box comes up, so it may be changed after construction.
    int answer = -1;
    QStringList asked;
    ModalSeam::Handler previous;
    Boxes()
    {
        // The handler keeps a pointer to this object, so a Boxes must stay where it was built for
        // as long as it is installed.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked.append(r.title + "|" + r.text);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = r.kind == QLatin1String("question") ? answer : 0;
            return a;
        });
    }
    // Tests declare Boxes before the controller, so it is destroyed after it and still answers a
    // box raised during the controller's destruction.
    ~Boxes() { ModalSeam::install(previous); }
};

// Gives the controller an open, modified collection folder/name.znt with one field and one
// item, as an open leaves it.
void openModified(CCollector &c, const QString &folder, const QString &name)
{
    D *d = c.datafile;
    D::sheaderdata h;
    h.type = D::FT_STRING;
    h.caption = QStringLiteral("Name");
    h.key = QStringLiteral("name");
    d->doc.docHeader = {h};
    d->initRecordFields(d->doc.templateRecord);
    auto *r = new D::slinedata;
    d->initRecordFields(r);
    r->setStringValue(0, QStringLiteral("Penny Black"), D::FT_STRING);
    d->doc.records.append(r);
    d->doc.docName = name;
    d->setCurrentFolder(folder);
    d->setCurrentFileName(name + ".znt");
    d->updateDocumentState();
    c.m_pStorage->imageSettings.setImagesPath(folder + "/" + name + "/");
    // Set after the calls above, so whatever they do to the flag, the collection ends up modified.
    // Nothing here writes name.znt, which lets tests take the existence of that file as proof of a
    // save.
    d->modified = true;
    // A failure here returns from this helper only. The calling test is marked as failed but runs
    // on.
    QVERIFY(!d->isEmpty());
}

// Loads the settings into a fresh object, so the result is what has been stored and not a list the
// controller merely holds in memory.
QStringList storedRecent()
{
    CAppSettings s;
    s.loadSettings();
    return s.recentDocuments;
}

} // namespace

class TestHandOff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this fails, QtTest skips the test functions; the message shows which home folder
        // was in use.
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void init()
    {
        // Runs before each test function and each data row. Without it the recent list stored by a
        // row that takes Second.znt would still hold it in a later row that expects it not to be
        // there. The result is ignored because the file need not exist yet.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
    }

    void parseArguments_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("document");    // relative to the current folder /work/here
        // The given list without the document; a list without a document stays as it was.
        QTest::addColumn<QStringList>("application");
        // The given list with the document made absolute in its place, since the receiving
        // instance may have another current folder.
        QTest::addColumn<QStringList>("handOff");
        const QString p = kProgram;
        QTest::newRow("no arguments") << QStringList{p} << "" << QStringList{p} << QStringList{p};
        // The suffix is matched with case, and y.znt further on is not picked up instead: the
        // first argument after the program decides.
        QTest::newRow("capital extension is no document")
            << QStringList{p, "a.ZNT", "--x", "y.znt"} << ""
            << QStringList{p, "a.ZNT", "--x", "y.znt"} << QStringList{p, "a.ZNT", "--x", "y.znt"};
        QTest::newRow("document first, then a switch")
            << QStringList{p, "y.znt", "--x"} << "/work/here/y.znt" << QStringList{p, "--x"}
            << QStringList{p, "/work/here/y.znt", "--x"};
        QTest::newRow("only the first argument is looked at")
            << QStringList{p, "--x", "y.znt"} << "" << QStringList{p, "--x", "y.znt"}
            << QStringList{p, "--x", "y.znt"};
        QTest::newRow("absolute document") << QStringList{p, "/data/b.znt"} << "/data/b.znt" << QStringList{p}
                                           << QStringList{p, "/data/b.znt"};
        // The path is resolved and cleaned: /work/here plus ../up/c.znt gives /work/up/c.znt, with
        // no ".." left in it.
        QTest::newRow("relative path with ..") << QStringList{p, "../up/c.znt", "-a", "-b"} << "/work/up/c.znt"
                                               << QStringList{p, "-a", "-b"}
                                               << QStringList{p, "/work/up/c.znt", "-a", "-b"};
        QTest::newRow("a suffix after .znt") << QStringList{p, "c.znt.bak"} << ""
                                             << QStringList{p, "c.znt.bak"} << QStringList{p, "c.znt.bak"};
    }

    void parseArguments()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, document);
        QFETCH(QStringList, application);
        QFETCH(QStringList, handOff);
        // The current folder is passed in, so the expected paths do not depend on where the test
        // is run.
        const StartUp::Arguments a = StartUp::parseArguments(given, "/work/here");
        QCOMPARE(a.document, document);
        QCOMPARE(a.application, application);
        QCOMPARE(a.handOff, handOff);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("strings");
        const QStringList valid{kProgram, "/home/u/Stamps.znt"};
        // The layout the rows below cut and patch: a 4-byte count, then for each string a 4-byte
        // length in bytes and its UTF-16 text. The program path has 16 characters, so its text
        // takes 32 bytes. good.mid(4) is the two strings without their count.
        const QByteArray good = HandOffPayload::encode(valid);
        QTest::newRow("valid") << good << true << valid;
        QTest::newRow("one string") << HandOffPayload::encode({kProgram}) << true << QStringList{kProgram};
        QTest::newRow("capital extension decodes") << HandOffPayload::encode({kProgram, "/a/B.ZNT"}) << true
                                                   << QStringList{kProgram, "/a/B.ZNT"};
        QTest::newRow("non-Latin text") << HandOffPayload::encode({kProgram, QString::fromUtf8("/дом/марки.znt")})
                                        << true << QStringList{kProgram, QString::fromUtf8("/дом/марки.znt")};
        // A count of zero is a well-formed payload, so decode() accepts it; whether a list names a
        // document is a separate question.
        QTest::newRow("empty list") << bigEndian32(0) << true << QStringList();
        QTest::newRow("nothing") << QByteArray() << false << QStringList();
        // The first four letters, "hell", are read as the count 0x68656C6C, far more strings than
        // the remaining 12 bytes can hold.
        QTest::newRow("garbage") << QByteArray("hello, instance!") << false << QStringList();
        // A forged count must be refused before anything is reserved for it.
        QTest::newRow("count 0x7FFFFFFF in 4 bytes") << bigEndian32(0x7FFFFFFF) << false << QStringList();
        QTest::newRow("count 0xFFFFFFFF with one string")
            << bigEndian32(0xFFFFFFFF) + good.mid(4) << false << QStringList();
        QTest::newRow("count larger than the strings") << bigEndian32(3) + good.mid(4) << false << QStringList();
        QTest::newRow("cut by one byte") << good.left(good.size() - 1) << false << QStringList();
        // Six bytes are the count and half of the first string's length.
        QTest::newRow("cut inside a length") << good.left(6) << false << QStringList();
        // The strings decode completely here, so success also requires that the payload is used up
        // to its last byte.
        QTest::newRow("a byte left over") << good + QByteArray(1, '\0') << false << QStringList();
        // The length is even, so it is refused for exceeding the 8 bytes that follow and not for
        // being odd.
        QTest::newRow("string longer than the rest")
            << bigEndian32(1) + bigEndian32(0x7FFFFFF0) + QByteArray(8, 'a') << false << QStringList();
        // All 3 announced bytes are present, but UTF-16 text takes two bytes per unit, so an odd
        // length cannot be valid.
        QTest::newRow("odd string length") << bigEndian32(1) + bigEndian32(3) + QByteArray(3, 'a') << false
                                           << QStringList();
        // mid(4, 36) takes the program path with its length: 4 + 2 * 16 bytes. The length
        // 0xFFFFFFFF after it is how QDataStream marks a null string.
        QTest::newRow("null string") << bigEndian32(2) + good.mid(4, 4 + 2 * int(strlen(kProgram))) + bigEndian32(0xFFFFFFFF)
                                     << true << QStringList{kProgram, QString()};
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QStringList, strings);
        // Filled beforehand to show both outcomes: a refused payload leaves the list alone, an
        // accepted one replaces it and does not append.
        QStringList out{"untouched"};
        QCOMPARE(HandOffPayload::decode(bytes, &out), ok);
        QCOMPARE(out, ok ? strings : QStringList{"untouched"});
        // QCOMPARE treats a null and an empty QString as equal, so nullness needs its own check.
        if (ok && strings.size() == 2 && strings.at(1).isNull())
            QVERIFY(out.at(1).isNull());
    }

    // What the running instance takes from a hand-off with no collection open.
    void receiverAcceptance_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("taken");
        const QString doc = QDir::homePath() + "/Documents/Second.znt";
        QTest::newRow("document") << HandOffPayload::encode({kProgram, doc}) << false << true;
        QTest::newRow("document and more arguments")
            << HandOffPayload::encode({kProgram, doc, "--x"}) << false << true;
        QTest::newRow("program path only") << HandOffPayload::encode({kProgram}) << false << false;
        QTest::newRow("capital extension") << HandOffPayload::encode({kProgram, QDir::homePath() + "/S.ZNT"}) << false
                                           << false;
        // A document in third place does not count; the receiver looks at the string right after
        // the program path.
        QTest::newRow("not a document") << HandOffPayload::encode({kProgram, "--x", doc}) << false << false;
        QTest::newRow("null document") << bigEndian32(2) + HandOffPayload::encode({kProgram}).mid(4)
                                              + bigEndian32(0xFFFFFFFF)
                                       << false << false;
        // The size is given because the literal starts with zero bytes, at which a plain
        // conversion would stop. It reads as a count of 2, then "garb" as a length larger than the
        // 3 bytes left.
        QTest::newRow("garbage") << QByteArray("\x00\x00\x00\x02garbage", 11) << false << false;
        QTest::newRow("while a modal command runs, taken after it")
            << HandOffPayload::encode({kProgram, doc}) << true << true;
    }

    void receiverAcceptance()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, suspended);
        QFETCH(bool, taken);
        const QString doc = QDir::homePath() + "/Documents/Second.znt";
        QCOMPARE(writeCollection(QDir::homePath() + "/Documents", "Second", 1, 2), doc);
        Boxes boxes;
        CCollector c(nullptr);
        // Read after the controller is built, so that anything its construction stores is not
        // mistaken for an effect of the hand-off.
        const QStringList before = storedRecent();
        if (suspended) {
            // Suspending autosave is what marks a modal command as running; a payload that arrives
            // meanwhile is kept until restartAutoSave().
            c.stopAutoSave();
            c.listenUPDParam(payload);
            // Lets queued calls run, so the checks below would notice a hand-off that was merely
            // postponed to the event loop.
            QCoreApplication::processEvents();
            // Nothing happens while the command runs.
            QCOMPARE(storedRecent(), before);
            QCOMPARE(c.datafile->doc.docName, QString());
            c.restartAutoSave();
            // Waits with the event loop running, so the opening need not happen inside
            // restartAutoSave() itself. The direct call in the other branch is checked at once.
            QTRY_COMPARE(c.datafile->doc.docName, QString("Second"));
        } else {
            c.listenUPDParam(payload);
        }
        QCOMPARE(storedRecent().contains(doc), taken);
        // A taken document is opened; anything else leaves the controller without one.
        QCOMPARE(c.datafile->doc.docName == "Second", taken);
        QCOMPARE(c.datafile->currentFileName() == "Second.znt", taken);
        if (!taken)
            QCOMPARE(storedRecent(), before);
        // Neither a refused payload nor an opened document may raise a box.
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.join('\n')));
    }

    // A modified collection is open: the save question comes first; Yes saves it under its
    // own name, No leaves it unsaved, and a Yes whose save fails keeps it open, still
    // modified, and takes nothing.
    void receiverWithModifiedCollection_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("written");
        QTest::newRow("yes saves first") << 0 << false << true << true;
        QTest::newRow("no goes on without saving") << -1 << false << true << false;
        QTest::newRow("yes, but the save fails") << 0 << true << false << false;
    }

    void receiverWithModifiedCollection()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, taken);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString open = dir.path() + "/First.znt";
        const QString handed = dir.path() + "/Second.znt";
        QCOMPARE(writeCollection(dir.path(), "Second", 1, 2), handed);
        Boxes boxes;
        boxes.answer = answer;
        CCollector c(nullptr);
        openModified(c, dir.path(), "First");
        // Declared after the controller, so the block on saving ends before the controller is
        // destroyed. It stays null in the rows where saving works.
        std::unique_ptr<BlockedSave> saving;
        if (saveFails)
            saving = blockSaving(c);

        c.listenUPDParam(HandOffPayload::encode({kProgram, handed}));

        QVERIFY(!boxes.asked.isEmpty());
        QCOMPARE(boxes.asked.first(), QString("Warning|Would you like to save changes?"));
        QCOMPARE(QFile::exists(open), written);
        // Unsaved changes survive only where the handed collection did not replace them.
        QCOMPARE(c.datafile->modified, !written && !taken);
        QCOMPARE(storedRecent().contains(handed), taken);
        QCOMPARE(c.datafile->doc.docName, QString(taken ? "Second" : "First"));
        if (saveFails) {
            QCOMPARE(boxes.asked.size(), 2);
            QVERIFY2(boxes.asked.at(1).contains("Can't save DB!"), qPrintable(boxes.asked.at(1)));
            QCOMPARE(c.datafile->currentFileName(), QString("First.znt"));
        }
        // Checked on all three paths: a failed save that ends the hand-off early must release the
        // autosave as well.
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // An autosave timeout while the hand-off's save question is open writes nothing, and after
    // No nothing of the changes is written: the handed collection replaces them.
    void autoSaveWaitsForTheQuestion()
    {
        QTemporaryDir dir;
        const QString open = dir.path() + "/First.znt";
        const QString handed = dir.path() + "/Second.znt";
        QCOMPARE(writeCollection(dir.path(), "Second", 1, 2), handed);
        CCollector c(nullptr);
        openModified(c, dir.path(), "First");
        QVERIFY(c.autoSaveTimer);
        // Both flags start at the value that fails the test, so it cannot pass when no question is
        // asked.
        bool writtenWhileAsked = true;
        bool heldWhileAsked = false;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &) {
            heldWhileAsked = c.isAutoSaveSuspended();
            // Emits the timer's signal by name instead of waiting for the interval. Slots
            // connected directly have run when the call returns, so the file check that follows
            // sees their effect.
            QMetaObject::invokeMethod(c.autoSaveTimer, "timeout");
            writtenWhileAsked = QFile::exists(open);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1; // No
            return a;
        });
        c.listenUPDParam(HandOffPayload::encode({kProgram, handed}));
        // Put back before the checks: a failing check returns from the function, and the handler
        // would stay installed with references to locals that are gone.
        ModalSeam::install(previous);
        QVERIFY(heldWhileAsked);
        QVERIFY(!writtenWhileAsked);
        QVERIFY(!QFile::exists(open));
        QCOMPARE(c.datafile->doc.docName, QString("Second"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A hand-off that arrives while the question of another is open is taken after it.
    void handOffDuringTheQuestionWaits()
    {
        QTemporaryDir dir;
        const QString second = dir.path() + "/Second.znt";
        const QString third = dir.path() + "/Third.znt";
        // Both open: a failed open would lead to the start page, whose list drops missing files.
        QCOMPARE(writeCollection(dir.path(), "Second", 1, 2), second);
        QCOMPARE(writeCollection(dir.path(), "Third", 1, 2), third);
        CCollector c(nullptr);
        openModified(c, dir.path(), "First");
        QStringList recentWhileAsked;
        int questions = 0;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &) {
            ++questions;
            // Only the first question sends the other hand-off; a later question is just answered,
            // so the test cannot keep feeding itself.
            if (questions == 1) {
                c.listenUPDParam(HandOffPayload::encode({kProgram, third}));
                // Read while the first question is still open, the one moment at which the waiting
                // hand-off must not have been taken.
                recentWhileAsked = storedRecent();
            }
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1; // No
            return a;
        });
        // The checks that follow run no event loop, so both hand-offs have to be finished when
        // this call returns.
        c.listenUPDParam(HandOffPayload::encode({kProgram, second}));
        ModalSeam::install(previous);
        QVERIFY(!recentWhileAsked.contains(third));
        const QStringList recent = storedRecent();
        QVERIFY(recent.contains(second));
        QVERIFY(recent.contains(third));
        // Taken in the order they came: the one that waited is the one open.
        QCOMPARE(c.datafile->doc.docName, QString("Third"));
    }

    // A term searched in one collection is not left in the box of the next one handed over,
    // where the grid lists every item.
    void handedCollectionOpensUnsearched()
    {
        QTemporaryDir dir;
        // The last argument is the number of items: 3 here and 4 in the second collection, so the
        // row count tells which one is listed.
        const QString first = writeCollection(dir.path(), "First", 1, 3);
        const QString second = writeCollection(dir.path(), "Second", 1, 4);
        Boxes boxes;
        CCollector c(nullptr);
        nameDocument(c, first);
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.docName, QString("First"));
        QLineEdit *box = c.ribbon->searchBox()->textField();
        CDataGrid *grid = c.listWidget->dataGrid;
        QTest::keyClicks(box, "item 1");
        // The grid is not filtered at the instant of typing, hence the wait. One row of three
        // shows that the search took effect before the hand-off.
        QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, 10000);

        c.listenUPDParam(HandOffPayload::encode({kProgram, second}));
        QCOMPARE(c.datafile->doc.docName, QString("Second"));
        QCOMPARE(box->text(), QString());
        // isHidden() tells the button's own state; isVisible() would also be false merely because
        // the window around it is not shown.
        QVERIFY(c.ribbon->searchBox()->clearButton()->isHidden());
        QCOMPARE(grid->rowCount(), 4);
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.join('\n')));
    }
};

ZT_TEST_WIDGETS_MAIN(TestHandOff)
#include "tst_handoff.moc"
