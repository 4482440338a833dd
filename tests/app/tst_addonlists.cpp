/*
 * Checks how add-on lists are read and how add-on files are put on disk. The list cases are
 * data-driven: QtTest calls the slot ending in _data to fill a table, then runs the slot of the
 * same name once per row, fetching columns by name. They only compare what AddOnLists returns for
 * bytes and strings given in the rows. The last two cases have no table; they build real folders,
 * files and links in a temporary directory, let AddOnFiles work on them and look at what is there
 * afterwards.
 */
#include <QtTest>

#include "AddOnFiles.h"
#include "AddOnLists.h"
#include "ZtTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Entry = AddOnLists::TemplateEntry;
using Entries = QList<Entry>;

// A test table stores its cells through Qt's meta-type system, so addColumn and QFETCH need this
// list type declared. The macro specializes a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(Entries)

// A literal with the NUL bytes inside it.
#define BYTES(s) QByteArray(s, int(sizeof(s)) - 1)

namespace {

// A non-empty resource list sets the flag by itself. The third argument is for the one state the
// list can't express: a resource field that is present but names nothing, as in entry("a.html",
// {}, true).
Entry entry(const QString &page, const QStringList &resources = {}, bool hasResources = false)
{
    Entry e;
    e.page = page;
    e.resources = resources;
    e.hasResources = hasResources || !resources.isEmpty();
    return e;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // A short write counts as a failure too. The file is closed when f goes out of scope, so the
    // content is on disk before the caller's next step.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The marker keeps a file that can't be opened apart from an empty one, so a comparison fails with
// a readable value.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// The class is defined in a .cpp file, so moc's output for it has to be included at the end;
// without that the program does not link.
class TestAddOnLists : public QObject
{
    Q_OBJECT

private slots:
    // Lines split at "[n]" and fields at "[,]", empties dropped; NUL bytes go before the
    // text is read, wherever they stand, also inside a separator.
    void parserListFirstLine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("one line") << QByteArray("x[,]v2[,]hdr[,]parser_de.prs") << QStringList{"x", "v2", "hdr", "parser_de.prs"};
        QTest::newRow("first line only") << QByteArray("a[,]b[,]c[,]d[n]e[,]f[,]g[,]h") << QStringList{"a", "b", "c", "d"};
        // The first line is the first one that isn't empty: the two leading separators yield
        // nothing, and a to d come from the text after them.
        QTest::newRow("empty lines dropped") << QByteArray("[n][n]a[,]b[,]c[,]d[n]") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty fields dropped") << QByteArray("a[,][,]b[,]c[,][,]d") << QStringList{"a", "b", "c", "d"};
        // Without its NUL bytes the body reads a[,]b[,]cc[,]d[n]e, so the split separators work
        // again and the third field closes up to "cc". BYTES is needed because a QByteArray made
        // from a plain literal ends at the first NUL.
        QTest::newRow("NUL bytes") << BYTES("a\0[,\0]b[,]c\0c[,]d\0[\0n]e") << QStringList{"a", "b", "cc", "d"};
        QTest::newRow("UTF-8") << QByteArray("x[,]v\xc3\xa9[,]h[,]p.prs") << QStringList{"x", QString::fromUtf8("v\xc3\xa9"), "h", "p.prs"};
        QTest::newRow("no line") << QByteArray("[n][n]") << QStringList{};
        QTest::newRow("NUL bytes alone") << BYTES("\0\0\0") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void parserListFirstLine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fields);
        QCOMPARE(AddOnLists::parserListFirstLine(body), fields);
    }

    // Only the exact body means "nothing offered".
    void emptyOffer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("empty");
        QTest::newRow("exact") << QByteArray("<html></html>\r\n") << true;
        QTest::newRow("without line end") << QByteArray("<html></html>") << false;
        // Unlike the lists, this body is compared as received: a trailing NUL is not dropped
        // first.
        QTest::newRow("with a NUL") << BYTES("<html></html>\r\n\0") << false;
        QTest::newRow("empty body") << QByteArray() << false;
    }

    void emptyOffer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, empty);
        QCOMPARE(AddOnLists::isEmptyOffer(body), empty);
    }

    void templateList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Entries>("entries");
        // Three separators nest: [#] between entries, [,] between a page and its resources, [|]
        // between the resources. Here a.html gets two resources, while b.html has no [,] and so no
        // resource field.
        QTest::newRow("pages with and without resources")
            << QByteArray("a.html[,]x.png[|]y.css[#]b.html")
            << Entries{entry("a.html", {"x.png", "y.css"}), entry("b.html")};
        QTest::newRow("empties dropped") << QByteArray("[#][#]a.html[,][,]x.png[|][|]y.png[#][#]")
                                         << Entries{entry("a.html", {"x.png", "y.png"})};
        // After the page there is something other than nothing, but it holds no name: the resource
        // list is empty and hasResources is still true.
        QTest::newRow("resource field of separators alone")
            << QByteArray("a.html[,][|][|]") << Entries{entry("a.html", {}, true)};
        // An entry without a page is dropped as a whole, so only b.html is left.
        QTest::newRow("entry of separators alone") << QByteArray("[,][#]b.html") << Entries{entry("b.html")};
        QTest::newRow("NUL bytes") << BYTES("a.h\0tml[,]x\0.png[\0|]y.png[#\0]b.html\0")
                                   << Entries{entry("a.html", {"x.png", "y.png"}), entry("b.html")};
        QTest::newRow("empty") << QByteArray() << Entries{};
    }

    void templateList()
    {
        QFETCH(QByteArray, body);
        QFETCH(Entries, entries);
        const Entries got = AddOnLists::templateList(body);
        // QCOMPARE leaves the function when it fails, so the loop never indexes past the end of
        // the shorter list.
        QCOMPARE(got.size(), entries.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).page, entries.at(i).page);
            QCOMPARE(got.at(i).resources, entries.at(i).resources);
            QCOMPARE(got.at(i).hasResources, entries.at(i).hasResources);
        }
    }

    // What the server names becomes a local file name only when it cannot leave its folder.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("page");
        QTest::newRow("page") << "coins.html" << true << true;
        QTest::newRow("page with dots and spaces") << "my v1.2 page.html" << true << true;
        QTest::newRow("resource") << "flag.png" << true << false;
        QTest::newRow("other suffix") << "x.htm" << true << false;
        // Nothing stands before the suffix, so this is a plain name but not a page.
        QTest::newRow("suffix alone") << ".html" << true << false;
        QTest::newRow("parent") << "../x.html" << false << false;
        // Backslashes are refused on every platform, not just where they separate folders.
        QTest::newRow("parent, backslash") << "..\\x.html" << false << false;
        QTest::newRow("subfolder") << "a/b.html" << false << false;
        QTest::newRow("backslash") << "a\\b.html" << false << false;
        QTest::newRow("absolute") << "/tmp/x.html" << false << false;
        // There is no slash here, but on Windows the colon makes this a path relative to another
        // drive's current folder.
        QTest::newRow("drive") << "C:x.html" << false << false;
        QTest::newRow("two dots") << ".." << false << false;
        QTest::newRow("one dot") << "." << false << false;
        // This is ".." with ".html" attached; the page suffix doesn't make it acceptable.
        QTest::newRow("page of two dots") << "...html" << false << false;
        QTest::newRow("control character") << "a\nb.html" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("resource up two") << "../../evil" << false << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QFETCH(bool, page);
        QCOMPARE(AddOnLists::isPlainName(name), plain);
        QCOMPARE(AddOnLists::isPageName(name), page);
    }

    void parserCurrent_data()
    {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("current");
        // Field 1 is compared with the installed version and field 2 with the installed header;
        // both must match.
        const QStringList line{"x", "v2", "hdr", "p.prs"};
        QTest::newRow("same") << line << "v2" << "hdr" << false << true;
        QTest::newRow("same, forced") << line << "v2" << "hdr" << true << false;
        QTest::newRow("other version") << line << "v1" << "hdr" << false << false;
        QTest::newRow("other header") << line << "v2" << "old" << false << false;
        QTest::newRow("no user parser") << line << "" << "" << false << false;
        // Version and header match, but the fourth field, the parser's file name, is absent, so
        // the line can't count as current.
        QTest::newRow("short line") << QStringList{"x", "v2", "hdr"} << "v2" << "hdr" << false << false;
    }

    void parserCurrent()
    {
        QFETCH(QStringList, line);
        QFETCH(QString, version);
        QFETCH(QString, header);
        QFETCH(bool, forced);
        QFETCH(bool, current);
        QCOMPARE(AddOnLists::parserCurrent(line, {version, header}, forced), current);
    }

    // A target is confined by where it leads, links included.
    void confinedTarget()
    {
        QTemporaryDir root;
        const QString folder = root.path() + "/T";
        const QString outside = root.path() + "/outside";
        QVERIFY(QDir().mkpath(folder + "/inner"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(outside + "/victim.html", "keep"));
        QVERIFY(writeFile(folder + "/mine.html", "mine"));
        // QFile::link takes the target first and the link's own path second. These links sit
        // inside the folder and lead out of it, except in.html, which stays inside.
        QVERIFY(QFile::link(outside + "/victim.html", folder + "/out.html"));
        QVERIFY(QFile::link(outside, folder + "/outdir"));
        QVERIFY(QFile::link(folder + "/mine.html", folder + "/in.html"));
        QVERIFY(QFile::link(root.path() + "/nowhere", folder + "/dangling.html"));

        // The expected paths start from the canonical folder, since the temporary directory may
        // itself be reached through a link.
        const QString home = QFileInfo(folder).canonicalFilePath();
        QCOMPARE(AddOnFiles::confinedTarget(folder, "new.html"), home + "/new.html");
        // The result is the link's own path, not that of mine.html, which it points to.
        QCOMPARE(AddOnFiles::confinedTarget(folder, "in.html"), home + "/in.html");
        QCOMPARE(AddOnFiles::confinedTarget(folder, "out.html"), QString());
        QCOMPARE(AddOnFiles::confinedTarget(folder, "outdir"), QString());
        // The link exists but its target doesn't, so where it leads can't be confirmed; new.html
        // above is accepted because nothing of that name exists at all.
        QCOMPARE(AddOnFiles::confinedTarget(folder, "dangling.html"), QString());
        QCOMPARE(AddOnFiles::confinedTarget(folder, "../outside"), QString());
        QCOMPARE(AddOnFiles::confinedTarget(root.path() + "/missing", "x.html"), QString());
    }

    // The new file is in place before any older parser file goes; a file that cannot be put
    // in place leaves them all.
    void installParser()
    {
        QTemporaryDir root;
        const QString u = root.path() + "/U";
        QVERIFY(QDir().mkpath(u));
        QVERIFY(writeFile(u + "/parser.prs", "old"));
        QVERIFY(writeFile(u + "/parser_de.prs", "de"));
        QVERIFY(writeFile(u + "/parser2.prs", "two"));
        QVERIFY(writeFile(u + "/notes.txt", "notes"));
        QVERIFY(writeFile(u + "/parser.txt", "text"));
        QVERIFY(AddOnFiles::installParser(u, "new"));
        QCOMPARE(readFile(u + "/parser.prs"), QByteArray("new"));
        // Both parser_de.prs and parser2.prs are gone, while parser.txt stays despite its name.
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(QDir(u).entryList(QDir::Files, QDir::Name), (QStringList{"notes.txt", "parser.prs", "parser.txt"}));

        const QString blocked = root.path() + "/B";
        // A folder occupying the name parser.prs makes putting the new file there fail.
        QVERIFY(QDir().mkpath(blocked + "/parser.prs"));
        QVERIFY(writeFile(blocked + "/parser_de.prs", "de"));
        QVERIFY(!AddOnFiles::installParser(blocked, "new"));
        QCOMPARE(readFile(blocked + "/parser_de.prs"), QByteArray("de"));
        QVERIFY(QFileInfo(blocked + "/parser.prs").isDir());

        // A missing folder is made.
        QVERIFY(AddOnFiles::installParser(root.path() + "/fresh/U", "first"));
        QCOMPARE(readFile(root.path() + "/fresh/U/parser.prs"), QByteArray("first"));
    }
};

ZT_TEST_GUILESS_MAIN(TestAddOnLists)
#include "tst_addonlists.moc"
