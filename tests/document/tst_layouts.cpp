/*
 * Checks how a document's layout lines, such as "Name&entry#entry&template", are built, converted,
 * parsed and written back, and how per-area preview settings are kept in a string map. Most layout
 * tests put text into `doc.layouts` beside a small field header, run one or more of the load,
 * decode, update or parse calls, then compare both the stored text and `decodedLayouts`. The two
 * can differ: damaged text may stay in the stored lines while the decoded list leaves it out.
 * Decoding rewrites stored lines in the current form, while parsing fills the list passed to it.
 * Each test builds its own document or map, so none depends on another's order.
 */
#include <QtTest>

#include "CDataFile.h"
#include "DocumentFixture.h"
#include "PreviewLayouts.h"
#include "ZtTestEnvironment.h"

using D = CDataFile;

namespace {

// A current 12-field entry (11 when `withImageNames` is false).
QString entry(const QString &key, int area = 0, bool withImageNames = true)
{
    // The font's text form separates its parts with commas, so it can sit inside an entry without
    // adding a '|' field.
    const QString font = QFont("Arial", 12).toString();
    // Field order: area, title colour, key, number, title font, value font, title visibility,
    // value visibility, name position, value colour, alignment, then the optional image-name
    // position. The title is visible and the value hidden, and the two colours differ, so a test
    // can tell an entry made here from a converted one and notice swapped fields.
    QString e = QStringLiteral("%1|ff0000|%2|3|%3|%3|visible|hidden|above|00ff00|left").arg(area).arg(key, font);
    if (withImageNames)
        e += "|bottom";
    return e;
}

// Fields "f0".."fn" of the given types, with their default-layout slots set apart.
void setHeader(D &d, const QList<int> &types)
{
    d.doc.docHeader = makeHeader(types);
    for (int i = 0; i < d.doc.docHeader.size(); ++i) {
        // The slots follow from the index: "f2" gets area 2 and order 12. Orders start at 10 so
        // that they can't be confused with the number 3 that `entry` writes.
        d.doc.docHeader[i].previewArea = i % 4;
        d.doc.docHeader[i].previewOrder = 10 + i;
    }
}

QStringList names(const QList<D::layoutType> &layouts)
{
    QStringList out;
    for (const D::layoutType &l : layouts)
        out << l.name;
    return out;
}

QStringList keys(const D::layoutType &layout)
{
    QStringList out;
    for (const D::layoutItem &item : layout.fields)
        out << item.key;
    return out;
}

// Section 1 lies between the first and second '&', so a template suffix is dropped. Splitting
// empty text still gives one empty string, so "Default&" counts as one entry, not zero.
QStringList entriesOf(const QString &line)
{
    return line.section('&', 1, 1).split('#');
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in `_data` fills the table of the slot it
// is named after, which then runs once per row and reads its columns with QFETCH.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void documentWithoutLayoutsGetsTheDefault()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_ICON, D::FT_NUMBER, D::FT_12, D::FT_DATE});
        d.loadLayouts();
        QCOMPARE(d.doc.layouts.size(), 1);
        QVERIFY(d.doc.layouts.at(0).startsWith("Default&"));
        const QStringList entries = entriesOf(d.doc.layouts.at(0));
        QCOMPARE(entries.size(), 3); // Icon and type-12 fields never appear
        QStringList seenKeys;
        for (const QString &e : entries) {
            const QStringList f = e.split('|');
            // The default is first built from four-part entries, as the next test shows, so twelve
            // fields here mean that loading has also converted them.
            QCOMPARE(f.size(), 12);
            seenKeys << f.at(2);
        }
        QCOMPARE(seenKeys, QStringList({"f0", "f2", "f4"}));

        QCOMPARE(names(d.decodedLayouts), QStringList({"Default"}));
        const D::layoutType &def = d.decodedLayouts.at(0);
        // A line with no second '&' has no template part, and its layout reads back with the
        // template name "default".
        QCOMPARE(def.templateName, QString("default"));
        QCOMPARE(def.fields.at(1).area, 2);   // f2's previewArea
        QCOMPARE(def.fields.at(1).number, 12); // f2's previewOrder
    }

    void buildDefaultLayoutReplacesEveryLine()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        d.doc.docHeader[1].previewStyle = 0x81;
        d.doc.layouts = QStringList{"Mine&" + entry("f0"), "Other&" + entry("f1")};
        d.buildDefaultLayout();
        // A built entry is area, style, key and order, with the style in decimal: 0x81 becomes
        // 129, giving "1|129|f1|11" for the second field. "Mine" and "Other" are both gone, so
        // anything worth keeping must be saved before this call.
        QCOMPARE(d.doc.layouts, QStringList({"Default&0|0|f0|10#1|129|f1|11"}));
    }

    // Each row pairs an older entry's area text and style word with what the converted entry must
    // parse to. One word supplies the font, the styles, both visibilities, the name position and
    // the colour, so a row fixes several results at once.
    void olderEntriesConvert_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<quint32>("style");
        QTest::addColumn<int>("expectedArea");
        QTest::addColumn<QString>("family");   // empty: the default font's
        QTest::addColumn<int>("titleSize");    // 0: the default font's
        QTest::addColumn<QString>("titleStyle"); // b bold, i italic, u underline
        QTest::addColumn<QString>("valueStyle");
        QTest::addColumn<bool>("titleVisible");
        QTest::addColumn<bool>("valueVisible");
        QTest::addColumn<QString>("namePosition");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("header, bold, Arial") << "4" << quint32(0x00018080) << 4 << "Arial" << 24 << "b" << "b"
                                             << true << true << "none" << QColor(Qt::black);
        // The area is kept as text because older lines can hold a value outside the current range:
        // "1000000" must come out as area 2.
        QTest::newRow("older bottom area") << "1000000" << quint32(0) << 2 << "Arial" << 14 << "b" << ""
                                           << true << true << "none" << QColor(Qt::black);
        QTest::newRow("hidden title, signed word") << "0" << quint32(0x92632081) << 0 << "Times New Roman" << 24 << ""
                                                   << "u" << false << true << "below" << QColor(Qt::red);
        QTest::newRow("italic title, hidden value") << "3" << quint32(0xF1740140) << 3 << "Verdana" << 36 << "i"
                                                    << "" << true << false << "above" << QColor(Qt::white);
        // When the word yields no known family or size, the default font supplies them. Area 5
        // also adds 10 points to the default size, which the 0 in this row stands for.
        QTest::newRow("unknown family and size") << "5" << quint32(0x70C90000) << 5 << "" << 0 << "" << ""
                                                 << true << true << "none" << QColor(128, 128, 0);
        QTest::newRow("Courier, orange") << "1" << quint32(0xB2220000) << 1 << "Courier New" << 10 << "" << ""
                                         << true << true << "below" << QColor(255, 165, 0);
    }
    void olderEntriesConvert()
    {
        QFETCH(QString, area);
        QFETCH(quint32, style);
        QFETCH(int, expectedArea);
        QFETCH(QString, family);
        QFETCH(int, titleSize);
        QFETCH(QString, titleStyle);
        QFETCH(QString, valueStyle);
        QFETCH(bool, titleVisible);
        QFETCH(bool, valueVisible);
        QFETCH(QString, namePosition);
        QFETCH(QColor, colour);

        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING});
        // The key must match the one in the line below. With one field and one entry the counts
        // agree, so this decode has no fields to add or drop and the test sees the conversion
        // alone.
        d.doc.docHeader[0].key = "title";
        // Older writers stored the word as a signed int.
        d.doc.layouts = QStringList{
            QStringLiteral("Default&%1|%2|title|100").arg(area).arg(qint32(style))};
        // The argument to `arg` is cast to qint32, so a word with its top bit set is stored as a
        // negative number: 0x92632081 is written as -1838997375. Conversion has to read that back
        // as the same 32 bits.
        d.decodeLayouts(false);
        const QStringList f = entriesOf(d.doc.layouts.at(0)).at(0).split('|');
        QCOMPARE(f.size(), 12);
        // The four-part form has no place for alignment or image-name position, so conversion
        // fills in "none" and "hide".
        QCOMPARE(f.at(10), QString("none"));
        QCOMPARE(f.at(11), QString("hide"));
        // `name()` gives "#rrggbb", and `mid(1)` drops the '#', which entries don't store: orange
        // is compared as "ffa500".
        QCOMPARE(f.at(1), colour.name().mid(1));

        QVERIFY(parseLayoutLines(&d, d.decodedLayouts));
        const D::layoutItem &item = d.decodedLayouts.at(0).fields.at(0);
        const QFont base;
        // The growth applies just when the word names no size. The first row is in area 4 with a
        // named size of 24 and stays at 24, while a default of 9 points in area 5 would become 19.
        const int headerGrowth = (expectedArea == 4 || expectedArea == 5) ? 10 : 0;
        QCOMPARE(item.area, expectedArea);
        QCOMPARE(item.key, QString("title"));
        QCOMPARE(item.number, 100);
        QCOMPARE(item.titleFont.family(), family.isEmpty() ? base.family() : family);
        QCOMPARE(item.valueFont.family(), item.titleFont.family());
        QCOMPARE(item.titleFont.pointSize(), (titleSize ? titleSize : base.pointSize() + headerGrowth));
        QCOMPARE(item.valueFont.pointSize(), item.titleFont.pointSize());
        QCOMPARE(item.titleFont.bold(), titleStyle.contains('b'));
        QCOMPARE(item.titleFont.italic(), titleStyle.contains('i'));
        QCOMPARE(item.titleFont.underline(), titleStyle.contains('u'));
        QCOMPARE(item.valueFont.bold(), valueStyle.contains('b'));
        QCOMPARE(item.valueFont.italic(), valueStyle.contains('i'));
        QCOMPARE(item.valueFont.underline(), valueStyle.contains('u'));
        QCOMPARE(item.titleVisible, titleVisible);
        QCOMPARE(item.valueVisible, valueVisible);
        QCOMPARE(item.namePosition, namePosition);
        // An older entry carries a single colour, so title and value both take it.
        QCOMPARE(item.titleColor, colour);
        QCOMPARE(item.valueColor, colour);
    }

    void fieldIndexesBecomeKeys()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER, D::FT_DATE}); // three fields, three entries
        // Here the key position holds a field index. The line mixes an older entry for index 0
        // with current entries for 1 and 7, so both forms must have their index replaced by a key.
        const QString current = entry("1");
        const QString outside = entry("7");
        d.doc.layouts = QStringList{"L&0|0|0|1#" + current + "#" + outside + "&tpl"};
        d.decodeLayouts(false);
        const QStringList entries = entriesOf(d.doc.layouts.at(0));
        QCOMPARE(entries.at(0).section('|', 2, 2), QString("f0"));
        QCOMPARE(entries.at(1).section('|', 2, 2), QString("f1"));
        QCOMPARE(entries.at(2), outside); // outside the structure: left as it is
        // Rewriting the entries must not lose the template name behind the second '&'.
        QVERIFY(d.doc.layouts.at(0).endsWith("&tpl"));
    }

    void structureChangesReachEveryLayout()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        d.doc.layouts = QStringList{"Default&" + entry("f0") + "#" + entry("f1"), "Mine&" + entry("f1") + "#" + entry("f0")};

        // A field added: its older-form entry with style 0, converted.
        d.doc.docHeader.append(makeHeader({D::FT_DATE}).at(0));
        // `makeHeader` numbers its fields from zero, so the appended field would arrive as a
        // second "f0"; the new key keeps the three distinct.
        d.doc.docHeader[2].key = "added";
        // Three fields now face two entries per line. That difference in count is enough to start
        // the matching, even with `false` passed.
        d.decodeLayouts(false);
        for (const QString &line : qAsConst(d.doc.layouts)) {
            const QStringList entries = entriesOf(line);
            QCOMPARE(entries.size(), 3);
            QCOMPARE(entries.at(2).section('|', 2, 2), QString("added"));
            // `entry` writes "visible|hidden", so "visible|visible" shows that this entry came
            // from converting style 0 and not from copying a neighbour.
            QCOMPARE(entries.at(2).section('|', 6, 7), QString("visible|visible"));
        }

        // A field deleted: its entry goes.
        d.doc.docHeader.removeAt(0);
        // Two fields now face three entries, so the counts differ again and the entry for "f0" is
        // dropped from both lines. What remains keeps its order, which is why two layouts that
        // began in opposite orders end up alike.
        d.decodeLayouts(false);
        QVERIFY(parseLayoutLines(&d, d.decodedLayouts));
        QCOMPARE(keys(d.decodedLayouts.at(0)), QStringList({"f1", "added"}));
        QCOMPARE(keys(d.decodedLayouts.at(1)), QStringList({"f1", "added"}));
    }

    void forceMatchesTheStructureEvenWhenCountsAgree()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        const QString line = "Default&" + entry("f0") + "#" + entry("gone");
        d.doc.layouts = QStringList{line};
        d.decodeLayouts(false);
        QCOMPARE(d.doc.layouts.at(0), line); // two fields, two entries: nothing checked
        // With `true` the keys are compared although the counts agree: "gone" has no field and is
        // removed, and "f1" has no entry and gets one.
        d.decodeLayouts(true);
        QVERIFY(parseLayoutLines(&d, d.decodedLayouts));
        QCOMPARE(keys(d.decodedLayouts.at(0)), QStringList({"f0", "f1"}));
    }

    void parsingSkipsWhatCannotShow()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_ICON, D::FT_12, D::FT_NUMBER});
        d.doc.layouts = QStringList{"Default&" + entry("f0") + "#" + entry("1") + "#" + entry("f2") + "#" + entry("9")
                                    + "#" + entry("3", 5, false) + "#" + entry("unknown")};
        // Parsing resolves indexes itself, without a decode first: "1" is the icon field and is
        // skipped, as are the type-12 "f2" and the out-of-range "9", while "3" becomes "f3". A key
        // that is not a number stays even if no field has it. None of this counts as damage, so
        // the result is true.
        QVERIFY(parseLayoutLines(&d, d.decodedLayouts));
        const D::layoutType &l = d.decodedLayouts.at(0);
        QCOMPARE(keys(l), QStringList({"f0", "f3", "unknown"}));
        QCOMPARE(l.templateName, QString("default"));
        QCOMPARE(l.fields.at(0).imageNamePosition, QString("bottom"));
        QCOMPARE(l.fields.at(1).imageNamePosition, QString("hide")); // 11 fields
        QCOMPARE(l.fields.at(1).area, 5);
    }

    void writtenLinesParseBack()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        // Title and value get different colours, fonts and visibility, so a writer or parser that
        // swaps a pair fails the comparison.
        D::layoutItem item;
        item.area = 4;
        item.key = "f1";
        item.titleColor = QColor(0x12, 0xAB, 0xCD);
        item.valueColor = QColor(Qt::white);
        item.number = 7;
        item.titleFont = QFont("Courier New", 9, QFont::Bold);
        item.valueFont = QFont("Verdana", 11);
        item.titleVisible = false;
        item.valueVisible = true;
        item.namePosition = "below";
        item.alignment = "center";
        item.imageNamePosition = "bottom";
        D::layoutType layout;
        layout.name = "Mine";
        layout.templateName = "cards";
        layout.fields << item;

        writeLayoutLines(&d, {layout});
        // Colours are written as lower-case digits with no '#', and the template name follows the
        // second '&'. The exact text matters because stored documents must still be readable.
        QCOMPARE(d.doc.layouts,
                 QStringList({"Mine&4|12abcd|f1|7|" + item.titleFont.toString() + "|" + item.valueFont.toString()
                              + "|hidden|visible|below|ffffff|center|bottom&cards"}));

        QList<D::layoutType> back;
        QVERIFY(parseLayoutLines(&d, back));
        QCOMPARE(back.size(), 1);
        const D::layoutItem &b = back.at(0).fields.at(0);
        QCOMPARE(back.at(0).name, layout.name);
        QCOMPARE(back.at(0).templateName, layout.templateName);
        QCOMPARE(b.area, item.area);
        QCOMPARE(b.key, item.key);
        QCOMPARE(b.titleColor, item.titleColor);
        QCOMPARE(b.valueColor, item.valueColor);
        QCOMPARE(b.number, item.number);
        QCOMPARE(b.titleFont, item.titleFont);
        QCOMPARE(b.valueFont, item.valueFont);
        QCOMPARE(b.titleVisible, item.titleVisible);
        QCOMPARE(b.valueVisible, item.valueVisible);
        QCOMPARE(b.namePosition, item.namePosition);
        QCOMPARE(b.alignment, item.alignment);
        QCOMPARE(b.imageNamePosition, item.imageNamePosition);
    }

    // Only "hidden" hides; a colour is its six hexadecimal digits both ways.
    void captionVisibilityText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << "visible" << true;
        QTest::newRow("capital") << "Visible" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("hidden in capitals") << "HIDDEN" << true;
        QTest::newRow("hidden") << "hidden" << false;
    }
    void captionVisibilityText()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING});
        QStringList fields = entry("f0").split('|');
        // Index 6 is the title's visibility; the rest of the entry stays valid, so the result
        // depends on this text alone.
        fields[6] = text;
        d.doc.layouts = QStringList{"Default&" + fields.join('|')};
        QVERIFY(parseLayoutLines(&d, d.decodedLayouts));
        const D::layoutItem &item = d.decodedLayouts.at(0).fields.at(0);
        QCOMPARE(item.titleVisible, visible);
        QCOMPARE(item.titleColor, QColor(Qt::red));

        // Writing back what was parsed must give the same six digits, with no '#' or alpha part
        // added.
        writeLayoutLines(&d, d.decodedLayouts);
        QCOMPARE(entriesOf(d.doc.layouts.at(0)).at(0).section('|', 1, 1), QString("ff0000"));
    }

    // ---- Damaged lines ------------------------------------------------------------

    void damagedLineOrEntryIsSkippedAlone()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        const QStringList lines{"Default&" + entry("f0") + "#" + entry("f1"),
                                "Broken line without separator",
                                "Mine&" + entry("f1") + "#1|2|3",
                                "Other&" + entry("f0") + "&tpl"};
        d.doc.layouts = lines;
        // False reports that something was damaged, not that nothing was read. The line without
        // '&' is lost whole, but "1|2|3" has too few fields and costs "Mine" that one entry, so
        // callers still get three layouts.
        QVERIFY(!parseLayoutLines(&d, d.decodedLayouts));
        QCOMPARE(names(d.decodedLayouts), QStringList({"Default", "Mine", "Other"}));
        QCOMPARE(keys(d.decodedLayouts.at(1)), QStringList({"f1"}));
        QCOMPARE(d.decodedLayouts.at(2).templateName, QString("tpl"));

        // Default is there: nothing is added and the stored lines stay as they were.
        QVERIFY(!d.updateDecodedLayouts());
        QCOMPARE(d.doc.layouts, lines);
        QCOMPARE(d.decodedLayouts.size(), 3);
    }

    void defaultAddedOnlyWhenMissing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<int>("expectedLineCount");
        const QString good = entry("f0") + "#" + entry("f1");
        QTest::newRow("present") << QStringList{"Mine&" + good, "Default&" + good} << QStringList{"Mine", "Default"}
                                 << 2;
        // The name is matched without regard to case and kept as stored, so no second default
        // appears.
        QTest::newRow("present in other case") << QStringList{"DEFAULT&" + good} << QStringList{"DEFAULT"} << 1;
        QTest::newRow("missing: added after the others")
            << QStringList{"Mine&" + good, "Other&" + good} << QStringList{"Mine", "Other", "Default"} << 3;
        // A default that cannot be parsed is replaced in its own slot: the line count stays 2 and
        // its position among the names does not change. The last row checks the same with a
        // default in the middle.
        QTest::newRow("named but no entries part") << QStringList{"Default", "Mine&" + good}
                                                   << QStringList{"Default", "Mine"} << 2;
        QTest::newRow("every entry damaged: rebuilt in its place")
            << QStringList{"Mine&" + good, "default&1|2#x", "Other&" + good}
            << QStringList{"Mine", "Default", "Other"} << 3;
    }
    void defaultAddedOnlyWhenMissing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expectedNames);
        QFETCH(int, expectedLineCount);
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING, D::FT_NUMBER});
        d.doc.layouts = lines;
        d.loadLayouts();
        QCOMPARE(names(d.decodedLayouts), expectedNames);
        QCOMPARE(d.doc.layouts.size(), expectedLineCount);
        // This covers a default that was added or rebuilt as well: it must hold the fields of the
        // current header.
        for (const D::layoutType &l : qAsConst(d.decodedLayouts))
            QCOMPARE(keys(l), QStringList({"f0", "f1"}));
    }

    void emptyEntriesTextRebuildsTheDefault()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING});
        d.doc.layouts = QStringList{"Default&"};
        d.decodeLayouts(false); // one field, one (empty) entry: left alone
        QCOMPARE(d.doc.layouts, QStringList({"Default&"}));
        QVERIFY(!parseLayoutLines(&d, d.decodedLayouts));
        QVERIFY(d.decodedLayouts.isEmpty());

        // The update, unlike the decode and the plain parse above, notices that no default was
        // decoded and builds one over the empty line instead of appending a second.
        d.updateDecodedLayouts();
        QCOMPARE(d.doc.layouts.size(), 1);
        QCOMPARE(names(d.decodedLayouts), QStringList({"Default"}));
        QCOMPARE(keys(d.decodedLayouts.at(0)), QStringList({"f0"}));
    }

    void chosenLayoutStaysInRange()
    {
        D d(nullptr, nullptr);
        setHeader(d, {D::FT_STRING});
        // "Gone" has no '&' and yields no layout, so there are two stored lines but one decoded
        // layout. Index 1 would fit the lines but not the decoded list, and it is reset to 0.
        d.doc.layouts = QStringList{"Default&" + entry("f0"), "Gone"};
        d.doc.currentLayout = 1;
        d.updateDecodedLayouts();
        QCOMPARE(d.doc.currentLayout, quint32(0));
        d.doc.layouts.append("Mine&" + entry("f0"));
        // The decoded list is now "Default" and "Mine", so 1 is in range and is kept, although the
        // line for "Mine" has index 2 in the stored list.
        d.doc.currentLayout = 1;
        d.updateDecodedLayouts();
        QCOMPARE(d.doc.currentLayout, quint32(1));
    }

    void noDocumentParsesNothing()
    {
        // The list starts with one element to prove that parsing empties it even when there is no
        // document.
        QList<D::layoutType> out{D::layoutType()};
        QVERIFY(!parseLayoutLines(nullptr, out));
        QVERIFY(out.isEmpty());
        // There is nothing to compare here: the call passes by returning with a null document.
        writeLayoutLines(nullptr, out);
    }

    // ---- Preview settings -----------------------------------------------------------

    void previewSettingsRoundTrip_data()
    {
        QTest::addColumn<bool>("widthDefault");
        QTest::addColumn<bool>("colourDefault");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("firstRaw");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("secondRaw");
        QTest::addColumn<QString>("second");
        // A stored value is width, flag, colour, flag, with "[|]" between the halves and "[,]"
        // inside each. Asking for "default" stores 100 or #000000 with the flag true; the raw read
        // returns that stored text, and the other read returns "default".
        QTest::newRow("defaults") << true << true << "default" << "default" << "100[,]true[|]#000000[,]true"
                                  << "100" << "default" << "#000000" << "default";
        QTest::newRow("own values") << false << false << "#12abcd" << "80" << "80[,]false[|]#12abcd[,]false"
                                    << "80" << "80" << "#12abcd" << "#12abcd";
        QTest::newRow("default width only") << true << false << "#ff0000" << "default"
                                            << "100[,]true[|]#ff0000[,]false" << "100" << "default" << "#ff0000"
                                            << "#ff0000";
    }
    void previewSettingsRoundTrip()
    {
        QFETCH(bool, widthDefault);
        QFETCH(bool, colourDefault);
        QFETCH(QString, colour);
        QFETCH(QString, width);
        QFETCH(QString, stored);
        QFETCH(QString, firstRaw);
        QFETCH(QString, first);
        QFETCH(QString, secondRaw);
        QFETCH(QString, second);
        QMap<QString, QString> map;
        // Colour comes before width in the arguments, but width is the first half of the stored
        // value. Both are strings, so the compiler won't catch a swap.
        storeItemPreviewSetting(map, "Mine", "cards", "headerr", widthDefault, colourDefault, colour, width);
        QCOMPARE(map.keys(), QStringList({"item_preview[,]Mine[,]cards[,]headerr"}));
        const QString value = itemPreviewSettingString(map, "Mine", "cards", "headerr");
        QCOMPARE(value, stored);
        QCOMPARE(itemPreviewSettingFirst(value, true), firstRaw);
        QCOMPARE(itemPreviewSettingFirst(value, false), first);
        QCOMPARE(itemPreviewSettingSecond(value, true), secondRaw);
        QCOMPARE(itemPreviewSettingSecond(value, false), second);
        // A lookup for an area that was never stored gives an empty string, which the next test's
        // "empty" row shows is read as "default".
        QVERIFY(itemPreviewSettingString(map, "Mine", "cards", "left").isEmpty());
    }

    void malformedPreviewValuesReadAsDefault_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("no halves") << "100[,]false";
        QTest::newRow("halves without flags") << "100[|]#ffffff";
    }
    void malformedPreviewValuesReadAsDefault()
    {
        QFETCH(QString, value);
        // Even the raw read falls back to "default" when a half or its flag is missing, so a part
        // such as "100" is not returned from a value that is incomplete.
        QCOMPARE(itemPreviewSettingFirst(value, true), QString("default"));
        QCOMPARE(itemPreviewSettingSecond(value, true), QString("default"));
    }

    void removingALayoutsSettingsSparesSimilarNames()
    {
        QMap<QString, QString> map;
        for (const QString layout : {"Stamps", "Stamps 2", "stamps"})
            for (const QString area : {"left", "bottom"})
                storeItemPreviewSetting(map, layout, "default", area, false, false, "#ffffff", "50");
        // The map also holds settings of other kinds, which removal must leave alone.
        map.insert("askDeleteItemDB", "skip_ask");
        removeItemPreviewSetting(map, "Stamps");
        // Three layouts with two areas each make six settings, and the unrelated one makes seven;
        // removing the two of "Stamps" leaves five. The name must match whole and in the same
        // case, so neither "Stamps 2" nor "stamps" is touched.
        QCOMPARE(map.size(), 5);
        QVERIFY(itemPreviewSettingString(map, "Stamps", "default", "left").isEmpty());
        QVERIFY(!itemPreviewSettingString(map, "Stamps 2", "default", "left").isEmpty());
        QVERIFY(!itemPreviewSettingString(map, "stamps", "default", "bottom").isEmpty());
    }
};

// The tests create QFont objects, which in Qt need a GUI application object to exist first.
ZT_TEST_GUI_MAIN(TestLayouts)
#include "tst_layouts.moc"
