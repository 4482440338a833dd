#include <QtTest>

#include "CDataFile.h"
#include "CatalogueSite.h"
#include "ParserRequest.h"
#include "Script.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

namespace {

const int kCatalogueWaitMs = 15000;
const QString kLinkPrefix = QStringLiteral("Colnect(Stamps)(%1):");

// The language names the dialogs offer, by the codes of the catalogue's addresses.
const QStringList kLanguages{QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Fran\u00e7ais")};

// What the host told the dialog.
struct Heard
{
    int results = 0;
    int statuses = 0;
    int fieldLists = 0;
    int unblocked = 0;
    QStringList images;
    QStringList names;
    QStringList ids;
    QString status;

    explicit Heard(Script &s)
    {
        QObject::connect(&s, &Script::searchResult, &s,
                         [this](const QStringList &i, const QStringList &n, const QStringList &d) {
                             ++results;
                             images = i;
                             names = n;
                             ids = d;
                         });
        QObject::connect(&s, &Script::statusMes, &s, [this](const QString &m) {
            ++statuses;
            status = m;
        });
        QObject::connect(&s, &Script::finishParserFieldColnect, &s, [this] { ++fieldLists; });
        QObject::connect(&s, &Script::blockInterface, &s, [this](bool b) { unblocked += b ? 0 : 1; });
    }
};

// The program's own field list for parsers that name none: value name and type. A parser's value
// of one of these names must keep the type, or the mapping a user made for it is dropped.
const QMap<QString, int> kBuiltInTypes{
    {"Title", 2},  {"Image", 3},        {"Description", 2}, {"Country", 2},   {"Code", 2},   {"Year", 0},
    {"Series", 2}, {"Format", 2},       {"Perforations", 0}, {"Size", 2},     {"Denomination", 0},
    {"Color", 2},  {"Emission", 2},     {"Printing", 2},    {"Face value", 2}, {"Print run", 2}, {"Links", 2},
};

// The keys of the built-in stamp collection, where a first use maps the values.
const QStringList kStampKeys{"title",    "thumb", "images",   "country", "date",  "id",    "stat",
                             "perfs",    "quantity", "price", "value",   "denom", "cat",   "media",
                             "shape",    "loct",  "series",   "wtm",     "adate", "categ", "condition",
                             "color",    "size",  "qtyi",     "notes",   "comments", "links", "custom1"};

} // namespace

// The test parser file and the local catalogue that answers it: the fixture reads as a parser file,
// and its scripts, run by the host against the catalogue, search, list fields and fetch items as a
// user's look-ups do, and report nothing at all when an answer is damaged.
class TestCatalogueParser : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    CDataFile m_doc{nullptr, nullptr, true};

    // The catalogue chosen in `language` with its field list fetched, as the add dialog leaves it.
    void chooseCatalogue(Script &script, Heard &heard, const QString &language)
    {
        script.setParsers(m_site.catalogueParsers());
        script.setTypeOperation(QStringLiteral("Colnect"));
        script.setLang(language);
        script.setFieldsColnect(QStringLiteral("Stamps"));
        ZT_WAIT_FOR(heard.fieldLists == 1, "the field list", kCatalogueWaitMs);
    }

    void search(Script &script, Heard &heard, const QString &title, const QString &code, const QString &language)
    {
        const int before = heard.statuses;
        script.search(title, code, QStringLiteral("Colnect"), QStringLiteral("Stamps"), language);
        ZT_WAIT_FOR(heard.statuses == before + 1, "the search's end", kCatalogueWaitMs);
    }

    void detail(Script &script, Heard &heard, const QString &id)
    {
        const int before = heard.unblocked;
        script.addWebId(id);
        ZT_WAIT_FOR(heard.unblocked == before + 1, "the detail's end", kCatalogueWaitMs);
    }

    // The item as the host gathers it from the catalogue's answers and the stamp's page.
    QMap<QString, QString> expectedItem(const CatalogueSite::CatalogueStamp &stamp, int lang) const
    {
        const QString code = CatalogueSite::catalogueLanguageCodes().at(lang);
        QMap<QString, QString> item;
        for (const QString &field : CatalogueSite::catalogueFieldList(code))
            item.insert(field, CatalogueSite::catalogueValue(stamp, field, lang).remove(QLatin1Char('\\')));
        // Whether the answer had them or not: the page has them.
        item.insert("Country", CatalogueSite::catalogueCountryName(stamp, lang));
        item.insert("Themes", CatalogueSite::catalogueThemeNames(stamp, lang).join(", "));
        item.insert("Description", QString(stamp.description).replace("<br />", "\n"));
        item.insert("Watermark", stamp.watermark);
        item.insert("Links", kLinkPrefix.arg(kLanguages.at(lang)) + m_site.catalogueItemPage(stamp, code));
        return item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
    }

    void init() { m_site.clearRequests(); }

    void cleanup() { Script::setColnectImageHost(QString()); }

    // The committed parser file holds the scripts beside it, and names the site in one place.
    void fixtureLoads()
    {
        const QString folder = CatalogueSite::catalogueParserFolder();
        const CParserSet set = loadParserFolder(folder);
        QCOMPARE(set.version, QStringLiteral("2026.12.01"));
        // Fixed width: the text order of two versions is their date order.
        QVERIFY(QRegularExpression("^[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}$").match(set.version).hasMatch());
        QCOMPARE(set.headerText, QStringLiteral("Zentari test catalogue"));
        QCOMPARE(set.fileName, QStringLiteral("parser.prs"));
        QCOMPARE(set.entries.size(), 2);
        QCOMPARE(set.entries.at(0).name, QStringLiteral("Init"));
        QCOMPARE(set.entries.at(0).scripts.size(), 2);
        QCOMPARE(set.entries.at(1).name, QStringLiteral("Colnect"));
        QCOMPARE(set.entries.at(1).scripts.size(), 8);
        int addresses = 0;
        for (const CParserEntry &entry : set.entries) {
            for (int n = 0; n < entry.scripts.size(); ++n) {
                QFile source(QStringLiteral("%1/%2-%3.js").arg(folder, entry.name).arg(n));
                QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
                QCOMPARE(entry.scripts.at(n), QString::fromUtf8(source.readAll()));
                addresses += entry.scripts.at(n).count(QStringLiteral("://"));
            }
        }
        QCOMPARE(addresses, 1);
        QVERIFY(set.entries.at(0).scripts.at(0).contains(QStringLiteral("\"http://catalogue.invalid\"")));

        const CParserSet local = m_site.catalogueParsers();
        QCOMPARE(local.entries.size(), 2);
        QVERIFY(local.entries.at(0).scripts.at(0).contains("var SITE = \"" + m_site.origin() + "\";"));
        QVERIFY(!local.entries.at(0).scripts.at(0).contains(QStringLiteral("catalogue.invalid")));
        QCOMPARE(local.entries.at(1).scripts, set.entries.at(1).scripts);
    }

    // "Init" 0: the languages, English first; the category's code.
    void languages()
    {
        Script script(&m_doc);
        script.setParsers(m_site.catalogueParsers());
        QCOMPARE(script.languages(), kLanguages);
        script.setSearchIndex(QStringLiteral("Stamps"));
        QCOMPARE(script.catName(), QStringLiteral("stamps"));
        script.setLang(QStringLiteral("Deutsch"));
        QCOMPARE(script.langCode(), QStringLiteral("de"));
    }

    // "Init" 1: what the mapping offers. Only kinds a value can be mapped from; the program's own
    // names keep their types; a first use lands in the stamp collection's fields; and every value
    // the catalogue delivers is declared, so none is left out of the mapping.
    void declaredFields()
    {
        Script script(&m_doc);
        Heard heard(script);
        chooseCatalogue(script, heard, QStringLiteral("English"));
        if (QTest::currentTestFailed())
            return;
        const QList<CParserFieldInfo> fields = script.parserFields();
        QStringList declared;
        for (const CParserFieldInfo &f : fields) {
            declared << f.name;
            QVERIFY2(f.type == 0 || f.type == 2 || f.type == 3, qPrintable(f.name));
            if (kBuiltInTypes.contains(f.name))
                QVERIFY2(f.type == kBuiltInTypes.value(f.name), qPrintable(f.name));
            QVERIFY2(f.idName.isEmpty() || kStampKeys.contains(f.idName), qPrintable(f.name + " " + f.idName));
            QVERIFY(!f.isHide);
        }
        QCOMPARE(declared.removeDuplicates(), 0);
        const QStringList delivered = script.parserSelection(QStringLiteral("Colnect")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &name : delivered.mid(1))
            QVERIFY2(declared.contains(name), qPrintable(name));
        QCOMPARE(declared.size(), delivered.size() - 1);
    }

    void fieldList_data()
    {
        QTest::addColumn<int>("lang");
        QTest::newRow("English keeps Name En") << 0;
        QTest::newRow("Deutsch drops it") << 1;
        QTest::newRow("Fran\u00e7ais drops it") << 2;
    }

    // "Colnect" 4 and 7: the list of the language, with the extra keys.
    void fieldList()
    {
        QFETCH(int, lang);
        const QString code = CatalogueSite::catalogueLanguageCodes().at(lang);
        Script script(&m_doc);
        Heard heard(script);
        chooseCatalogue(script, heard, kLanguages.at(lang));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_site.requests(), QStringList{"/" + code + "/api/stamps/fields"});
        QCOMPARE(script.parserSelection(QStringLiteral("Colnect")),
                 "NEW_SCRIPT;" + CatalogueSite::catalogueFieldList(code).join(';') + ";Image;Links;Description;Watermark;");
    }

    void searchList_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("found"); // positions in the catalogue

        QTest::newRow("title") << 0 << "penny" << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("title with an accent") << 0 << "Z\u00fcrich" << "" << QList<int>{16, 17, 18, 19};
        QTest::newRow("title with quotes") << 0 << "\"Blue\"" << "" << QList<int>{8, 9, 10, 11};
        QTest::newRow("title with a backslash") << 0 << "Zig\\Zag" << "" << QList<int>{12, 13, 14, 15};
        QTest::newRow("code") << 0 << "" << "sn:gb 102" << QList<int>{2};
        QTest::newRow("title and code") << 0 << "Penny" << "Mi:GB 2" << QList<int>{1};
        QTest::newRow("title and another stamp's code") << 0 << "Penny" << "Mi:FR 5" << QList<int>{};
        QTest::newRow("unknown title") << 0 << "Inverted Jenny" << "" << QList<int>{};
        QTest::newRow("German title") << 1 << "schwarzer" << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("English title in German") << 1 << "Penny Black" << "" << QList<int>{};
        QTest::newRow("French ligature") << 2 << "b\u0153uf" << "" << QList<int>{20, 21, 22, 23};
        QList<int> all;
        for (int i = 0; i < CatalogueSite::catalogueStamps().size(); ++i)
            all << i;
        QTest::newRow("everything") << 0 << "" << "" << all;
    }

    // "Colnect" 1 and 2: the search in the chosen language, its rows with names and pictures;
    // "Not found" when the catalogue has nothing.
    void searchList()
    {
        QFETCH(int, lang);
        QFETCH(QString, title);
        QFETCH(QString, code);
        QFETCH(QList<int>, found);
        Script script(&m_doc);
        script.setParsers(m_site.catalogueParsers());
        Heard heard(script);
        search(script, heard, title, code, kLanguages.at(lang));
        if (QTest::currentTestFailed())
            return;
        QStringList images;
        QStringList names;
        QStringList ids;
        for (int i : found) {
            const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(i);
            images << m_site.catalogueImage(stamp, 0);
            names << stamp.names.at(lang);
            ids << stamp.id;
        }
        QCOMPARE(heard.results, 1);
        QCOMPARE(heard.names, names);
        QCOMPARE(heard.images, images);
        QCOMPARE(heard.ids, ids);
        QCOMPARE(heard.status, found.isEmpty() ? QStringLiteral("Not found") : QString());
        QCOMPARE(m_site.requests().size(), 1);
        QVERIFY2(m_site.requests().first().startsWith("/" + CatalogueSite::catalogueLanguageCodes().at(lang)
                                                      + "/api/stamps/search?name="),
                 qPrintable(m_site.requests().first()));
    }

    // The result list's pictures also come from the image host's own path.
    void thumbnailThroughImageHost()
    {
        const CatalogueSite::CatalogueStamp &stamp = CatalogueSite::catalogueStamps().at(5);
        Script::setColnectImageHost(m_site.origin());
        QCOMPARE(Script::getImagePixmap(m_site.catalogueImage(stamp, 0)).size(), stamp.thumbnail);
        QCOMPARE(m_site.requests(), QStringList{"/t/" + stamp.id + ".png"});
    }

    void itemDetail_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<int>("stamp"); // its position in the catalogue

        QTest::newRow("everything in the answer") << 0 << 0;
        QTest::newRow("country from the page") << 0 << 3;
        QTest::newRow("themes from the page") << 0 << 1;
        QTest::newRow("no country anywhere") << 0 << 7;
        QTest::newRow("no themes anywhere") << 0 << 5;
        QTest::newRow("quotes in the name, no watermark") << 0 << 10;
        QTest::newRow("backslash in the name") << 0 << 12;
        QTest::newRow("German: no Name En, German values, country from the page") << 1 << 13;
        QTest::newRow("German: themes from the page") << 1 << 9;
        QTest::newRow("French ligature") << 2 << 21;
        // The page of 3000 lines is the largest answer of the catalogue.
        QTest::newRow("largest answer read whole") << 0 << 22;
    }

    // "Colnect" 3 and 6: the detail at the detail prefix and the item's number, its values paired
    // with the field list, the link the import recognises, the page's country, themes,
    // description and watermark, and the two pictures.
    void itemDetail()
    {
        QFETCH(int, lang);
        QFETCH(int, stamp);
        const CatalogueSite::CatalogueStamp &s = CatalogueSite::catalogueStamps().at(stamp);
        const QString code = CatalogueSite::catalogueLanguageCodes().at(lang);
        Script script(&m_doc);
        Heard heard(script);
        chooseCatalogue(script, heard, kLanguages.at(lang));
        if (QTest::currentTestFailed())
            return;
        search(script, heard, QString(), s.code.section(", ", 1, 1), kLanguages.at(lang));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(heard.ids, QStringList{s.id});
        m_site.clearRequests();
        detail(script, heard, s.id);
        if (QTest::currentTestFailed())
            return;
        const QString page = "/" + code + "/stamps/stamp/" + s.id;
        QCOMPARE(m_site.requests(),
                 (QStringList{"/" + code + "/api/stamps/item/" + s.id, page,
                              page + "-" + CatalogueSite::catalogueSlug(s.names.at(0)), "/images/f/" + s.id + "-1.png",
                              "/images/f/" + s.id + "-2.png"}));
        const CParserItemData item = script.itemData();
        QCOMPARE(item.fields, expectedItem(s, lang));
        QCOMPARE(item.images.size(), 2);
        QCOMPARE(item.images.at(0).size(), s.pictures[0]);
        QCOMPARE(item.images.at(1).size(), s.pictures[1]);
        QCOMPARE(heard.status, QString());
        if (stamp == 22) {
            QCOMPARE(item.fields.value("Description").count('\n'), 2999);
            QVERIFY(item.fields.value("Description").endsWith("Line 3000 of the printing history of this stamp."));
        }
    }

    // One host fetches item after item (an import does): a page without a country, themes or a
    // watermark leaves none of the previous item's.
    void itemsInARow()
    {
        Script script(&m_doc);
        Heard heard(script);
        chooseCatalogue(script, heard, QStringLiteral("English"));
        if (QTest::currentTestFailed())
            return;
        search(script, heard, QString(), QString(), QStringLiteral("English"));
        if (QTest::currentTestFailed())
            return;
        // No country anywhere; no themes anywhere; no watermark.
        for (int i : {0, 7, 1, 5, 0, 10}) {
            const CatalogueSite::CatalogueStamp &s = CatalogueSite::catalogueStamps().at(i);
            detail(script, heard, s.id);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(script.itemData().fields, expectedItem(s, 0));
        }
    }

    void damagedAnswers_data()
    {
        QTest::addColumn<QString>("path");    // bare: the answer serves every query on it
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        const QString unreachable = ParserRequest::message(ParserRequest::Unreachable);
        const QString unreadable = ParserRequest::message(ParserRequest::Unreadable);
        const QString list = "/en/api/stamps/search";
        const QString item = "/en/api/stamps/item/3100";
        QTest::newRow("search: 500") << list << 500 << QByteArray("[]") << unreachable;
        QTest::newRow("search: cut short") << list << 200 << QByteArray("[[3100,\"Penny Black \\u00bd d\",\"http:") << unreadable;
        QTest::newRow("search: rows of two") << list << 200 << QByteArray("[[3100,\"Penny Black\"]]") << unreadable;
        QTest::newRow("search: a page") << list << 200 << QByteArray("<html>Down for maintenance</html>") << unreadable;
        QTest::newRow("detail: 500") << item << 500 << QByteArray("[]") << unreachable;
        QTest::newRow("detail: cut short") << item << 200 << QByteArray("[\"Penny Black\",\"Penny Black\",\"Great") << unreadable;
        QTest::newRow("detail: a page") << item << 200 << QByteArray("<html>Down for maintenance</html>") << unreadable;
        // As many rows as the field list, but one does not read.
        QTest::newRow("detail: broken escape")
            << item << 200
            << QByteArray("[\"Penny \\q\",\"Penny\",\"\",\"\",\"1840\",\"\",\"\",\"\",\"\",\"\",null,\"http:\\/\\/x\\/1.png\","
                          "\"http:\\/\\/x\\/2.png\"]")
            << unreadable;
        QTest::newRow("detail: no pictures")
            << item << 200
            << QByteArray("[\"Penny\",\"Penny\",\"\",\"\",\"1840\",\"\",\"\",\"\",\"\",\"\",null,\"\",\"\"]") << unreadable;
    }

    // A damaged answer makes the scripts report nothing; the host tells the user what happened,
    // and a detail asks for nothing after its answer.
    void damagedAnswers()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        CatalogueSite site;
        QVERIFY(site.isListening());
        LocalHttpServer::Answer damaged;
        damaged.status = status;
        damaged.contentType = "application/json";
        damaged.body = body;
        site.setAnswer(path, damaged);
        Script::setColnectSiteHost(QUrl(site.origin()).authority());
        auto restore = qScopeGuard([this] { Script::setColnectSiteHost(QUrl(m_site.origin()).authority()); });

        Script script(&m_doc);
        Heard heard(script);
        script.setParsers(site.catalogueParsers());
        script.setTypeOperation(QStringLiteral("Colnect"));
        script.setLang(QStringLiteral("English"));
        script.setFieldsColnect(QStringLiteral("Stamps"));
        ZT_WAIT_FOR(heard.fieldLists == 1, "the field list", kCatalogueWaitMs);
        const bool ofSearch = path.endsWith("/search");
        search(script, heard, QString(), ofSearch ? "Mi:GB 1" : "Sn:GB 100", QStringLiteral("English"));
        if (QTest::currentTestFailed())
            return;
        if (ofSearch) {
            QCOMPARE(heard.status, message);
            QCOMPARE(heard.ids, QStringList());
            return;
        }
        QCOMPARE(heard.ids, QStringList{"3100"});
        site.clearRequests();
        detail(script, heard, "3100");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(heard.status, message);
        QCOMPARE(site.requests(), QStringList{path});
        QVERIFY(script.itemData().images.isEmpty());
    }
};

ZT_TEST_GUI_MAIN(TestCatalogueParser)
#include "tst_catalogueparser.moc"
