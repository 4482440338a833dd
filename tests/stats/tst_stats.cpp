#include "ZtTestEnvironment.h"

#include "CInterfaceScriptDB.h"
#include "HostileOneLiners.h"
#include "StatsFixture.h"
#include "TestTimeScale.h"

#include <QtTest>
#include <QElapsedTimer>

#include "CFormulaEngine.h"

#include <cmath>

namespace {

using D = CDataFile;
using F = StatsFixture;

const QString kCoins = QStringLiteral("Coins[NAM]Total Price[,]6[,]0[,]0[,][,]30[,][,][,]0[,][,]0[,]0");

QString defaultText()
{
    const QStringList names{"Items in DB", "Total Images", "Quantity",    "In collection",
                            "Loaned",      "Wanted",       "Total Price", "Sum. Valuation"};
    QStringList sets;
    for (int k = 0; k < names.size(); ++k)
        sets.append(names.at(k) + QStringLiteral("[,]%1[,]0[,]0[,][,]15[,][,][,]0[,][,]0[,]0").arg(k));
    return QStringLiteral("Default[NAM]") + sets.join(QStringLiteral("[|]"));
}

QStringList settingNames(const CStats &v)
{
    QStringList names;
    for (const CStatSetting &s : v.settingsList)
        names.append(s.name + QLatin1Char('/') + QString::number(s.dataSets.size()));
    return names;
}

} // namespace

class TestStats : public QObject
{
    Q_OBJECT

private slots:
    // The fifteen templates: translated names, width 30, the chart flag of the chart kinds and
    // the sample script of Script, line feeds and all.
    void templates()
    {
        F f;
        QCOMPARE(f.view.templates.size(), 15);
        QCOMPARE(f.view.sourceNames,
                 QStringList({"Items in DB", "Total Images", "Quantity", "In collection", "Loaned", "Wanted",
                              "Total Price", "Sum. Valuation"}));
        for (int k = 0; k < 15; ++k) {
            const CStatDataSet &t = f.view.templates.at(k);
            QCOMPARE(t.kind, k);
            QCOMPARE(t.width, 30);
            QCOMPARE(t.chartFlag, k >= 8 && k <= 10 ? 1 : 0);
            QCOMPARE(t.script.isEmpty(), k != 14);
        }
        QCOMPARE(f.view.templates.at(14).name, QString("Script"));
        QCOMPARE(f.view.templates.at(14).script,
                 QString("var i = 0; \nvar result = 0; \nfor (i = 0; i < db_total; i++) result += i; \nDB.outRes(result);"));
        QVERIFY(f.view.busy);
    }

    // Reading the stored settings, and what reading writes back (nothing unless "Default" was
    // made or old field positions were turned into keys).
    void loadSettings_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("settings"); // name/number of data sets
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("keys"); // group, source and quantity key of the first set
        QTest::addColumn<QString>("versionAfter");
        QTest::addColumn<QStringList>("storedAfter");

        QTest::newRow("coins") << "1" << QStringList{"0", kCoins} << QStringList{"Coins/1"} << 0
                               << QStringList{"", "", ""} << "1" << QStringList{"0", kCoins};
        QTest::newRow("no settings") << "" << QStringList{} << QStringList{"Default/8"} << 0
                                     << QStringList{"", "", ""} << "1" << QStringList{"0", defaultText()};
        QTest::newRow("index only") << "1" << QStringList{"3"} << QStringList{"Default/8"} << 0
                                    << QStringList{"", "", ""} << "1" << QStringList{"0", defaultText()};
        const QString legacy = QStringLiteral("Old[NAM]Pie[,]8[,]1[,]0[,]3[,]30[,]-1[,]x[,]0[,][,]0[,]0");
        QTest::newRow("old positions") << "" << QStringList{"0", legacy} << QStringList{"Old/1"} << 0
                                       << QStringList{"d", "", ""} << "1"
                                       << QStringList{"0", "Old[NAM]Pie[,]8[,]1[,]0[,]d[,]30[,][,][,]0[,][,]0[,]0"};
        QTest::newRow("version 0") << "0" << QStringList{"0", legacy} << QStringList{"Old/1"} << 0
                                   << QStringList{"d", "", ""} << "1"
                                   << QStringList{"0", "Old[NAM]Pie[,]8[,]1[,]0[,]d[,]30[,][,][,]0[,][,]0[,]0"};
        const QString numbers = QStringLiteral("N[NAM]Pie[,]8[,]1[,]0[,]3[,]30[,]1[,]2[,]0[,][,]0[,]0");
        QTest::newRow("keys that look like numbers") << "1" << QStringList{"0", numbers} << QStringList{"N/1"} << 0
                                                     << QStringList{"3", "1", "2"} << "1"
                                                     << QStringList{"0", numbers};
        const QString eleven = QStringLiteral("S[NAM]") + QString(kCoins).mid(10) + QStringLiteral("[|]A[,]1[,]0[|]")
                               + QString(kCoins).mid(10);
        QTest::newRow("eleven parts end the setting")
            << "1" << QStringList{"1", eleven, "Empty[NAM]"} << QStringList{"S/1", "Empty/0"} << 1
            << QStringList{"", "", ""} << "1" << QStringList{"1", eleven, "Empty[NAM]"};
        QTest::newRow("no [NAM] is dropped") << "1" << QStringList{"0", "stray", kCoins} << QStringList{"Coins/1"} << 0
                                             << QStringList{"", "", ""} << "1"
                                             << QStringList{"0", "stray", kCoins};
        QTest::newRow("current out of range") << "1" << QStringList{"5", kCoins} << QStringList{"Coins/1"} << 0
                                              << QStringList{"", "", ""} << "1" << QStringList{"5", kCoins};
        QTest::newRow("current no number") << "1" << QStringList{"x", kCoins} << QStringList{"Coins/1"} << 0
                                           << QStringList{"", "", ""} << "1" << QStringList{"x", kCoins};
        QTest::newRow("numbers that are none read 0")
            << "1" << QStringList{"0", "Z[NAM]A[,]x[,][,]q[,]g[,]w[,]s[,]k[,]f[,]sc[,]y[,]z"} << QStringList{"Z/1"}
            << 0 << QStringList{"g", "s", "k"} << "1"
            << QStringList{"0", "Z[NAM]A[,]x[,][,]q[,]g[,]w[,]s[,]k[,]f[,]sc[,]y[,]z"};
    }
    void loadSettings()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, settings);
        QFETCH(int, current);
        QFETCH(QStringList, keys);
        QFETCH(QString, versionAfter);
        QFETCH(QStringList, storedAfter);

        F f;
        f.addFields({"a:3", "b:0", "c:1", "d:8:x|y"});
        f.doc.doc.statVersion = version;
        f.doc.doc.statSettings = stored;
        f.view.loadSettings();
        QCOMPARE(settingNames(f.view), settings);
        QCOMPARE(f.view.currentSetting, current);
        const CStatDataSet &first = f.view.settingsList.first().dataSets.value(0);
        QCOMPARE((QStringList{first.groupKey, first.sourceKey, first.quantityKey}), keys);
        QCOMPARE(f.doc.doc.statVersion, versionAfter);
        QCOMPARE(f.doc.doc.statSettings, storedAfter);
        QVERIFY(!f.doc.modified);

        // What was read saves as it was stored, in the current form.
        f.view.saveSettings();
        f.view.loadSettings();
        QCOMPARE(settingNames(f.view), settings);
    }

    // The numbers of the Coins example, and saving the settings as the view holds them.
    void saveSettings()
    {
        F f;
        f.doc.doc.statVersion = "1";
        f.doc.doc.statSettings = QStringList{"0", kCoins};
        f.view.loadSettings();
        const CStatDataSet &d = f.view.settingsList.first().dataSets.first();
        QCOMPARE(d.name, QString("Total Price"));
        QCOMPARE(d.kind, 6);
        QCOMPARE(d.width, 30);

        f.view.addSetting("Second", 1);
        f.view.saveSettings();
        QCOMPARE(f.doc.doc.statSettings, QStringList({"1", kCoins, "Second[NAM]"}));
        QVERIFY(!f.doc.modified);

        // Every setting deleted: nothing but an empty list, and "Default" at the next reading.
        f.view.settingsList.clear();
        f.view.saveSettings();
        QVERIFY(f.doc.doc.statSettings.isEmpty());
        f.view.loadSettings();
        QCOMPARE(settingNames(f.view), QStringList{"Default/8"});
    }

    // A text written before the separators were escaped reads and saves byte for byte.
    void oldTextSavedByteEqual()
    {
        F f;
        const QStringList stored{"1", kCoins,
                                 "Brackets[NAM]B[,]13[,]0[,]2[,]g[,]30[,]s[,]q[,]1[,]x = [1,2][0] ~ [a] [[,]1[,]2",
                                 "Empty[NAM]"};
        f.doc.doc.statVersion = "1";
        f.doc.doc.statSettings = stored;
        f.view.loadSettings();
        QCOMPARE(f.view.settingsList.at(1).dataSets.first().script, QString("x = [1,2][0] ~ [a] ["));
        f.view.saveSettings();
        QCOMPARE(f.doc.doc.statSettings, stored);
    }

    // Names, keys and scripts holding the separators survive a save and a reading, and so
    // does every data set after them; texts without them are stored as before.
    void separators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("storedAsIs");
        QTest::newRow("field separator") << "a = [1,2][,]3" << false;
        QTest::newRow("set separator") << "x[|]y" << false;
        QTest::newRow("name separator") << "a[NAM]b" << false;
        QTest::newRow("escape itself") << "[~ and [~~" << false;
        QTest::newRow("all at the end") << "q[,][|][NAM][~" << false;
        QTest::newRow("brackets") << "a[0] + b[i] [" << true;
        QTest::newRow("tilde") << "~[ ~ ]~" << true;
        QTest::newRow("plain") << "var i = 0; \nDB.outRes(i);" << true;
    }
    void separators()
    {
        QFETCH(QString, text);
        QFETCH(bool, storedAsIs);
        F f;
        CStatSetting s;
        s.name = text;
        CStatDataSet d = f.view.templates.at(CStats::KindScript);
        d.name = text;
        d.script = text;
        d.groupKey = text;
        s.dataSets << d << f.view.templates.at(CStats::KindItems);
        f.view.settingsList = {s};
        f.view.saveSettings();
        QCOMPARE(f.doc.doc.statSettings.at(1).contains(text), storedAsIs);

        f.view.loadSettings();
        QCOMPARE(f.view.settingsList.size(), 1);
        const CStatSetting &back = f.view.settingsList.first();
        QCOMPARE(back.name, text);
        QCOMPARE(back.dataSets.size(), 2);
        QCOMPARE(back.dataSets.at(0).name, text);
        QCOMPARE(back.dataSets.at(0).script, text);
        QCOMPARE(back.dataSets.at(0).groupKey, text);
        QCOMPARE(back.dataSets.at(1).kind, int(CStats::KindItems));
    }

    void barLength_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("length");
        QTest::newRow("negative") << -5.0 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("one half") << 0.5 << 0.0;
        QTest::newRow("one") << 1.0 << 0.0;
        QTest::newRow("ten") << 10.0 << 6.5144 * std::log(10.0);
        QTest::newRow("hundred") << 100.0 << 6.5144 * std::log(100.0);
        QTest::newRow("10^12") << 1e12 << 150.0;
        QTest::newRow("nan") << qQNaN() << 0.0;
        QTest::newRow("infinite") << qInf() << 150.0;
    }
    void barLength()
    {
        QFETCH(double, v);
        QFETCH(double, length);
        QCOMPARE(CStats::barLength(v), length);
        QVERIFY(CStats::barLength(100.0) < 30.0 && CStats::barLength(100.0) > 29.9998);
    }

    // The rows of one setting over one collection.
    void rows_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("cacheEntries");

        QTest::newRow("no status field: items in collection")
            << QStringList{"quantity:1", "price:0", "value:0"} << QStringList{"2;1.5;10", "3;2;1"}
            << QStringList{F::set("I", 0), F::set("Q", 2), F::set("C", 3), F::set("L", 4), F::set("P", 6),
                           F::set("V", 7)}
            << QStringList{"2@4.52", "5@10.48", "2@4.52", "0@0.00", "9@14.31", "23@20.43"} << 0;

        QTest::newRow("statuses")
            << QStringList{"stat:8:In collection|On loan|Wanted|Sold|Missed", "quantity:1", "price:0"}
            << QStringList{"In collection;2;1", "on LOAN to Bob;3;1", "ON LOAN;1;1", "Wanted;4;1", "wanted;5;1",
                           "Sold;6;1",          "Missed;7;1",         "Missed out;1;1"}
            << QStringList{F::set("I", 0), F::set("Q", 2), F::set("C", 3), F::set("L", 4), F::set("W", 5),
                           F::set("P", 6)}
            << QStringList{"8@13.55", "11@15.62", "7@12.68", "2@4.52", "1@0.00", "29@21.94"} << 0;

        QTest::newRow("a quantity that is no Integer counts 1")
            << QStringList{"quantity:0", "price:0"} << QStringList{"3;2", "4;5"}
            << QStringList{F::set("Q", 2), F::set("P", 6)} << QStringList{"2@4.52", "7@12.68"} << 0;

        QTest::newRow("images and a currency price")
            << QStringList{"images:6", "price:0!c", "value:1!c"} << QStringList{"2;1.5;4", "3;2;-1"}
            << QStringList{F::set("Im", 1), F::set("P", 6), F::set("V", 7)}
            << QStringList{"5@10.48", "3.50\u20ac@8.16", "0.00\u20ac@0.00"} << 0;

        QTest::newRow("formats")
            << QStringList{"n:0", "secs:0", "mins:0", "three:0", "neg:0", "long:0"}
            << QStringList{"1234.5678;3725;61.5;3;-3725;90000"}
            << QStringList{F::set("S", 11, "", "n"),          F::set("A", 12, "", "n"),
                           F::set("A3", 12, "", "three"),     F::set("C", 11, "", "n", "", 1),
                           F::set("T", 11, "", "secs", "", 2), F::set("M", 11, "", "mins", "", 3),
                           F::set("N", 11, "", "neg", "", 2),  F::set("L", 11, "", "long", "", 2),
                           F::set("X", 11, "", "n", "", 7)}
            << QStringList{"1234.5678@46.37", "1234.57@46.37", "3@7.16",   "1234.57\u20ac@46.37", "01:02:05@53.57",
                           "01:01@26.83",     "-01:02:05@0.00", "25:00:00@74.31", "@46.37"}
            << 9;

        QTest::newRow("sums weighted, an average over no quantity")
            << QStringList{"n:0", "q:1", "z:1"} << QStringList{"5;2;0", "6;1;0"}
            << QStringList{F::set("S", 11, "", "n", "q"), F::set("A", 12, "", "n", "q"), F::set("Z", 12, "", "n", "z"),
                           F::set("SZ", 11, "", "n", "z")}
            << QStringList{"16@18.06", "5.33@10.90", "@0.00", "0@0.00"} << 4;

        // Added one by one, 547 prices of 1234567.89 came to 675308635.829994: a total and an
        // average show the prices' own sum.
        QStringList prices;
        for (int i = 0; i < 547; ++i)
            prices.append("1234567.89");
        QTest::newRow("547 prices of 1234567.89")
            << QStringList{"price:0"} << prices
            << QStringList{F::set("P", 6), F::set("S", 11, "", "price"), F::set("A", 12, "", "price", "", 1)}
            << QStringList{"675308635.83@132.44", "675308635.83@132.44", "1234567.89\u20ac@91.37"} << 2;

        QTest::newRow("unreadable time and values that are no number count 0")
            << QStringList{"t:16", "n:0", "f:14", "c:8:a"} << QStringList{"#-65793;nan;nan;a", "1:0:0;2;3;a"}
            << QStringList{F::set("T", 11, "", "t"), F::set("N", 11, "", "n"), F::set("F", 11, "", "f"),
                           F::set("B", 10, "c", "", "t")}
            << QStringList{"3600@53.34", "2@4.52", "3@7.16", "a=3600"} << 4;

        QTest::newRow("grouped by a String field: no groups")
            << QStringList{"s:3", "c:7"} << QStringList{"a;x", "b;y"} << QStringList{F::set("B", 10, "s")}
            << QStringList{""} << 1;

        QStringList twenty, many;
        for (int k = 1; k <= 20; ++k) {
            twenty.append(QStringLiteral("g%1").arg(k, 2, 10, QLatin1Char('0')));
            for (int i = 0; i < k; ++i)
                many.append(twenty.last());
        }
        QStringList pie;
        for (int k = 20; k >= 7; --k)
            pie.append(QStringLiteral("g%1=%2").arg(k, 2, 10, QLatin1Char('0')).arg(k));
        pie.append("Other=21");
        QTest::newRow("pie of twenty groups") << QStringList{"c:8:" + twenty.join('|')} << many
                                              << QStringList{F::set("P", 8, "c")} << QStringList{pie.join(';')} << 1;

        QTest::newRow("pie with nothing to fold")
            << QStringList{"c:8:a|b"} << QStringList{"a", "b", "b", "x"} << QStringList{F::set("P", 8, "c")}
            << QStringList{"b=2;a=1;Other=0"} << 1;

        QTest::newRow("formula texts") << QStringList{"s:3", "n:0"} << QStringList{"ab;1", "cd;2"}
                                       << QStringList{F::set("F", 13, "", "", "", 0, "f_s"),
                                                      F::set("G", 13, "", "", "", 0, "f_n * 2")}
                                       << QStringList{"abcd@0.00", "6@11.67"} << 2;

        QTest::newRow("category groups sorted, presets and item values")
            << QStringList{"c:7:b|a", "v:0"} << QStringList{"a;1", "z;2", ";4", "a;3", "b;-1"}
            << QStringList{F::set("B", 10, "c", "", "v", 0, "", 0), F::set("L", 9, "c", "", "v", 0, "", 3)}
            << QStringList{"Uncategorized=4;a=4;z=2", "a=4;Uncategorized=4;z=2"} << 1;

        QTest::newRow("fixed category: presets only, a repeated preset counts twice")
            << QStringList{"c:8:b|a|b"} << QStringList{"a", "b", "z", ""}
            << QStringList{F::set("B", 10, "c", "", "", 0, "", 0)}
            << QStringList{"Uncategorized=1;a=1;b=1;b=1"} << 1;

        QTest::newRow("tags by position, untagged items uncategorized")
            << QStringList{"t:9:red|green|blue", "v:1"} << QStringList{"0,2;1", "2,2;2", ";4", "1;8", "7;16"}
            << QStringList{F::set("L", 9, "t", "", "v", 0, "", 3), F::set("C", 10, "t", "", "", 0, "", 1)}
            << QStringList{"green=8;Uncategorized=4;blue=3;red=1", "red=1;green=1;blue=2;Uncategorized=1"} << 2;

        QTest::newRow("two chart kinds over the same fields share one result")
            << QStringList{"c:8:a|b", "v:0"} << QStringList{"a;1", "b;5"}
            << QStringList{F::set("P", 8, "c", "", "v"), F::set("B", 10, "c", "", "v", 0, "", 0),
                           F::set("L", 9, "c", "", "", 0, "", 0)}
            << QStringList{"b=5;a=1;Other=0", "a=1;b=5", "a=1;b=1"} << 2;

        QTest::newRow("a chart without grouping field takes the first Category, Fixed Category or Tags")
            << QStringList{"s:3", "t:9:x|y", "c:7"} << QStringList{"q;1;", "r;0;"} << QStringList{F::set("B", 10)}
            << QStringList{"x=1;y=1"} << 1;

        QTest::newRow("kinds without a value and odd chart flags")
            << QStringList{"n:0"} << QStringList{"1"}
            << QStringList{F::set("K", 30), QStringLiteral("Odd[,]0[,]2[,]0[,][,]30[,][,][,]0[,][,]0[,]0")}
            << QStringList{"0@0.00"} << 0;

        QTest::newRow("script") << QStringList{"n:0"} << QStringList{"1", "2"}
                                << QStringList{F::set("S", 14, "", "", "", 0, "DB.outRes(f_n * 10)"),
                                               F::set("E", 14, "", "", "", 0, "DB.outRes(5); throw new Error('bad')")}
                                << QStringList{"30@22.16", "Error: bad@0.00"} << 2;
    }
    void rows()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, records);
        QFETCH(QStringList, sets);
        QFETCH(QStringList, rows);
        QFETCH(int, cacheEntries);

        F f;
        f.addFields(fields);
        f.addRecords(records);
        f.useSets(sets);
        f.view.recalculate();
        QVERIFY(!f.view.busy);
        QCOMPARE(f.rendered(), rows);
        QCOMPARE(f.view.resultCache.size(), cacheEntries);

        // A second run answers from the cache and gives the same rows.
        f.view.recalculate();
        QCOMPARE(f.rendered(), rows);
        QCOMPARE(f.view.resultCache.size(), cacheEntries);
    }

    // A total over a million is shown whole, in plain notation (fixed decimals: two), and its
    // column is wide enough for it: nothing of it is clipped.
    void totalsShownWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("numberMode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("Total Price") << "price:0" << 0 << 6 << "Total" << "1692727.36";
        QTest::newRow("Total Price in money, general")
            << "price:0!c" << 0 << 6 << "Total" << QString::fromUtf8("1692727.36\u20ac");
        QTest::newRow("Total Price in money, two decimals")
            << "price:0!c" << 1 << 6 << "Total" << QString::fromUtf8("1692727.36\u20ac");
        QTest::newRow("Sum. Valuation, a long name") << "value:0" << 0 << 7 << "Sum. Valuation of the collection"
                                                     << "1692727.36";
        QTest::newRow("Summation of a field") << "value:0" << 0 << 11 << "Total" << "1692727.36";
    }
    void totalsShownWhole()
    {
        QFETCH(QString, field);
        QFETCH(int, numberMode);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        F f;
        f.doc.doc.dateFormat.numberMode = numberMode;
        f.addFields({field});
        f.addRecords({"1000000.25", "692727.11"});
        CStatDataSet d;
        d.name = name;
        d.kind = kind;
        d.width = 0; // no room of its own beside the slot
        d.sourceKey = field.section(':', 0, 0);
        f.useSets({CStats::dataSetText(d)});
        f.view.recalculate();
        QCOMPARE(f.view.rows.size(), 1);
        const CStatResult &row = f.view.rows.first();
        QCOMPARE(row.text, text);
        QFont font = f.view.viewport()->font();
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        // The name and the value are drawn clipped to the slot's 65 pixels and the room on both
        // sides.
        const int clip = 65 + 2 * row.width;
        for (const QString &line : {name, text})
            QVERIFY2(metrics.horizontalAdvance(line) < clip,
                     qPrintable(QString("%1: %2 pixels in a clip of %3").arg(line).arg(metrics.horizontalAdvance(line)).arg(clip)));
    }

    // The pane reaches past the right edge of its last column's clip, however far that column
    // widened to hold its name and text: a stopped Formula's error or a long name is not cut.
    void lastColumnShownWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::newRow("stopped Formula") << "Formula" << "for (;;) {}";
        QTest::newRow("long name") << "The sum of every value in the collection" << "n";
    }
    void lastColumnShownWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        F f;
        f.addFields({"n:0"});
        f.addRecords({"1", "2"});
        f.view.scriptObject->timeLimitMs = 300;
        f.useSets({F::set("Count", 0), F::set(name, 13, "", "", "", 0, script)});
        f.view.recalculate();
        QCOMPARE(f.view.rows.size(), 2);
        // Drawn once, as the pane shows it.
        f.view.viewport()->grab();
        // Column t's clip ends at X_t + 65 + w_t, X_t = 60 t + 15 (t + 1) + the widths of the
        // columns up to t and those before it.
        int widths = 0;
        int right = 0;
        for (int t = 0; t < f.view.rows.size(); ++t) {
            const int w = f.view.rows.at(t).width;
            const int x = 60 * t + 15 * (t + 1) + (widths + w) + widths;
            widths += w;
            right = x + 65 + w;
        }
        QVERIFY2(f.view.rows.last().width > 30, "the last column never widened");
        QVERIFY2(f.view.contentWidth >= right,
                 qPrintable(QString("the pane is %1 wide, its last column ends at %2").arg(f.view.contentWidth).arg(right)));
        QCOMPARE(f.view.width(), f.view.contentWidth);
    }

    // One statistic drawn is one action: its looping scripts and formulas are stopped together
    // within one script's time, not one after the other, and each says it was stopped.
    void drawingStoppedTogether()
    {
        F f;
        f.addFields({"n:0"});
        f.addRecords({"1", "2"});
        f.view.scriptObject->timeLimitMs = 300;
        QStringList sets;
        for (int i = 0; i < 5; ++i) {
            sets << F::set(QString("S%1").arg(i), 14, "", "", "", 0, QString("for (;;) {} // %1").arg(i))
                 << F::set(QString("F%1").arg(i), 13, "", "", "", 0, QString("for (;;) {} // %1").arg(i));
        }
        f.useSets(sets);
        const qint64 start = ztThreadCpuMs();
        f.view.recalculate();
        const qint64 used = ztThreadCpuMs() - start;
        QVERIFY2(used < 2 * 300, qPrintable(QString::number(used)));
        const QStringList rows = f.rendered();
        QCOMPARE(rows.size(), 10);
        for (int i = 0; i < rows.size(); i += 2) {
            QCOMPARE(rows.at(i), CInterfaceScriptDB::stoppedText() + "@0.00");
            QCOMPARE(rows.at(i + 1), CFormulaEngine::stoppedText() + "@0.00");
        }
        // Stopped with the drawing, not for their own sake: the next drawing runs them again.
        QVERIFY(!f.view.scriptObject->isScriptStopped("for (;;) {} // 4"));
    }

    // A Formula data set that a stopped Script data set before it left unrun (numbers, or texts
    // from a String field) says so instead of showing 0, and the next drawing, the Script's
    // stopped result taken from the cache, computes it.
    void formulaLeftUnrunIsNoNumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("numbers") << "n:0" << QStringList{"1", "2"};
        QTest::newRow("texts") << "n:3" << QStringList{"a", "b"};
    }
    void formulaLeftUnrunIsNoNumber()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, values);
        const QString formula = F::set("F", 13, "", "", "", 0, "f_n + 1");
        F clean;
        clean.addFields({field});
        clean.addRecords(values);
        clean.useSets({formula});
        clean.view.recalculate();
        const QStringList expected = clean.rendered();
        QCOMPARE(expected.size(), 1);
        QVERIFY(!expected.first().startsWith(CFormulaEngine::stoppedText()));

        F f;
        f.addFields({field});
        f.addRecords(values);
        f.view.scriptObject->timeLimitMs = 300;
        f.useSets({F::set("S", 14, "", "", "", 0, "for (;;) {}"), formula});
        f.view.recalculate();
        QStringList rows = f.rendered();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), CInterfaceScriptDB::stoppedText() + "@0.00");
        QCOMPARE(rows.at(1), CFormulaEngine::stoppedText() + "@0.00");
        f.view.recalculate();
        rows = f.rendered();
        QCOMPARE(rows.at(0), CInterfaceScriptDB::stoppedText() + "@0.00");
        QCOMPARE(rows.at(1), expected.first());
    }

    // A Formula data set whose script is one call of a built-in that the engine runs in one
    // native step, for good or into a crash: the drawing ends within its time (its other scripts
    // are stopped with it, one action), that row gives no value, and the next drawing, which does
    // not run that script again, draws the other rows.
    void hostileFormulaDataSet_data() { addHostileOneLiners(); }
    void hostileFormulaDataSet()
    {
        QFETCH(QString, js);
        // As a formula is typed, without the closing semicolon.
        QString script = js;
        script.chop(1);
        const QString plain = F::set("T", 13, "", "", "", 0, "f_n * 2");
        F clean;
        clean.addFields({"n:0"});
        clean.addRecords({"1", "2"});
        clean.useSets({plain});
        clean.view.recalculate();
        const QStringList expected = clean.rendered();
        QCOMPARE(expected.size(), 1);

        F f;
        f.addFields({"n:0"});
        f.addRecords({"1", "2"});
        f.doc.formulaEngine().formulaTimeLimitMs = 200;
        f.useSets({F::set("H", 13, "", "", "", 0, script), plain});
        QElapsedTimer clock;
        clock.start();
        f.view.recalculate();
        QVERIFY2(clock.elapsed() < ztScaledMs(20000), qPrintable(QString::number(clock.elapsed())));
        QStringList rows = f.rendered();
        QCOMPARE(rows.size(), 2);
        // Stopped, it says so; the address-space limit makes the largest typed arrays fail at
        // once instead, an error whose value is 0.
        const QString first = rows.at(0);
        if (first != QString("0@0.00"))
            QCOMPARE(first, CFormulaEngine::stoppedText() + "@0.00");
        f.view.clearCache(true);
        f.view.recalculate();
        rows = f.rendered();
        QCOMPARE(rows.at(0), first);
        QCOMPARE(rows.at(1), expected.first());
    }

    // The same built-ins in a Script data set: the drawing ends within its time, the row says
    // that its script was stopped, and the next drawing skips that script and runs the others.
    void hostileScriptDataSet_data() { addHostileOneLiners(); }
    void hostileScriptDataSet()
    {
        QFETCH(QString, js);
        const QString plain = F::set("T", 14, "", "", "", 0, "DB.outRes(db_total + f_n)");
        F clean;
        clean.addFields({"n:0"});
        clean.addRecords({"1", "2"});
        clean.useSets({F::set("H", 14, "", "", "", 0, "DB.outRes(1)"), plain});
        clean.view.recalculate();
        const QStringList expected = clean.rendered();
        QCOMPARE(expected.size(), 2);

        F f;
        f.addFields({"n:0"});
        f.addRecords({"1", "2"});
        f.view.scriptObject->timeLimitMs = 300;
        f.useSets({F::set("H", 14, "", "", "", 0, "DB.outRes(1); " + js), plain});
        QElapsedTimer clock;
        clock.start();
        f.view.recalculate();
        QVERIFY2(clock.elapsed() < ztScaledMs(20000), qPrintable(QString::number(clock.elapsed())));
        QStringList rows = f.rendered();
        QCOMPARE(rows.size(), 2);
        // The address-space limit makes the largest typed arrays fail at once instead.
        if (!rows.at(0).startsWith("RangeError: ArrayBuffer: out of memory@"))
            QCOMPARE(rows.at(0), CInterfaceScriptDB::stoppedText() + "@0.00");
        f.view.clearCache(true);
        f.view.recalculate();
        rows = f.rendered();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1), expected.at(1));
    }

    // The grouping field a chart was given at recalculation is the one the setting keeps.
    void groupKeyKept()
    {
        F f;
        f.addFields({"s:3", "c:8:a"});
        f.addRecords({"x;a"});
        f.useSets({F::set("B", 10, "gone")});
        f.view.recalculate();
        QCOMPARE(f.view.settingsList.first().dataSets.first().groupKey, QString("c"));
        f.view.saveSettings();
        QVERIFY(f.doc.doc.statSettings.at(1).contains("[,]c[,]"));
    }

    // A subset gives its own figures; the run after it is over every item again, charts and
    // sums included, and positions naming no record are left out.
    void subsetThenFull()
    {
        F f;
        f.addFields({"c:8:a|b", "v:0"});
        f.addRecords({"a;1", "b;2", "a;4", "b;8"});
        f.useSets({F::set("I", 0), F::set("S", 11, "", "v"), F::set("B", 10, "c", "", "v")});
        f.view.recordSubset = {2, 3, 17, -1};
        f.view.recalculate();
        QCOMPARE(f.rendered(), QStringList({"2@4.52", "12@16.19", "a=4;b=8"}));
        QVERIFY(f.view.recordSubset.isEmpty());

        f.view.recalculate();
        QCOMPARE(f.rendered(), QStringList({"4@9.03", "15@17.64", "a=5;b=10"}));

        // The same subset again is answered by its own entries.
        f.view.recordSubset = {2, 3, 17, -1};
        f.view.recalculate();
        QCOMPARE(f.rendered(), QStringList({"2@4.52", "12@16.19", "a=4;b=8"}));
        QCOMPARE(f.view.resultCache.size(), 4);
    }

    // A hidden view only marks itself busy; its subset waits for the next run.
    void hiddenViewComputesNothing()
    {
        F f;
        f.addFields({"n:0"});
        f.addRecords({"1", "2"});
        f.useSets({F::set("I", 0), F::set("S", 11, "", "n")});
        f.view.recalculate();
        QVERIFY(!f.view.busy);
        const QStringList before = f.rendered();

        f.view.hide();
        f.view.recordSubset = {1};
        f.addRecords({"5"});
        f.view.clearCache(true);
        f.view.recalculate();
        QVERIFY(f.view.busy);
        QCOMPARE(f.rendered(), before);
        QVERIFY(f.view.resultCache.isEmpty());
        QCOMPARE(f.view.recordSubset, QList<int>{1});

        f.view.show();
        f.view.recalculate();
        QCOMPARE(f.rendered(), QStringList({"1@0.00", "2@4.52"}));

        // Without any setting nothing is computed either.
        f.view.settingsList.clear();
        f.view.recalculate();
        QVERIFY(f.view.busy);
    }

    // Below 5000 records every trim empties the cache; from 5000 on a trim without force keeps
    // charts, formulas and scripts.
    void clearCache_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QList<int>>("kindsLeft");
        QTest::newRow("4999") << 4999 << false << QList<int>{};
        QTest::newRow("5000") << 5000 << false << QList<int>{8, 13, 14};
        QTest::newRow("5000 forced") << 5000 << true << QList<int>{};
    }
    void clearCache()
    {
        QFETCH(int, records);
        QFETCH(bool, force);
        QFETCH(QList<int>, kindsLeft);
        F f;
        f.addFields({"n:0"});
        for (int i = 0; i < records; ++i)
            f.doc.doc.records.append(new D::slinedata);
        for (int kind : {11, 8, 12, 13, 14}) {
            CStatCacheEntry e;
            e.dataSet.kind = kind;
            e.dataSet.chartFlag = kind == 8 ? 1 : 0;
            f.view.resultCache.append(e);
        }
        f.view.clearCache(force);
        QList<int> left;
        for (const CStatCacheEntry &e : f.view.resultCache)
            left.append(e.dataSet.kind);
        QCOMPARE(left, kindsLeft);
    }
};

ZT_TEST_WIDGETS_MAIN(TestStats)
#include "tst_stats.moc"
