#include <QtTest>

#include "../webimport/CatalogueSite.h"
#include "AweasomeListWidget.h"
#include "CAddDlg.h"
#include "CAddDlgWin.h"
#include "CCollector.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CLineEdit.h"
#include "ControllerTestSetup.h"
#include "OpenDocFixture.h"
#include "ParserScriptEngine.h"
#include "Script.h"
#include "ScriptHangCeiling.h"
#include "TestTimeScale.h"
#include "WaitFor.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>

namespace {

constexpr int kAddFromWebWaitMs = 20000;

bool copyFolderTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(it.filePath(), target))
            return false;
    }
    return true;
}

// A text field's value by its key; "<no field>" when the collection has no such field.
QString fieldText(const CDataFile &doc, const CDataFile::slinedata *record, const char *key)
{
    const int i = doc.headerIndexByKey(key);
    return i < 0 ? QStringLiteral("<no field>") : record->stringValue(i, doc.doc.docHeader.at(i).type, key);
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Adding a stamp from the web as a collector does it, in the sample collection: Ctrl+Shift+N, a
// typed title, a double click on the found stamp, OK in the entry form; the saved collection
// holds the catalogue's values, the link to the stamp's page and its two pictures.
class TestAddFromWeb : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    QTemporaryDir m_dir;

    // What the user does in the add dialog while it runs; polled every 20 ms.
    struct Driver : QObject
    {
        QList<QPair<std::function<bool()>, std::function<void()>>> steps;
        int done = 0;
        void timerEvent(QTimerEvent *) override
        {
            while (done < steps.size() && steps.at(done).first()) {
                const auto action = steps.at(done).second;
                ++done;
                action();
            }
        }
    };

    // A copy of the sample collection in the folder named `name`, opened in a controller, and
    // the test parser file, pointed at the local catalogue, as the user's.
    QString sampleFolder(const QString &name) const { return m_dir.path() + "/" + name + "/Stamps.znt"; }
    std::unique_ptr<CCollector> openSample(const QString &name)
    {
        const QString folder = sampleFolder(name);
        if (!copyFolderTree(ZT_SAMPLES "/Stamps.znt", folder))
            return nullptr;
        auto c = std::make_unique<CCollector>(nullptr);
        nameDocument(*c, folder + "/Stamps.znt");
        c->OnOpenDoc(true);
        if (c->datafile->hasNoRecords())
            return nullptr;
        if (!ParserFileWriter::write(c->settings->localDataPath() + "/OrvaneZT", m_site.catalogueParserFile()))
            return nullptr;
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        QVERIFY(m_site.isListening());
    }

    // Ctrl+Shift+N, `title` typed, a double click on the one stamp found, then the entry form
    // closed with `formResult`: 0 OK; -1 Cancel after the title's editor was left, which saves
    // the form as it goes. The boxes and windows asked for, in order.
    QStringList addThroughTheDialog(CCollector &c, const QString &title, int formResult, bool *formHadTheTitle)
    {
        QStringList kinds;
        *formHadTheTitle = false;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            if (r.kind == "addWeb")
                return a; // the dialog runs for real
            a.answered = true;
            a.result = 0;
            if (r.kind == "entryForm") {
                auto *win = qobject_cast<CEntryDlgWin *>(r.dialog);
                const int t = c.datafile->headerIndexByKey("title");
                *formHadTheTitle = win->body->record
                                   && win->body->record->stringValue(t, CDataFile::FT_STRING, "title") == title;
                if (formResult == 0) {
                    win->body->okButton->click();
                } else {
                    for (CLineEdit *edit : win->body->findChildren<CLineEdit *>()) {
                        if (edit->text() == title)
                            emit edit->focusOut();
                    }
                    win->body->cancelButton->click();
                }
                win->done(0);
            }
            return a;
        });

        CAddDlg *dlg = nullptr;
        Driver driver;
        driver.steps.append({[&] {
                                 auto *win = c.findChild<CAddDlgWin *>();
                                 dlg = win ? win->body : nullptr;
                                 return dlg && win->isVisible();
                             },
                             [&] { QTest::keyClicks(dlg->titleEdit, title); }});
        driver.steps.append({[&] { return dlg->resultsReady && dlg->resultList->count() == 1 && dlg->ahref.size() == 1; },
                             [&] {
                                 QListWidget *list = dlg->resultList;
                                 const QPoint at = list->visualItemRect(list->item(0)).center();
                                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                                 QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                             }});
        const int timer = driver.startTimer(20);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&] {
            if (auto *win = c.findChild<CAddDlgWin *>())
                win->close();
        });
        guard.start(kAddFromWebWaitMs);
        QTest::keyClick(&c, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        driver.killTimer(timer);
        ModalSeam::install(previous);
        if (driver.done != 2)
            kinds << "(the dialog was not driven to its end)";
        return kinds;
    }

    int requestsStartingWith(const QString &start) const
    {
        int n = 0;
        for (const QString &path : m_site.requests())
            n += path.startsWith(start) ? 1 : 0;
        return n;
    }

    void addsTheStampFromTheCatalogue()
    {
        Seam seam;
        auto c = openSample("add");
        QVERIFY(c);
        QVERIFY(c->edlg);
        const int before = c->datafile->doc.records.size();
        const QStringList imagesBefore = filesUnder(c->m_pStorage->imageSettings.imagesPath());
        QVERIFY(c->datafile->doc.props.value("parserSetting").isEmpty());

        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(0);
        const QString title = stamp.names.at(0);
        bool entryFormHadTheTitle = false;
        m_site.clearRequests();
        const QStringList kinds = addThroughTheDialog(*c, title, 0, &entryFormHadTheTitle);
        QCOMPARE(kinds, (QStringList{"addWeb", "entryForm"}));
        QVERIFY(entryFormHadTheTitle);
        QVERIFY(!c->findChild<CAddDlgWin *>());
        QCOMPARE(c->datafile->doc.records.size(), before + 1);
        QCOMPARE(requestsStartingWith("/en/api/stamps/search?"), 1);

        c->OnSaveDoc();
        QVERIFY(!c->datafile->modified);
        const QStringList added = filesUnder(c->m_pStorage->imageSettings.imagesPath());
        QCOMPARE(added.size(), imagesBefore.size() + 2);
        c.reset();

        // Read again from the disk.
        auto again = std::make_unique<CCollector>(nullptr);
        nameDocument(*again, sampleFolder("add") + "/Stamps.znt");
        again->OnOpenDoc(true);
        CDataFile &doc = *again->datafile;
        QCOMPARE(doc.doc.records.size(), before + 1);
        const CDataFile::slinedata *record = doc.doc.records.last();
        const auto text = [&](const char *key) { return fieldText(doc, record, key); };
        QCOMPARE(text("title"), title);
        QCOMPARE(text("country"), CatalogueSite::catalogueCountryName(stamp, 0));
        QCOMPARE(text("series"), stamp.series);
        QCOMPARE(text("color"), stamp.color);
        QVERIFY2(text("links").contains(m_site.catalogueItemPage(stamp, "en")), qPrintable(text("links")));
        QVERIFY(!doc.doc.props.value("parserSetting").isEmpty());
        QCOMPARE(doc.doc.props.value("parsersName"), QString());
    }

    // Opened with another language kept in the collection, the dialog asks the catalogue in that
    // language from its first request on, field list included, so the stamp's values land in
    // their fields.
    void addsInTheSavedLanguage()
    {
        Seam seam;
        auto c = openSample("de");
        QVERIFY(c);
        c->datafile->doc.props.insert("parsersName", "Colnect[#]Stamps[#]Deutsch");
        const int before = c->datafile->doc.records.size();
        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(29);
        const QString title = stamp.names.at(1);
        bool entryFormHadTheTitle = false;
        m_site.clearRequests();
        const QStringList kinds = addThroughTheDialog(*c, title, 0, &entryFormHadTheTitle);
        QCOMPARE(kinds, (QStringList{"addWeb", "entryForm"}));
        QVERIFY(entryFormHadTheTitle);

        QStringList fieldLists;
        for (const QString &path : m_site.requests()) {
            if (path.contains("/api/stamps/fields"))
                fieldLists << path.section('?', 0, 0);
        }
        QVERIFY(!fieldLists.isEmpty());
        QCOMPARE(fieldLists.first(), QString("/de/api/stamps/fields"));
        QCOMPARE(requestsStartingWith("/de/api/stamps/item/" + stamp.id), 1);
        QCOMPARE(requestsStartingWith("/en/"), 0);

        CDataFile &doc = *c->datafile;
        QCOMPARE(doc.doc.records.size(), before + 1);
        const CDataFile::slinedata *record = doc.doc.records.last();
        const auto text = [&](const char *key) { return fieldText(doc, record, key); };
        QCOMPARE(text("title"), title);
        QCOMPARE(text("series"), stamp.series);
        QCOMPARE(text("color"), stamp.color);
    }

    // Cancel in the entry form after the stamp was fetched (the title's editor left first, as a
    // user's click on Cancel leaves it): no item, and the two pictures the dialog stored for it
    // are gone again.
    void cancelLeavesNoPictures()
    {
        Seam seam;
        auto c = openSample("cancel");
        QVERIFY(c);
        const int before = c->datafile->doc.records.size();
        const QString images = c->m_pStorage->imageSettings.imagesPath();
        const QStringList imagesBefore = filesUnder(images);
        const int nextImageBefore = c->m_pStorage->nextImageId;
        bool entryFormHadTheTitle = false;
        const QString title = CatalogueSite::catalogueStamps().at(0).names.at(0);
        const QStringList kinds = addThroughTheDialog(*c, title, -1, &entryFormHadTheTitle);
        QCOMPARE(kinds, (QStringList{"addWeb", "entryForm"}));
        QVERIFY(entryFormHadTheTitle);
        // The pictures were stored while the item was prepared...
        QVERIFY(c->m_pStorage->nextImageId >= nextImageBefore + 2);
        // ...and went with it.
        QCOMPARE(c->datafile->doc.records.size(), before);
        QCOMPARE(filesUnder(images), imagesBefore);
        QVERIFY(!c->isAutoSaveSuspended());
    }

    // A parser file whose set-up selects a looping parser again and again: "Add (Web)" still
    // opens, within a script's time, and says why it cannot search.
    // A parser file whose set-up scripts do not end, or would leave code running after them: the
    // window comes up within one script's time, greyed, with the reason. Its set-up scripts are
    // one action: three that loop are stopped together within one script's time.
    void parserFileStopped_data()
    {
        QTest::addColumn<QList<ParserFileWriter::Parser>>("parsers");
        QTest::addColumn<QString>("message");
        const QString stopped = QStringLiteral("The parser script ran too long and was stopped.");
        const QString refused =
            QStringLiteral("The parser \"Init\" was stopped: its script tried to connect to a signal of the program.");
        QTest::newRow("a loop re-running a looping parser")
            << QList<ParserFileWriter::Parser>{{"Init", {"for (;;) PTools.setTypeOperation('Loop');"}},
                                               {"Loop", {"for (;;) {}"}}}
            << stopped;
        QTest::newRow("a looping handler of a result")
            << QList<ParserFileWriter::Parser>{
                   {"Init", {"PTools.searchResult.connect(function () { for (;;) {} }); PTools.setSearchResult([], [], []);"}}}
            << refused;
        QTest::newRow("a looping handler of a message")
            << QList<ParserFileWriter::Parser>{{"Init", {"PTools.statusMes.connect(function () { for (;;) {} });"}}}
            << refused;
        QTest::newRow("a looping promise reaction")
            << QList<ParserFileWriter::Parser>{{"Init", {"Promise.resolve(1).then(function () { for (;;) {} });"}}}
            << stopped;
        // One call of a built-in: the first runs natively for good, the second overruns the
        // native stack of the process it runs in.
        QTest::newRow("a built-in that never returns")
            << QList<ParserFileWriter::Parser>{{"Init", {"Array.prototype.includes.call({length: 1e15}, 1);"}}}
            << stopped;
        QTest::newRow("a built-in that overruns the stack")
            << QList<ParserFileWriter::Parser>{{"Init", {"Array.prototype.copyWithin.call({length: 1e6}, 1, 0);"}}}
            << stopped;
        QTest::newRow("looping Init, selection and field list")
            << QList<ParserFileWriter::Parser>{{"Init", {"for (;;) {}"}},
                                               {"Colnect", {"for (;;) {}", "", "", "", "for (;;) {}"}}}
            << stopped;
    }

    void parserFileStopped()
    {
        QFETCH(QList<ParserFileWriter::Parser>, parsers);
        QFETCH(QString, message);
        Seam seam;
        auto c = openSample(QString("stopped%1").arg(QTest::currentDataTag()).remove(' '));
        QVERIFY(c);
        ParserFileWriter hostile;
        hostile.parsers = parsers;
        QVERIFY(hostile.write(c->settings->localDataPath() + "/OrvaneZT"));

        QString shown;
        bool controlsOff = false;
        QElapsedTimer clock;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            if (r.kind != "addWeb")
                return a;
            auto *win = qobject_cast<CAddDlgWin *>(r.dialog);
            // What the window holds when it comes up, then closed by the user.
            QTimer::singleShot(0, win, [&, win] {
                if (win->body->resultList->count() == 1)
                    shown = win->body->resultList->item(0)->text();
                controlsOff = !win->body->titleEdit->isEnabled();
                win->close();
            });
            return a;
        });
        // An unsaved change of the open collection, which no script's end may cost.
        c->datafile->modified = true;
        const int records = c->datafile->doc.records.size();
        clock.start();
        const qint64 cpuStart = ztThreadCpuMs();
        c->OnAddItemWeb();
        const qint64 cpuUsed = ztThreadCpuMs() - cpuStart;
        ModalSeam::install(previous);
        // The action's scripts share one processor-time budget, which a busy machine stretches
        // on the clock: only a hang outlasts the ceiling of one stopped script.
        const qint64 ceiling = ztScriptHangCeilingMs(ParserScriptEngine::kScriptLimitMs);
        QVERIFY2(clock.elapsed() < ceiling,
                 qPrintable(QString("%1 ms, ceiling %2 ms").arg(clock.elapsed()).arg(ceiling)));
        // One script's time (2 s) and the window's own work, never one per script.
        QVERIFY2(cpuUsed < 2 * ParserScriptEngine::kScriptLimitMs, qPrintable(QString::number(cpuUsed)));
        QCOMPARE(shown, message);
        QVERIFY(controlsOff);
        QVERIFY(!c->isAutoSaveSuspended());
        QVERIFY(c->datafile->modified);
        QCOMPARE(c->datafile->doc.records.size(), records);
        // Nothing of the scripts runs later.
        clock.restart();
        QTest::qWait(200);
        QVERIFY2(clock.elapsed() < ztScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
    }

    // The dialog closed without a choice: the controller adds nothing and autosave runs again.
    void closedDialogAddsNothing()
    {
        Seam seam;
        auto c = openSample("closed");
        QVERIFY(c);
        const int before = c->datafile->doc.records.size();
        QStringList kinds;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            if (r.kind == "addWeb") {
                auto *win = qobject_cast<CAddDlgWin *>(r.dialog);
                // Typed, then closed from the title bar.
                win->body->titleEdit->setText("Penny");
                QTimer::singleShot(300, win, &QDialog::close);
                return a;
            }
            a.answered = true;
            return a;
        });
        c->OnAddItemWeb();
        ModalSeam::install(previous);
        QCOMPARE(kinds, QStringList{"addWeb"});
        QCOMPARE(c->datafile->doc.records.size(), before);
        QVERIFY(!c->isAutoSaveSuspended());
        QVERIFY(!c->datafile->modified);
    }
};

ZT_TEST_WIDGETS_MAIN(TestAddFromWeb)
#include "tstx_addfromweb.moc"
