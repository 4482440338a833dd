/*
 * Checks how QDropboxJson turns a JSON text into a flat table of tagged entries and how its
 * readers give the values back. parse() and readers() are table driven: Qt Test runs the matching
 * _data slot first, then the test once per row. The other two tests work on a whole folder listing
 * and on one object that is cleared and parsed again. No state is shared between tests, since each
 * builds its own QDropboxJson, so one can be run alone.
 */
#include <QtTest>

#include "QDropboxJson.h"

namespace {

// Counts the innermost {"z": 1} as a level: nestedObjects(3) puts {"a": twice in front of it and
// }} behind it.
QString nestedObjects(int levels)
{
    return QString("{\"a\":").repeated(levels - 1) + "{\"z\": 1}" + QString("}").repeated(levels - 1);
}

// "key=tag" for every key of the "key=tag ..." named, "key=-" for a missing one.
QString tags(const QDropboxJson &json, const QString &named)
{
    QStringList out;
    for (const QString &pair : named.split(QLatin1Char(' '))) {
        // Cutting at the last = lets a key hold one itself. A blank in a key would not work,
        // because the pairs are split at blanks.
        const QString key = pair.left(pair.lastIndexOf(QLatin1Char('=')));
        const QChar tag = json.entryType(key);
        // A missing entry has a null QChar as its tag, which is shown as - to keep it visible in
        // the compared string.
        out << key + QLatin1Char('=') + (tag.isNull() ? QChar('-') : tag);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test pairs a table with its test by name, so a slot and its _data slot have to be renamed
// together.
class TstDropboxJson : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void readers_data();
    void readers();
    void listingWithStructureInNames();
    void clearKeepsFlags();
};

// What one text reads as: its validity, its text form (the flat table in key order with the
// stored texts), the tags of the keys named, and the elements of one array.
void TstDropboxJson::parse_data()
{
    // The values of a row are streamed in the order of these columns, and parse() fetches them by
    // the same names and types.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tagged"); // "key=tag ..." (- for no entry)
    QTest::addColumn<QString>("arrayKey"); // "" for readArray()
    QTest::addColumn<QStringList>("elements");

    const QStringList none;
    // An empty table has an empty text form, not {}, although the text is valid.
    QTest::newRow("empty object") << "{}" << true << "" << "" << "" << none;
    // A top-level array becomes a single entry under the key _anonArray, which is also what
    // readArray() without a key returns.
    QTest::newRow("array wrapped") << "[1, 2]" << true << "{\"_anonArray\": [1, 2]}" << "_anonArray=A" << ""
                                   << QStringList{"1", "2"};
    // The brace has to be the very first and the very last character: a blank on either side makes
    // the text invalid and stores nothing.
    QTest::newRow("blank before the brace") << " {\"a\": 1}" << false << "" << "a=-" << "" << none;
    QTest::newRow("blank after the brace") << "{\"a\": 1} " << false << "" << "a=-" << "" << none;
    QTest::newRow("empty text") << "" << false << "" << "" << "" << none;
    QTest::newRow("neither object nor array") << "\"x\"" << false << "" << "" << "" << none;
    QTest::newRow("string and number") << "{\"a\": \"x\", \"b\": 2}" << true << "{\"a\": \"x\", \"b\": 2}"
                                       << "a=S b=N" << "" << none;
    QTest::newRow("comma in a string") << "{\"a\": \"1,2\"}" << true << "{\"a\": \"1,2\"}" << "a=S" << "" << none;
    QTest::newRow("brace in a string") << "{\"a\": \"x}\", \"b\": \"{y\"}" << true
                                       << "{\"a\": \"x}\", \"b\": \"{y\"}" << "a=S b=S" << "" << none;
    // A nested object stays one J entry holding its own text. Its inner key m does not enter the
    // outer table, and k sorts before n in the text form.
    QTest::newRow("nested object") << "{\"n\": {\"m\": 1}, \"k\": 2}" << true << "{\"k\": 2, \"n\": {\"m\": 1}}"
                                   << "n=J k=N m=-" << "" << none;
    // With no blank after the comma, the key that follows must still be whole: skipping one
    // character too many would store k instead of kk.
    QTest::newRow("nested object, compact") << "{\"n\": {\"m\": 1},\"kk\": 2}" << true
                                            << "{\"kk\": 2, \"n\": {\"m\": 1}}" << "n=J kk=N" << "" << none;
    QTest::newRow("nested brace in a string") << "{\"n\": {\"m\": \"}\"}, \"k\": 2}" << true
                                              << "{\"k\": 2, \"n\": {\"m\": \"}\"}}" << "n=J k=N" << "" << none;
    // A bad nested object makes the whole text invalid and leaves out its own entry, but the
    // entries before and after it are kept.
    QTest::newRow("nested object not valid") << "{\"a\": 1, \"n\": {\"m\":}, \"k\": 2}" << false
                                             << "{\"a\": 1, \"k\": 2}" << "a=N n=- k=N" << "" << none;
    // The size of a whole number decides its tag: 12 is N, 3000000000 is past the signed 32-bit
    // limit of 2147483647 and is U, 5000000000 is past the unsigned limit of 4294967295 and is F.
    // Quotes make "12" an S, and null is tagged ?.
    QTest::newRow("tags") << "{\"n\": 12, \"u\": 3000000000, \"f\": 5000000000, \"d\": 1.5, \"s\": \"12\", "
                             "\"b\": false, \"z\": null}"
                          << true
                          << "{\"b\": false, \"d\": 1.5, \"f\": 5000000000, \"n\": 12, \"s\": \"12\", "
                             "\"u\": 3000000000, \"z\": null}"
                          << "n=N u=U f=F d=F s=S b=B z=?" << "" << none;
    // The first ] outside a string ends the array, so the inner [ is plain text and stays on the
    // element [2.
    QTest::newRow("arrays do not nest") << "{\"a\": [1, [2, 3]]}" << true << "{\"a\": [1, [2, 3]}" << "a=A" << "a"
                                        << QStringList{"1", "[2", "3"};
    // One blank after the colon counts as a value and is tagged ?, while the next row, with
    // nothing there, is invalid.
    QTest::newRow("empty value") << "{\"k\": }" << true << "{\"k\": }" << "k=?" << "" << none;
    QTest::newRow("no value") << "{\"k\":}" << false << "" << "k=-" << "" << none;
    QTest::newRow("repeated key") << "{\"a\": 1, \"a\": 2}" << true << "{\"a\": 2}" << "a=N" << "" << none;
    // A gap between two commas gives an empty element, but a comma before the closing bracket adds
    // none.
    QTest::newRow("empty element") << "{\"a\": [1,,2,]}" << true << "{\"a\": [1,,2,]}" << "a=A" << "a"
                                   << QStringList{"1", "", "2"};
    QTest::newRow("strings keep escapes") << "{\"a\": [\"x\", \"\", \"y,\\\"]\\\\\"]}" << true
                                          << "{\"a\": [\"x\", \"\", \"y,\\\"]\\\\\"]}" << "a=A" << "a"
                                          << QStringList{"x", "", "y,\\\"]\\\\"};
    QTest::newRow("objects as elements") << "{\"e\": [{\"p\": \"a, }b\", \"q\": 1}, {\"p\": \"c\"}]}" << true
                                         << "{\"e\": [{\"p\": \"a, }b\", \"q\": 1}, {\"p\": \"c\"}]}" << "e=A" << "e"
                                         << QStringList{"{\"p\": \"a, }b\", \"q\": 1}", "{\"p\": \"c\"}"};
    QTest::newRow("key with structure") << "{\"a{[,:]}b\": 1}" << true << "{\"a{[,:]}b\": 1}" << "a{[,:]}b=N"
                                        << "" << none;
    QTest::newRow("pretty printed") << "{\n  \"a\": 1,\n  \"b\": \"x\"\n}" << true << "{\"a\": 1, \"b\": \"x\"}"
                                    << "a=N b=S" << "" << none;
    // 512 levels are the deepest accepted; one more is invalid and leaves no entry a. This text
    // has 3074 characters, so parse() does not compare the text column.
    QTest::newRow("512 levels") << nestedObjects(512) << true << "" << "a=J" << "" << none;
    QTest::newRow("513 levels") << nestedObjects(513) << false << "" << "a=-" << "" << none;
    // Without a depth limit, a reader that recursed once per level could run out of stack here.
    QTest::newRow("100000 levels") << QString("{").repeated(100000) + QString("}").repeated(100000) << false << ""
                                   << "" << "" << none;
}

void TstDropboxJson::parse()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QFETCH(QString, tagged);
    QFETCH(QString, arrayKey);
    QFETCH(QStringList, elements);

    const QDropboxJson j(json);
    QCOMPARE(j.isValid(), valid);
    // The deep texts are only checked for their validity: their text forms are long.
    if (json.size() < 1000)
        QCOMPARE(j.toText(), text);
    // An empty list must be skipped: splitting it yields one empty pair, so tags() would return at
    // least a = and never match.
    if (!tagged.isEmpty())
        QCOMPARE(tags(j, tagged), tagged);
    // Rows without an arrayKey also check that readArray() gives nothing for a text that is not a
    // top-level array.
    QCOMPARE(arrayKey.isEmpty() ? j.readArray() : j.readArray(arrayKey), elements);
}

// Every reader against its own tag and another one, with and without force.
void TstDropboxJson::readers_data()
{
    // Names the branch that readers() takes; the keys below are those of the fixed text parsed
    // there.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QVariant>("expected");

    // clang-format off
    QTest::newRow("int")                    << "int"    << "n"   << false << QVariant(qint64(12));
    QTest::newRow("int of a negative")      << "int"    << "neg" << false << QVariant(qint64(-7));
    // A wrong tag reads as 0, and for readInt() force changes nothing, not even for the U entry
    // two rows down.
    QTest::newRow("int of a string")        << "int"    << "s"   << false << QVariant(qint64(0));
    QTest::newRow("int of a string, force") << "int"    << "s"   << true  << QVariant(qint64(0));
    QTest::newRow("int of U, force")        << "int"    << "u"   << true  << QVariant(qint64(0));
    QTest::newRow("int missing, force")     << "int"    << "no"  << true  << QVariant(qint64(0));
    QTest::newRow("uint")                   << "uint"   << "u"   << false << QVariant(quint64(3000000000u));
    QTest::newRow("uint of N")              << "uint"   << "n"   << false << QVariant(quint64(0));
    QTest::newRow("uint of N, force")       << "uint"   << "n"   << true  << QVariant(quint64(12));
    // 5000000000 is refused without force and comes back whole with it, which needs the full 64
    // bits.
    QTest::newRow("uint of F")              << "uint"   << "big" << false << QVariant(quint64(0));
    QTest::newRow("uint of F, force")       << "uint"   << "big" << true  << QVariant(quint64(5000000000ull));
    QTest::newRow("uint of 3 GiB, force")   << "uint"   << "gib" << true  << QVariant(quint64(3221225472ull));
    QTest::newRow("string")                 << "string" << "s"   << false << QVariant(QString("x y"));
    QTest::newRow("string keeps escapes")   << "string" << "esc" << false << QVariant(QString("a\\\"b\\\\"));
    // QString compares null and empty as equal, so these rows do not tell the two apart.
    QTest::newRow("string of N")            << "string" << "n"   << false << QVariant(QString());
    // Force reads the number as if it were quoted: 5000000000 without its first and last digit
    // leaves eight zeros.
    QTest::newRow("string of F, force")     << "string" << "big" << true  << QVariant(QString("00000000"));
    QTest::newRow("string of J, force")     << "string" << "obj" << true  << QVariant(QString());
    QTest::newRow("bool true")              << "bool"   << "t"   << false << QVariant(true);
    QTest::newRow("bool false")             << "bool"   << "f"   << false << QVariant(false);
    QTest::newRow("bool of N")              << "bool"   << "n"   << false << QVariant(false);
    // With force a number other than zero counts as true, here 12.
    QTest::newRow("bool of N, force")       << "bool"   << "n"   << true  << QVariant(true);
    QTest::newRow("bool missing, force")    << "bool"   << "no"  << true  << QVariant(false);
    // A QDateTime made from just a date and a time is in local time, so the expected value has the
    // digits of the text, unshifted by its Z.
    QTest::newRow("timestamp")              << "time"   << "ts"  << false
                                            << QVariant(QDateTime(QDate(2017, 6, 13), QTime(11, 49, 58)));
    QTest::newRow("timestamp not fitting")  << "time"   << "s"   << false << QVariant(QDateTime());
    // Force does not help here: an entry that is not a string gives an invalid QDateTime.
    QTest::newRow("timestamp of N")         << "time"   << "n"   << true  << QVariant(QDateTime());
    // Forced array reads drop the outer two characters as if they were brackets: 12 leaves
    // nothing, and "x y" leaves x y without quotes, whose blank is then skipped, giving xy.
    QTest::newRow("array of N, force")      << "array"  << "n"   << true  << QVariant(QStringList{});
    QTest::newRow("array of S, force")      << "array"  << "s"   << true  << QVariant(QStringList{"xy"});
    QTest::newRow("array of S")             << "array"  << "s"   << false << QVariant(QStringList{});
    QTest::newRow("array")                  << "array"  << "arr" << false << QVariant(QStringList{"1", "a b"});
    // clang-format on
}

void TstDropboxJson::readers()
{
    QFETCH(QString, reader);
    QFETCH(QString, key);
    QFETCH(bool, force);
    QFETCH(QVariant, expected);

    const QDropboxJson j(QStringLiteral(
        "{\"n\": 12, \"neg\": -7, \"u\": 3000000000, \"big\": 5000000000, \"gib\": 3221225472, \"s\": \"x y\", "
        "\"esc\": \"a\\\"b\\\\\", \"obj\": {\"m\": 1}, \"t\": true, \"f\": false, \"ts\": \"2017-06-13T11:49:58Z\", "
        "\"arr\": [1, \"a b\"]}"));
    QVERIFY(j.isValid());
    // Makes sure that the forced string read of obj really meets a J entry.
    QCOMPARE(j.entryType(QStringLiteral("obj")), QChar('J'));

    // QCOMPARE needs both sides to have one type, so each branch converts the expected QVariant to
    // what its reader returns. A new reader name needs a branch here, or its rows fail.
    if (reader == QLatin1String("int"))
        QCOMPARE(j.readInt(key, force), expected.value<qint64>());
    else if (reader == QLatin1String("uint"))
        QCOMPARE(j.readUInt(key, force), expected.value<quint64>());
    else if (reader == QLatin1String("string"))
        QCOMPARE(j.readString(key, force), expected.toString());
    else if (reader == QLatin1String("bool"))
        QCOMPARE(j.readBool(key, force), expected.toBool());
    else if (reader == QLatin1String("time"))
        QCOMPARE(j.readTimestamp(key, force), expected.toDateTime());
    else if (reader == QLatin1String("array"))
        QCOMPARE(j.readArray(key, force), expected.toStringList());
    else
        QFAIL(qPrintable("unknown reader " + reader));
}

// A folder listing whose names hold every character the reader gives a meaning: each entry
// reads back whole, and the entries after it too.
void TstDropboxJson::listingWithStructureInNames()
{
    // Written with their JSON escapes, because the readers return them unchanged and the results
    // are compared directly. The last path ends in a backslash pair, so the quote after it still
    // closes the string.
    const QStringList paths{
        QStringLiteral("/Stamps [2019] {a}, b: c.znt"),
        QStringLiteral("/say \\\"hi\\\" [x.znt"),
        QStringLiteral("/ends in backslash\\\\"),
    };
    QStringList entries;
    for (int i = 0; i < paths.size(); ++i) {
        // The two-argument arg() fills name and path in one pass. The size is filled in
        // afterwards, so a path holding a marker such as %1 would be changed by that second call.
        entries << QStringLiteral("{\".tag\": \"file\", \"name\": \"%1\", \"path_display\": \"%2\", \"size\": %3}")
                       .arg(paths.at(i).mid(1), paths.at(i))
                       .arg(i + 1);
    }
    // cursor and has_more come after the array, so they read correctly only if the brackets inside
    // the names did not end it early.
    const QString listing = QStringLiteral("{\"entries\": [%1], \"cursor\": \"c]\", \"has_more\": false}")
                                .arg(entries.join(QStringLiteral(", ")));

    const QDropboxJson j(listing);
    QVERIFY(j.isValid());
    QCOMPARE(j.readString(QStringLiteral("cursor")), QStringLiteral("c]"));
    QCOMPARE(j.entryType(QStringLiteral("has_more")), QChar('B'));
    const QStringList elements = j.readArray(QStringLiteral("entries"));
    // Ends the test on a mismatch, so the loop below can index paths by the position of an
    // element.
    QCOMPARE(elements, entries);
    for (int i = 0; i < elements.size(); ++i) {
        const QDropboxJson entry(elements.at(i));
        QVERIFY2(entry.isValid(), qPrintable(elements.at(i)));
        QCOMPARE(entry.readString(QStringLiteral("path_display")), paths.at(i));
        QCOMPARE(entry.readString(QStringLiteral("name")), paths.at(i).mid(1));
        QCOMPARE(entry.readInt(QStringLiteral("size")), qint64(i + 1));
    }
}

// Clearing releases the entries only; a later read of an object does not unset the wrapping.
void TstDropboxJson::clearKeepsFlags()
{
    // Not const, unlike in the other tests, as the same object is cleared and parsed twice more.
    QDropboxJson j(QStringLiteral("[\"a\"]"));
    QCOMPARE(j.readArray(), QStringList{"a"});
    j.clear();
    // Validity outlives the entries: the object still counts as valid with an empty table.
    QVERIFY(j.isValid());
    QCOMPARE(j.toText(), QString());
    // This text is an object that spells out the key _anonArray. readArray() finds it because the
    // wrapping noted for the first text is still set.
    j.parse(QStringLiteral("{\"_anonArray\": [\"b\"]}"));
    QCOMPARE(j.readArray(), QStringList{"b"});
    // A failed parse does reset the validity, and the b of the previous text can no longer be
    // read.
    j.parse(QStringLiteral("x"));
    QVERIFY(!j.isValid());
    QVERIFY(j.readArray().isEmpty());
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstDropboxJson)
#include "tst_dropboxjson.moc"
