/*
 * Runs the controller, CCollector, against a throwaway home folder and checks what it leaves on
 * disk and how it lays out its widgets. The file cases let one controller live and die, then read
 * the home folder back through helpers that build the expected paths. Most of what they compare is
 * known only after the destructor has run, because the settings are read back from disk. The
 * layout cases keep a controller alive, show it and compare geometry in its own coordinates.
 * Before each case and each data row the home folder is emptied and the program path set again, so
 * no case depends on another.
 */
#include <QtTest>

#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "COpenFileDlgWin.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "TestFiles.h"
#include "WebProfileFiles.h"
#include "ZtTestEnvironment.h"

#include <QDirIterator>
#include <QHBoxLayout>
#include <QPointer>
#include <QSplitter>

#include <memory>

namespace {

const char kDocs[] = "/Documents/Orvane Zentari Docs";
// Despite its suffix this is a folder: the layout templates such as default.html lie inside it.
const char kTemplates[] = "/OrvaneZT/templatePreview3.znt";
// ZT_TEST_DATA has to be a string literal, since it is joined to the text after it at compile
// time.
const char kShippedTemplates[] = ZT_TEST_DATA "/templates/templatePreview";

QString home() { return QDir::homePath(); }
QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }
QString docs() { return home() + QLatin1String(kDocs); }
QString templates() { return dataHome() + QLatin1String(kTemplates); }
QString desktopFile() { return dataHome() + "/applications/zentari.desktop"; }
QString mimePackage() { return dataHome() + "/mime/packages/zentari.xml"; }

// Back to a home folder as the test environment made it: no settings, no copies.
void wipeHome()
{
    // This deletes everything below home(), so it may run only after initTestCase() has checked
    // where home() points. mkpath() then makes the home folder itself again along with the four
    // folders.
    QDir(home()).removeRecursively();
    for (const char *d : {"/.local/share", "/.config", "/.cache", "/Documents"})
        QDir().mkpath(home() + QLatin1String(d));
}

// Every file under the home folder, relative to it, with its modification time.
QMap<QString, QDateTime> homeFiles()
{
    // The modification times are part of the result, so comparing two of these maps shows a file
    // rewritten with the same bytes as well as one added or removed. QDir::Hidden is needed for
    // the walk to enter .local and .config. Only files are listed, so an empty folder goes
    // unnoticed.
    QMap<QString, QDateTime> files;
    QDirIterator it(home(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Entries recognised as the web engine's profile are left out, so they can neither upset a
        // before and after comparison nor count as unexpected files.
        if (isWebEngineProfileEntry(it.filePath()))
            continue;
        files.insert(QDir(home()).relativeFilePath(it.filePath()), it.fileInfo().lastModified());
    }
    return files;
}

// One whole run of the program as far as files go: the controller is built and, at the closing
// brace, destroyed, which also stores the settings.
void start()
{
    CCollector c(nullptr);
}

// Reads the settings file into a fresh object, so a test sees what was stored and not what a
// living controller holds. Call it once the controller is gone. The caller owns the result.
std::unique_ptr<CAppSettings> storedSettings()
{
    auto s = std::make_unique<CAppSettings>();
    s->loadSettings();
    return s;
}

// A fixed moment in whole seconds, far from any time a test could write a file. A file still
// bearing it after a start was not written by that start.
const QDateTime kLongAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// ReadWrite opens the file without emptying it, and setFileTime() needs it open. A failed QVERIFY
// returns from this helper only: the case is marked failed, but the caller goes on.
void backdate(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
}

} // namespace

// The program path and the deferred start switch are static in CCollector and outlive a single
// controller. That is why init() sets the path anew each time, while the switch is set once for
// the whole run.
class TestCollector : public QObject
{
    Q_OBJECT

private slots:
    // When a check fails here, Qt Test runs none of the cases, and so init() never gets to empty
    // the folder.
    void initTestCase()
    {
        // The deferred start would open the database manager, which these cases do not answer.
        CCollector::setDeferredStartEnabled(false);
        // The tests empty the home folder between cases: never a real one.
        QVERIFY2(home().contains("/zt-test-"), qPrintable(home()));
        // The controller takes its shipped files from the same tree the cases read for their
        // expected contents.
        qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
    }

    // Runs before every data row too, so each row of a data-driven case begins as a first start.
    void init()
    {
        wipeHome();
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
    }

    // Starts with two documents already in the folder: one whose name clashes with a sample and
    // one of the user's own. The first must keep its contents, and both must end up among the
    // recent documents.
    void firstStartCopiesSamples()
    {
        // A same-named document of the user's is kept; every ".znt" there is listed.
        QVERIFY(writeAll(docs() + "/Stamps.znt", "the user's own stamps"));
        QVERIFY(writeAll(docs() + "/Mine.znt", "mine"));
        QVERIFY(!QFile::exists(dataHome() + "/zntset.cfg"));
        {
            // The inner block ends the controller's life before the files are checked. While it
            // lives, its firstStart is still true; the stored value read further down must be
            // false.
            CCollector c(nullptr);
            QVERIFY(c.settings->firstStart);
            QVERIFY(QFile::exists(dataHome() + "/zntset.cfg"));
            QCOMPARE(c.stat->entries().first().text, QString("Starting Orvane Zentari..."));
        }
        QCOMPARE(readAll(docs() + "/Stamps.znt"), QByteArray("the user's own stamps"));
        QCOMPARE(readAll(docs() + "/Coins.znt"), readAll(ZT_TEST_DATA "/samples/Coins.znt"));
        QCOMPARE(readAll(docs() + "/notes.txt"), readAll(ZT_TEST_DATA "/samples/notes.txt"));

        auto s = storedSettings();
        QVERIFY(!s->firstStart);
        for (const char *name : {"Coins.znt", "Stamps.znt", "Mine.znt"})
            QVERIFY2(s->recentDocuments.contains(docs() + "/" + name), name);
        // notes.txt is copied with the samples but is no ".znt" file, so it must stay off the
        // list.
        QVERIFY(!s->recentDocuments.contains(docs() + "/notes.txt"));
    }

    // Deletes one sample after the first start and takes the snapshot only then. A second start
    // that brought Coins.znt back, or rewrote any other file, would make the maps differ.
    void secondStartCopiesNothing()
    {
        start();
        QFile::remove(docs() + "/Coins.znt");
        auto before = homeFiles();
        // The settings file may be written at each start, so it is taken out of both maps. On the
        // later map the removal is verified as well, which proves that the file still exists.
        before.remove(".local/share/zntset.cfg");
        {
            CCollector c(nullptr);
            QVERIFY(!c.settings->firstStart);
        }
        auto after = homeFiles();
        QVERIFY(after.remove(".local/share/zntset.cfg"));
        QCOMPARE(after, before);
    }

    // parser.prs is the marker: its absence makes the next start copy the parsers again. The
    // edited catalogue.prs shows that this copy fills gaps and does not overwrite what is there.
    void parsersCopiedBackWhenMarkerMissing()
    {
        start();
        const QString parsers = dataHome() + "/OrvaneZT/";
        QCOMPARE(readAll(parsers + "parser.prs"), readAll(ZT_TEST_DATA "/templates/parsers/parser.prs"));
        QVERIFY(writeAll(parsers + "catalogue.prs", "// edited by the user"));
        QVERIFY(QFile::remove(parsers + "parser.prs"));
        start();
        QCOMPARE(readAll(parsers + "parser.prs"), readAll(ZT_TEST_DATA "/templates/parsers/parser.prs"));
        QCOMPARE(readAll(parsers + "catalogue.prs"), QByteArray("// edited by the user"));
    }

    // The refresh flag is kept in the settings file, so after the first start a user's
    // edit of a shipped template survives unless the flag is set again or a shipped name
    // has gone missing; the user's own templates always stay.
    void previewTemplates_data()
    {
        QTest::addColumn<bool>("setFlag");
        QTest::addColumn<bool>("removeShipped");
        QTest::addColumn<bool>("editKept");
        QTest::newRow("flag set: edit replaced") << true << false << false;
        QTest::newRow("flag clear, names present: nothing") << false << false << true;
        // The missing cards.html sets off a copy of the whole set, so the edited default.html is
        // replaced too although the flag is clear.
        QTest::newRow("a shipped name missing: copy") << false << true << false;
    }

    void previewTemplates()
    {
        QFETCH(bool, setFlag);
        QFETCH(bool, removeShipped);
        QFETCH(bool, editKept);
        const QByteArray shippedDefault = readAll(QString(kShippedTemplates) + "/default.html");
        const QByteArray shippedCards = readAll(QString(kShippedTemplates) + "/cards.html");
        start();
        QCOMPARE(readAll(templates() + "/default.html"), shippedDefault);
        QCOMPARE(readAll(templates() + "/cards.html"), shippedCards);
        QVERIFY(!storedSettings()->installLayoutTemplates);

        QVERIFY(writeAll(templates() + "/default.html", "<html>edited</html>"));
        QVERIFY(writeAll(templates() + "/mine.html", "<html>mine</html>"));
        if (removeShipped)
            QVERIFY(QFile::remove(templates() + "/cards.html"));
        if (setFlag) {
            // Loads the stored settings before changing the flag, so the other values go back as
            // they were read. The controller started next finds the flag in the file.
            auto s = storedSettings();
            s->installLayoutTemplates = true;
            QVERIFY(s->saveSettings());
        }
        start();
        QCOMPARE(readAll(templates() + "/default.html"), editKept ? QByteArray("<html>edited</html>") : shippedDefault);
        QCOMPARE(readAll(templates() + "/cards.html"), shippedCards);
        QCOMPARE(readAll(templates() + "/mine.html"), QByteArray("<html>mine</html>"));
        // The flag works once: whichever row ran, it is stored as false after the start.
        QVERIFY(!storedSettings()->installLayoutTemplates);
    }

    // Sets the files' times back before a start to tell "left alone" from "written again with the
    // same text". The three starts after that cover nothing changed, another program path, and a
    // changed type name.
    void associationWrittenOnlyWhenItDiffers()
    {
        start();
        QCOMPARE(readAll(desktopFile()).count("Exec=\"/opt/zentari/bin/zentari\" %f\n"), 1);
        QCOMPARE(readAll(desktopFile()).count("MimeType=application/x-zentari;\n"), 1);
        const QByteArray package = readAll(mimePackage());
        QVERIFY(package.contains("<mime-type type=\"application/x-zentari\">"));
        QVERIFY(package.contains("<comment>Zentari Files</comment>"));
        QVERIFY(package.contains("<glob pattern=\"*.znt\"/>"));
        // The cache files are expected only where the desktop tools that make them are installed.
        if (!QStandardPaths::findExecutable("update-mime-database").isEmpty())
            QVERIFY(QFile::exists(dataHome() + "/mime/mime.cache"));
        if (!QStandardPaths::findExecutable("update-desktop-database").isEmpty())
            QVERIFY(QFile::exists(dataHome() + "/applications/mimeinfo.cache"));

        backdate(desktopFile());
        backdate(mimePackage());
        start();
        QCOMPARE(QFileInfo(desktopFile()).lastModified(), kLongAgo);
        QCOMPARE(QFileInfo(mimePackage()).lastModified(), kLongAgo);

        // Started from elsewhere: the command differs, so both files are written again.
        CCollector::setProgramPath("/usr/local/bin/zentari");
        start();
        QCOMPARE(readAll(desktopFile()).count("Exec=\"/usr/local/bin/zentari\" %f\n"), 1);
        QVERIFY(QFileInfo(desktopFile()).lastModified() > kLongAgo);
        QVERIFY(QFileInfo(mimePackage()).lastModified() > kLongAgo);

        // A changed type name counts as well.
        QVERIFY(writeAll(mimePackage(), QByteArray(package).replace("Zentari Files", "Other Files")));
        start();
        // The expected text was read under the first program path, so this also shows that the
        // package file does not depend on the path.
        QCOMPARE(readAll(mimePackage()), package);
    }

    // The program path is one quoted argument of the Exec line, escaped as the desktop
    // entry format wants; a path no Exec line can carry writes no association at all.
    void associationCommandQuoting_data()
    {
        QTest::addColumn<QString>("path");
        // The whole Exec line as it must stand in the file. An empty string means that no
        // association file may be written.
        QTest::addColumn<QString>("exec");
        QTest::newRow("space") << "/home/u/my apps/zentari" << "Exec=\"/home/u/my apps/zentari\" %f";
        // Two escapes add up here: quoting puts one backslash before the dollar sign, and the
        // entry's string format doubles it, so the file holds two backslashes and then the dollar.
        QTest::newRow("dollar and backtick") << "/opt/$x`y/zentari" << "Exec=\"/opt/\\\\$x\\\\`y/zentari\" %f";
        QTest::newRow("quote") << "/opt/a\"b/zentari" << "Exec=\"/opt/a\\\\\"b/zentari\" %f";
        // One backslash in the path becomes two by quoting and four by the string format. The
        // eight in this literal are those four, escaped for C++.
        QTest::newRow("backslash") << "/opt/a\\b/zentari" << "Exec=\"/opt/a\\\\\\\\b/zentari\" %f";
        // A single percent sign would begin a field code like the %f at the end, so it is doubled.
        QTest::newRow("percent") << "/opt/100%/zentari" << "Exec=\"/opt/100%%/zentari\" %f";
        // The newline would end the Exec line and leave the rest of the path as a line of its own.
        QTest::newRow("newline") << "/opt/a\nExec=evil/zentari" << "";
    }

    void associationCommandQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        CCollector::setProgramPath(path);
        start();
        if (exec.isEmpty()) {
            QVERIFY(!QFile::exists(desktopFile()));
            QVERIFY(!QFile::exists(mimePackage()));
            return;
        }
        const QList<QByteArray> lines = readAll(desktopFile()).split('\n');
        QVERIFY2(lines.contains(exec.toUtf8()), readAll(desktopFile()).constData());
        // Read back, the same path gives the same command and nothing is written again.
        backdate(desktopFile());
        // Escaping must give the same text each time, or the comparison with the stored file would
        // fail and every start would write it again.
        start();
        QCOMPARE(QFileInfo(desktopFile()).lastModified(), kLongAgo);
    }

    // Builds a controller in a real window, deletes it and compares the stored geometry with what
    // the window and splitters reported just before. The rows cover a normal window, one flagged
    // as maximized and one never shown.
    void destructorStoresGeometry_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("panes");
        QTest::newRow("normal") << false << true;
        QTest::newRow("maximized") << true << true;
        QTest::newRow("never shown") << false << false;
    }

    void destructorStoresGeometry()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, panes); // shown and resized by hand
        QWidget window;
        window.resize(1000, 700);
        window.move(30, 40);
        // Deleted by hand further down, while the window still exists, because the destructor
        // stores the parent window's geometry. Deleting a child also takes it off its parent's
        // list, so the window does not delete it again.
        auto *c = new CCollector(&window);
        c->resize(window.size());
        QList<int> outer{100, 600};
        QList<int> inner{300, 300};
        // The tree beside the views, the list pane beside the preview, from construction on.
        QCOMPARE(c->outerSplitter->count(), 2);
        QCOMPARE(c->innerSplitter->count(), 2);
        if (panes) {
            c->addWidgetRedesignContentLayput(c->outerSplitter);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            c->outerSplitter->setSizes({250, 700});
            c->innerSplitter->setSizes({120, 80});
            // The sizes are read back because a splitter shares out the room it really has: the
            // 250 and 700 asked for act as proportions, not as exact widths.
            outer = c->outerSplitter->sizes();
            inner = c->innerSplitter->sizes();
            // Makes sure the panes really moved, so that a stored 100 and 600 could not pass.
            QVERIFY(outer != QList<int>({100, 600}));
        } else {
            outer = c->outerSplitter->sizes();
            inner = c->innerSplitter->sizes();
        }
        // x() and y() include the window's frame while width() and height() do not; the stored
        // values follow the same mix.
        const QRect frame(window.x(), window.y(), window.width(), window.height());
        // Only the flag is set; the window is not really maximized. So x, y and height keep their
        // ordinary values in that row too, and the width alone is replaced, by -5.
        c->isParentMaximized = maximized;
        delete c;

        auto s = storedSettings();
        QCOMPARE(s->windowWidth, maximized ? -5 : frame.width());
        QCOMPARE(QList<int>({s->windowX, s->windowY, s->windowHeight}),
                 QList<int>({frame.x(), frame.y(), frame.height()}));
        QCOMPARE(QList<int>({s->splitter1First, s->splitter1Second}), outer);
        QCOMPARE(QList<int>({s->splitter2First, s->splitter2Second}), inner);
    }

    // The content area holds one widget at a time. Putting in another, or null, hides the one
    // before and takes it out of the layout but does not delete it.
    void contentAreaSwap()
    {
        CCollector c(nullptr);
        // A QPointer turns null when its widget is deleted, so the later checks of first and
        // second prove that both are still alive.
        QPointer<QWidget> first = new QWidget(&c);
        QPointer<QWidget> second = new QWidget(&c);
        c.resize(800, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));

        c.addWidgetRedesignContentLayput(first);
        QCOMPARE(c.contentAreaLayout->count(), 1);
        QCOMPARE(first->parentWidget(), c.contentArea);
        QVERIFY(first->isVisible());

        c.addWidgetRedesignContentLayput(second);
        QCOMPARE(c.contentAreaLayout->count(), 1);
        QCOMPARE(c.contentAreaLayout->itemAt(0)->widget(), second.data());
        QVERIFY(first && first->isHidden());
        QVERIFY(second->isVisible());

        // Must be announced before the call and match the text exactly, two spaces included; the
        // case also fails if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "CCollector::addWidgetRedesignContentLayput  wgt is NULL");
        c.addWidgetRedesignContentLayput(nullptr);
        QCOMPARE(c.contentAreaLayout->count(), 0);
        QVERIFY(first && second);
        QVERIFY(first->isHidden() && second->isHidden());
    }

    // The ribbon sits in the content column, under the start page's bar, at the top bar's
    // height; the menus built from its lists take their look.
    void ribbonAndItsMenus()
    {
        QWidget mainWindow;
        // Owned by mainWindow, which deletes it at the end of the case.
        auto *c = new CCollector(&mainWindow);
        mainWindow.resize(900, 600);
        c->resize(900, 600);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        CTab *ribbon = c->ribbon;
        QVERIFY(ribbon);
        QCOMPARE(c->contentLayout->indexOf(c->dbManagerTopBar), 0);
        QCOMPARE(c->contentLayout->indexOf(ribbon), 1);
        QCOMPARE(c->contentLayout->indexOf(c->contentArea), 2);
        QCOMPARE(ribbon->parentWidget(), c->contentLayout->parentWidget());
        QCOMPARE(ribbon->styleSheet(), QString("background-color: white"));
        QCOMPARE(ribbon->height(), c->topBarHeight);
        QCOMPARE(c->topBarHeight, 60);

        const AweasomePopupMenuColumnar *sortMenu = ribbon->sortDropDown()->menu();
        // This menu has no parent while cardTemplatePopup belongs to the controller. Fonts and
        // item heights are compared with the ribbon's own menus, so a change of look there must
        // reach these menus as well.
        QVERIFY(!c->fieldListMenu->parent());
        QCOMPARE(c->fieldListMenu->menuFont(), sortMenu->menuFont());
        QCOMPARE(c->fieldListMenu->itemHeight(), sortMenu->itemHeight());
        QVERIFY(!c->fieldListMenu->checkMode());
        QCOMPARE(c->fieldListMenu->iconScale(), 0.5);
        QVERIFY(c->fieldListMenu->showIcons());

        const AweasomePopupMenuColumnar *styleMenu = ribbon->styleDropDown()->menu();
        QCOMPARE(c->cardTemplatePopup->parent(), c);
        QCOMPARE(c->cardTemplatePopup->menuFont(), styleMenu->menuFont());
        QCOMPARE(c->cardTemplatePopup->itemHeight(), styleMenu->itemHeight());
        QCOMPARE(c->cardTemplatePopup->iconScale(), styleMenu->iconScale());
        QVERIFY(c->cardTemplatePopup->checkMode());
    }

    // Over a content area without the list pane the status line sits at its bottom-left,
    // above what is shown there, and lets clicks through to it.
    void statusLinePlacement()
    {
        CCollector c(nullptr);
        auto *pane = new QWidget;
        c.addWidgetRedesignContentLayput(pane);
        c.resize(800, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // Resized again after it is shown, so the line has to follow the area and not just be
        // placed once. QTRY_COMPARE gives the event loop time to move it.
        c.resize(900, 640);
        const QRect area(c.contentArea->mapTo(&c, QPoint(0, 0)), c.contentArea->size());
        QTRY_COMPARE(c.stat->geometry().bottomLeft(), area.bottomLeft());
        QCOMPARE(c.stat->size(), c.stat->sizeHint());
        // childAt() skips widgets that are transparent for mouse events. This point, 5 px in and 5
        // px up from the corner, lies under the status line, yet the pane is found.
        QCOMPARE(c.childAt(area.bottomLeft() + QPoint(5, -5)), pane);
        QVERIFY(c.stat->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The last child is the topmost in the stacking order, so nothing in the controller covers
        // the line.
        QCOMPARE(c.children().last(), c.stat);
    }

    // On the start page the status line sits at the bottom-right, in the part of the
    // information strip that the collection's path line and statistics leave free (its right
    // 395 px), not over the path at the left.
    void statusLineOnTheStartPage()
    {
        CCollector c(nullptr);
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        c.addWidgetRedesignContentLayput(c.dbManager);
        c.resize(900, 640);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QRect area(c.contentArea->mapTo(&c, QPoint(0, 0)), c.contentArea->size());
        QTRY_COMPARE(c.stat->geometry().bottomRight(), area.bottomRight());
        // With the area's right edge at 899, for example, the line may not begin left of 504.
        QVERIFY2(c.stat->x() >= area.right() - 395, qPrintable(QString::number(c.stat->x())));
        // Back to the panes: in the strip the list pane leaves free under its grid.
        c.addWidgetRedesignContentLayput(c.outerSplitter);
        const CListWidget *pane = c.listWidget;
        // Leaving the start page must move the line from the right corner of the area to the left
        // corner of the list pane, and make it as wide as the pane.
        QTRY_COMPARE(c.stat->geometry().bottomLeft(), pane->mapTo(&c, pane->rect().bottomLeft()));
        QCOMPARE(c.stat->width(), pane->width());
        QCOMPARE(c.stat->height(), pane->statusStripHeight());
        QCOMPARE(pane->statusStripHeight(), c.stat->sizeHint().height());
        // bottom() is the last row inside the grid, hence the strict comparison: with a pane 600
        // high and a strip of 20, the grid may reach row 579.
        QVERIFY(pane->dataGrid->geometry().bottom() < pane->height() - pane->statusStripHeight());
    }

    // After one start a fresh home holds only what the program means to leave there.
    void freshHomeAfterOneStart()
    {
        // Checks both ways: each expected file must be there, and each file found must be expected
        // or be a cache.
        start();
        const QStringList expected{
            "Documents/Orvane Zentari Docs/Coins.znt",
            "Documents/Orvane Zentari Docs/Stamps.znt",
            "Documents/Orvane Zentari Docs/notes.txt",
            ".local/share/zntset.cfg",
            ".local/share/OrvaneZT/parser.prs",
            ".local/share/OrvaneZT/catalogue.prs",
            ".local/share/OrvaneZT/templatePreview3.znt/default.html",
            ".local/share/OrvaneZT/templatePreview3.znt/cards.html",
            ".local/share/applications/zentari.desktop",
            ".local/share/mime/packages/zentari.xml",
        };
        // What the two desktop database tools write beside the association files.
        const QStringList caches{".local/share/applications/mimeinfo.cache", ".local/share/mime/"};
        const QStringList files = homeFiles().keys();
        for (const QString &f : expected)
            QVERIFY2(files.contains(f), qPrintable(f));
        for (const QString &f : files) {
            // Anything under mime/ counts as a cache except what lies in mime/packages/. So
            // mime/mime.cache passes, while a second package beside zentari.xml would fail.
            const bool cache = f == caches[0] || (f.startsWith(caches[1]) && !f.startsWith(caches[1] + "packages/"));
            QVERIFY2(expected.contains(f) || cache, qPrintable(f));
        }
    }
};

// The .moc file has to be included after the class, because a Q_OBJECT class declared in a source
// file gets its meta-object code that way.
ZT_TEST_WIDGETS_MAIN(TestCollector)
#include "tstx_collector.moc"
