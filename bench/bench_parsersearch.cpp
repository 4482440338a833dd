// The parser roads a look-up takes, against the local catalogue of the parser tests: the parser
// file taken (its Init) by the host in use and by a new one (as each web dialog makes), a search of the whole catalogue, a search of a few stamps, one item's
// detail, and an XML answer of many items read by a "ParserXml" script piece by piece; and once,
// an indented result list of 2,000 items, with the longest time the event loop did not turn.
#include "BenchSupport.h"
#include "EventLoopGap.h"
#include "CDataFile.h"
#include "CatalogueSite.h"
#include "Script.h"
#include "XmlSaxHandler.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

QTextStream out(stdout);

// Runs `start` and waits (bounded) until `done` holds; the time on the clock, in milliseconds,
// or -1 when it did not end.
double timed(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    start();
    while (!done()) {
        if (clock.elapsed() > 30000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return clock.nsecsElapsed() / 1e6;
}

QByteArray xmlAnswer(int items)
{
    QByteArray xml = "<?xml version=\"1.0\"?><Items>";
    for (int i = 0; i < items; ++i) {
        xml += "<Item><ASIN>B" + QByteArray::number(1000 + i) + "</ASIN><Title>Stamp number " + QByteArray::number(i)
               + "</Title><Image url=\"http://img.example/" + QByteArray::number(i)
               + ".png\"/><Price>1.50</Price><Year>19" + QByteArray::number(10 + i % 90) + "</Year></Item>";
    }
    return xml + "</Items>";
}

// The same items as a service writes them for people to read: every line indented, so that the
// white space between the elements is as many pieces again.
QByteArray indentedXmlAnswer(int items)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Items>\n";
    for (int i = 0; i < items; ++i) {
        xml += "  <Item>\n    <ASIN>B" + QByteArray::number(1000 + i) + "</ASIN>\n    <Title>Stamp number "
               + QByteArray::number(i) + "</Title>\n    <Image url=\"http://img.example/" + QByteArray::number(i)
               + ".png\"/>\n    <Price>1.50</Price>\n    <Year>19" + QByteArray::number(10 + i % 90)
               + "</Year>\n  </Item>\n";
    }
    return xml + "</Items>\n";
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    // As the program starts: its own debug categories are off.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false"));
    const int rounds = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 15;

    CatalogueSite site;
    if (!site.isListening()) {
        out << "the local catalogue did not start\n";
        return 1;
    }
    Script::setColnectSiteHost(QUrl(site.origin()).authority());
    const CParserSet parsers = site.catalogueParsers();
    CDataFile doc(nullptr, nullptr, true);

    Script script(&doc);
    int statuses = 0;
    int unblocked = 0;
    int found = 0;
    QObject::connect(&script, &Script::statusMes, [&](const QString &) { ++statuses; });
    QObject::connect(&script, &Script::blockInterface, [&](bool b) { unblocked += b ? 0 : 1; });
    QObject::connect(&script, &Script::searchResult,
                     [&](const QStringList &, const QStringList &names, const QStringList &) { found = names.size(); });

    XmlSaxHandler xml;
    CParserSet xmlSet;
    xmlSet.entries.append(CParserEntry{QStringLiteral("ParserXml"),
                                       {QStringLiteral("if (PTools.nameXml(1) == 'Item') PTools.addData(PTools.nameXml(0), "
                                                       "PTools.currentData);"),
                                        QString()}});
    xml.setParsers(xmlSet, 0);
    const QByteArray answer = xmlAnswer(100);
    int xmlItems = 0;
    QObject::connect(&xml, &XmlSaxHandler::finishParserCommon,
                     [&](const QList<QMap<QString, QString>> &items) { xmlItems = items.size(); });

    // The catalogue chosen with its field list, as the add dialog leaves it.
    int fieldLists = 0;
    QObject::connect(&script, &Script::finishParserFieldColnect, [&] { ++fieldLists; });
    script.setParsers(parsers);
    script.setTypeOperation(QStringLiteral("Colnect"));
    script.setLang(QStringLiteral("English"));
    timed([&] { script.setFieldsColnect(QStringLiteral("Stamps")); }, [&] { return fieldLists > 0; });

    QVector<double> init, fresh, all, few, detail, xmlRead;
    bool ok = true;
    const auto check = [&](bool good, const char *what) {
        if (!good && ok)
            out << "not as expected: " << what << "\n";
        ok = ok && good;
    };
    for (int r = 0; r < rounds; ++r) {
        init << timed([&] { script.setParsers(parsers); }, [] { return true; });
        check(script.languages().size() == 3, "languages");

        // A dialog's new host: its engine made, and the file's Init run in it.
        fresh << timed([&] { Script another(&doc); another.setParsers(parsers); }, [] { return true; });

        int before = statuses;
        all << timed([&] { script.search(QString(), QString(), "Colnect", "Stamps", "English"); },
                     [&] { return statuses > before; });
        check(found == 40, "whole catalogue");

        before = statuses;
        few << timed([&] { script.search("penny", QString(), "Colnect", "Stamps", "English"); },
                     [&] { return statuses > before; });
        check(found == 4, "penny");

        before = unblocked;
        detail << timed([&] { script.addWebId(CatalogueSite::catalogueStamps().at(r % 40).id); },
                        [&] { return unblocked > before; });
        check(!script.itemData().fields.isEmpty(), "detail");

        xmlItems = 0;
        xmlRead << timed([&] { xml.parse(answer, 0); }, [] { return true; });
        check(xmlItems == 100, "xml");
    }

    // The long list, a few times: the window waits for the whole of it.
    const QByteArray longList = indentedXmlAnswer(2000);
    QVector<double> longRead, longGap;
    for (int r = 0; r < 5; ++r) {
        xmlItems = 0;
        EventLoopGap gap;
        gap.start();
        longRead << timed([&] { QTimer::singleShot(0, [&] { xml.parse(longList, 0); }); },
                          [&] { return xmlItems > 0; });
        longGap << gap.stopMs();
        check(xmlItems == 2000, "long xml");
    }

    out << "parser roads, median of " << rounds << " rounds (ms on the clock)\n";
    out << "  parser file taken (Init):        " << median(init) << "\n";
    out << "  a new host's Init (a dialog):    " << median(fresh) << "\n";
    out << "  search, whole catalogue (40):    " << median(all) << "\n";
    out << "  search, 4 stamps:                " << median(few) << "\n";
    out << "  item detail with its page:       " << median(detail) << "\n";
    out << "  XML answer of 100 items:         " << median(xmlRead) << "\n";
    out << "  indented XML list of 2,000 items (" << longList.size() / 1024 << " KB), median of 5: "
        << median(longRead) << ", the event loop's longest gap " << median(longGap) << "\n";
    out << (ok ? "results as expected\n" : "RESULTS DIFFER\n");
    out.flush();
    return ok ? 0 : 1;
}
