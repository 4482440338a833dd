#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CGetMyCollectionDlg.h"
#include "CGetMyCollectionDlgWin.h"
#include "CParserSettings.h"
#include "CatalogueSite.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ParserScriptEngine.h"
#include "Script.h"
#include "ScriptHangCeiling.h"
#include "StampCollectionStructure.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

using D = CDataFile;

namespace {

constexpr int kGetWaitMs = 20000;
// How late the answers a test wants to interrupt come.
constexpr int kGetSlowMs = 800;
// How late the answer a stop interrupts would come: a run that waited for it shows.
constexpr int kStopSlowMs = 5000;

// A record's links field as a test describes it: "" no link, "foreign" an item page of another
// site, a number the catalogue stamp at that position (its page on the local catalogue).
using Records = QStringList;

} // namespace

// The collection import dialog against the local catalogue, with the test parser file as the
// user's: the links field found or asked for, the on-line list compared with the collection's
// links, the chosen items fetched and added, the records a sync removes (only after the user
// agreed), progress, abort and the end of a run.
class TestGetMyCollection : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    QMap<QString, int> m_slow;
    QMap<QString, std::function<void()>> m_onPath;
    std::unique_ptr<DocumentEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_programData;
    std::unique_ptr<CGetMyCollectionDlgWin> m_win;
    CGetMyCollectionDlg *m_dlg = nullptr;

    // What the boxes asked ("kind|title|text") and how they are answered.
    QStringList m_boxes;
    int m_questionAnswer = 0;
    int m_choiceAnswer = 0;

    QString userParserFolder() { return m_env->settings.localDataPath() + "/OrvaneZT"; }

    // The document: the built-in stamp structure, or a small one whose links field (key
    // "links", or no such key with `linksKey` empty) has the given type.
    void makeDocument(int linksType = -1, const QString &linksKey = "links")
    {
        m_env.reset(new DocumentEnv);
        m_programData.reset(new QTemporaryDir);
        m_env->settings.templatesFolder = m_programData->path() + "/templates/";
        if (linksType < 0) {
            buildStampCollectionStructure(m_env->doc, "Stamps", QImage(), m_env->settings.imagesFolder);
            return;
        }
        QList<D::sheaderdata> header;
        const auto field = [&header](int type, const QString &key, const QString &caption) {
            D::sheaderdata h;
            h.type = type;
            h.key = key;
            h.caption = caption;
            header.append(h);
        };
        field(D::FT_STRING, "title", "Title");
        field(D::FT_STRING, "country", "Country");
        field(D::FT_IMAGELIST, "images", "Images");
        field(linksType, linksKey.isEmpty() ? "weblink" : linksKey, "Links");
        m_env->doc.doc.docHeader = header;
        m_env->doc.deleteRecordFields(m_env->doc.doc.templateRecord);
        m_env->doc.initRecordFields(m_env->doc.doc.templateRecord);
        m_env->doc.updateDocumentState();
    }

    void writeParsers()
    {
        QDir(userParserFolder()).removeRecursively();
        QVERIFY(ParserFileWriter::write(userParserFolder(), m_site.catalogueParserFile()));
    }

    void makeWindow(int mode)
    {
        m_win.reset(new CGetMyCollectionDlgWin(&m_env->doc, mode, nullptr));
        m_dlg = m_win->form;
    }

    // The document, the parser file and the shown window of `mode`.
    void open(int mode, int linksType = -1)
    {
        makeDocument(linksType);
        writeParsers();
        makeWindow(mode);
        m_win->show();
    }

    int linksIndex() const { return m_env->doc.headerIndexByKey("links"); }

    QString pageLink(int position) const
    {
        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(position);
        return "Colnect(Stamps)(English):" + m_site.catalogueItemPage(stamp, "en");
    }

    QString linkText(const QString &described) const
    {
        if (described.isEmpty())
            return QString();
        if (described == "foreign")
            return "Colnect(Stamps)(English):http://elsewhere.invalid/en/stamps/stamp/"
                   + CatalogueSite::catalogueStamps().at(5).id;
        return pageLink(described.toInt());
    }

    // Records holding the described links (and a title saying which they are).
    void addRecords(const Records &records)
    {
        D &doc = m_env->doc;
        const int links = linksIndex();
        const int title = doc.headerIndexByKey("title");
        const int type = doc.doc.docHeader.at(links).type;
        for (const QString &described : records) {
            auto *record = new D::slinedata;
            doc.initRecordFields(record);
            doc.copyRecordValues(doc.doc.templateRecord, record, nullptr);
            doc.setStringWithSearchCopy(record, title, "kept " + described, D::FT_STRING, "title");
            const QString link = linkText(described);
            if (type == D::FT_CATEGORY)
                record->setCategoryValue(links, link, "links");
            else
                doc.setStringWithSearchCopy(record, links, link, type, "links");
            doc.doc.records.append(record);
        }
        doc.updateDocumentState();
    }

    // The records as the test described them, "new <position>" for those the run added.
    Records described() const
    {
        const D &doc = m_env->doc;
        const int title = doc.headerIndexByKey("title");
        Records out;
        for (const D::slinedata *record : doc.doc.records) {
            const QString t = record->stringValue(title, D::FT_STRING, "title");
            if (t.startsWith("kept ")) {
                out << t.mid(5);
                continue;
            }
            const QString link = m_dlg ? m_dlg->recordLink(record) : QString();
            QString what = "new ?" + link;
            for (int i = 0; i < CatalogueSite::catalogueStamps().size(); ++i) {
                if (link == pageLink(i))
                    what = "new " + QString::number(i);
            }
            out << what;
        }
        return out;
    }

    // The catalogue positions of the items whose detail was asked for, in order.
    QList<int> fetched() const
    {
        QList<int> positions;
        for (const QString &path : m_site.requests()) {
            const QString bare = path.section('?', 0, 0);
            if (!bare.contains("/api/stamps/item/"))
                continue;
            const QString id = bare.section('/', -1);
            for (int i = 0; i < CatalogueSite::catalogueStamps().size(); ++i) {
                if (CatalogueSite::catalogueStamps().at(i).id == id)
                    positions << i;
            }
        }
        return positions;
    }

    int listRequests() const
    {
        int n = 0;
        for (const QString &path : m_site.requests())
            n += path.contains("/api/stamps/collection/") || path.contains("/api/stamps/wish_list/") ? 1 : 0;
        return n;
    }

    // Start with the login; true once the run has ended (success, or the controls are back).
    bool start(const QString &login = "alice")
    {
        // As a user would, after the parser's field list has come (the mapping reads it).
        if (!m_dlg->parsers.entries.isEmpty()
            && !ZtWait::until([this] { return !m_dlg->scriptEngine->parserSelection("Colnect").isEmpty(); },
                              kGetWaitMs))
            return false;
        m_dlg->loginEdit->setText(login);
        QTest::mouseClick(m_dlg->startButton, Qt::LeftButton);
        return ZtWait::until([this] { return m_dlg->resultCode != 0 || m_dlg->startButton->isEnabled(); },
                             kGetWaitMs);
    }

    static QString catalogueRow(int position)
    {
        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(position);
        return "[" + stamp.id + "," + QString::fromUtf8(CatalogueSite::catalogueJson(stamp.names.at(0))) + ",\"\"]";
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        QVERIFY(m_site.isListening());
        QVERIFY(!m_site.catalogueParsers().entries.isEmpty());
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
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
        // A list that names one item twice.
        m_site.setFile("/en/api/stamps/collection/twice", "application/json",
                       ("[" + catalogueRow(22) + "," + catalogueRow(22) + "]").toUtf8());
        // A list with an item whose detail cannot be had.
        m_site.setFile("/en/api/stamps/collection/broken", "application/json",
                       ("[" + catalogueRow(9) + "," + catalogueRow(39) + "," + catalogueRow(0) + "]").toUtf8());
        LocalHttpServer::Answer missing;
        missing.status = 404;
        missing.body = "missing";
        m_site.setAnswer("/en/api/stamps/item/" + CatalogueSite::catalogueStamps().at(39).id, missing);
    }

    void init()
    {
        m_site.clearRequests();
        m_slow.clear();
        m_onPath.clear();
        m_boxes.clear();
        m_questionAnswer = 0;
        m_choiceAnswer = 0;
        ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            m_boxes << r.kind + "|" + r.title + "|" + r.text;
            a.result = r.kind == "question" ? m_questionAnswer : r.kind == "choice" ? m_choiceAnswer : 0;
            return a;
        });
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

    void lookOfTheForm_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("onlyNewShown");
        QTest::addColumn<QRect>("wishList");
        QTest::newRow("import") << 0 << "Import from Colnect" << true << QRect(10, 145, 170, 25);
        QTest::newRow("sync") << 1 << "Sync with Colnect" << false << QRect(10, 123, 170, 25);
    }

    void lookOfTheForm()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(bool, onlyNewShown);
        QFETCH(QRect, wishList);
        makeDocument();
        writeParsers();
        m_env->doc.doc.props.insert("ColnectLogin", "Zo\u00eb M.");
        makeWindow(mode);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));

        QCOMPARE(m_win->windowTitle(), title);
        QCOMPARE(m_win->size(), QSize(560, 180));
        QCOMPARE(m_win->minimumSize(), QSize(560, 180));
        QCOMPARE(m_win->maximumSize(), QSize(560, 180));
        QVERIFY(m_win->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(m_win->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(m_dlg->mode, mode);
        QCOMPARE(m_dlg->resultCode, 0);
        QCOMPARE(m_dlg->linksField, -1);
        QVERIFY(m_dlg->onlyNew);
        QCOMPARE(m_dlg->decimalPlaces, 1);

        QCOMPARE(m_dlg->statusLabel->text(), QString("0/0"));
        QCOMPARE(m_dlg->statusLabel->geometry(), QRect(10, 10, 540, 25));
        QCOMPARE(m_dlg->statusLabel->alignment(), Qt::AlignCenter);
        QCOMPARE(m_dlg->progressBar->geometry(), QRect(10, 40, 540, 25));
        QCOMPARE(m_dlg->progressBar->value(), 0);
        QCOMPARE(m_dlg->loginCaption->text(), QString("Login"));
        QCOMPARE(m_dlg->categoryCaption->text(), QString("Categories:"));
        QCOMPARE(m_dlg->languageCaption->text(), QString("Localization"));
        QCOMPARE(m_dlg->loginEdit->geometry(), QRect(10, 95, 180, 25));
        QCOMPARE(m_dlg->loginEdit->text(), QString("Zo\u00eb M."));
        QCOMPARE(m_dlg->giCBSearchIndex->geometry(), QRect(200, 95, 170, 25));
        QCOMPARE(m_dlg->giCBLang->geometry(), QRect(380, 95, 170, 25));
        QCOMPARE(m_dlg->onlyNewBox->isVisible(), onlyNewShown);
        QVERIFY(m_dlg->onlyNewBox->isChecked());
        QCOMPARE(m_dlg->onlyNewBox->text(), QString("Import only new items"));
        QCOMPARE(m_dlg->wishListBox->geometry(), wishList);
        QVERIFY(!m_dlg->wishListBox->isChecked());
        QCOMPARE(m_dlg->wishListBox->text(), QString("Import wish list"));
        QCOMPARE(m_dlg->settingsButton->glyph(), 0xF013);
        QCOMPARE(m_dlg->settingsButton->toolTip(), QString("Settings"));
        QCOMPARE(m_dlg->settingsButton->pos(), QPoint(340, 140));
        QCOMPARE(m_dlg->startButton->geometry(), QRect(380, 140, 80, 25));
        QCOMPARE(m_dlg->startButton->text(), QString("Start"));
        QCOMPARE(m_dlg->abortButton->geometry(), QRect(470, 140, 80, 25));
        QCOMPARE(m_dlg->abortButton->text(), QString("Abort"));

        QCOMPARE(m_dlg->giCBSearchIndex->count(), 1);
        QCOMPARE(m_dlg->giCBSearchIndex->currentText(), QString("Stamps"));
        QCOMPARE(m_dlg->giCBLang->count(), m_dlg->scriptEngine->languages().size());
        QCOMPARE(m_dlg->giCBLang->currentText(), QString("English"));
        // The selection shown is the one kept.
        QCOMPARE(m_env->doc.doc.props.value("parsersName"), QString("Colnect[#]Stamps[#]English"));

        // The settings button opens the field mapping, which is kept when it closes.
        m_env->doc.doc.props.remove("parserSetting");
        m_dlg->settingsButton->click();
        QCOMPARE(m_boxes, QStringList{"parserSettings|Parser Settings|"});
        QVERIFY(m_env->doc.doc.props.value("parserSetting").contains("[,]Links[,]links"));
    }

    // "parsersName" chooses category and language, in its form of three parts or the older one
    // of two; the choice shown is written back.
    void storedSelection_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing stored") << "" << "English";
        QTest::newRow("three parts") << "Colnect[#]Stamps[#]Deutsch" << "Deutsch";
        QTest::newRow("the older two parts") << "Colnect(Stamps)[#]Fran\u00e7ais" << "Fran\u00e7ais";
        QTest::newRow("a category not offered") << "Colnect[#]Coins[#]Deutsch" << "Deutsch";
        QTest::newRow("one part") << "Deutsch" << "English";
        QTest::newRow("four parts") << "a[#]Stamps[#]c[#]Deutsch" << "English";
        QTest::newRow("a language not offered") << "Colnect[#]Stamps[#]Klingon" << "English";
    }

    void storedSelection()
    {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        makeDocument();
        writeParsers();
        if (!stored.isEmpty())
            m_env->doc.doc.props.insert("parsersName", stored);
        makeWindow(0);
        QCOMPARE(m_dlg->giCBSearchIndex->currentText(), QString("Stamps"));
        QCOMPARE(m_dlg->giCBLang->currentText(), language);
        QCOMPARE(m_env->doc.doc.props.value("parsersName"), "Colnect[#]Stamps[#]" + language);

        // Another language is kept and asked in.
        const int other = language == "English" ? 1 : 0;
        m_dlg->giCBLang->setCurrentIndex(other);
        QCOMPARE(m_env->doc.doc.props.value("parsersName"), "Colnect[#]Stamps[#]" + m_dlg->giCBLang->itemText(other));
    }

    // The runs of the dialog over a collection, each from Start to the dialog's close: what the
    // user was asked, which items were fetched, and the records afterwards ("new n" for those
    // added, in their order).
    void runs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onlyNew");
        QTest::addColumn<bool>("wishList");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("linksType");
        QTest::addColumn<Records>("records");
        QTest::addColumn<int>("questionAnswer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QList<int>>("fetchedItems");
        QTest::addColumn<Records>("after");

        const QString removal = "question|Warning|%1 items are not in the on-line collection and will be removed. "
                                "Remove them?";
        // alice's collection is 9, 0, 22, 31; her wish list 5, 12. The removal question names
        // the records that go, a record without a link marked so.
        QTest::newRow("import, only new: linked items are not fetched")
            << 0 << true << false << "alice" << -1 << Records{"9", "0"} << 0 << QStringList() << QList<int>{22, 31}
            << Records{"9", "0", "new 22", "new 31"};
        QTest::newRow("import, every item: linked ones again")
            << 0 << false << false << "alice" << -1 << Records{"9"} << 0 << QStringList() << QList<int>{9, 0, 22, 31}
            << Records{"9", "new 9", "new 0", "new 22", "new 31"};
        QTest::newRow("import, the wish list")
            << 0 << true << true << "alice" << -1 << Records{"5"} << 0 << QStringList() << QList<int>{12}
            << Records{"5", "new 12"};
        QTest::newRow("import, a login with a space and an accent")
            << 0 << true << false << "Zo\u00eb M." << -1 << Records{} << 0 << QStringList() << QList<int>{17}
            << Records{"new 17"};
        QTest::newRow("import, only new: an item listed twice is added once")
            << 0 << true << false << "twice" << -1 << Records{} << 0 << QStringList() << QList<int>{22, 22}
            << Records{"new 22"};
        QTest::newRow("sync, Yes: exactly the records without an on-line item go")
            << 1 << true << false << "alice" << -1 << Records{"", "foreign", "5", "9", "9"} << 0
            << QStringList{removal.arg(3) + "\nkept (no link)\nkept foreign\nkept 5"} << QList<int>{0, 22, 31}
            << Records{"9", "9", "new 0", "new 22", "new 31"};
        QTest::newRow("sync, No: every record stays, new items still come")
            << 1 << true << false << "alice" << -1 << Records{"", "foreign", "5", "9", "9"} << -1
            << QStringList{removal.arg(3) + "\nkept (no link)\nkept foreign\nkept 5"} << QList<int>{0, 22, 31}
            << Records{"", "foreign", "5", "9", "9", "new 0", "new 22", "new 31"};
        QTest::newRow("sync, nothing absent: no question, present items left as they are")
            << 1 << true << false << "alice" << -1 << Records{"31", "9"} << 0 << QStringList() << QList<int>{0, 22}
            << Records{"31", "9", "new 0", "new 22"};
        QTest::newRow("sync, the wish list")
            << 1 << true << true << "alice" << -1 << Records{"9", "12"} << 0 << QStringList{removal.arg(1) + "\nkept 9"}
            << QList<int>{5} << Records{"12", "new 5"};
        QTest::newRow("sync over a String links field")
            << 1 << true << false << "alice" << int(D::FT_STRING) << Records{"0", "7"} << 0
            << QStringList{removal.arg(1) + "\nkept 7"} << QList<int>{9, 22, 31} << Records{"0", "new 9", "new 22", "new 31"};
        QTest::newRow("sync over a Category links field")
            << 1 << true << false << "alice" << int(D::FT_CATEGORY) << Records{"0", "7"} << 0
            << QStringList{removal.arg(1) + "\nkept 7"} << QList<int>{9, 22, 31} << Records{"0", "new 9", "new 22", "new 31"};
    }

    void runs()
    {
        QFETCH(int, mode);
        QFETCH(bool, onlyNew);
        QFETCH(bool, wishList);
        QFETCH(QString, login);
        QFETCH(int, linksType);
        QFETCH(Records, records);
        QFETCH(int, questionAnswer);
        QFETCH(QStringList, boxes);
        QFETCH(QList<int>, fetchedItems);
        QFETCH(Records, after);

        open(mode, linksType);
        addRecords(records);
        m_questionAnswer = questionAnswer;
        if (!onlyNew)
            QTest::mouseClick(m_dlg->onlyNewBox, Qt::LeftButton);
        QCOMPARE(m_dlg->onlyNew, onlyNew);
        m_dlg->wishListBox->setChecked(wishList);

        QVERIFY2(start(login), "the run did not end");
        QCOMPARE(m_boxes, boxes);
        QCOMPARE(fetched(), fetchedItems);
        QCOMPARE(described(), after);
        QCOMPARE(listRequests(), 1);
        // Success closes the window, whose close runs Abort once more.
        QCOMPARE(m_dlg->resultCode, -1);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(m_env->doc.doc.props.value("ColnectLogin"), login);
        QCOMPARE(m_dlg->linksField, linksIndex());
        // Each new record is known for good before anything is saved, by an id of its own.
        QSet<quint64> ids;
        const Records now = described();
        for (int i = 0; i < now.size(); ++i) {
            const quint64 uid = m_env->doc.doc.records.at(i)->uid;
            if (now.at(i).startsWith("new ")) {
                QVERIFY2(uid != 0, qPrintable(now.at(i)));
                QVERIFY2(!ids.contains(uid), qPrintable(now.at(i)));
            }
            if (uid != 0)
                ids.insert(uid);
        }
    }

    // The values of a new record come from the catalogue through the field mapping, its name
    // included, and it is saved and read back with its link and its two pictures.
    void importSavedAndReadBack()
    {
        open(0);
        QVERIFY2(start("alice"), "the run did not end");
        QCOMPARE(m_boxes, QStringList());
        D &doc = m_env->doc;
        QCOMPARE(doc.doc.records.size(), 4);

        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream s(&buffer);
            QVERIFY(doc.save(s, m_env->folder(), m_env->filePath()));
            QCOMPARE(s.status(), QDataStream::Ok);
        }
        D back(&m_env->store, &m_env->settings);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream s(&buffer);
        QCOMPARE(back.load(s, m_env->folder(), m_env->filePath()), D::LOAD_OK);
        QCOMPARE(back.doc.records.size(), 4);

        const QList<int> positions{9, 0, 22, 31};
        const int links = back.headerIndexByKey("links");
        const int title = back.headerIndexByKey("title");
        const int country = back.headerIndexByKey("country");
        const int images = back.headerIndexByKey("images");
        const int date = back.headerIndexByKey("date");
        for (int i = 0; i < positions.size(); ++i) {
            const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(positions.at(i));
            const D::slinedata *record = back.doc.records.at(i);
            QCOMPARE(record->stringValue(links, back.doc.docHeader.at(links).type, "links"), pageLink(positions.at(i)));
            QCOMPARE(record->stringValue(title, back.doc.docHeader.at(title).type, "title"), stamp.names.at(0));
            QCOMPARE(record->stringValue(country, back.doc.docHeader.at(country).type, "country"),
                     CatalogueSite::catalogueCountryName(stamp, 0));
            // The year goes to the "Date" field (a category of years): the catalogue parser's own
            // mapping, which the short built-in list would have set to nothing.
            QCOMPARE(record->stringValue(date, back.doc.docHeader.at(date).type, "date"), stamp.year);
            const QList<idNameImg> pictures = record->imageList(images, "images");
            QCOMPARE(pictures.size(), 2);
            for (const idNameImg &picture : pictures)
                QVERIFY(!CStorage::readImageFile(m_env->store.imageFilePath(picture.id)).isNull());
        }
    }

    // Start pressed before the catalogue's field list came: the run waits for it, so the
    // mapping and the records are made through the parser's own values (the short built-in list
    // would have placed the year nowhere, and no record would ever get one).
    void earlyStartWaitsForTheFieldList()
    {
        m_slow.insert("/en/api/stamps/fields", 1500);
        open(0);
        QVERIFY(m_dlg->scriptEngine->parserSelection("Colnect").isEmpty());
        m_dlg->loginEdit->setText("alice");
        QTest::mouseClick(m_dlg->startButton, Qt::LeftButton);
        QVERIFY2(ZtWait::until([this] { return m_dlg->resultCode != 0 || m_dlg->startButton->isEnabled(); },
                               kGetWaitMs),
                 "the run did not end");
        QCOMPARE(m_boxes, QStringList());
        D &doc = m_env->doc;
        QCOMPARE(doc.doc.records.size(), 4);
        const int date = doc.headerIndexByKey("date");
        const QList<int> positions{9, 0, 22, 31};
        for (int i = 0; i < positions.size(); ++i)
            QCOMPARE(doc.doc.records.at(i)->stringValue(date, doc.doc.docHeader.at(date).type, "date"),
                     CatalogueSite::catalogueStamps().at(positions.at(i)).year);
        QVERIFY2(doc.doc.props.value("parserSetting").contains("[,]Name[,]"),
                 qPrintable(doc.doc.props.value("parserSetting")));
    }

    // The mapping opened before the field list came shows (and keeps) the parser's own values,
    // not the short built-in list's.
    void mappingOpenedEarlyWaitsForTheFieldList()
    {
        m_slow.insert("/en/api/stamps/fields", 1500);
        open(0);
        m_env->doc.doc.props.remove("parserSetting");
        QVERIFY(m_dlg->scriptEngine->parserSelection("Colnect").isEmpty());
        m_dlg->settingsButton->click();
        QCOMPARE(m_boxes, QStringList{"parserSettings|Parser Settings|"});
        const QString stored = m_env->doc.doc.props.value("parserSetting");
        QVERIFY2(stored.contains("[,]Name[,]"), qPrintable(stored));
    }

    // Closed while the Start waits for the field list: nothing is asked of the catalogue.
    void closedWhileWaitingForTheFieldList()
    {
        m_slow.insert("/en/api/stamps/fields", 3000);
        open(0);
        m_dlg->loginEdit->setText("alice");
        QTimer::singleShot(200, m_win.get(), &QDialog::reject);
        QTest::mouseClick(m_dlg->startButton, Qt::LeftButton);
        // The click returns once the Start has: by then it has either asked for the list or not.
        QVERIFY(!m_win->isVisible());
        QCOMPARE(listRequests(), 0);
        QCOMPARE(m_env->doc.doc.records.size(), 0);
    }

    // Start without a "Links" mapping: the default is offered where the collection has a field
    // "links"; without one a sync refuses and an import asks whether to go on without
    // comparing.
    void linksFieldRoads_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hasLinksKey");
        QTest::addColumn<int>("choiceAnswer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("ran");
        QTest::addColumn<bool>("onlyNewAfter");
        QTest::addColumn<bool>("mappingStored");

        const QString notSet = "choice|Question|Links field is not set!";
        const QString missing = "choice|Question|Links field is missing!";
        QTest::newRow("Set Default: the mapping names links and the start goes on")
            << 0 << true << 0 << QStringList{notSet} << true << true << true;
        QTest::newRow("not set, Cancel: stops without a run") << 0 << true << -1 << QStringList{notSet} << false << true << true;
        QTest::newRow("sync, not set, Set Default") << 1 << true << 0 << QStringList{notSet} << true << true << true;
        QTest::newRow("missing, Continue: every item, only-new cleared")
            << 0 << false << 0 << QStringList{missing} << true << false << true;
        QTest::newRow("missing, Cancel: stops") << 0 << false << -1 << QStringList{missing} << false << true << true;
        QTest::newRow("sync, missing: an error, no run")
            << 1 << false << 0 << QStringList{"info|Error|Links field is missing!"} << false << true << true;
        // Nothing stored yet: the mapping's own default names a "links" field the collection lacks.
        QTest::newRow("sync, missing, nothing stored: the error at the first start")
            << 1 << false << 0 << QStringList{"info|Error|Links field is missing!"} << false << true << false;
        QTest::newRow("missing, nothing stored, Continue: every item")
            << 0 << false << 0 << QStringList{missing} << true << false << false;
    }

    void linksFieldRoads()
    {
        QFETCH(int, mode);
        QFETCH(bool, hasLinksKey);
        QFETCH(int, choiceAnswer);
        QFETCH(QStringList, boxes);
        QFETCH(bool, ran);
        QFETCH(bool, onlyNewAfter);
        QFETCH(bool, mappingStored);

        makeDocument(D::FT_STRING, hasLinksKey ? "links" : QString());
        writeParsers();
        // A mapping whose "Links" goes nowhere, in an order of its own: the mapping object
        // rewrites it in its order when it goes.
        const QString stored = "2[,]Links[,][#]2[,]Title[,]title[#]3[,]Image[,]images";
        if (mappingStored)
            m_env->doc.doc.props.insert("parserSetting", stored);
        makeWindow(mode);
        m_win->show();
        m_choiceAnswer = choiceAnswer;

        QVERIFY2(start("alice"), "the start did not end");
        QCOMPARE(m_boxes, boxes);
        QCOMPARE(listRequests(), ran ? 1 : 0);
        QCOMPARE(m_dlg->onlyNew, onlyNewAfter);
        QCOMPARE(m_dlg->onlyNewBox->isChecked(), onlyNewAfter);
        if (ran) {
            QCOMPARE(m_dlg->resultCode, -1);
            QCOMPARE(m_env->doc.doc.records.size(), 4);
        } else {
            QCOMPARE(m_dlg->resultCode, 0);
            QVERIFY(m_dlg->startButton->isEnabled());
            QVERIFY(m_dlg->loginEdit->isEnabled());
            QVERIFY(m_win->isVisible());
            QCOMPARE(m_env->doc.doc.records.size(), 0);
        }
        if (hasLinksKey && choiceAnswer == 0) {
            // The text read before the mapping object wrote, with only the links entry changed
            // (the run then wrote its own mapping back through the records it made).
            QCOMPARE(m_dlg->linksField, m_env->doc.headerIndexByKey("links"));
            QVERIFY(m_env->doc.doc.props.value("parserSetting").contains("2[,]Links[,]links"));
        }
    }

    // The label shows the host's count and the bar its percentage, with the decimals the host
    // asks for; a value that is not a number leaves the bar alone.
    void progressFollowsTheHost()
    {
        open(0);
        addRecords({"9"});
        QStringList seen;
        connect(m_dlg->scriptEngine, &Script::progress, this, [&] {
            seen << m_dlg->statusLabel->text() + " " + QString::number(m_dlg->progressBar->value()) + " "
                        + m_dlg->progressBar->format();
        });
        QVERIFY2(start("alice"), "the run did not end");
        QCOMPARE(seen, (QStringList{"0/4 0 0.0%", "1/4 25 25%", "2/4 50 50%", "3/4 75 75%", "4/4 100 100%"}));

        m_dlg->progressSync(std::nan(""), "7/9");
        QCOMPARE(m_dlg->statusLabel->text(), QString("7/9"));
        QCOMPARE(m_dlg->progressBar->value(), 100);
        QCOMPARE(m_dlg->progressBar->format(), QString("100%"));
        m_dlg->setDecimaPlaces(2);
        m_dlg->progressSync(12.3456, "1/8");
        QCOMPARE(m_dlg->progressBar->format(), QString("12.35%"));
        QCOMPARE(m_dlg->progressBar->value(), 12);
    }

    // Abort before the list has come: the list request goes, and the dialog closes at once with
    // nothing done.
    void abortBeforeTheList()
    {
        open(1);
        addRecords({"", "5"});
        m_slow.insert("/en/api/stamps/collection/alice", kGetSlowMs);
        QSignalSpy lists(m_dlg->scriptEngine, &Script::checkLinks);
        m_dlg->loginEdit->setText("alice");
        QTest::mouseClick(m_dlg->startButton, Qt::LeftButton);
        ZT_WAIT_FOR(listRequests() == 1, "the list request", kGetWaitMs);
        QTest::mouseClick(m_dlg->abortButton, Qt::LeftButton);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(m_dlg->resultCode, 0);
        // Past the time the list would have come.
        QTest::qWait(kGetSlowMs + 300);
        QCOMPARE(lists.size(), 0);
        QCOMPARE(fetched(), QList<int>());
        QCOMPARE(described(), (Records{"", "5"}));
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(m_dlg->resultCode, 0);
    }

    // Abort, Escape or the close button while items are fetched stop the request under way: the
    // item it was for is not added, those before it stay, nothing more is asked of the site, and
    // the window (saying it is stopping) closes as soon as nothing runs any more, long before
    // the slow answer would have come. The run still counts, so the caller refreshes its views.
    void stopDuringItems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("during");
        QTest::newRow("Abort, the detail awaited") << "abort" << "detail";
        QTest::newRow("Abort, the item page awaited") << "abort" << "page";
        QTest::newRow("Abort, a picture awaited") << "abort" << "picture";
        QTest::newRow("Abort between two items") << "abort" << "between";
        QTest::newRow("Escape, the detail awaited") << "escape" << "detail";
        QTest::newRow("close button, the detail awaited") << "close" << "detail";
    }

    void stopDuringItems()
    {
        QFETCH(QString, how);
        QFETCH(QString, during);
        open(0);
        // alice's collection is 9, 0, 22, 31: the stop comes while the second is fetched.
        const CatalogueSite::CatalogueStamp &second = CatalogueSite::catalogueStamps().at(0);
        QElapsedTimer sinceStop;
        int requestsAtStop = -1;
        bool stoppingShown = false;
        const auto stop = [&, how] {
            if (sinceStop.isValid())
                return;
            sinceStop.start();
            requestsAtStop = m_site.requests().size();
            if (how == "abort")
                QTest::mouseClick(m_dlg->abortButton, Qt::LeftButton);
            else if (how == "escape")
                QTest::keyClick(m_win.get(), Qt::Key_Escape);
            else
                m_win->close();
            stoppingShown = m_win->isVisible() && !m_dlg->abortButton->isEnabled();
        };
        if (during == "between") {
            connect(m_dlg->scriptEngine, &Script::progress, this, [&](double, const QString &mes) {
                if (mes == "1/4")
                    stop();
            });
        } else {
            QString slowPath = "/en/api/stamps/item/" + second.id;
            if (during == "page")
                slowPath = QUrl(m_site.catalogueItemPage(second, "en")).path();
            else if (during == "picture")
                slowPath = QUrl(m_site.catalogueImage(second, 1)).path();
            m_slow.insert(slowPath, kStopSlowMs);
            m_onPath.insert(slowPath, stop);
        }

        QVERIFY2(start("alice"), "the run did not end");
        QVERIFY2(sinceStop.isValid(), "the stop never came");
        QVERIFY2(sinceStop.elapsed() < kStopSlowMs / 2, qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(stoppingShown);
        QVERIFY(!m_win->isVisible());
        QVERIFY(m_dlg->resultCode != 0);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(m_site.requests().size(), requestsAtStop);
        QCOMPARE(fetched(), (during == "between" ? QList<int>{9} : QList<int>{9, 0}));
        QCOMPARE(described(), Records{"new 9"});
        // Whatever was still on its way changes nothing.
        QTest::qWait(200);
        QCOMPARE(described(), Records{"new 9"});
    }

    // An item whose detail cannot be had is told in a summary; the others are added and the run
    // ends as a success.
    void failedItemsAreTold()
    {
        open(0);
        QVERIFY2(start("broken"), "the run did not end");
        QCOMPARE(m_boxes, QStringList{"info|Warning|1 of 3 items could not be read."});
        QCOMPARE(fetched(), (QList<int>{9, 39, 0}));
        QCOMPARE(described(), (Records{"new 9", "new 0"}));
        QCOMPARE(m_dlg->resultCode, -1);
    }

    // Failures of the list are shown, and the dialog can start again.
    void listFailures_data()
    {
        QTest::addColumn<bool>("withParsers");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("box");
        QTest::newRow("a login the catalogue does not know") << true << "carol" << "info|Error|Wrong login";
        QTest::newRow("an empty collection") << true << "bob" << "info|Error|List is empty";
    }

    void listFailures()
    {
        QFETCH(bool, withParsers);
        QFETCH(QString, login);
        QFETCH(QString, box);
        makeDocument();
        if (withParsers)
            writeParsers();
        else
            QDir(userParserFolder()).removeRecursively();
        makeWindow(1);
        m_win->show();
        addRecords({"9"});
        QVERIFY2(start(login), "the start did not end");
        QCOMPARE(m_boxes, QStringList{box});
        QCOMPARE(m_dlg->resultCode, 0);
        QVERIFY(m_win->isVisible());
        for (QWidget *w : {static_cast<QWidget *>(m_dlg->startButton), static_cast<QWidget *>(m_dlg->loginEdit),
                           static_cast<QWidget *>(m_dlg->giCBLang), static_cast<QWidget *>(m_dlg->giCBSearchIndex),
                           static_cast<QWidget *>(m_dlg->settingsButton), static_cast<QWidget *>(m_dlg->wishListBox)})
            QVERIFY(w->isEnabled());
        QCOMPARE(described(), Records{"9"});
    }

    // Without a parser file the window says so and where the file goes, as Add (Web) does, and
    // offers no start; Abort still closes it.
    void noParserFileRefusesTheStart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("Import from Colnect") << 0;
        QTest::newRow("Sync with Colnect") << 1;
    }

    void noParserFileRefusesTheStart()
    {
        QFETCH(int, mode);
        makeDocument();
        QDir(userParserFolder()).removeRecursively();
        makeWindow(mode);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        const QString why = m_dlg->statusLabel->text();
        QVERIFY2(why.startsWith("No look-up parser is installed. Place \"parser.prs\" at:\n")
                     && why.endsWith(QDir::toNativeSeparators(userParserFolder() + "/parser.prs")),
                 qPrintable(why));
        // Shown whole: the two lines fit the label's height.
        QVERIFY2(m_dlg->statusLabel->heightForWidth(m_dlg->statusLabel->width()) <= m_dlg->statusLabel->height(),
                 "the message is cut");
        QVERIFY(!m_dlg->startButton->isEnabled());
        QVERIFY(m_dlg->abortButton->isEnabled());
        QTest::mouseClick(m_dlg->startButton, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(listRequests(), 0);
        QTest::mouseClick(m_dlg->abortButton, Qt::LeftButton);
        QVERIFY(!m_win->isVisible());
    }

    // Escape, the close button and Abort while idle close the window and do nothing else.
    void closingWhileIdle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close") << "close";
        QTest::newRow("Abort") << "abort";
    }

    void closingWhileIdle()
    {
        QFETCH(QString, how);
        open(0);
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QSignalSpy rejected(m_win.get(), &QDialog::rejected);
        if (how == "escape")
            QTest::keyClick(m_win.get(), Qt::Key_Escape);
        else if (how == "close")
            m_win->close();
        else
            QTest::mouseClick(m_dlg->abortButton, Qt::LeftButton);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(m_dlg->resultCode, 0);
        QVERIFY(m_dlg->scriptEngine->isAborted());
        QCOMPARE(listRequests(), 0);
    }

    // A parser file whose set-up selects a looping parser again and again: the window still
    // comes up, after a script's processor time, says why, and offers no start.
    // Set-up scripts that do not end, or would leave code running after them: the window comes
    // up within one script's time with the reason and nothing to start. They are one action:
    // three that loop are stopped together within one script's time.
    void parserFileStopped_data()
    {
        QTest::addColumn<QList<ParserFileWriter::Parser>>("parsers");
        QTest::newRow("a loop re-running a looping parser")
            << QList<ParserFileWriter::Parser>{{"Init", {"for (;;) PTools.setTypeOperation('Loop');"}},
                                               {"Loop", {"for (;;) {}"}}};
        QTest::newRow("a looping promise reaction")
            << QList<ParserFileWriter::Parser>{{"Init", {"Promise.resolve(1).then(function () { for (;;) {} });"}}};
        QTest::newRow("looping Init, selection and field list")
            << QList<ParserFileWriter::Parser>{{"Init", {"for (;;) {}"}},
                                               {"Colnect", {"for (;;) {}", "", "", "", "for (;;) {}"}}};
    }

    void parserFileStopped()
    {
        QFETCH(QList<ParserFileWriter::Parser>, parsers);
        makeDocument();
        ParserFileWriter hostile;
        hostile.parsers = parsers;
        QDir(userParserFolder()).removeRecursively();
        QVERIFY(hostile.write(userParserFolder()));
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = ztThreadCpuMs();
        makeWindow(0);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        const qint64 cpuUsed = ztThreadCpuMs() - cpuStart;
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(ParserScriptEngine::kScriptLimitMs),
                 qPrintable(QString::number(clock.elapsed())));
        // One script's time (2 s) and the window's own work, never one per script.
        QVERIFY2(cpuUsed < 2 * 2000, qPrintable(QString::number(cpuUsed)));
        QCOMPARE(m_dlg->statusLabel->text(), QStringLiteral("The parser script ran too long and was stopped."));
        QVERIFY(!m_dlg->startButton->isEnabled());
        QVERIFY(m_dlg->abortButton->isEnabled());
        QCOMPARE(listRequests(), 0);
    }
};

ZT_TEST_WIDGETS_MAIN(TestGetMyCollection)
#include "tstx_getmycollection.moc"
