#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CAddDlg.h"
#include "CAddDlgWin.h"
#include "CParserSettings.h"
#include "CatalogueSite.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ParserFileWriter.h"
#include "ParserScriptEngine.h"
#include "Script.h"
#include "StampCollectionStructure.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

constexpr int kAddWaitMs = 15000;
// How long a canned slow answer of these tests waits.
constexpr int kAddSlowMs = 1500;
const QString kSearching = QStringLiteral("Searching online ...");
const QString kDownloading = QStringLiteral("Downloading item info ...");

// Steps run one after another while a dialog runs modally: each action once its condition
// holds, looked at every 20 ms.
class Driver : public QObject
{
public:
    void step(std::function<bool()> when, std::function<void()> action) { steps.append({when, action}); }
    void start() { timer = startTimer(20); }
    int done = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        while (done < steps.size() && steps.at(done).first()) {
            // The action may run a local event loop that comes back here.
            const auto action = steps.at(done).second;
            ++done;
            action();
        }
    }

private:
    QList<QPair<std::function<bool()>, std::function<void()>>> steps;
    int timer = 0;
};

} // namespace

// The add dialog against the local catalogue, with the test parser file as the user's copy: the
// search as the user types, the list with its pictures, choosing, the manual record, and the
// window closed at any moment, which adds nothing.
class TestAddDlg : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    // Bare paths whose catalogue answers come late, and by how much.
    QMap<QString, int> m_slow;
    // What happens when a path is asked for (once each).
    QMap<QString, std::function<void()>> m_onPath;
    std::unique_ptr<DocumentEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_programData;
    std::unique_ptr<CAddDlgWin> m_win;
    CAddDlg *m_dlg = nullptr;
    int m_searchEnds = 0;

    QString userParserFolder() { return m_env->settings.localDataPath() + "/OrvaneZT"; }

    void open(bool withParsers = true)
    {
        m_env.reset(new DocumentEnv);
        buildStampCollectionStructure(m_env->doc, "Stamps", QImage(), m_env->settings.imagesFolder);
        m_programData.reset(new QTemporaryDir);
        m_env->settings.templatesFolder = m_programData->path() + "/templates/";
        QDir(userParserFolder()).removeRecursively();
        if (withParsers)
            QVERIFY(ParserFileWriter::write(userParserFolder(), m_site.catalogueParserFile()));
        makeWindow();
    }

    void makeWindow()
    {
        m_win.reset(new CAddDlgWin(&m_env->doc, &m_env->settings, nullptr));
        m_dlg = m_win->body;
        m_searchEnds = 0;
        // Every search ends with one message from the host, an empty one when it found items.
        connect(m_dlg->parserHost, &Script::statusMes, this, [this] { ++m_searchEnds; });
    }

    // Ticks from the test alone.
    void stepTicks()
    {
        QVERIFY(m_dlg->tickTimerId >= 0);
        m_dlg->killTimer(m_dlg->tickTimerId);
        // An id the form may kill, of a timer that never fires within a test.
        m_dlg->tickTimerId = m_dlg->startTimer(24 * 3600 * 1000);
    }

    void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            QTimerEvent event(m_dlg->tickTimerId);
            QCoreApplication::sendEvent(m_dlg, &event);
        }
    }

    QStringList searches() const
    {
        QStringList found;
        for (const QString &path : m_site.requests()) {
            if (path.contains("/api/stamps/search"))
                found << path;
        }
        return found;
    }

    int requestsOf(const QString &bare) const
    {
        int n = 0;
        for (const QString &path : m_site.requests())
            n += path.section('?', 0, 0) == bare ? 1 : 0;
        return n;
    }

    // Waits for the end of the `ends`th search and its list.
    void waitSearched(int ends = 1)
    {
        ZT_WAIT_FOR(m_searchEnds >= ends && m_dlg->resultsReady && !m_dlg->fillingResults,
                    "the end of the search and its list", kAddWaitMs);
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < m_dlg->resultList->count(); ++i)
            texts << m_dlg->resultList->item(i)->text();
        return texts;
    }

    // The stamps the catalogue finds, as the list shows them.
    static QList<const CatalogueSite::CatalogueStamp *> found(const QString &name, const QString &code = QString(),
                                                             int lang = 0)
    {
        QList<const CatalogueSite::CatalogueStamp *> stamps;
        for (const CatalogueSite::CatalogueStamp &stamp : CatalogueSite::catalogueStamps()) {
            bool codeMatches = code.isEmpty();
            for (const QString &one : stamp.code.split(", "))
                codeMatches = codeMatches || one.compare(code, Qt::CaseInsensitive) == 0;
            if (stamp.names.at(lang).contains(name, Qt::CaseInsensitive) && codeMatches)
                stamps << &stamp;
        }
        return stamps;
    }
    static QStringList listed(const QString &name, const QString &code = QString(), int lang = 0)
    {
        QStringList names;
        for (const CatalogueSite::CatalogueStamp *stamp : found(name, code, lang))
            names << QString(stamp->names.at(lang)).remove('\\');
        return names;
    }

    QString thumbnail(const CatalogueSite::CatalogueStamp *stamp) const
    {
        return QUrl(m_site.catalogueImage(*stamp, 0)).path();
    }

    // Runs the wrapper modally with the driver; the time it took.
    qint64 runModal(Driver &driver, int boundMs = 30000)
    {
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, m_win.get(), &QDialog::close);
        guard.start(boundMs);
        driver.start();
        QElapsedTimer clock;
        clock.start();
        m_win->exec();
        return clock.elapsed();
    }

    QStringList storedImages() const
    {
        return QDir(m_env->folder() + "coll/").entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        QVERIFY(m_site.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
        QVERIFY(!m_site.catalogueParsers().entries.isEmpty());
        // The catalogue's own answers, some of them late.
        const auto own = m_site.answerFor;
        m_site.answerFor = [this, own](const LocalHttpServer::Request &request, LocalHttpServer::Answer *answer) {
            if (!own(request, answer))
                return false;
            const QString bare = request.path.section('?', 0, 0);
            if (m_slow.contains(bare))
                answer->delayMs = m_slow.value(bare);
            return true;
        };
        m_site.onRequest = [this](const QString &path) {
            const QString bare = path.section('?', 0, 0);
            if (m_onPath.contains(bare)) {
                const auto action = m_onPath.take(bare);
                QTimer::singleShot(0, this, action);
            }
        };
    }

    void init()
    {
        m_site.clearRequests();
        m_slow.clear();
        m_onPath.clear();
    }

    void cleanup()
    {
        m_onPath.clear();
        m_win.reset();
        m_dlg = nullptr;
        if (m_env)
            QDir(userParserFolder()).removeRecursively();
        m_env.reset();
        ModalSeam::install(ModalSeam::Handler());
    }

    void lookOfTheForm()
    {
        open();
        QCOMPARE(m_win->windowTitle(), QStringLiteral("Add"));
        QCOMPARE(m_win->minimumSize(), QSize(685, 410));
        QCOMPARE(m_win->maximumSize(), QSize(685, 410));
        QCOMPARE(m_dlg->size(), QSize(685, 410));
        QCOMPARE(m_dlg->resultList->geometry(), QRect(10, 60, 665, 250));
        QCOMPARE(m_dlg->titleEdit->geometry(), QRect(10, 30, 330, 24));
        QCOMPARE(m_dlg->codeEdit->geometry(), QRect(345, 30, 330, 24));
        QVERIFY(m_dlg->controlsEnabled);
        QCOMPARE(m_dlg->parserCombo->count(), 1);
        QCOMPARE(m_dlg->parserCombo->itemText(0), QStringLiteral("Stamps"));
        QCOMPARE(m_dlg->languageCombo->count(), m_dlg->parserHost->languages().size());
        QCOMPARE(m_dlg->languageCombo->currentText(), QStringLiteral("English"));
        QVERIFY(m_dlg->tickTimerId >= 0);
        QCOMPARE(m_dlg->addStatus, -1);
        QVERIFY(m_win->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(m_win->windowFlags() & Qt::WindowContextHelpButtonHint));
        // The clear buttons come with text and empty their edit.
        stepTicks();
        m_dlg->titleEdit->setText("P");
        m_win->show();
        tick(1);
        QVERIFY(m_dlg->clearTitleButton->isVisible());
        QVERIFY(!m_dlg->clearCodeButton->isVisible());
        m_dlg->clearTitleButton->click();
        QCOMPARE(m_dlg->titleEdit->text(), QString());
        tick(1);
        QVERIFY(!m_dlg->clearTitleButton->isVisible());
    }

    void noParserFileDisablesTheForm()
    {
        open(false);
        QVERIFY(!m_dlg->controlsEnabled);
        QVERIFY(!m_dlg->titleEdit->isEnabled());
        QVERIFY(!m_dlg->parserCombo->isEnabled());
        QVERIFY(m_dlg->parserSettingsButton->isEnabled());
        // The list says why nothing can be searched and where the parser file belongs.
        QCOMPARE(m_dlg->resultList->count(), 1);
        const QString why = m_dlg->resultList->item(0)->text();
        QVERIFY2(why.contains("parser.prs") && why.contains(QDir::toNativeSeparators(m_env->settings.localDataPath())),
                 qPrintable(why));
        m_dlg->titleEdit->setText("Penny");
        stepTicks();
        tick(10);
        QCOMPARE(searches().size(), 0);
        QCOMPARE(m_dlg->addStatus, -1);
    }

    // A parser file whose Init hands the program megabytes of markup in a loop: the window
    // opens within the script's limit, having cost its thread no more than a second beyond
    // what opening it costs anyway, says which parser was stopped, and searches nothing.
    void initHandingOverTooMuch()
    {
        open(false);
        m_win.reset();
        qint64 cpu = ztThreadCpuMs();
        makeWindow();
        const qint64 plain = ztThreadCpuMs() - cpu;
        m_win.reset();
        ParserFileWriter hostile;
        hostile.add("Init", {"var s = '<b>x</b>'.repeat(250000); for (;;) PTools.setCountry(s);"});
        QVERIFY(hostile.write(userParserFolder()));
        QElapsedTimer clock;
        clock.start();
        cpu = ztThreadCpuMs();
        makeWindow();
        const qint64 used = ztThreadCpuMs() - cpu;
        QVERIFY2(used < plain + ztScaledMs(1000), qPrintable(QString("%1 ms, %2 ms without a parser file").arg(used).arg(plain)));
        QVERIFY2(clock.elapsed() < ztScaledMs(ParserScriptEngine::kScriptLimitMs + 5000),
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m_dlg->controlsEnabled);
        QCOMPARE(m_dlg->resultList->count(), 1);
        QCOMPARE(m_dlg->resultList->item(0)->text(), Script::oversizedMessage("Init"));
        m_dlg->titleEdit->setText("Penny");
        stepTicks();
        tick(10);
        QCOMPARE(searches().size(), 0);
    }

    // The searches typing makes, from typed texts and ticks stepped one by one. Steps: "t:" sets
    // the title, "c:" the code, "x" empties both, "k:n" ticks n times, "l:n" picks language n,
    // "w" waits for the search's end and its list.
    void typingSearches_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("searchCount");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("lastLanguage");

        const QString firstCode = CatalogueSite::catalogueStamps().at(0).code.section(", ", 0, 0);
        QTest::newRow("one character: no search") << "t:P|k:8" << 0 << QStringList() << "";
        QTest::newRow("three stable ticks: no search yet") << "t:Penny|k:4" << 0 << QStringList() << "";
        QTest::newRow("the fourth stable tick searches") << "t:Penny|k:5|w" << 1 << listed("Penny") << "en";
        QTest::newRow("a stable pair is searched once") << "t:Penny|k:5|w|k:30" << 1 << listed("Penny") << "en";
        QTest::newRow("back to the searched pair: no search")
            << "t:Penny|k:5|w|t:Pennyx|k:2|t:Penny|k:8" << 1 << listed("Penny") << "en";
        QTest::newRow("a changed text searches again")
            << "t:Penny|k:5|w|t:Bridge|k:5|w" << 2 << listed("Bridge") << "en";
        QTest::newRow("a code alone") << "c:" + firstCode + "|k:5|w" << 1 << listed("", firstCode) << "en";
        QTest::newRow("title and code") << "t:Penny|c:" + firstCode + "|k:5|w" << 1 << listed("Penny", firstCode)
                                        << "en";
        QTest::newRow("nothing found") << "t:Zzzz|k:5|w" << 1 << QStringList{"Not found"} << "en";
        QTest::newRow("empty edits empty the list") << "t:Penny|k:5|w|x|k:1" << 1 << QStringList() << "en";
        QTest::newRow("one character after a search keeps the list")
            << "t:Penny|k:5|w|t:P|k:6" << 1 << listed("Penny") << "en";
        QTest::newRow("a language change searches again")
            << "t:Penny|k:5|w|l:1|k:1|w" << 2 << listed("Penny", QString(), 1) << "de";
        QTest::newRow("names are listed without backslashes") << "t:Zig|k:5|w" << 1 << listed("Zig") << "en";
    }

    void typingSearches()
    {
        QFETCH(QString, steps);
        QFETCH(int, searchCount);
        QFETCH(QStringList, expected);
        QFETCH(QString, lastLanguage);
        QVERIFY(!expected.contains("Zig\\Zag Bridge 1c"));

        open();
        stepTicks();
        m_win->show();
        int waits = 0;
        for (const QString &step : steps.split('|')) {
            const QString arg = step.section(':', 1);
            if (step.startsWith("t:")) {
                m_dlg->titleEdit->setText(arg);
            } else if (step.startsWith("c:")) {
                m_dlg->codeEdit->setText(arg);
            } else if (step == "x") {
                m_dlg->titleEdit->clear();
                m_dlg->codeEdit->clear();
            } else if (step.startsWith("k:")) {
                tick(arg.toInt());
            } else if (step.startsWith("l:")) {
                m_dlg->languageCombo->setCurrentIndex(arg.toInt());
            } else if (step == "w") {
                waitSearched(++waits);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // A search that should not have started would reach the site by now.
        QTest::qWait(300);
        QCOMPARE(searches().size(), searchCount);
        QCOMPARE(rows(), expected);
        if (!lastLanguage.isEmpty())
            QVERIFY2(searches().last().startsWith("/" + lastLanguage + "/api/stamps/search?"),
                     qPrintable(searches().last()));
        if (!expected.isEmpty() && expected.first() != "Not found") {
            for (int i = 0; i < m_dlg->resultList->count(); ++i) {
                QCOMPARE(m_dlg->resultList->item(i)->sizeHint(), QSize(480, 68));
                QVERIFY(!m_dlg->resultList->item(i)->icon().isNull());
            }
            QCOMPARE(m_dlg->ahref.size(), expected.size());
        }
    }

    // The language kept in "parsersName" is selected without being written; a change writes it.
    void savedLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");

        QTest::newRow("nothing stored") << "" << "English";
        QTest::newRow("three parts") << "Colnect[#]Stamps[#]Deutsch" << "Deutsch";
        QTest::newRow("two parts") << "Stamps[#]Fran\u00e7ais" << "Fran\u00e7ais";
        QTest::newRow("one part") << "Deutsch" << "English";
        QTest::newRow("four parts") << "a[#]b[#]c[#]Deutsch" << "English";
        QTest::newRow("case counts") << "Colnect[#]Stamps[#]deutsch" << "English";
        QTest::newRow("a language no longer offered") << "Colnect[#]Stamps[#]Klingon" << "English";
    }

    void savedLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        m_env.reset(new DocumentEnv);
        buildStampCollectionStructure(m_env->doc, "Stamps", QImage(), m_env->settings.imagesFolder);
        m_programData.reset(new QTemporaryDir);
        m_env->settings.templatesFolder = m_programData->path() + "/templates/";
        QVERIFY(ParserFileWriter::write(userParserFolder(), m_site.catalogueParserFile()));
        if (!stored.isEmpty())
            m_env->doc.doc.props.insert("parsersName", stored);
        makeWindow();

        QCOMPARE(m_dlg->languageCombo->currentText(), selected);
        QCOMPARE(m_env->doc.doc.props.contains("parsersName"), !stored.isEmpty());
        QCOMPARE(m_env->doc.doc.props.value("parsersName"), stored);

        // The first search asks in the selected language.
        stepTicks();
        m_dlg->titleEdit->setText("Penny");
        tick(5);
        waitSearched();
        const QString code = selected == "Deutsch" ? "de" : selected == "English" ? "en" : "fr";
        QVERIFY2(searches().value(0).startsWith("/" + code + "/"), qPrintable(searches().value(0)));
        QCOMPARE(m_env->doc.doc.props.value("parsersName"), stored);

        const int other = m_dlg->languageCombo->currentIndex() == 2 ? 1 : 2;
        m_dlg->languageCombo->setCurrentIndex(other);
        QCOMPARE(m_env->doc.doc.props.value("parsersName"),
                 "Colnect[#]Stamps[#]" + m_dlg->languageCombo->itemText(other));
    }

    // Auto-Add, a double click or Manual while the list is filled: the listing stops at the next
    // row, then the chosen stamp is fetched or the manual record made.
    void choosingWhileListing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("status");

        QTest::newRow("Auto-Add with the first row selected") << "auto" << 1;
        QTest::newRow("a double click on the first row") << "double" << 1;
        QTest::newRow("Manual") << "manual" << 0;
    }

    void choosingWhileListing()
    {
        QFETCH(QString, how);
        QFETCH(int, status);
        open();
        const auto stamps = found("Penny");
        QVERIFY(stamps.size() >= 3);
        m_slow.insert(thumbnail(stamps.at(1)), kAddSlowMs);
        m_onPath.insert(thumbnail(stamps.at(1)), [this, how] {
            QCOMPARE(m_dlg->resultList->count(), 1);
            m_dlg->resultList->setCurrentRow(0);
            if (how == "auto")
                m_dlg->autoAddButton->click();
            else if (how == "double")
                emit m_dlg->resultList->itemDoubleClicked(m_dlg->resultList->item(0));
            else
                m_dlg->manualButton->click();
        });
        Driver driver;
        driver.step([] { return true; }, [this] { m_dlg->titleEdit->setText("Penny"); });
        const qint64 took = runModal(driver);
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));

        QCOMPARE(m_dlg->addStatus, status);
        QVERIFY(m_dlg->record);
        // The rows after the one being listed were never fetched.
        for (int i = 2; i < stamps.size(); ++i)
            QCOMPARE(requestsOf(thumbnail(stamps.at(i))), 0);
        const int title = m_env->doc.headerIndexByKey("title");
        const QString titleText = m_dlg->record->stringValue(title, CDataFile::FT_STRING, "title");
        if (status == 1) {
            QCOMPARE(requestsOf("/en/api/stamps/item/" + stamps.at(0)->id), 1);
            QCOMPARE(titleText, stamps.at(0)->names.at(0));
        } else {
            QCOMPARE(requestsOf("/en/api/stamps/item/" + stamps.at(0)->id), 0);
            QCOMPARE(titleText, QStringLiteral("Penny"));
        }
        m_env->doc.deleteRecordFields(m_dlg->record);
        delete m_dlg->record;
        m_dlg->record = nullptr;
    }

    // A newer answer arriving while an older list is filled: the older listing stops and the
    // list is the newer one's.
    void newerResultDuringListing()
    {
        open();
        const auto penny = found("Penny");
        QVERIFY(penny.size() >= 3);
        m_slow.insert(thumbnail(penny.at(1)), 2 * kAddSlowMs);
        m_onPath.insert(thumbnail(penny.at(1)), [this] {
            m_dlg->titleEdit->setText("Bridge");
            tick(6);
        });
        stepTicks();
        m_win->show();
        m_dlg->titleEdit->setText("Penny");
        tick(5);
        ZT_WAIT_FOR(searches().size() == 2 && m_searchEnds == 2 && requestsOf(thumbnail(penny.at(1))) == 1
                        && m_dlg->resultsReady && !m_dlg->fillingResults,
                    "the second search's list", kAddWaitMs);
        // The older listing's wait ends; it must leave the newer list alone.
        QTest::qWait(2 * kAddSlowMs + 200);
        QCOMPARE(rows(), listed("Bridge"));
        QCOMPARE(m_dlg->ahref.size(), listed("Bridge").size());
        for (int i = 2; i < penny.size(); ++i)
            QCOMPARE(requestsOf(thumbnail(penny.at(i))), 0);
        QVERIFY(m_dlg->resultsReady);
    }

    // Closing the window in any state adds nothing: no record, no picture stored, -1.
    void closingAddsNothing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << "idle";
        QTest::newRow("searching") << "searching";
        QTest::newRow("listing") << "listing";
        QTest::newRow("fetching, the detail awaited") << "detail";
        QTest::newRow("fetching, the item page awaited") << "page";
        QTest::newRow("fetching, a picture awaited") << "picture";
    }

    void closingAddsNothing()
    {
        QFETCH(QString, state);
        open();
        const auto stamps = found("Penny");
        QVERIFY(stamps.size() >= 2);
        const QString id = stamps.at(0)->id;
        QString slowPath;
        if (state == "searching")
            slowPath = "/en/api/stamps/search";
        else if (state == "listing")
            slowPath = thumbnail(stamps.at(1));
        else if (state == "detail")
            slowPath = "/en/api/stamps/item/" + id;
        else if (state == "page")
            slowPath = QUrl(m_site.catalogueItemPage(*stamps.at(0), "en")).path();
        else if (state == "picture")
            slowPath = QUrl(m_site.catalogueImage(*stamps.at(0), 1)).path();
        if (!slowPath.isEmpty()) {
            m_slow.insert(slowPath, kAddSlowMs);
            m_onPath.insert(slowPath, [this] { m_win->close(); });
        }

        Driver driver;
        driver.step([] { return true; }, [this, state] {
            if (state == "idle")
                QTimer::singleShot(300, m_win.get(), &QDialog::close);
            else
                m_dlg->titleEdit->setText("Penny");
        });
        // The list ends, then the first row is fetched.
        const int count = stamps.size();
        driver.step([this, count] { return m_dlg->resultsReady && m_dlg->resultList->count() == count; },
                    [this] {
                        m_dlg->resultList->setCurrentRow(0);
                        m_dlg->autoAddButton->click();
                    });
        const qint64 took = runModal(driver);
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
        if (!slowPath.isEmpty())
            QCOMPARE(requestsOf(slowPath), 1);
        QCOMPARE(m_dlg->addStatus, -1);
        QVERIFY(!m_dlg->record);
        QCOMPARE(storedImages(), QStringList());
        QCOMPARE(m_env->doc.doc.records.size(), 0);
        // Whatever the host still brings after the close takes nothing either.
        QTest::qWait(kAddSlowMs);
        QCOMPARE(m_dlg->addStatus, -1);
        QVERIFY(!m_dlg->record);
    }

    // A detail the catalogue fails to give: the message is the list's line, and the form is
    // usable again: its controls enabled and the tick searching.
    void failedDetailLeavesTheFormUsable()
    {
        open();
        const auto stamps = found("Penny");
        LocalHttpServer::Answer broken;
        broken.status = 500;
        broken.body = "broken";
        m_site.setAnswer("/en/api/stamps/item/" + stamps.at(0)->id, broken);
        stepTicks();
        m_win->show();
        m_dlg->titleEdit->setText("Penny");
        tick(5);
        waitSearched();
        m_dlg->resultList->setCurrentRow(0);
        m_dlg->autoAddButton->click();
        QVERIFY(!m_dlg->controlsEnabled);
        QCOMPARE(rows(), QStringList{kDownloading});
        ZT_WAIT_FOR(rows() != QStringList{kDownloading}, "the detail's message", kAddWaitMs);
        QCOMPARE(rows().size(), 1);
        QVERIFY(!rows().first().isEmpty());
        QVERIFY(m_dlg->controlsEnabled);
        QVERIFY(m_dlg->titleEdit->isEnabled());
        QVERIFY(m_dlg->autoAddButton->isEnabled());
        QVERIFY(m_dlg->tickTimerId >= 0);
        QCOMPARE(m_dlg->addStatus, -1);
        QVERIFY(!m_dlg->record);
        QVERIFY(m_win->isVisible());
        // The real tick runs again: a new text is searched.
        m_dlg->titleEdit->setText("Bridge");
        ZT_WAIT_FOR(searches().size() == 2, "a search after the failure", kAddWaitMs);
    }

    // A picture address outside http and https gives an empty icon; the row is listed.
    void filePictureIsNotRead()
    {
        open();
        QTemporaryDir dir;
        QImage local(8, 8, QImage::Format_RGB32);
        local.fill(Qt::red);
        QVERIFY(local.save(dir.path() + "/local.png"));
        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(0);
        m_site.setFile("/en/api/stamps/search", "application/json",
                       "[[1," + CatalogueSite::catalogueJson("Local") + ","
                           + CatalogueSite::catalogueJson(QUrl::fromLocalFile(dir.path() + "/local.png").toString())
                           + "],[2," + CatalogueSite::catalogueJson("Remote") + ","
                           + CatalogueSite::catalogueJson(m_site.catalogueImage(stamp, 0)) + "]]");
        stepTicks();
        m_win->show();
        m_dlg->titleEdit->setText("Penny");
        tick(5);
        waitSearched();
        QCOMPARE(rows(), (QStringList{"Local", "Remote"}));
        QVERIFY(m_dlg->resultList->item(0)->icon().isNull());
        QVERIFY(!m_dlg->resultList->item(1)->icon().isNull());
    }

    // Thirty pictures that each come late, and the window closed during the first: the listing
    // ends with that picture instead of waiting for every one.
    void closeDuringSlowPictures()
    {
        open();
        QList<QByteArray> rowsJson;
        for (int i = 0; i < 30; ++i) {
            const QString path = "/slowpic/" + QString::number(i);
            LocalHttpServer::Answer slow;
            slow.contentType = "image/png";
            slow.body = CatalogueSite::png(4, 4);
            slow.delayMs = CatalogueSite::kSlowMs;
            m_site.setAnswer(path, slow);
            rowsJson << "[" + QByteArray::number(i + 1) + "," + CatalogueSite::catalogueJson("Stamp " + QString::number(i))
                            + "," + CatalogueSite::catalogueJson(m_site.origin() + path) + "]";
        }
        m_site.setFile("/en/api/stamps/search", "application/json", "[" + rowsJson.join(',') + "]");
        m_onPath.insert("/slowpic/0", [this] { m_win->close(); });
        Driver driver;
        driver.step([] { return true; }, [this] { m_dlg->titleEdit->setText("Penny"); });
        const qint64 took = runModal(driver, 60000);
        QVERIFY2(took < 3 * CatalogueSite::kSlowMs, qPrintable(QString::number(took)));
        int pictures = 0;
        for (const QString &path : m_site.requests())
            pictures += path.startsWith("/slowpic/") ? 1 : 0;
        QCOMPARE(pictures, 1);
        QCOMPARE(m_dlg->addStatus, -1);
        QVERIFY(!m_dlg->record);
    }

    // Manual with both edits empty still makes a record of the template's values.
    void manualWithEmptyEdits()
    {
        open();
        const int title = m_env->doc.headerIndexByKey("title");
        m_env->doc.doc.templateRecord->setStringValue(title, "Template", CDataFile::FT_STRING, "title");
        m_win->show();
        m_dlg->manualButton->click();
        QCOMPARE(m_dlg->addStatus, 0);
        QVERIFY(m_dlg->record);
        QCOMPARE(m_dlg->record->stringValue(title, CDataFile::FT_STRING, "title"), QStringLiteral("Template"));
        QVERIFY(!m_win->isVisible());
        QCOMPARE(m_dlg->tickTimerId, -1);
        m_env->doc.deleteRecordFields(m_dlg->record);
        delete m_dlg->record;
        m_dlg->record = nullptr;
    }

    // The manual record's search copies are folded when the collection ignores diaereses.
    void manualSearchCopy_data()
    {
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<QString>("copy");
        QTest::newRow("folded") << "1" << "zurich";
        QTest::newRow("as typed") << "" << "Z\u00fcrich";
    }

    void manualSearchCopy()
    {
        QFETCH(QString, ignore);
        QFETCH(QString, copy);
        open();
        m_env->doc.doc.props.insert("Ignore diaeresis", ignore);
        m_dlg->titleEdit->setText("Z\u00fcrich");
        m_dlg->codeEdit->setText("Mi:CH 1");
        m_dlg->manualButton->click();
        QCOMPARE(m_dlg->addStatus, 0);
        const int title = m_env->doc.headerIndexByKey("title");
        const int id = m_env->doc.headerIndexByKey("id");
        const int idType = m_env->doc.doc.docHeader.at(id).type;
        QCOMPARE(m_dlg->record->stringValue(title, CDataFile::FT_STRING, "title"), QStringLiteral("Z\u00fcrich"));
        QCOMPARE(m_dlg->record->stringValue(id, idType, "id"), QStringLiteral("Mi:CH 1"));
        QCOMPARE(m_dlg->record->searchText(title, CDataFile::FT_STRING).compare(copy, Qt::CaseInsensitive), 0);
        m_env->doc.deleteRecordFields(m_dlg->record);
        delete m_dlg->record;
        m_dlg->record = nullptr;
    }

    // The settings button runs the field mapping of the catalogue's parser through the seam.
    void mappingButton()
    {
        open();
        QString kind;
        bool isMapping = false;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            kind = r.kind;
            isMapping = qobject_cast<CParserSettings *>(r.dialog) != nullptr;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
        m_dlg->parserSettingsButton->click();
        QCOMPARE(kind, QStringLiteral("parserSettings"));
        QVERIFY(isMapping);
        // Destroying it stored the mapping.
        QVERIFY(!m_env->doc.doc.props.value("parserSetting").isEmpty());
    }
};

ZT_TEST_WIDGETS_MAIN(TestAddDlg)
#include "tstx_adddlg.moc"
