#pragma once

#include "CParserSet.h"
#include "LocalHttpServer.h"
#include "ParserFileWriter.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>

// The local catalogue of the parser tests: one LocalHttpServer that answers as the on-line
// stamp catalogue, a shop's XML service and a plain web shop would, and as hostile sites do.
// Nothing reaches the network. Paths and what they give:
//
//   catalogue (Colnect-like, JSON-like texts)
//     /colnect/list/ok            two stamps: [["IMG1","Penny Black","101"],["IMG2","Two Pence Blue","102"]]
//                                 (IMGn: the site's /img/stamp.png)
//     /colnect/list/empty         "[]"
//     /colnect/list/no            "No items match"
//     /colnect/list/gone          "Collector Not Found"
//     /colnect/item/7             a detail of three groups: ["a","b",null,"c",null,"d","e"]
//     /colnect/item/silent        a detail whose only row is "silent" (the test parsers then report nothing)
//     /colnect/fields/st          the field list ["Name","Name En","Year","Name En"]
//     /colnect/fields/tiny        "[]": too short to be a list
//   item pages (the catalogue's one Location hop)
//     /page/7                     302 to the absolute address of /target/7
//     /page/rel                   302 to the relative "../target/7"
//     /page/file                  302 to file:///etc/hostname (not to be read)
//     /page/none                  200 without Location
//     /target/7                   the page: <country>Chile</country><theme>Birds</theme>
//                                 <desc><dd>First<br />Second</dd></desc>
//   shop (Amazon-like, XML)
//     /amazon/list                <Items> with two <Item>s (Title, Image, ASIN)
//     /amazon/item                one item's <Detail> (Title, Links, imgUrl2, imgUrl10, Description)
//     /xml/malformed              XML cut off in the middle
//     /xml/laughs                 the "billion laughs" entity expansion
//   reviews
//     /reviews/35, /reviews/349   pages saying "Rating: 3.5 of 5" and "Rating: 3.49 of 5"
//     /reviews/none               a page without a rating
//   pictures
//     /img/stamp.png              a 7 x 5 PNG
//     /img/other.png              a 3 x 3 PNG
//     /img/giant.png              a small PNG whose header claims 20000 x 20000 pixels
//   hostile and failing answers
//     /slow                       the answer after delayMs (3 s): longer than a shortened time-out
//     /status/404, /status/500    errors
//     /redirect                   302 to /colnect/list/ok: a search does not follow it
//     /endless                    a body that never ends
//     /oversized                  a body of 17 MiB (above the 16 MiB of a text answer)
//     /announced                  a small body announcing 200 MiB
//   plain web shop (for the HTML host)
//     /html/list, /html/item      short pages
//   the stamp catalogue of the test parser file (tests/webimport/parsers/), see "Catalogue mode"
//   below: /<lang>/api/stamps/..., /<lang>/stamps/stamp/<id>, /images/...
//
// Every request is logged with its headers (requestDetails()); answers whose connection the
// client closed before their body's end are listed by cutShort().
class CatalogueSite : public LocalHttpServer
{
public:
    static constexpr int kSlowMs = 3000;

    CatalogueSite()
    {
        const QByteArray img = (origin() + "/img/stamp.png").toUtf8();
        setFile("/colnect/list/ok", "application/json",
                "[[\"" + img + "\",\"Penny Black\",\"101\"],[\"" + img + "\",\"Two Pence Blue\",\"102\"]]");
        setFile("/colnect/list/empty", "application/json", "[]");
        setFile("/colnect/list/no", "text/plain", "No items match");
        setFile("/colnect/list/gone", "text/plain", "Collector Not Found");
        setFile("/colnect/item/7", "application/json", "[\"a\",\"b\",null,\"c\",null,\"d\",\"e\"]");
        setFile("/colnect/item/silent", "application/json", "[\"silent\"]");
        setFile("/colnect/fields/st", "application/json", "[\"Name\",\"Name En\",\"Year\",\"Name En\"]");
        setFile("/colnect/fields/tiny", "application/json", "[]");

        setAnswer("/page/7", redirect((origin() + "/target/7").toUtf8()));
        setAnswer("/page/rel", redirect("../target/7"));
        setAnswer("/page/file", redirect("file:///etc/hostname"));
        setFile("/page/none", "text/html", "<html>no hop</html>");
        setFile("/target/7", "text/html",
                "<html><country>Chile</country><theme>Birds</theme><desc><dd>First<br />Second</dd></desc></html>");

        setFile("/amazon/list", "text/xml",
                "<?xml version=\"1.0\"?><Items><Item><Title>Stamps of the World</Title><Image>" + img
                    + "</Image><ASIN>B01</ASIN></Item><Item><Title>Postal History</Title><Image>" + img
                    + "</Image><ASIN>B02</ASIN></Item></Items>");
        setFile("/amazon/item", "text/xml",
                "<?xml version=\"1.0\"?><Detail><Title>Stamps of the World</Title>"
                "<Links>https://shop.example/dp/B01%3Ftag%3Dx</Links>"
                "<imgUrl2>"
                    + (origin() + "/img/other.png").toUtf8() + "</imgUrl2><imgUrl10>" + img
                    + "</imgUrl10><Description>&lt;b&gt;Big&lt;/b&gt; book</Description></Detail>");
        setFile("/xml/malformed", "text/xml", "<?xml version=\"1.0\"?><Items><Item><Title>cut");
        setFile("/xml/laughs", "text/xml", billionLaughs());

        setFile("/reviews/35", "text/html", "<p>Rating: 3.5 of 5</p>");
        setFile("/reviews/349", "text/html", "<p>Rating: 3.49 of 5</p>");
        setFile("/reviews/none", "text/html", "<p>No reviews yet</p>");

        setFile("/img/stamp.png", "image/png", png(7, 5));
        setFile("/img/other.png", "image/png", png(3, 3));
        setFile("/img/giant.png", "image/png", pngClaiming(20000, 20000));

        Answer slow;
        slow.contentType = "application/json";
        slow.body = "[[\"\",\"Late\",\"1\"]]";
        slow.delayMs = kSlowMs;
        setAnswer("/slow", slow);
        Answer missing;
        missing.status = 404;
        missing.body = "missing";
        setAnswer("/status/404", missing);
        Answer broken;
        broken.status = 500;
        broken.body = "broken";
        setAnswer("/status/500", broken);
        setAnswer("/redirect", redirect((origin() + "/colnect/list/ok").toUtf8()));
        Answer endless;
        endless.body = QByteArray(64 * 1024, 'x');
        endless.endlessIntervalMs = 0;
        setAnswer("/endless", endless);
        Answer oversized;
        oversized.body = QByteArray(17 * 1024 * 1024, 'y');
        setAnswer("/oversized", oversized);
        Answer announced;
        announced.body = "[]";
        announced.announcedLength = 200LL * 1024 * 1024;
        announced.closeShort = true;
        setAnswer("/announced", announced);

        setFile("/html/list", "text/html", "<html><body>list</body></html>");
        setFile("/html/item", "text/html", "<html><body>item</body></html>");

        answerFor = [this](const Request &request, Answer *answer) { return catalogueAnswer(request, answer); };
    }

    static Answer redirect(const QByteArray &location)
    {
        Answer a;
        a.status = 302;
        a.contentType = "text/html";
        a.body = "moved";
        a.location = location;
        return a;
    }

    static QByteArray billionLaughs()
    {
        QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
        for (int i = 1; i < 10; ++i) {
            doc += "<!ENTITY lol" + QByteArray::number(i) + " \"";
            for (int j = 0; j < 10; ++j)
                doc += "&lol" + QByteArray::number(i - 1) + ";";
            doc += "\">";
        }
        return doc + "]><Items><Item><Title>&lol9;</Title></Item></Items>";
    }

    // Catalogue mode ----------------------------------------------------------------------------
    //
    // A stamp catalogue of 40 generated stamps that answers the test parser file (parsers/
    // parser.prs beside this file, written by parsers/make_parser.py from the scripts there) as
    // the on-line catalogue answers its parser: JSON-like texts, every "/" and every letter
    // outside ASCII escaped. <lang> is en, de or fr; any other is not found, and so is an
    // unknown <id>.
    //
    //   /<lang>/api/stamps/search?name=<n>&code=<c>
    //       [[id,"name","thumbnail address"],...]: the stamps whose name in <lang> holds n
    //       (ignoring case) and, when c is given, one of whose codes is c (ignoring case), by
    //       id; "[]" when none; every stamp when n and c are both empty
    //   /<lang>/api/stamps/collection/<login>, /<lang>/api/stamps/wish_list/<login>
    //       a collector's collection or wish list, in the rows of a search answer, in the order
    //       catalogueCollectors() gives; "[]" for an empty one, "Collector Not Found" for a
    //       login the catalogue does not know
    //   /<lang>/api/stamps/fields
    //       the field list, the same names in every language (catalogueFieldList())
    //   /<lang>/api/stamps/item/<id>
    //       the values in the order of the field list, without "Name En" outside English,
    //       then null and the addresses of the two pictures. Country and themes are left empty
    //       for some stamps that have them (answerHasCountry, answerHasThemes): their page has
    //       them
    //   /<lang>/stamps/stamp/<id>
    //       302 to the absolute address of /<lang>/stamps/stamp/<id>-<slug>, the item page in
    //       <lang>: country, themes, description and watermark, each in a
    //       <dd data-field="..."> entry that is left out when the stamp has no such value
    //   /images/t/<id>.png, /images/f/<id>-1.png, /images/f/<id>-2.png
    //       the thumbnail and the two pictures, served also without "/images" (where the
    //       program fetches pictures of the catalogue's image host from)
    //
    // A canned answer set for one of these paths (the bare path stands for every query) is
    // served in place of the catalogue's own: the way to make one answer fail.

    struct CatalogueStamp
    {
        QString id;               // digits
        QStringList names;        // in en, de, fr
        int country = -1;         // in catalogueCountries(); -1: none
        QList<int> themes;        // in catalogueThemes()
        bool answerHasCountry = true;
        bool answerHasThemes = true;
        QString series;
        QString year;
        QString code;             // several codes, ", " between them
        QString perforation;
        QString faceValue;
        QString color;
        QString watermark;        // empty: none
        QString description;      // lines with "<br />" between them
        QSize pictures[2];
        QSize thumbnail;
        QColor colour;
    };

    // en, de, fr: the languages' codes in the addresses, in the order of CatalogueStamp::names.
    static const QStringList &catalogueLanguageCodes()
    {
        static const QStringList codes{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")};
        return codes;
    }
    // Each country in en, de, fr, and its two letters in the codes.
    static const QList<QStringList> &catalogueCountries()
    {
        static const QList<QStringList> countries{
            {"Great Britain", "Gro\u00dfbritannien", "Grande-Bretagne", "GB"},
            {"France", "Frankreich", "France", "FR"},
            {"Switzerland", "Schweiz", "Suisse", "CH"},
            {"Chile", "Chile", "Chili", "CL"},
            {"Brazil", "Brasilien", "Br\u00e9sil", "BR"},
            {"Poland", "Polen", "Pologne", "PL"},
            {"Mauritius", "Mauritius", "Maurice", "MU"},
            {"C\u00f4te d'Ivoire", "Elfenbeink\u00fcste", "C\u00f4te d'Ivoire", "CI"},
        };
        return countries;
    }
    static const QList<QStringList> &catalogueThemes()
    {
        static const QList<QStringList> themes{
            {"Birds", "V\u00f6gel", "Oiseaux"},       {"Ships", "Schiffe", "Navires"},
            {"Castles", "Burgen", "Ch\u00e2teaux"},   {"Royalty", "K\u00f6nigsh\u00e4user", "Royaut\u00e9"},
            {"Bridges", "Br\u00fccken", "Ponts"},      {"Flowers", "Blumen", "Fleurs"},
        };
        return themes;
    }
    // The field list the site answers, in every language.
    static QStringList catalogueFieldList()
    {
        return {"Name", "Name En", "Country", "Series", "Year", "Code", "Perforations", "Face value", "Color", "Themes"};
    }
    // The field list as the program keeps it for `lang` (a code): "Name En" only in English.
    static QStringList catalogueFieldList(const QString &lang)
    {
        QStringList fields = catalogueFieldList();
        if (lang != QLatin1String("en"))
            fields.removeOne(QStringLiteral("Name En"));
        return fields;
    }

    // The collectors the catalogue knows, by login: their collection and their wish list, as
    // positions in catalogueStamps().
    struct CatalogueCollector
    {
        QList<int> collection;
        QList<int> wishList;
    };
    static const QMap<QString, CatalogueCollector> &catalogueCollectors()
    {
        static const QMap<QString, CatalogueCollector> collectors{
            {QStringLiteral("alice"), {{9, 0, 22, 31}, {5, 12}}},
            {QStringLiteral("bob"), {{}, {2}}},
            {QStringLiteral("Zo\u00eb M."), {{17}, {}}},
        };
        return collectors;
    }
    // The numbers of a collector's collection or wish list, in the list's order.
    static QStringList catalogueCollectionIds(const QString &login, bool wishList)
    {
        QStringList ids;
        const CatalogueCollector collector = catalogueCollectors().value(login);
        for (int i : wishList ? collector.wishList : collector.collection)
            ids << catalogueStamps().at(i).id;
        return ids;
    }

    static const QList<CatalogueStamp> &catalogueStamps()
    {
        static const QList<CatalogueStamp> stamps = makeCatalogueStamps();
        return stamps;
    }
    static const CatalogueStamp *catalogueStamp(const QString &id)
    {
        for (const CatalogueStamp &stamp : catalogueStamps()) {
            if (stamp.id == id)
                return &stamp;
        }
        return nullptr;
    }
    // The stamp whose page is the largest answer of the catalogue (a description of 3000 lines).
    static const CatalogueStamp &catalogueLargestStamp() { return catalogueStamps().at(kCatalogueLongStamp); }

    // The value of `field` in the detail answer of `stamp` in `lang`, as the answer spells it
    // before its escapes.
    static QString catalogueValue(const CatalogueStamp &stamp, const QString &field, int lang)
    {
        if (field == QLatin1String("Name"))
            return stamp.names.at(lang);
        if (field == QLatin1String("Name En"))
            return stamp.names.at(0);
        if (field == QLatin1String("Country"))
            return stamp.answerHasCountry ? catalogueCountryName(stamp, lang) : QString();
        if (field == QLatin1String("Themes"))
            return stamp.answerHasThemes ? catalogueThemeNames(stamp, lang).join(QLatin1String(", ")) : QString();
        if (field == QLatin1String("Series"))
            return stamp.series;
        if (field == QLatin1String("Year"))
            return stamp.year;
        if (field == QLatin1String("Code"))
            return stamp.code;
        if (field == QLatin1String("Perforations"))
            return stamp.perforation;
        if (field == QLatin1String("Face value"))
            return stamp.faceValue;
        if (field == QLatin1String("Color"))
            return stamp.color;
        return QString();
    }
    static QString catalogueCountryName(const CatalogueStamp &stamp, int lang)
    {
        return stamp.country < 0 ? QString() : catalogueCountries().at(stamp.country).at(lang);
    }
    static QStringList catalogueThemeNames(const CatalogueStamp &stamp, int lang)
    {
        QStringList names;
        for (int theme : stamp.themes)
            names << catalogueThemes().at(theme).at(lang);
        return names;
    }

    // The address of a stamp's picture 1 or 2, or with 0 of its thumbnail, as the answers give it.
    QString catalogueImage(const CatalogueStamp &stamp, int n) const
    {
        return n == 0 ? origin() + "/images/t/" + stamp.id + ".png"
                      : origin() + "/images/f/" + stamp.id + "-" + QString::number(n) + ".png";
    }
    // The site's address of a stamp's page in `lang` (a code), before its redirection.
    QString catalogueItemPage(const CatalogueStamp &stamp, const QString &lang) const
    {
        return origin() + "/" + lang + "/stamps/stamp/" + stamp.id;
    }

    // The test parser file's folder in the sources.
    static QString catalogueParserFolder() { return QDir::cleanPath(QStringLiteral(ZT_TEST_DATA "/../../webimport/parsers")); }

    // The test parser file with this site's address in place of the one it names (one line of
    // "Init" 0); an empty set when the file or that line is not as expected.
    CParserSet catalogueParsers() const
    {
        CParserSet set = loadParserFolder(catalogueParserFolder());
        const int init = set.indexOf(QStringLiteral("Init"));
        if (init < 0 || set.entries.at(init).scripts.isEmpty())
            return CParserSet();
        QString &setup = set.entries[init].scripts[0];
        static const QRegularExpression siteLine(QStringLiteral("^var SITE = \"[^\"\\n]*\";$"),
                                                 QRegularExpression::MultilineOption);
        auto matches = siteLine.globalMatch(setup);
        int count = 0;
        while (matches.hasNext()) {
            matches.next();
            ++count;
        }
        if (count != 1)
            return CParserSet();
        setup.replace(siteLine, "var SITE = \"" + origin() + "\";");
        return set;
    }
    // The same as a parser file, for a user's parser folder.
    QByteArray catalogueParserFile() const
    {
        const CParserSet set = catalogueParsers();
        ParserFileWriter writer;
        writer.version = set.version;
        writer.header = set.headerText;
        for (const CParserEntry &entry : set.entries)
            writer.add(entry.name, entry.scripts);
        return writer.bytes();
    }

    // A text in the answers' JSON spelling: quotes, backslashes, slashes and every character
    // outside printable ASCII escaped.
    static QByteArray catalogueJson(const QString &text)
    {
        QByteArray out = "\"";
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u == '"')
                out += "\\\"";
            else if (u == '\\')
                out += "\\\\";
            else if (u == '/')
                out += "\\/";
            else if (u < 0x20 || u > 0x7e)
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            else
                out += char(u);
        }
        return out + "\"";
    }

    static constexpr int kCatalogueLongStamp = 22;

    static QList<CatalogueStamp> makeCatalogueStamps()
    {
        // Ten subjects of four stamps each: names with accents, quotes and backslashes.
        struct Subject
        {
            QStringList names;
            int country;
            QList<int> themes;
            QString series;
        };
        const QList<Subject> subjects{
            {{"Penny Black", "Schwarzer Penny", "Penny noir"}, 0, {3}, "Line Engraved"},
            {{"Ch\u00e2teau de Chambord", "Schloss Chambord", "Ch\u00e2teau de Chambord"}, 1, {2}, "Castles of the Loire"},
            {{"The \"Blue\" Mauritius", "Die \"Blaue\" Mauritius", "Le \"Bleu\" de Maurice"}, 6, {3, 1}, "Post Office"},
            {{"Zig\\Zag Bridge", "Zick\\Zack-Br\u00fccke", "Pont Zig\\Zag"}, 2, {4}, "Bridges"},
            {{"Z\u00fcrich 4", "Z\u00fcrich 4", "Zurich 4"}, 2, {5}, "Cantonal"},
            {{"Bull's Eye", "Ochsenauge", "\u0152il-de-b\u0153uf"}, 4, {5}, "Bull's Eyes"},
            {{"Krak\u00f3w Cathedral", "Krakauer Dom", "Cath\u00e9drale de Cracovie"}, 5, {2}, "Churches"},
            {{"Hummingbird", "Kolibri", "Colibri"}, 3, {0, 5}, "Birds of Chile"},
            {{"Ship \"\u00d8rn\" \\ Sail", "Schiff \"\u00d8rn\" \\ Segel", "Navire \"\u00d8rn\" \\ Voile"}, 7, {1}, "Sailing Ships"},
            {{"S\u00e3o Paulo", "S\u00e3o Paulo", "S\u00e3o Paulo"}, 4, {0}, "Cities"},
        };
        const QStringList faceValues{"\u00bd d", "1 d", "2 d", "4 d"};
        const QStringList perforations{"Imperforate", "14", "12\u00bd x 13", "11\u00bd"};
        const QStringList colours{"black", "blue", "carmine", "green", "violet"};
        const QStringList watermarks{"Small Crown", "Multiple Crown CA", QString(), "Posthorn"};
        QList<CatalogueStamp> stamps;
        for (int i = 0; i < 40; ++i) {
            const Subject &subject = subjects.at(i / 4);
            CatalogueStamp s;
            s.id = QString::number(3100 + 17 * i);
            for (const QString &name : subject.names)
                s.names << name + QLatin1Char(' ') + faceValues.at(i % 4);
            s.country = i % 13 == 7 ? -1 : subject.country;
            if (i % 11 != 5)
                s.themes = subject.themes;
            s.answerHasCountry = i % 5 != 3;
            s.answerHasThemes = i % 4 != 1;
            s.series = subject.series;
            s.year = QString::number(1840 + ((i / 4) * 13 + (i % 4) * 3) % 160);
            const QString cc = s.country < 0 ? QStringLiteral("XX") : catalogueCountries().at(s.country).at(3);
            s.code = QStringLiteral("Mi:%1 %2, Sn:%1 %3").arg(cc).arg(i + 1).arg(100 + i);
            s.perforation = perforations.at((i * 3) % 4);
            s.faceValue = faceValues.at(i % 4);
            s.color = colours.at(i % 5);
            s.watermark = watermarks.at(i % 4);
            s.description = QStringLiteral("%1, issued in %2.<br />Printed in sheets of %3.")
                                .arg(s.names.at(0), s.year)
                                .arg(50 + 5 * i);
            if (i == kCatalogueLongStamp) {
                QStringList lines;
                for (int line = 1; line <= 3000; ++line)
                    lines << QStringLiteral("Line %1 of the printing history of this stamp.").arg(line);
                s.description = lines.join(QLatin1String("<br />"));
            }
            s.pictures[0] = QSize(30 + i % 7, 40);
            s.pictures[1] = QSize(40, 30 + i % 5);
            s.thumbnail = QSize(16, 12);
            s.colour = QColor::fromHsv((i * 9) % 360, 200, 200);
            stamps << s;
        }
        return stamps;
    }

    static QString catalogueSlug(const QString &name)
    {
        QString slug;
        for (const QChar c : name.toLower()) {
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit())
                slug += c;
            else if (!slug.endsWith(QLatin1Char('-')))
                slug += QLatin1Char('-');
        }
        while (slug.endsWith(QLatin1Char('-')))
            slug.chop(1);
        return slug;
    }

    static Answer catalogueJsonAnswer(const QByteArray &body)
    {
        Answer a;
        a.contentType = "application/json; charset=utf-8";
        a.body = body;
        return a;
    }

    bool catalogueAnswer(const Request &request, Answer *answer) const
    {
        if (request.method != "GET")
            return false;
        const QString path = request.path.section(QLatin1Char('?'), 0, 0);
        const QString query = request.path.section(QLatin1Char('?'), 1);

        static const QRegularExpression picture(QStringLiteral("^(?:/images)?/(t|f)/([0-9]+)(?:-([12]))?\\.png$"));
        const QRegularExpressionMatch pictureMatch = picture.match(path);
        if (pictureMatch.hasMatch()) {
            const CatalogueStamp *stamp = catalogueStamp(pictureMatch.captured(2));
            const bool thumbnail = pictureMatch.captured(1) == QLatin1String("t");
            if (!stamp || thumbnail != pictureMatch.captured(3).isEmpty())
                return false;
            const QSize size = thumbnail ? stamp->thumbnail : stamp->pictures[pictureMatch.captured(3).toInt() - 1];
            answer->contentType = "image/png";
            answer->body = png(size.width(), size.height(), stamp->colour);
            return true;
        }

        const QStringList parts = path.split(QLatin1Char('/'));
        if (parts.size() < 4 || !parts.at(0).isEmpty())
            return false;
        const QString langCode = parts.at(1);
        const int lang = catalogueLanguageCodes().indexOf(langCode);
        if (lang < 0)
            return false;
        const QStringList rest = parts.mid(2);

        if (rest == QStringList{"api", "stamps", "search"}) {
            const QUrlQuery q(query);
            const QString name = q.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
            const QString code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
            QList<QByteArray> rows;
            for (const CatalogueStamp &stamp : catalogueStamps()) {
                if (!stamp.names.at(lang).contains(name, Qt::CaseInsensitive))
                    continue;
                bool codeMatches = code.isEmpty();
                for (const QString &one : stamp.code.split(QStringLiteral(", ")))
                    codeMatches = codeMatches || one.compare(code, Qt::CaseInsensitive) == 0;
                if (!codeMatches)
                    continue;
                rows << "[" + stamp.id.toLatin1() + "," + catalogueJson(stamp.names.at(lang)) + ","
                            + catalogueJson(catalogueImage(stamp, 0)) + "]";
            }
            *answer = catalogueJsonAnswer("[" + rows.join(',') + "]");
            return true;
        }
        if (rest.size() == 4 && rest.at(0) == QLatin1String("api") && rest.at(1) == QLatin1String("stamps")
            && (rest.at(2) == QLatin1String("collection") || rest.at(2) == QLatin1String("wish_list"))) {
            const QString login = QUrl::fromPercentEncoding(rest.at(3).toUtf8());
            const auto collector = catalogueCollectors().constFind(login);
            if (collector == catalogueCollectors().constEnd()) {
                answer->contentType = "text/plain; charset=utf-8";
                answer->body = "Collector Not Found";
                return true;
            }
            QList<QByteArray> rows;
            for (int i : rest.at(2) == QLatin1String("wish_list") ? collector->wishList : collector->collection) {
                const CatalogueStamp &stamp = catalogueStamps().at(i);
                rows << "[" + stamp.id.toLatin1() + "," + catalogueJson(stamp.names.at(lang)) + ","
                            + catalogueJson(catalogueImage(stamp, 0)) + "]";
            }
            *answer = catalogueJsonAnswer("[" + rows.join(',') + "]");
            return true;
        }
        if (rest == QStringList{"api", "stamps", "fields"}) {
            QList<QByteArray> names;
            for (const QString &field : catalogueFieldList())
                names << catalogueJson(field);
            *answer = catalogueJsonAnswer("[" + names.join(',') + "]");
            return true;
        }
        if (rest.size() == 4 && rest.mid(0, 3) == QStringList{"api", "stamps", "item"}) {
            const CatalogueStamp *stamp = catalogueStamp(rest.at(3));
            if (!stamp)
                return false;
            QList<QByteArray> values;
            for (const QString &field : catalogueFieldList(langCode))
                values << catalogueJson(catalogueValue(*stamp, field, lang));
            *answer = catalogueJsonAnswer("[" + values.join(',') + ",null," + catalogueJson(catalogueImage(*stamp, 1))
                                          + "," + catalogueJson(catalogueImage(*stamp, 2)) + "]");
            return true;
        }
        if (rest.size() == 3 && rest.at(0) == QLatin1String("stamps") && rest.at(1) == QLatin1String("stamp")) {
            const QString item = rest.at(2);
            const CatalogueStamp *stamp = catalogueStamp(item.section(QLatin1Char('-'), 0, 0));
            if (!stamp)
                return false;
            if (!item.contains(QLatin1Char('-'))) {
                *answer = redirect((catalogueItemPage(*stamp, langCode) + "-" + catalogueSlug(stamp->names.at(0))).toUtf8());
                return true;
            }
            answer->contentType = "text/html; charset=utf-8";
            answer->body = cataloguePage(*stamp, lang).toUtf8();
            return true;
        }
        return false;
    }

    static QString cataloguePage(const CatalogueStamp &stamp, int lang)
    {
        static const QList<QStringList> labels{
            {"Country", "Land", "Pays"},
            {"Themes", "Themen", "Th\u00e8mes"},
            {"Description", "Beschreibung", "Description"},
            {"Watermark", "Wasserzeichen", "Filigrane"},
        };
        const QString code = catalogueLanguageCodes().at(lang);
        const QString name = stamp.names.at(lang).toHtmlEscaped();
        QString page = "<!DOCTYPE html>\n<html lang=\"" + code + "\"><head><meta charset=\"utf-8\"><title>" + name
                       + "</title></head>\n<body><h1>" + name + "</h1>\n<dl class=\"item_details\">\n";
        if (stamp.country >= 0)
            page += "<dt>" + labels.at(0).at(lang) + "</dt><dd data-field=\"country\"><a href=\"/" + code
                    + "/stamps/list/country/" + QString::number(stamp.country) + "\">"
                    + catalogueCountryName(stamp, lang).toHtmlEscaped() + "</a></dd>\n";
        if (!stamp.themes.isEmpty()) {
            QStringList links;
            for (int theme : stamp.themes)
                links << "<a class=\"theme\" href=\"/" + code + "/stamps/list/theme/" + QString::number(theme) + "\">"
                             + catalogueThemes().at(theme).at(lang).toHtmlEscaped() + "</a>";
            page += "<dt>" + labels.at(1).at(lang) + "</dt><dd data-field=\"themes\">" + links.join(" | ") + "</dd>\n";
        }
        page += "<dt>" + labels.at(2).at(lang) + "</dt><dd data-field=\"description\">" + stamp.description + "</dd>\n";
        if (!stamp.watermark.isEmpty())
            page += "<dt>" + labels.at(3).at(lang) + "</dt><dd data-field=\"watermark\">" + stamp.watermark + "</dd>\n";
        return page + "</dl></body></html>\n";
    }
};
