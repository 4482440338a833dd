/*
 * Tests the database manager's body, COpenFileDlg, inside its window: listing, opening, removing,
 * reordering, backing up and scrolling. initTestCase writes five collections and three bad paths
 * that later tests share, so tests that change or remove files write their own. A Manager starts
 * from a list of recent paths; reloadList() fills the cards at once, preloadDBPreviews() in the
 * background. SeamAnswers plays the user at password, question and chooser dialogs and records
 * what was asked. Entries, name pairs, cards and recent documents describe the same rows, so many
 * tests compare them together.
 */
#include <QtTest>

#include "AweasomeLabel.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CEListWidget.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CStorage.h"
#include "CollectionFile.h"
#include "FileUtilities.h"
#include "ManagerFixture.h"
#include "ModalSeam.h"
#include "ScrollArea.h"
#include "TextHelpers.h"
#include "TestFiles.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Serves to find the version number in a written file. sizeof counts the terminating zero as well,
// 27 for 26 characters.
const char kMagic[] = "ZentariVellomanquistFile->";
// The question names the collection and says that its file stays.
QString deleteQuestion(const QString &docName, const QString &path)
{
    // Title, bar and text are the form in which SeamAnswers records a box. arg() with two strings
    // fills both places in one pass, so a collection name containing "%2" is not replaced by the
    // path.
    return QStringLiteral("Question|Are You sure?\r\nDo You want to remove \"%1\" from this list?\r\n"
                          "Its file and pictures stay on disk:\r\n%2")
        .arg(docName, QDir::toNativeSeparators(path));
}
const QString kWrongPassword = QStringLiteral("Error|Wrong password!");

QImage filledImage(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A collection of `records` items with its name, picture (none when null) and password (none
// when empty); its image folder holds one file.
QString writeCollection(const QString &folder, const QString &name, const QString &docName, int records,
                        const QImage &picture, const QString &password = QString(),
                        bool protectedWithoutPassword = false)
{
    const QString path = writeStringCollection(folder, name, records, [&](CDataFile &d) {
        d.doc.docName = docName;
        d.doc.cfuid = name;
        d.doc.picture = picture;
        // Only a document with a place and fields takes a password.
        d.setCurrentFolder(folder + "/");
        d.setCurrentFileName(name + ".znt");
        d.setPassword(password);
        // Comes after setPassword(), so the file is marked as protected although its password is
        // empty.
        if (protectedWithoutPassword)
            d.doc.accessMode = 1;
    });
    // The pictures go into a folder named like the file without .znt, which is also the images
    // path that selectingACollection expects.
    QDir().mkpath(folder + "/" + name);
    QFile image(folder + "/" + name + "/img00000001.jpg");
    if (image.open(QIODevice::WriteOnly))
        image.write(QByteArray(100, 'x'));
    return path;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The seam's requests as "title|text" (boxes) or "kind:title" (choosers); answers from the
// test's fields.
struct SeamAnswers
{
    QStringList requests;
    // The defaults agree to what is asked: a test that sets nothing answers Yes to a question and
    // Ok to a password dialog with empty text.
    int questionResult = 0;        // 0 Yes
    int passwordResult = 0;        // 0 Ok, -1 Cancel
    QString password;
    QStringList files;             // several-files chooser
    QString folder;                // folder chooser ("" = cancelled)

    SeamAnswers()
    {
        // The handler holds this object's address, so a SeamAnswers has to stay where it was built
        // and outlive the requests it answers. Each request is marked as answered, so that no real
        // dialog waits for a user.
        ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind == QLatin1String("password")) {
                requests << r.kind;
                // The password goes into the dialog's own line edit, as typing would put it there;
                // a request without a dialog or edit is still answered.
                if (auto *edit = r.dialog ? r.dialog->findChild<QLineEdit *>("passwordEdit") : nullptr)
                    edit->setText(password);
                a.result = passwordResult;
            } else if (r.kind == QLatin1String("openFiles")) {
                requests << r.kind + ":" + r.title;
                a.paths = files;
            } else if (r.kind == QLatin1String("folder")) {
                requests << r.kind + ":" + r.title;
                a.path = folder;
            } else {
                requests << r.title + "|" + r.text;
                a.result = r.kind == QLatin1String("question") ? questionResult : 0;
            }
            return a;
        });
    }
    // Installs an empty handler and not the one from before, so two of these objects must not be
    // alive together: the first to go would silence the other.
    ~SeamAnswers() { ModalSeam::install(ModalSeam::Handler()); }
};

struct Manager : ManagerFixture
{
    explicit Manager(const QStringList &recent)
        : ManagerFixture(recent)
    {
    }
    QStringList entryPaths() const
    {
        QStringList paths;
        for (const CDatabaseEntry &e : body()->entries())
            paths << e.filePath;
        return paths;
    }
    // These names come from the pairs kept beside the cards, not from the cards, and so show
    // whether the two have drifted apart.
    QStringList pairNames() const
    {
        QStringList names;
        for (const COpenFileDlg::ItemPair &p : body()->itemPairs())
            names << p.second;
        return names;
    }
};

// Aborts the process when `done` has not been set within the limit: a deadlocked GUI thread
// cannot run a timer of its own.
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
            // Sleeps 100 ms per round, so seconds * 10 rounds make up the limit, 1200 for 120 s. A
            // test that finishes in time waits about one round at most in the destructor.
            for (int i = 0; i < seconds * 10 && !m_done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!m_done) {
                fprintf(stderr, "watchdog: the manager did not finish\n");
                std::abort();
            }
        })
    {
    }
    ~Watchdog()
    {
        // The flag has to be set before join(), or the thread would run to its limit and abort the
        // process.
        m_done = true;
        m_thread.join();
    }

private:
    // Must stay above m_thread: members are initialised in the order of declaration, and the
    // thread reads this flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

class TestOpenFileDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Five collections in list order, then three paths that are not readable collections.
    QStringList m_collections;
    QString m_missing, m_foreign, m_newer;
    // Names, counts and m_collections share one index: row 1 is Asia with one item and the
    // password "secret", row 2 is Africa with no items and no picture.
    const QStringList m_names{"Europe", "Asia", "Africa", "Oceania", "America"};
    const QList<int> m_counts{3, 1, 0, 2, 5};

    QString folder() const { return m_dir.path(); }
    QStringList fiveAndBad() const
    {
        // The bad paths stand between good ones, at positions 1, 3 and 5, so dropping them has to
        // close gaps inside the list and not just shorten it.
        return {m_collections[0], m_missing, m_collections[1], m_foreign, m_collections[2], m_newer,
                m_collections[3], m_collections[4]};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QList<QImage> pictures{filledImage(Qt::red), filledImage(Qt::green), QImage(), filledImage(Qt::blue),
                                     filledImage(Qt::yellow)};
        for (int i = 0; i < m_names.size(); ++i) {
            const QString path = writeCollection(folder(), m_names[i], m_names[i] + " stamps", m_counts[i],
                                                 pictures[i], i == 1 ? QStringLiteral("secret") : QString());
            QVERIFY(!path.isEmpty());
            m_collections << path;
        }
        m_missing = folder() + "/Gone.znt";
        m_foreign = folder() + "/Notes.znt";
        QVERIFY(writeBytes(m_foreign, "not a collection at all"));
        // A collection of a later version of the program: the version after the magic raised.
        m_newer = folder() + "/Future.znt";
        QByteArray bytes = readAll(writeCollection(folder(), "Future", "Future", 1, QImage()));
        // The version follows the zero byte that ends the magic. A missing magic gives -1 + 27 =
        // 26 and one at the very start gives 27; both fail the next check, which needs something
        // in front of the magic.
        const int at = bytes.indexOf(kMagic) + int(sizeof(kMagic));
        QVERIFY(at > int(sizeof(kMagic)));
        {
            // The qint32 overwrites four bytes in place, so the rest of the file keeps its
            // position. Being one above FILE_VERSION is enough for the manager to leave the file
            // out.
            QDataStream patch(&bytes, QIODevice::ReadWrite);
            patch.device()->seek(at);
            patch << qint32(CDataFile::FILE_VERSION + 1);
        }
        QVERIFY(writeBytes(m_newer, bytes));
    }

    void windowAndIndicator()
    {
        Manager m(fiveAndBad());
        QCOMPARE(m.win->windowTitle(), QStringLiteral("DataBase Manager"));
        QCOMPARE(m.win->size(), QSize(800, 530));
        QCOMPARE(m.win->minimumSize(), QSize(800, 530));
        QVERIFY(m.win->pos().x() >= 0 && m.win->pos().y() >= 0);
        // Until the first rebuild has ended the list is hidden behind the wait indicator.
        QVERIFY(m.list()->isHidden());
        QVERIFY(!m.body()->waitIcon()->isHidden());
        QVERIFY(!m.body()->loadingLabel()->isHidden());
        QVERIFY(m.list()->isPaintDisabled());
        // Rebuilds the list on this thread, so the swapped states can be checked right after the
        // call.
        m.body()->reloadList();
        QVERIFY(!m.list()->isHidden());
        QVERIFY(m.body()->waitIcon()->isHidden());
        QVERIFY(m.body()->loadingLabel()->isHidden());
        QVERIFY(!m.list()->isPaintDisabled());
        // The body follows the window's size and lays its cards out for it.
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        m.win->resize(1100, 600);
        QTRY_COMPARE(m.body()->size(), QSize(1100, 600));
        QCOMPARE(m.list()->itemsPerRow(), 3);
        QCOMPARE(m.body()->scrollArea()->height(), 600 - 95);
    }

    // A background rebuild lists the readable collections in list order; the missing, foreign
    // and newer files leave the recent documents in memory, not on disk.
    void backgroundRebuildListsReadableCollections()
    {
        Manager m(fiveAndBad());
        QVERIFY(m.settings.saveSettings());
        const QByteArray savedSettings = readAll(m.settings.localDataPath() + "/zntset.cfg");
        // The spy is connected before the preload starts, so the signal that ends the rebuild
        // cannot be missed.
        QSignalSpy rebuilt(m.body(), &COpenFileDlg::needRepaintColicon);
        m.body()->preloadDBPreviews();
        QTRY_COMPARE_WITH_TIMEOUT(rebuilt.count(), 1, 30000);
        QCOMPARE(m.entryPaths(), m_collections);
        QCOMPARE(m.settings.recentDocuments, m_collections);
        QCOMPARE(readAll(m.settings.localDataPath() + "/zntset.cfg"), savedSettings);
        QCOMPARE(m.list()->count(), 5);
        QCOMPARE(m.pairNames().size(), 5);
        QCOMPARE(m.list()->currentRow(), 0);
        QCOMPARE(m.body()->selectedIndex(), 0);
        QCOMPARE(m.body()->linkPath(), m_collections[0]);
        for (const CDatabaseEntry &e : m.body()->entries()) {
            QCOMPARE(e.imageCount, -1);
            QCOMPARE(e.userFileCount, -1);
        }
    }

    void cardRoles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("pictureColour"); // invalid: the fallback picture
        QTest::newRow("Europe") << 0 << QColor(Qt::red);
        QTest::newRow("Asia, protected") << 1 << QColor(Qt::green);
        QTest::newRow("Africa, no picture") << 2 << QColor();
        QTest::newRow("Oceania") << 3 << QColor(Qt::blue);
        QTest::newRow("America") << 4 << QColor(Qt::yellow);
    }
    void cardRoles()
    {
        QFETCH(int, row);
        QFETCH(QColor, pictureColour);
        Manager m(fiveAndBad());
        // The bad paths drop out here, which is why row can index m_names, m_counts and
        // m_collections directly.
        m.body()->reloadList();
        QListWidgetItem *item = m.list()->item(row);
        QVERIFY(item);
        const QString name = m_names[row] + " stamps";
        QCOMPARE(m.pairNames()[row], name);
        QCOMPARE(item->text(), QStringLiteral("\nItems: %1\nSize: %2").arg(m_counts[row]).arg(fileSizeText(m_collections[row])));
        QCOMPARE(item->data(Qt::DecorationRole).toString(), QStringLiteral("disable icon"));
        QCOMPARE(item->data(Qt::UserRole).toInt(), row);
        const QFont nameFont = m.body()->nameFont();
        QVERIFY(nameFont.bold());
        QCOMPARE(nameFont.pointSize(), 10);
        QCOMPARE(item->data(COpenFileDlg::NameFontRole).value<QFont>(), nameFont);
        // 150 px is the room for the name on the card. The role holds the cut text, while the pair
        // list keeps the full name.
        QCOMPARE(item->data(COpenFileDlg::NameRole).toString(), elideText(name, 150, nameFont));
        const QImage picture = item->data(COpenFileDlg::PictureRole).value<QImage>();
        // The fallback is brought to one format on both sides first, because QImage treats images
        // of different formats as unequal.
        if (pictureColour.isValid())
            QCOMPARE(picture.pixelColor(0, 0), pictureColour);
        else
            QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
                     QImage(m.settings.imagesFolder + "noimage.png").convertToFormat(QImage::Format_ARGB32));
        // Rules out a null picture that was compared with a noimage.png that failed to load, since
        // two null images are equal.
        QVERIFY(!picture.isNull());
        QCOMPARE(item->sizeHint(), QSize(242, 65));
        QCOMPARE(item->font().pixelSize(), 13);
        QVERIFY(item->flags() & Qt::ItemIsDropEnabled);
        QCOMPARE(item->textAlignment(), int(Qt::AlignLeft));
        QCOMPARE(m.body()->entries()[row].accessMode != 0, row == 1);
    }

    // A long name arrives cut to the card's name width.
    void longNamesAreCut()
    {
        QTemporaryDir dir;
        const QString name = QString("A very long collection name that cannot fit on one card").repeated(2);
        Manager m({writeCollection(dir.path(), "Long", name, 1, QImage())});
        m.body()->reloadList();
        const QString cut = m.list()->item(0)->data(COpenFileDlg::NameRole).toString();
        QVERIFY2(cut.endsWith("...") && cut.size() < name.size(), qPrintable(cut));
        QVERIFY(QFontMetrics(m.body()->nameFont()).horizontalAdvance(cut) <= 150);
    }

    void openCollection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("passwordResult");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("result");
        // Result 2 means that a collection was chosen, -1 that nothing was decided. The chosen
        // path is filled and the window closed with result 2 alone.
        QTest::newRow("plain") << 0 << 0 << QString() << QStringList() << 2;
        // Cancel outweighs the right text in the edit: the collection stays closed and no error
        // box follows.
        QTest::newRow("protected, cancelled") << 1 << -1 << QString("secret") << QStringList{"password"} << -1;
        // A wrong password brings one error box and no second question; the next row treats an
        // empty one alike.
        QTest::newRow("protected, wrong") << 1 << 0 << QString("guess") << QStringList{"password", kWrongPassword} << -1;
        QTest::newRow("protected, empty") << 1 << 0 << QString() << QStringList{"password", kWrongPassword} << -1;
        QTest::newRow("protected, right") << 1 << 0 << QString("secret") << QStringList{"password"} << 2;
    }
    void openCollection()
    {
        QFETCH(int, row);
        QFETCH(int, passwordResult);
        QFETCH(QString, password);
        QFETCH(QStringList, requests);
        QFETCH(int, result);
        Manager m(m_collections);
        m.body()->reloadList();
        // Shown first, because the visibility check at the end says nothing about a window that
        // never appeared.
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        SeamAnswers seam;
        seam.passwordResult = passwordResult;
        seam.password = password;
        m.list()->setCurrentRow(row);
        m.body()->OnOpen();
        QCOMPARE(seam.requests, requests);
        QCOMPARE(m.body()->result(), result);
        QCOMPARE(m.body()->chosenPath(), result == 2 ? m_collections[row] : QString());
        QCOMPARE(m.win->isVisible(), result != 2);
        QCOMPARE(m.list()->currentRow(), row);
    }

    // A protected file that keeps no password opens after the question, as the document itself
    // would open it: the open collection's own password has nothing to do with it.
    void protectedFileWithoutPasswordIgnoresTheOpenCollection()
    {
        QTemporaryDir dir;
        const QString path = writeCollection(dir.path(), "bare", "Bare", 1, QImage(), QString(), true);
        Manager m({path});
        // The open document gets a field, a folder and a file name before its password, because
        // without them setPassword() would not take one.
        CDataFile::sheaderdata field;
        field.type = CDataFile::FT_STRING;
        m.doc.doc.docHeader = {field};
        m.doc.initRecordFields(m.doc.doc.templateRecord);
        m.doc.setCurrentFolder(dir.path() + "/");
        m.doc.setCurrentFileName("Open.znt");
        m.doc.setPassword("other");
        m.body()->reloadList();
        QVERIFY(m.body()->entries().value(0).accessMode != 0);
        SeamAnswers seam;
        seam.password = "anything";
        m.body()->OnOpen();
        // One question and no error box: the text "anything" is accepted for this file and the
        // open document's "other" is not compared with it.
        QCOMPARE(seam.requests, QStringList({"password"}));
        QCOMPARE(m.body()->result(), 2);
        QCOMPARE(m.body()->chosenPath(), path);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("Return on the body") << "body" << int(Qt::Key_Return) << 2 << QStringList();
        QTest::newRow("Enter on the body") << "body" << int(Qt::Key_Enter) << 2 << QStringList();
        QTest::newRow("Return in the list") << "list" << int(Qt::Key_Return) << 2 << QStringList();
        // The question is answered No in this test, so the row checks that the key reaches the
        // question about the current card. The removal itself is tested in
        // deleteAsksAndKeepsTheFile.
        QTest::newRow("Delete in the list") << "list" << int(Qt::Key_Delete) << -1
                                            << QStringList{deleteQuestion("Africa stamps", m_collections[2])};
        // Escape must not close the manager: the result stays -1 and the window stays visible.
        QTest::newRow("Escape on the window") << "window" << int(Qt::Key_Escape) << -1 << QStringList();
    }
    void keys()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(QStringList, requests);
        Manager m(m_collections);
        m.body()->reloadList();
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        SeamAnswers seam;
        seam.questionResult = -1;
        m.list()->setCurrentRow(2);
        QWidget *w = target == "body" ? static_cast<QWidget *>(m.body())
            : target == "list"        ? static_cast<QWidget *>(m.list())
                                      : static_cast<QWidget *>(m.win.get());
        QTest::keyClick(w, Qt::Key(key));
        QCOMPARE(m.body()->result(), result);
        QCOMPARE(m.body()->chosenPath(), result == 2 ? m_collections[2] : QString());
        QCOMPARE(seam.requests, requests);
        QCOMPARE(m.win->isVisible(), result != 2);
    }

    void deleteAsksAndKeepsTheFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("Yes") << 0;
    }
    void deleteAsksAndKeepsTheFile()
    {
        QFETCH(int, answer);
        Manager m(m_collections);
        m.body()->reloadList();
        SeamAnswers seam;
        seam.questionResult = answer;
        const QByteArray fileBefore = readAll(m_collections[1]);
        m.list()->setCurrentRow(1);
        m.body()->OnDelete();
        // Asia is protected, yet taking it off the list brings this one question and no request
        // for a password.
        QCOMPARE(seam.requests, QStringList{deleteQuestion("Asia stamps", m_collections[1])});
        QStringList expected = m_collections;
        if (answer == 0)
            expected.removeAt(1);
        QCOMPARE(m.entryPaths(), expected);
        QCOMPARE(m.settings.recentDocuments, expected);
        QCOMPARE(m.list()->count(), expected.size());
        QCOMPARE(m.pairNames().size(), expected.size());
        QCOMPARE(readAll(m_collections[1]), fileBefore);
        // Every card still names its own collection and entry.
        for (int row = 0; row < expected.size(); ++row) {
            // Cards behind the removed one have to be renumbered: Africa moves from row 2 to row 1
            // and its UserRole with it, or the card would name the wrong entry.
            QCOMPARE(m.list()->item(row)->data(Qt::UserRole).toInt(), row);
            QCOMPARE(m.pairNames()[row], m.body()->entries()[row].docName);
        }
    }

    void withoutCollectionsNothingActs()
    {
        Manager m({});
        m.body()->reloadList();
        SeamAnswers seam;
        // A folder is ready, so a backup that did start would not fail for lack of one; the
        // chooser must not even be asked.
        seam.folder = folder();
        m.body()->OnOpen();
        m.body()->OnDelete();
        m.body()->manualBackupNow();
        m.body()->onSelectItem();
        QVERIFY(seam.requests.isEmpty());
        QCOMPARE(m.list()->count(), 0);
        QCOMPARE(m.body()->selectedIndex(), -1);
        QCOMPARE(m.body()->result(), -1);
        QCOMPARE(m.body()->modifiedText(), QStringLiteral("......"));
    }

    // Dropping a card: onto another card the drop writes the dragged card's data over the target,
    // which the manager turns into a swap; elsewhere a copy lands at the end and is taken away.
    void dropSwapsCards_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QList<int>>("order");
        // The list gives the old row for each new place: rows 0 and 3 change places and the others
        // stay. Dragging the other way, in the next case, has to end the same.
        QTest::newRow("row 0 onto row 3") << "onto 3" << QList<int>{3, 1, 2, 0, 4};
        QTest::newRow("row 3 onto row 0") << "3 onto 0" << QList<int>{3, 1, 2, 0, 4};
        QTest::newRow("copy after the last card") << "append" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("no second card with the id") << "none" << QList<int>{0, 1, 2, 3, 4};
    }
    void dropSwapsCards()
    {
        QFETCH(QString, drop);
        QFETCH(QList<int>, order);
        Manager m(m_collections);
        m.body()->reloadList();
        const int pressed = drop == "3 onto 0" ? 3 : 0;
        const int target = drop == "3 onto 0" ? 0 : 3;
        m.list()->setCurrentRow(pressed);
        QListWidgetItem *dragged = m.list()->item(pressed);
        const QByteArray settingsFile = readAll(m.settings.localDataPath() + "/zntset.cfg");
        // Does by hand what a drop in the list does. Assigning a QListWidgetItem copies its data,
        // id included, but leaves the target in its row, so two cards now carry the dragged id and
        // the target's own id is gone.
        if (drop == "append")
            m.list()->addItem(new QListWidgetItem(*dragged));
        else if (drop != "none")
            *m.list()->item(target) = *dragged;
        // The signal starts the manager's repair. With "append" a sixth card is there and has to
        // go, as the count of 5 below shows; with "none" the ids are in order and nothing may
        // change.
        emit m.list()->signalMoved();

        QStringList paths, names;
        for (int i : order) {
            paths << m_collections[i];
            names << m_names[i] + " stamps";
        }
        QCOMPARE(m.entryPaths(), paths);
        QCOMPARE(m.settings.recentDocuments, paths);
        QCOMPARE(m.pairNames(), names);
        QCOMPARE(m.list()->count(), 5);
        for (int row = 0; row < 5; ++row) {
            QListWidgetItem *item = m.list()->item(row);
            QCOMPARE(m.body()->itemPairs()[row].first, item);
            QCOMPARE(item->data(Qt::UserRole).toInt(), row);
            QCOMPARE(item->data(COpenFileDlg::NameRole).toString(), elideText(names[row], 150, m.body()->nameFont()));
            // The figures have to move with the collection: after a swap row 0 shows the 2 items
            // of Oceania.
            QCOMPARE(item->text(), QStringLiteral("\nItems: %1\nSize: %2").arg(m_counts[order[row]]).arg(fileSizeText(paths[row])));
        }
        // The settings file is not written by a move.
        QCOMPARE(readAll(m.settings.localDataPath() + "/zntset.cfg"), settingsFile);
    }

    // A later rebuild reuses the cards, but a card whose collection left the list before it
    // shows the collection now in its place, and no card outlives the entries.
    void rebuildAfterAFileVanished()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << writeCollection(dir.path(), QString("c%1").arg(i), QString("Coll %1").arg(i), i + 1, QImage());
        Manager m(paths);
        m.body()->reloadList();
        QListWidgetItem *first = m.list()->item(0);
        QVERIFY(QFile::remove(paths[1]));
        m.body()->reloadList();
        QCOMPARE(m.entryPaths(), QStringList({paths[0], paths[2]}));
        QCOMPARE(m.list()->count(), 2);
        // The same pointer shows that the card was reused. The card in row 1 belonged to Coll 1
        // before and must now show Coll 2 with its 3 items.
        QCOMPARE(m.list()->item(0), first);
        QCOMPARE(m.pairNames(), QStringList({"Coll 0", "Coll 2"}));
        QCOMPARE(m.list()->item(1)->text(), QStringLiteral("\nItems: 3\nSize: %1").arg(fileSizeText(paths[2])));
        QCOMPARE(m.list()->item(1)->data(COpenFileDlg::NameRole).toString(), QStringLiteral("Coll 2"));
    }

    // A file named twice in the recent list (another spelling, as an open through a link or a
    // folder path with "//" or ".." leaves it) is one card; every card shows its own file's
    // figures on each rebuild, not only the card opened last.
    void eachFileListedOnceWithItsOwnFigures()
    {
        QTemporaryDir dir;
        const QString a = writeCollection(dir.path(), "a", "Alpha", 1, QImage());
        const QString b = writeCollection(dir.path(), "b", "Beta", 2, QImage());
        // The folder has to exist, because a path through sub/.. may not resolve on disk without
        // it.
        QDir().mkpath(dir.path() + "/sub");
        const QString aAgain = dir.path() + "/sub/../a.znt";
        const QString aDoubled = dir.path() + "//a.znt";
        Manager m({a, b, aAgain, aDoubled});
        m.body()->reloadList();
        // The first spelling wins and keeps its place, and the recent documents are cut to the
        // same two paths.
        QCOMPARE(m.entryPaths(), QStringList({a, b}));
        QCOMPARE(m.list()->count(), 2);
        QCOMPARE(m.settings.recentDocuments, QStringList({a, b}));

        // Both collections change; a third one joins in front, as a Save as under a new name
        // and a reordered list would leave it.
        QCOMPARE(writeCollection(dir.path(), "a", "Alpha", 5, QImage()), a);
        QCOMPARE(writeCollection(dir.path(), "b", "Beta", 7, QImage()), b);
        const QString c = writeCollection(dir.path(), "c", "Gamma", 3, QImage());
        // Gamma in front moves the others down a row, so a card that kept its old text would show
        // the wrong name or count.
        m.settings.recentDocuments = QStringList({c, a, b});
        m.body()->reloadList();
        const QList<std::pair<QString, int>> expected{{"Gamma", 3}, {"Alpha", 5}, {"Beta", 7}};
        QCOMPARE(m.list()->count(), 3);
        for (int row = 0; row < 3; ++row) {
            QListWidgetItem *card = m.list()->item(row);
            QCOMPARE(card->data(COpenFileDlg::NameRole).toString(), expected.at(row).first);
            // The line break ends the number, so an expected 3 is not met by a longer number such
            // as 30.
            QVERIFY2(card->text().contains(QStringLiteral("Items: %1\n").arg(expected.at(row).second)),
                     qPrintable(card->text()));
            QCOMPARE(card->data(COpenFileDlg::EntryIndexRole).toInt(), row);
        }
        // A double click on a card opens that card's file.
        SeamAnswers seam;
        // Row 2 holds Beta only since the shift, so the chosen path shows that the card's entry
        // index is up to date.
        m.body()->OnThumbItemDoubleClicked(m.list()->item(2));
        QCOMPARE(m.body()->result(), 2);
        QCOMPARE(m.body()->chosenPath(), b);
    }

    // The row opened last gets its counts again on the next rebuild.
    void lastOpenedRowIsRewritten()
    {
        QTemporaryDir dir;
        const QString path = writeCollection(dir.path(), "grow", "Growing", 1, QImage());
        Manager m({path});
        m.body()->reloadList();
        SeamAnswers seam;
        m.body()->OnThumbItemDoubleClicked(m.list()->item(0));
        // The double click records the row and sets the result in one go. The rebuild below then
        // has to rewrite that row's card, whose count goes from 1 to 4.
        QCOMPARE(m.body()->lastOpenedRow(), 0);
        QCOMPARE(m.body()->result(), 2);
        QCOMPARE(writeCollection(dir.path(), "grow", "Growing", 4, QImage()), path);
        m.body()->reloadList();
        QCOMPARE(m.list()->item(0)->text(), QStringLiteral("\nItems: 4\nSize: %1").arg(fileSizeText(path)));
    }

    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("contentHeight");
        // Five cards in two columns need three grid rows: 3 x 93 + 30 = 309. Each grid row takes
        // 93 px, and 30 px are added once.
        QTest::newRow("800: two columns, three rows") << 800 << 2 << 93 * 3 + 30;
        QTest::newRow("1100: three columns, two rows") << 1100 << 3 << 93 * 2 + 30;
        QTest::newRow("1400: five columns, one row") << 1400 << 5 << 93 + 30;
        // 200 px do not hold a card of 242, yet one column remains, and its five rows make 495.
        QTest::newRow("narrower than a card: one column") << 200 << 1 << 93 * 5 + 30;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, contentHeight);
        Manager m(m_collections);
        m.body()->reloadList();
        // The window is not shown, so Qt holds the resize event back. The call without arguments
        // lays the cards out at once for the new size.
        m.body()->resize(width, 530);
        m.body()->resize();
        QCOMPARE(m.list()->itemsPerRow(), columns);
        QCOMPARE(m.body()->contentWidget()->height(), contentHeight);
        QCOMPARE(m.body()->scrollArea()->height(), 530 - 95);
    }

    // Moving the selection a grid row down or up scrolls just enough to show its card; twenty
    // cards in two columns are ten rows of 93 px behind a view of 435 px.
    void keepSelectedCardInView_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expected");
        // For "down" the number is the grid row moved to. Row 2 ends at 3 x 93 = 279, inside the
        // view of 435 px, so the bar stays at 0.
        QTest::newRow("down, still in view") << "down" << 0 << 2 << 0;
        // Grid row 5 ends at 558, so the bar goes to 558 - 435 + 20 = 143, leaving 20 px under the
        // card.
        QTest::newRow("down, below the view") << "down" << 0 << 5 << 6 * 93 - 435 + 20;
        // Grid row 2 starts at 186, above the view that begins at 300, and is brought to the top
        // edge without a margin.
        QTest::newRow("down, above the view") << "down" << 300 << 2 << 2 * 93;
        // For "up" the target is two less than the number: 8 leads to grid row 6, which ends at
        // 651, and 651 - 435 + 20 = 236. In the next case 3 leads to grid row 1, which starts at
        // 93.
        QTest::newRow("up, below the view") << "up" << 0 << 8 << 6 * 93 + 93 - 435 + 20;
        QTest::newRow("up, above the view") << "up" << 300 << 3 << 93;
        QTest::newRow("up, in view") << "up" << 100 << 4 << 100;
        // Up from the first column (card 8): the card above is one grid row up, not two.
        QTest::newRow("Up key from the first column") << "key up" << 400 << 8 << 3 * 93;
    }
    void keepSelectedCardInView()
    {
        QFETCH(QString, move);
        QFETCH(int, start);
        QFETCH(int, row);
        QFETCH(int, expected);
        // Twenty files: a file named twice is listed once.
        QTemporaryDir copies;
        QStringList twenty = m_collections;
        for (int copy = 1; copy < 4; ++copy) {
            for (const QString &path : qAsConst(m_collections)) {
                // The copy number in front keeps the names apart. Three rounds over five files add
                // 15 paths to the first 5.
                const QString to = copies.filePath(QStringLiteral("%1-%2").arg(copy).arg(QFileInfo(path).fileName()));
                QVERIFY(QFile::copy(path, to));
                twenty << to;
            }
        }
        Manager m(twenty);
        m.body()->reloadList();
        QCOMPARE(m.list()->count(), 20);
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        QScrollBar *bar = m.body()->scrollArea()->verticalScrollBar();
        // Ten grid rows make 960 px of content and a maximum of 960 - 435 = 525. Waiting for it
        // ensures that start values up to 400 are not cut by a range that is still being set up.
        QTRY_VERIFY(bar->maximum() >= 500);
        QCOMPARE(m.body()->scrollArea()->height(), 435);
        bar->setValue(start);
        if (move == "down") {
            emit m.list()->signalSelectedRowDown(row);
        } else if (move == "up") {
            emit m.list()->signalSelectedRowUp(row);
        } else {
            // Card 8 stands in grid row 4, so the key leads to grid row 3 at 279, above the start
            // of 400.
            m.list()->setCurrentRow(row);
            QTest::keyClick(m.list(), Qt::Key_Up);
        }
        QCOMPARE(bar->value(), expected);
    }

    // The selection writes the file's name and image folder into an empty document and shows
    // the file's date; a file gone since the rebuild shows dots.
    void selectingACollection()
    {
        QTemporaryDir dir;
        const QString kept = writeCollection(dir.path(), "kept", "Kept", 1, QImage());
        const QString gone = writeCollection(dir.path(), "gone", "Gone", 1, QImage());
        Manager m({kept, gone});
        m.body()->reloadList();
        m.list()->setCurrentRow(0);
        m.body()->onSelectItem();
        QCOMPARE(m.doc.currentFileName(), QStringLiteral("kept.znt"));
        QCOMPARE(m.store.imageSettings.imagesPath(), dir.path() + "/kept/");
        QCOMPARE(m.body()->modifiedText(), QFileInfo(kept).lastModified().toString("MM/dd/yyyy"));
        // Removed after the rebuild, so the card is still listed while its file has no date to
        // show.
        QVERIFY(QFile::remove(gone));
        m.list()->setCurrentRow(1);
        m.body()->onSelectItem();
        QCOMPARE(m.body()->modifiedText(), QStringLiteral("......"));
        // Selecting the missing file leaves the document alone: the name from the first selection
        // stays.
        QCOMPARE(m.doc.currentFileName(), QStringLiteral("kept.znt"));
    }

    void browseAddsCollections_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("added");
        QTest::newRow("one collection") << QStringList{"Europe"} << 1;
        QTest::newRow("two collections") << QStringList{"Europe", "Asia"} << 2;
        QTest::newRow("cancelled") << QStringList() << 0;
        QTest::newRow("names of four characters or fewer") << QStringList{"/a.z", ""} << 0;
    }
    void browseAddsCollections()
    {
        QFETCH(QStringList, chosen);
        QFETCH(int, added);
        for (QString &c : chosen) {
            // Known names become full paths; the short strings are not found in m_names and reach
            // the manager unchanged.
            const int i = m_names.indexOf(c);
            if (i >= 0)
                c = m_collections[i];
        }
        Manager m({m_collections[4]});
        m.body()->reloadList();
        SeamAnswers seam;
        seam.files = chosen;
        m.body()->OnBrowse();
        QCOMPARE(seam.requests, QStringList{"openFiles:Add DataBase"});
        QCOMPARE(m.body()->entries().size(), 1 + added);
        QCOMPARE(m.list()->count(), 1 + added);
        // Added collections are in the settings file at once.
        CAppSettings stored;
        // A second settings object reads from disk, since m.settings would show the added paths
        // even if they had not been saved.
        stored.loadSettings();
        for (const QString &c : chosen) {
            if (c.size() > 4)
                QVERIFY2(stored.recentDocuments.contains(c), qPrintable(c));
        }
    }

    // A preload followed at once by an added collection: the rebuild on the GUI thread waits
    // for the read under way, nothing deadlocks, and the older background result, delivered
    // afterwards, does not replace the newer list.
    void backgroundResultOlderThanABrowseIsDropped()
    {
        // Declared first and so destroyed last, the watchdog also covers the manager's
        // destruction.
        Watchdog watchdog(120);
        Manager m({m_collections[0], m_collections[1]});
        SeamAnswers seam;
        seam.files = QStringList{m_collections[2]};
        // The preload starts with two paths, and the browse adds the third before its result is
        // delivered. That result, if applied later, would cut the list back to two.
        m.body()->preloadDBPreviews();
        m.body()->OnBrowse();
        const QStringList expected{m_collections[0], m_collections[1], m_collections[2]};
        QCOMPARE(m.entryPaths(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!m.body()->isPreloadRunning(), 30000);
        // Let the finished task's delivery through.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        QCOMPARE(m.entryPaths(), expected);
        QCOMPARE(m.list()->count(), 3);
    }

    // A second preload while one runs is dropped; either way exactly one list is built.
    void onePreloadAtATime()
    {
        Watchdog watchdog(120);
        Manager m(m_collections);
        QSignalSpy rebuilt(m.body(), &COpenFileDlg::needRepaintColicon);
        m.body()->preloadDBPreviews();
        m.body()->preloadDBPreviews();
        // The task can end before its list is built on the GUI thread, so the wait covers both the
        // task and the signal.
        QTRY_VERIFY_WITH_TIMEOUT(!m.body()->isPreloadRunning() && rebuilt.count() >= 1, 30000);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(m.entryPaths(), m_collections);
    }

    // The start page comes up on the open collection, whether its list is built while the
    // collection is open or was built before; Backup and Delete then act on that collection.
    void openCollectionIsHighlighted_data()
    {
        QTest::addColumn<bool>("builtBefore");
        QTest::addColumn<int>("opened");
        QTest::newRow("list built while open") << false << 3;
        QTest::newRow("list built before, another card highlighted") << true << 4;
    }
    void openCollectionIsHighlighted()
    {
        QFETCH(bool, builtBefore);
        QFETCH(int, opened);
        QTemporaryDir target;
        Manager m(m_collections);
        if (builtBefore) {
            m.body()->reloadList();
            // Another card is highlighted first, so the checks show the highlight moving and not a
            // second one being added.
            m.list()->setCurrentRow(1);
        }
        // Reading fills the document's content. Folder and file name are set separately, and
        // together they name the file whose card is to be highlighted.
        QCOMPARE(readCollectionFile(m_collections[opened], m.doc), 0);
        m.doc.setCurrentFolder(folder());
        m.doc.setCurrentFileName(m_names[opened] + ".znt");
        // With a list built before, only the highlight has to move; in the other case the rebuild
        // itself has to find the open collection.
        if (builtBefore)
            QVERIFY(m.body()->selectOpenCollection());
        else
            m.body()->reloadList();
        QCOMPARE(m.list()->currentRow(), opened);
        const QList<QListWidgetItem *> highlighted = m.list()->selectedItems();
        // Current row, selected cards and selectedIndex() are asked separately, as each could
        // point to a different card.
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(m.list()->row(highlighted.first()), opened);
        QCOMPARE(m.body()->selectedIndex(), opened);

        SeamAnswers seam;
        seam.folder = target.path();
        m.body()->manualBackupNow();
        const QStringList made = QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.first().startsWith(m_names[opened] + "_"), qPrintable(made.first()));

        seam.questionResult = -1;
        seam.requests.clear();
        m.body()->OnDelete();
        QCOMPARE(seam.requests, QStringList{deleteQuestion(m_names[opened] + " stamps", m_collections[opened])});
    }

    void manualBackup_data()
    {
        QTest::addColumn<bool>("chooseFolder");
        QTest::newRow("folder chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void manualBackup()
    {
        QFETCH(bool, chooseFolder);
        QTemporaryDir target;
        Manager m({m_collections[0]});
        m.body()->reloadList();
        SeamAnswers seam;
        seam.folder = chooseFolder ? target.path() : QString();
        m.body()->manualBackupNow();
        QCOMPARE(seam.requests, QStringList{"folder:Backup"});
        // The backup is a folder whose name starts with the collection's name and ends in .znt0.
        // After a cancel the target folder stays empty.
        const QStringList made = QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), chooseFolder ? 1 : 0);
        if (chooseFolder)
            QVERIFY2(made.first().startsWith("Europe_") && made.first().endsWith(".znt0"), qPrintable(made.first()));
    }

    void help_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("manual address set") << "https://manual.example/zentari";
        QTest::newRow("no address") << QString();
    }
    void help()
    {
        QFETCH(QString, address);
        Manager m({});
        m.settings.setAddress(CAppSettings::kManualAddress, address);
        QList<QUrl> opened;
        // The handler catches the address so that no browser starts. Returning true reports it as
        // opened, and the test expects no message box then.
        UrlOpener::install([&](const QUrl &url) {
            opened << url;
            return true;
        });
        SeamAnswers seam;
        m.body()->onHelp();
        UrlOpener::install(UrlOpener::Handler());
        // Without an address the guide shipped in the data folder opens.
        const QUrl guide = QUrl::fromLocalFile(m.settings.dataFolder + "guide/index.html");
        QCOMPARE(opened, QList<QUrl>{address.isEmpty() ? guide : QUrl(address)});
        QVERIFY(seam.requests.isEmpty());
    }

    void newAsksForANewCollection()
    {
        Manager m(m_collections);
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        m.body()->OnNew();
        // Result 1 asks for a new collection, where 2 stands for opening one; both close the
        // window.
        QCOMPARE(m.body()->result(), 1);
        QVERIFY(!m.win->isVisible());
    }
};

ZT_TEST_WIDGETS_MAIN(TestOpenFileDlg)
#include "tst_openfiledlg.moc"
