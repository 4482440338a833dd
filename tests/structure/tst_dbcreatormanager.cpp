// The "Create New" chooser: which action hands what to the controller, and when closing it
// brings the database manager back.
#include "CAppSettings.h"
#include "CDBCreatorManager.h"
#include "CDBCreatorManagerWin.h"
#include "CollectionFile.h"
#include "ModalSeam.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Answers the file chooser with `path` and every box; remembers both.
struct ChooserSeam
{
    // Read at the moment of the request, so a test can change it between two clicks. Left empty,
    // it acts as a cancelled chooser.
    QString path;
    QStringList choosers; // caption|folder|filter
    QStringList boxes;    // title|text
    ModalSeam::Handler previous;

    // The handler captures this object's address, so the seam must stay where it was built for as
    // long as it is installed.
    ChooserSeam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("openFile")) {
                choosers << r.title + "|" + r.directory + "|" + r.filter;
                a.path = path;
            } else {
                boxes << r.title + "|" + r.text;
            }
            return a;
        });
    }
    // Puts the earlier handler back, so that no later request reaches a seam that is gone.
    ~ChooserSeam() { ModalSeam::install(previous); }
};

// The controller's side: its template members and what the chooser asked of it, with the
// chooser's reopen flag as it stood at each request.
struct Controller
{
    // Handed to the window as its controller and used as the context of the connections, which end
    // when it is destroyed.
    QWidget widget;
    QByteArray templateBytes;
    QList<TemplateImageFile> templateFiles;
    QStringList asked;

    // Opens the chooser wired to this object and gives the window to the caller. The window's body
    // keeps pointers to templateBytes and templateFiles, so the Controller has to outlive it; the
    // tests declare it first for that reason.
    std::unique_ptr<CDBCreatorManagerWin> open(CAppSettings *settings)
    {
        auto win = std::make_unique<CDBCreatorManagerWin>(nullptr, settings, &widget);
        CDBCreatorManager *body = win->body;
        body->templateFileData = &templateBytes;
        body->templateImages = &templateFiles;
        // Evaluated when a signal arrives, not when it is connected. An entry reads "browse
        // reopen" if the flag is still set at that moment and plain "browse" if it has been
        // lowered, which is what the tests expect.
        const auto flag = [body] { return body->reopenManagerOnClose ? QString(" reopen") : QString(); };
        QObject::connect(body, &CDBCreatorManager::loadTemplateRequested, &widget,
                         [this, flag] { asked << "browse" + flag(); });
        QObject::connect(body, &CDBCreatorManager::newDocRequested, &widget, [this, flag](bool isTemlate) {
            asked << (isTemlate ? "template" : "standard") + flag();
        });
        // Recorded without the flag, since this request is itself the sign that the manager is to
        // come back.
        QObject::connect(win.get(), &CDBCreatorManagerWin::managerRequested, &widget, [this] { asked << "manager"; });
        // Shown here because the tests tell an open chooser from a closed one by isVisible().
        win->show();
        return win;
    }
};

} // namespace

// Tests share one settings object but start with a new temporary directory and no template
// address, both arranged by init().
class TestDBCreatorManager : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;
    // Held by pointer so that init() can replace it; replacing it deletes the previous test's
    // directory and files.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString dir() const { return m_dir->path(); }

    // dir/Col/Coins.znt with its image folder Col/Coins: two pictures, other files, a subfolder.
    QString writeCoins()
    {
        const QString path = writeStringCollection(dir() + "/Col", "Coins", 3);
        const QString images = dir() + "/Col/Coins/";
        QDir().mkpath(images + "sub");
        // The two .jpg files directly in the folder are the ones a template should take. The text
        // file, the .png, the picture in the subfolder and the one beside the folder are there to
        // be passed over.
        writeAll(images + "img00000001.jpg", "first");
        writeAll(images + "cover.jpg", "cover");
        writeAll(images + "notes.txt", "notes");
        writeAll(images + "thumb.png", "png");
        writeAll(images + "sub/img00000002.jpg", "nested");
        writeAll(dir() + "/Col/Coins.jpg", "beside");
        return path;
    }

private slots:
    void initTestCase() { settings = new CAppSettings(this); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The settings outlive a single test, so an address left by browseNeedsSite() has to be
        // cleared here.
        settings->setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), QString());
    }

    void layout()
    {
        Controller c;
        auto win = c.open(settings);
        QCOMPARE(win->windowTitle(), QString("Create New"));
        QCOMPARE(win->size(), QSize(604, 180));
        QCOMPARE(win->body->controller, &c.widget);
        const QList<QToolButton *> buttons{win->body->webButton, win->body->standardButton, win->body->existingButton};
        const QStringList texts{"Browse On-line Templates", "Generate standard Template", "Use existing DB as Template"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(buttons.at(i)->text(), texts.at(i));
            // The left edges are 16, 212 and 408. With a width of 180 that leaves gaps of 16, and
            // the last button ends at 588, again 16 short of the window's 604.
            QCOMPARE(buttons.at(i)->geometry(), QRect(16 + 196 * i, 35, 180, 128));
            QCOMPARE(buttons.at(i)->iconSize(), QSize(64, 64));
        }
    }

    // The browse button is always there to click, with a tooltip. Without a template site a
    // click says so and the chooser stays open for another choice; with one it hands over to
    // the controller's browser.
    void browseNeedsSite_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("browses");
        QTest::newRow("unset") << "" << false;
        // An address that is set but is not a web one gets the same message as none at all.
        QTest::newRow("not a web address") << "file:///srv/templates" << false;
        QTest::newRow("set") << "http://templates.example" << true;
    }

    void browseNeedsSite()
    {
        QFETCH(QString, site);
        QFETCH(bool, browses);
        settings->setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), site);
        ChooserSeam seam;
        Controller c;
        auto win = c.open(settings);
        QVERIFY(win->body->webButton->isEnabled());
        QVERIFY(!win->body->webButton->toolTip().isEmpty());
        win->body->webButton->click();
        // The plain "browse" also shows that the reopen flag was down when the request went out;
        // otherwise the entry would end in " reopen".
        QCOMPARE(c.asked, browses ? QStringList{"browse"} : QStringList());
        QCOMPARE(seam.boxes, browses ? QStringList()
                                     : QStringList{"Message|No address is configured for the on-line templates."});
        QCOMPARE(win->isVisible(), !browses);
        // The flag must be up again after either outcome, so that a later plain close still brings
        // the manager back.
        QVERIFY(win->body->reopenManagerOnClose);
    }

    // An action closes the chooser without bringing the manager back; its close button does.
    void closingBringsManagerBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("close button") << "close" << QStringList{"manager"};
        QTest::newRow("standard structure") << "standard" << QStringList{"standard"};
        // The seam's path is empty here, so the chooser counts as cancelled and the close that
        // follows must still ask for the manager.
        QTest::newRow("cancelled choice, then close") << "cancel" << QStringList{"manager"};
    }

    void closingBringsManagerBack()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, asked);
        ChooserSeam seam;
        Controller c;
        auto win = c.open(settings);
        if (action == "standard") {
            win->body->standardButton->click();
        } else {
            if (action == "cancel") {
                win->body->existingButton->click();
                // A cancelled choice leaves the window open and sends nothing, which is checked
                // before the close adds its own entry.
                QVERIFY(win->isVisible());
                QVERIFY(c.asked.isEmpty());
            }
            win->close();
        }
        QVERIFY(!win->isVisible());
        QCOMPARE(c.asked, asked);
        QVERIFY(win->body->reopenManagerOnClose);
    }

    void existingCollection()
    {
        const QString path = writeCoins();
        ChooserSeam seam;
        seam.path = path;
        Controller c;
        auto win = c.open(settings);
        win->body->existingButton->click();

        // A single entry means the chooser was opened once; it starts in the documents folder with
        // the collection filter.
        QCOMPARE(seam.choosers, QStringList{"Add DataBase|" + settings->documentsFolder() + "|Zentari Files(*.znt)"});
        QCOMPARE(c.templateBytes, readAll(path));
        // The pictures are expected in name order, cover before img00000001, although writeCoins()
        // writes them the other way round.
        QCOMPARE(c.templateFiles,
                 (QList<TemplateImageFile>{{"cover.jpg", "cover"}, {"img00000001.jpg", "first"}}));
        QCOMPARE(c.asked, QStringList{"template"});
        QVERIFY(!win->isVisible());
        QVERIFY(seam.boxes.isEmpty());
        QVERIFY(win->body->reopenManagerOnClose);
    }

    void missingImageFolder()
    {
        const QString path = writeStringCollection(dir() + "/Col", "Solo", 1);
        ChooserSeam seam;
        seam.path = path;
        Controller c;
        // A picture left from an earlier attempt must go even though this collection has no image
        // folder to replace it with.
        c.templateFiles = {{"img00000009.jpg", "from before"}};
        auto win = c.open(settings);
        win->body->slotOpenTemplate();
        QCOMPARE(c.templateBytes, readAll(path));
        QVERIFY(c.templateFiles.isEmpty());
        QCOMPARE(c.asked, QStringList{"template"});
    }

    // Each attempt starts from empty members; an answer that names no collection file keeps
    // the chooser open with nothing handed over.
    void refusedChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("boxes");
        const QStringList cantOpen{"Error|Can't open file!"};
        QTest::newRow("cancelled") << "" << QStringList();
        // Four characters are no more than the bare extension, so this is treated like a cancelled
        // choice, without an error box.
        QTest::newRow("four characters") << ".znt" << QStringList();
        QTest::newRow("missing file") << "missing.znt" << cantOpen;
        QTest::newRow("not a collection") << "garbage.znt" << cantOpen;
        QTest::newRow("empty file") << "empty.znt" << cantOpen;
        // Holds the first 16 bytes of a real collection, so the file begins correctly but cannot
        // be read to its end.
        QTest::newRow("cut collection") << "cut.znt" << cantOpen;
        QTest::newRow("folder") << "folder.znt" << cantOpen;
    }

    void refusedChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, boxes);
        writeAll(dir() + "/garbage.znt", "this is no collection at all, only text");
        writeAll(dir() + "/empty.znt", QByteArray());
        writeAll(dir() + "/cut.znt", readAll(writeCoins()).left(16));
        QDir().mkpath(dir() + "/folder.znt");
        // The garbage file gets an image folder of its own, so the check for empty templateFiles
        // also covers pictures picked up beside a refused collection.
        QDir().mkpath(dir() + "/garbage");
        writeAll(dir() + "/garbage/img00000001.jpg", "picture");

        ChooserSeam seam;
        // Names longer than four characters become paths in the temporary directory. The empty
        // answer and ".znt" are passed as they are, since a directory in front would make them
        // long enough to count as a choice.
        seam.path = choice.size() > 4 ? dir() + "/" + choice : choice;
        Controller c;
        // Old contents are planted to show that a refused or cancelled attempt empties both
        // members.
        c.templateBytes = "an earlier attempt";
        c.templateFiles = {{"img00000009.jpg", "from before"}};
        auto win = c.open(settings);
        win->body->existingButton->click();

        QCOMPARE(seam.boxes, boxes);
        QVERIFY(c.templateBytes.isEmpty());
        QVERIFY(c.templateFiles.isEmpty());
        QVERIFY(c.asked.isEmpty());
        QVERIFY(win->isVisible());
        QVERIFY(win->body->reopenManagerOnClose);

        // A second attempt with a good file goes through.
        seam.path = writeCoins();
        win->body->existingButton->click();
        QCOMPARE(c.asked, QStringList{"template"});
        // Exactly the two pictures of Coins: nothing from the refused attempt was carried over.
        QCOMPARE(c.templateFiles.size(), 2);
    }

    // Enter and Return choose nothing; Escape leaves as the close button does, bringing the
    // database manager back.
    void keysDoNotChoose()
    {
        Controller c;
        auto win = c.open(settings);
        // The keys go to the window itself, as they would if no button had taken them.
        for (int key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(win.get(), Qt::Key(key));
        QVERIFY(win->isVisible());
        QVERIFY(c.asked.isEmpty());
        QTest::keyClick(win.get(), Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QCOMPARE(c.asked, QStringList{"manager"});
    }
};

ZT_TEST_WIDGETS_MAIN(TestDBCreatorManager)
#include "tst_dbcreatormanager.moc"
