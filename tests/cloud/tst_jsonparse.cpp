/*
 * Runs jsonParse over a table of JSON texts and checks both the success flag and the exact
 * QVariant that comes back. Qt Test calls parse_data first, which fills the table, and then parse
 * once per row. The comparison goes through same, which walks the actual and expected values
 * together and reports the path of the first difference. Small builders above the test class make
 * the expected values and the deeply nested inputs. The null string is tested apart from the
 * table.
 */
#include <QtTest>

#include "JsonParse.h"

#include <cmath>
#include <limits>

namespace {

// An invalid QVariant has no type name, so it gets a word of its own for the failure messages.
QString typeName(const QVariant &v)
{
    return v.isValid() ? QString::fromLatin1(v.typeName()) : QStringLiteral("invalid");
}

// Equal in type as well as value, all the way down: QVariant's own == would take uint 1 for
// int 1 and a string "1e5" for the double.
bool same(const QVariant &a, const QVariant &b, QString &why, const QString &where = QStringLiteral("value"))
{
    // Types are settled before any value is read, so the conversions below act on two values of
    // the same type. An int 1 where uint 1 is expected ends here with "value: int instead of
    // uint".
    if (a.isValid() != b.isValid() || a.userType() != b.userType()) {
        why = QStringLiteral("%1: %2 instead of %3").arg(where, typeName(a), typeName(b));
        return false;
    }
    // The check above made both sides equally valid, so here both are invalid and there is nothing
    // left to compare.
    if (!a.isValid())
        return true;
    switch (a.userType()) {
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        // QVariantMap keeps its keys sorted, so the order of insertion plays no part. Once the key
        // lists are equal, each lookup in mb below finds a real member and not a default value.
        if (ma.keys() != mb.keys()) {
            why = QStringLiteral("%1: keys %2 instead of %3")
                      .arg(where, ma.keys().join(QLatin1Char(',')), mb.keys().join(QLatin1Char(',')));
            return false;
        }
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            // The path grows on the way down, so a mismatch in the second element of member b is
            // reported as "value.b[1]". The innermost failing call writes why, and the outer calls
            // pass it on untouched.
            if (!same(it.value(), mb.value(it.key()), why, where + QLatin1Char('.') + it.key()))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        // Equal sizes must be established first, because the loop takes its range from la and also
        // indexes lb with it.
        if (la.size() != lb.size()) {
            why = QStringLiteral("%1: %2 elements instead of %3").arg(where).arg(la.size()).arg(lb.size());
            return false;
        }
        for (int i = 0; i < la.size(); ++i) {
            if (!same(la.at(i), lb.at(i), why, QStringLiteral("%1[%2]").arg(where).arg(i)))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        const double da = a.toDouble();
        const double db = b.toDouble();
        // 0.0 == -0.0 holds in C++, so the sign bit is compared as well; without it the "-0.0" row
        // would also accept 0.0. There is no tolerance: the parsed double has to be exactly the
        // expected one, and 17 digits in the message are enough to tell two unequal doubles apart.
        if (da == db && std::signbit(da) == std::signbit(db))
            return true;
        why = QStringLiteral("%1: %2 instead of %3").arg(where).arg(da, 0, 'g', 17).arg(db, 0, 'g', 17);
        return false;
    }
    default:
        if (a == b)
            return true;
        why = QStringLiteral("%1: %2 instead of %3").arg(where, a.toString(), b.toString());
        return false;
    }
}

// Returns a QVariant and not a QVariantMap, so calls can be nested inside further map and list
// calls. String literals given as members become QString values, which is the type same then
// expects.
QVariant map(std::initializer_list<std::pair<QString, QVariant>> members)
{
    QVariantMap m;
    for (const auto &kv : members)
        m.insert(kv.first, kv.second);
    return m;
}

QVariant list(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}

// Decodes UTF-8 up to the terminating zero, so it can't express a text that contains U+0000.
QVariant text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// nested("[", "]", 3) gives "[[[]]]".
QString nested(const QString &open, const QString &close, int levels)
{
    return open.repeated(levels) + close.repeated(levels);
}

// The value of levels nested empty arrays.
QVariant nestedLists(int levels)
{
    QVariant v = QVariantList();
    // The starting value is already one level, so the loop wraps it levels - 1 times:
    // nestedLists(3) is [[[]]], matching the text nested makes for 3.
    for (int i = 1; i < levels; ++i)
        v = QVariantList{v};
    return v;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs parse with parse_data by name,
// so renaming one without the other leaves parse without its rows.
class TstJsonParse : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void nullText();
};

// Column names and types must agree with the QFETCH lines in parse. In the failing rows the
// expected value is an empty container of the outermost kind once an object or array was begun,
// and invalid otherwise; members read before the failure are not kept.
void TstJsonParse::parse_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("value");

    // Stands for JSON null as well as for no value at all. The success column tells them apart: "
    // null " succeeds with it, an empty text fails with it.
    const QVariant invalid;
    const QVariant emptyMap = QVariantMap();
    const QVariant emptyList = QVariantList();

    // The reader's own cases, leniency included.
    QTest::newRow("object with a list") << "{\"a\": 1, \"b\": [true, null, \"x\"]}" << true
                                        << map({{"a", 1u}, {"b", list({true, invalid, "x"})}});
    QTest::newRow("members without a comma") << "{\"a\": 1 \"b\": 2}" << true << map({{"a", 1u}, {"b", 2u}});
    QTest::newRow("leading and repeated commas") << "{, \"a\": 1,, \"b\": 2,,}" << true
                                                 << map({{"a", 1u}, {"b", 2u}});
    QTest::newRow("commas in an array") << "[,1,,2,]" << true << list({1u, 2u});
    QTest::newRow("repeated key keeps the last") << "{\"a\": 1, \"a\": \"two\"}" << true << map({{"a", "two"}});
    QTest::newRow("array closed by a brace") << "[1, 2}" << false << emptyList;
    QTest::newRow("key without quotes") << "{a: 1}" << false << emptyMap;
    QTest::newRow("failure inside gives up outside") << "{\"a\": [1, {\"b\": x}]}" << false << emptyMap;
    QTest::newRow("escaped e acute") << "\"caf\\u00e9\"" << true << text("café");
    QTest::newRow("unknown escape dropped") << "\"a\\qb\"" << true << text("ab");
    QTest::newRow("cut after a backslash") << "\"ab\\" << false << invalid;
    QTest::newRow("u escape cut short") << "\"\\u12" << false << invalid;
    QTest::newRow("string never closed") << "\"abc" << false << invalid;
    QTest::newRow("1.50") << "1.50" << true << QVariant(1.5);
    // A minus sign leads to a signed type even for zero, so this is int 0, whereas "0" is uint 0
    // and "-0.0" is a double.
    QTest::newRow("-0") << "-0" << true << QVariant(0);
    QTest::newRow("007") << "007" << true << QVariant(7u);
    QTest::newRow("lone minus") << "-" << true << text("-");
    QTest::newRow("minus inside the digits") << "12-3" << true << text("12-3");
    // 4294967295 is 2^32-1, the last value that fits uint; the next row is one higher and becomes
    // qulonglong. On the negative side, -2147483649 is one below the int range and becomes
    // qlonglong.
    QTest::newRow("4294967295") << "4294967295" << true << QVariant(4294967295u);
    QTest::newRow("4294967296") << "4294967296" << true << QVariant(4294967296ull);
    QTest::newRow("-2147483649") << "-2147483649" << true << QVariant(-2147483649ll);
    // Integers outside the 64-bit ranges still succeed but come back as their text, so no digits
    // are lost to rounding.
    QTest::newRow("above 2^64-1") << "18446744073709551616" << true << text("18446744073709551616");
    QTest::newRow("below -2^63") << "-9223372036854775809" << true << text("-9223372036854775809");
    // Text after a complete top-level value is ignored, while inside the array of the next row the
    // letter after "true" makes the whole parse fail.
    QTest::newRow("true with trailing text") << "  true  and more" << true << QVariant(true);
    QTest::newRow("keyword followed by letters") << "[truex]" << false << emptyList;
    QTest::newRow("empty text") << "" << false << invalid;
    QTest::newRow("blanks only") << " \t\r\n" << false << invalid;
    QTest::newRow("no value") << "}" << false << invalid;
    QTest::newRow("unclosed object") << "{\"a\": 1" << false << emptyMap;

    // Exponents are numbers with or without a decimal point.
    QTest::newRow("1e5") << "1e5" << true << QVariant(1e5);
    QTest::newRow("2E-3") << "2E-3" << true << QVariant(2e-3);
    QTest::newRow("-1E+2") << "-1E+2" << true << QVariant(-100.0);
    QTest::newRow("1.5e3") << "1.5e3" << true << QVariant(1500.0);
    QTest::newRow("-0.25E-2") << "-0.25E-2" << true << QVariant(-0.0025);
    QTest::newRow("0e0") << "0e0" << true << QVariant(0.0);
    QTest::newRow("malformed exponent keeps its text") << "1e" << true << text("1e");
    QTest::newRow("malformed fraction is 0.0") << "1.2.3" << true << QVariant(0.0);

    // Every production of a JSON text gives its value.
    QTest::newRow("rfc empty object") << "{}" << true << emptyMap;
    QTest::newRow("rfc empty array") << "[]" << true << emptyList;
    QTest::newRow("rfc empty containers with white space") << "{ \"a\" : [ ] , \"b\" : { } }" << true
                                                          << map({{"a", emptyList}, {"b", emptyMap}});
    // The null stays in the list as an invalid element, so the expected size is 5.
    QTest::newRow("rfc white space everywhere") << "\t\r\n [\n\t1 ,\r\n\"x\" ,\ttrue\r, false ,null ] \n" << true
                                                << list({1u, "x", true, false, invalid});
    QTest::newRow("rfc nesting") << "{\"a\":{\"b\":[{\"c\":[[],{}]},[1,[2,[3]]]]},\"d\":\"e\"}" << true
                                 << map({{"a", map({{"b", list({map({{"c", list({emptyList, emptyMap})}}),
                                                                list({1u, list({2u, list({3u})})})})}})},
                                         {"d", "e"}});
    // The zero character is appended separately because text would stop at it.
    QTest::newRow("rfc every escape") << "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\\u20ac\\u0000\"" << true
                                      << QVariant(QStringLiteral("\"\\/\b\f\n\r\tAé€") + QChar(0));
    QTest::newRow("rfc surrogate pair") << "\"\\ud83d\\ude00 \\uD834\\uDD1E\"" << true
                                        << text("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E");
    QTest::newRow("rfc unescaped text beyond ASCII") << QString::fromUtf8("\"Zürich 😀 日本\"") << true
                                                     << text("Zürich 😀 日本");
    QTest::newRow("rfc escape in a key") << "{\"a\\\"b\\u00e9\": 1}" << true << map({{"a\"bé", 1u}});
    QTest::newRow("rfc empty key and string") << "{\"\": \"\"}" << true << map({{"", ""}});
    QTest::newRow("rfc literals") << "[true,false,null]" << true << list({true, false, invalid});
    QTest::newRow("rfc top-level false") << "false" << true << QVariant(false);
    QTest::newRow("rfc top-level null") << " null " << true << invalid;
    QTest::newRow("rfc top-level string") << "\"x\"" << true << text("x");
    QTest::newRow("rfc zero") << "0" << true << QVariant(0u);
    // Numbers without a sign are uint even where int would hold them.
    QTest::newRow("rfc int max") << "2147483647" << true << QVariant(2147483647u);
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so the plain literal
    // would have a wider type.
    QTest::newRow("rfc int min") << "-2147483648" << true << QVariant(int(-2147483647 - 1));
    QTest::newRow("rfc -1") << "-1" << true << QVariant(-1);
    QTest::newRow("rfc long min") << "-9223372036854775808" << true
                                  << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("rfc long max") << "9223372036854775807" << true << QVariant(9223372036854775807ull);
    QTest::newRow("rfc ulong max") << "18446744073709551615" << true
                                   << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("rfc -0.0") << "-0.0" << true << QVariant(-0.0);
    QTest::newRow("rfc largest double") << "1.7976931348623157e308" << true
                                        << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("rfc smallest double") << "5e-324" << true << QVariant(std::numeric_limits<double>::denorm_min());
    // Overflow gives an infinity with the sign of the number and underflow gives 0.0; neither
    // counts as a failure.
    QTest::newRow("rfc beyond the doubles") << "[1e400, -1.0E+400, 1e-400]" << true
                                            << list({std::numeric_limits<double>::infinity(),
                                                     -std::numeric_limits<double>::infinity(), 0.0});
    QTest::newRow("rfc numbers in a list") << "[1,-1,1.5,-1e2]" << true << list({1u, -1, 1.5, -100.0});
    // 2199023255552 is 2^41, so it is expected as qulonglong next to a uint in the same answer.
    QTest::newRow("rfc cloud answer") << "{\"used\": 123456, \"allocation\": {\".tag\": \"individual\", "
                                         "\"allocated\": 2199023255552}}"
                                      << true
                                      << map({{"used", 123456u},
                                              {"allocation", map({{".tag", "individual"},
                                                                  {"allocated", 2199023255552ull}})}});

    // Nesting is bounded, and the bound is not a stack overflow.
    QTest::newRow("512 levels") << nested("[", "]", 512) << true << nestedLists(512);
    // One level past the limit fails the whole text, and the levels already read are dropped: the
    // result is a single empty list.
    QTest::newRow("513 levels") << nested("[", "]", 513) << false << emptyList;
    // Objects are held to the same limit as arrays.
    QTest::newRow("513 object levels") << QStringLiteral("{\"a\":").repeated(513) + "1" + QString("}").repeated(513)
                                       << false << emptyMap;
    QTest::newRow("100000 levels") << nested("[", "]", 100000) << false << emptyList;
    QTest::newRow("100000 open brackets") << QString("[").repeated(100000) << false << emptyList;
}

void TstJsonParse::parse()
{
    QFETCH(QString, json);
    QFETCH(bool, success);
    QFETCH(QVariant, value);

    // Starts as the opposite of the expected flag, so the comparison below fails if jsonParse
    // leaves ok unwritten.
    bool ok = !success;
    const QVariant got = jsonParse(json, ok);
    QCOMPARE(ok, success);
    QString why;
    QVERIFY2(same(got, value, why), qPrintable(why));
}

// A reply without a body is no answer; an empty one fails as well, as text without a value.
void TstJsonParse::nullText()
{
    // Starts true so that the later check proves jsonParse cleared it.
    bool ok = true;
    QVERIFY(!jsonParse(QString(), ok).isValid());
    QVERIFY(!ok);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstJsonParse)
#include "tst_jsonparse.moc"
