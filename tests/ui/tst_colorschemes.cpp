/*
 * Checks how the colour schemes are built, selected and applied to colours and style sheets. One
 * style object is shared by the tests, and Silver (index 0) is selected again before each test
 * function and each data row, so a test that needs another scheme must select it itself. Expected
 * values come from a local table of names and base colours whose order matches the scheme index.
 * Some tests give a base colour straight to the tinting functions, others go through the selected
 * scheme, and one compares the ready-made sheets of the tinted schemes with Silver's. The rule
 * behind most numbers is that a colour is reduced to the mean of its red, green and blue, which
 * becomes the lightness of the tinted result.
 */
#include <QtTest>

#include "CAppStyle.h"
#include "PlatformFolders.h"
#include "ZtTestEnvironment.h"

namespace {

// Matches a hash and six digits without looking at what follows or whether it sits inside a url,
// so it is looser than the rewriting rules tested below. It serves only to compare two versions of
// the same sheet.
const QRegularExpression kColourToken(QStringLiteral("#[0-9A-Fa-f]{6}"));

struct SchemeRow
{
    const char *name;
    QColor base;
};

// The position in this table is the index passed to setScheme, so the order matters. The loops
// over it use a literal 7 and must change together with the number of rows. White has no hue (Qt
// reports -1), which is why hue checks leave out index 0.
const SchemeRow kSchemes[] = {
    {"Silver", QColor(255, 255, 255)},  {"Blue", QColor(200, 220, 255)},
    {"Blue Sky", QColor(125, 200, 250)}, {"Lavender", QColor(204, 185, 240)},
    {"Rose", QColor(255, 213, 236)},     {"Moss", QColor(204, 237, 224)},
    {"Beige", QColor(233, 213, 192)},
};

void addSchemeRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < 7; ++i)
        QTest::newRow(kSchemes[i].name) << i;
}

// Hue distance on the colour circle; a lightness-preserving tint keeps the hue up to rounding.
int hueDistance(int a, int b)
{
    // The way round may be shorter across zero: for 359 and 1 the difference is 358, and the
    // smaller of 358 and 2 gives 2.
    const int d = qAbs(a - b) % 360;
    return qMin(d, 360 - d);
}

} // namespace

class TestColorSchemes : public QObject
{
    Q_OBJECT
private:
    CAppStyle *style = nullptr;

private slots:
    void initTestCase() { style = new CAppStyle(PlatformFolders::programDataFolder()); }
    void cleanupTestCase() { delete style; }
    // Qt Test calls this before every data row as well, so a scheme selected by one row does not
    // leak into the next.
    void init() { style->setScheme(0); }

    void schemeTable()
    {
        QCOMPARE(style->schemes.size(), 7);
        QCOMPARE(style->schemeNames,
                 QStringList({"Silver", "Blue", "Blue Sky", "Lavender", "Rose", "Moss", "Beige"}));
        for (int i = 0; i < 7; ++i) {
            const CAppStyle::colorScheme &s = style->schemes.at(i);
            QCOMPARE(s.baseColor, kSchemes[i].base);
            QCOMPARE(s.baseColor.alpha(), 255);
            QCOMPARE(s.valuePercent, 0);
            // Only Silver carries the flag. A default-constructed scheme has it off, as checked
            // below, so it has to be set explicitly for index 0.
            QCOMPARE(s.untinted, i == 0);
        }
        const CAppStyle::colorScheme fresh;
        QCOMPARE(fresh.baseColor, QColor(255, 255, 255, 255));
        QCOMPARE(fresh.valuePercent, 0);
        QVERIFY(!fresh.untinted);
        QVERIFY(fresh.panelSheet.isEmpty());
    }

    // An index outside the table falls back to 0 instead of the nearest valid entry: 7 selects
    // Silver, not Moss or Beige.
    void setSchemeCopiesSheetsAndClampsIndex_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("selected");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 6 << 6;
        QTest::newRow("one past the end") << 7 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void setSchemeCopiesSheetsAndClampsIndex()
    {
        QFETCH(int, asked);
        QFETCH(int, selected);
        // Moves away from Silver first. Otherwise the rows expecting 0 would pass even if
        // setScheme ignored the call, because init() has already selected 0.
        style->setScheme(3);
        style->setScheme(asked);
        QCOMPARE(style->schemeIndex, selected);
        const CAppStyle::colorScheme &s = style->schemes.at(selected);
        QCOMPARE(style->themeColor, s.baseColor);
        QCOMPARE(style->panelSheet, s.panelSheet);
        QCOMPARE(style->dialogSheet, s.dialogSheet);
        QCOMPARE(style->transparentSheet, s.transparentSheet);
        QCOMPARE(style->sidePaneSheet, s.sidePaneSheet);
        QCOMPARE(style->toolButtonSheet, s.toolButtonSheet);
        QCOMPARE(style->transparentModSheet, s.transparentModSheet);
        QCOMPARE(style->okButtonSheet, s.okButtonSheet);
        QCOMPARE(style->cancelButtonSheet, s.cancelButtonSheet);
        QCOMPARE(style->flatButtonSheet, s.flatButtonSheet);
        QCOMPARE(style->treeSheet, s.treeSheet);
        QCOMPARE(style->gradientPanelSheet, s.gradientPanelSheet);
        QCOMPARE(style->captionLabelSheet, s.captionLabelSheet);
        QCOMPARE(style->yellowTextButtonSheet, s.yellowTextButtonSheet);
        QCOMPARE(style->greyTextButtonSheet, s.greyTextButtonSheet);
        QCOMPARE(style->tabBarSheet, s.tabBarSheet);
        if (selected == 0)
            QCOMPARE(style->themeColor, QColor(Qt::white));
    }

    // The base is passed explicitly, so the result must not depend on the selected scheme; running
    // it under each one shows that.
    void tintColorWithWhiteBaseIsTheGreyOfTheMean_data() { addSchemeRows(); }

    void tintColorWithWhiteBaseIsTheGreyOfTheMean()
    {
        QFETCH(int, index);
        style->setScheme(index);
        const QColor white(255, 255, 255);
        // QColor equality also compares the colour model, so the result has to be an RGB colour
        // and not merely look the same.
        QCOMPARE(style->tintColor(white, "AAAAAA", 0), QColor(170, 170, 170));
        // 0x60 + 0x86 + 0xC5 is 96 + 134 + 197 = 427, and 427 / 3 truncates to 142.
        QCOMPARE(style->tintColor(white, "6086C5", 0), QColor(142, 142, 142));
        // Text that does not parse, including an empty string, counts as zero and gives opaque
        // black rather than an invalid colour.
        QCOMPARE(style->tintColor(white, "not hex", 0), QColor(0, 0, 0));
        QCOMPARE(style->tintColor(white, "", 0), QColor(0, 0, 0));
        // Another grey base has no hue to pass on either, and its own brightness is ignored: 255 /
        // 3 = 85, not something derived from 128.
        QCOMPARE(style->tintColor(QColor(128, 128, 128), "FF0000", 0), QColor(85, 85, 85));
    }

    void tintedColorFollowsTheScheme_data() { addSchemeRows(); }

    void tintedColorFollowsTheScheme()
    {
        QFETCH(int, index);
        style->setScheme(index);
        const QColor base = kSchemes[index].base;
        // With three equal channels the mean is the channel itself, so the first two digits give
        // the expected lightness. The last two entries check that lower-case digits parse as well.
        const char *greys[] = {"AAAAAA", "888888", "666666", "444444", "777777", "bbbbbb", "cccccc"};
        for (const char *hex : greys) {
            const QColor c = style->tintedColor(hex, 0);
            const int grey = QString(hex).left(2).toInt(nullptr, 16);
            QCOMPARE(c.alpha(), 255);
            QVERIFY2(qAbs(c.lightness() - grey) <= 1, hex);
            if (index == 0) {
                QCOMPARE(c, QColor(grey, grey, grey));
            } else {
                // Channels are whole numbers from 0 to 255, so the hue read back can drift by a
                // degree or so; an exact comparison would fail.
                QVERIFY2(hueDistance(c.hslHue(), base.hslHue()) <= 2, hex);
                QVERIFY(c.hslSaturation() > 0);
            }
        }
    }

    void valuePercentSetsTheHsvValue()
    {
        const QColor blue(200, 220, 255);
        const QColor c = style->tintColor(blue, "777777", 50); // lightness 119, half of it
        // 119 * 50 / 100 is 59.5, truncated to 59. A non-zero percentage fixes the HSV value,
        // whereas 0 keeps the HSL lightness.
        QCOMPARE(c.value(), 59);
        QVERIFY(hueDistance(c.hsvHue(), blue.hsvHue()) <= 2);
        // Out-of-range products stay inside the value range instead of giving an invalid colour.
        QVERIFY(style->tintColor(blue, "FFFFFF", 400).isValid());
        // 255 * 400 / 100 would be 1020, so the value is capped at 255.
        QCOMPARE(style->tintColor(blue, "FFFFFF", 400).value(), 255);
        QVERIFY(style->tintColor(blue, "FFFFFF", -50).isValid());
    }

    void silverLeavesSheetsAndColoursAlone()
    {
        const QString sheet = "QWidget { background: #6086C5; color: red; }";
        QCOMPARE(style->schemeStyleSheet(sheet), sheet);
        const QColor halfRed(200, 10, 10, 128);
        QCOMPARE(style->tintToScheme(halfRed), halfRed);
        // Silver passes sheets and tintToScheme colours through, alpha included, but tintedColor
        // still reduces its argument to the grey of the mean.
        QCOMPARE(style->tintedColor("6086C5", 0), QColor(142, 142, 142));
    }

    void tintToSchemeInTintedSchemes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 1; i < 7; ++i)
            QTest::newRow(kSchemes[i].name) << i;
    }

    void tintToSchemeInTintedSchemes()
    {
        QFETCH(int, index);
        style->setScheme(index);
        // The mean is (100 + 120 + 140) / 3 = 120. Unlike in Silver, the alpha of 128 is dropped
        // and the result is opaque.
        const QColor c = style->tintToScheme(QColor(100, 120, 140, 128));
        QCOMPARE(c.alpha(), 255);
        QVERIFY(qAbs(c.lightness() - 120) <= 1);
        QVERIFY(hueDistance(c.hslHue(), kSchemes[index].base.hslHue()) <= 3);
        QCOMPARE(style->schemeStyleSheet("a { color: #777777; }"),
                 style->tintStyleSheet("a { color: #777777; }", kSchemes[index].base, 0));
        // Guards the comparison above, which would also hold if both functions returned the sheet
        // unchanged.
        QVERIFY(style->schemeStyleSheet("a { color: #777777; }") != "a { color: #777777; }");
    }

    void previewScrollbarStyleIsTheSameEverywhere_data() { addSchemeRows(); }

    void previewScrollbarStyleIsTheSameEverywhere()
    {
        QFETCH(int, index);
        style->setScheme(index);
        QCOMPARE(style->previewScrollbarStyle(),
                 QString("<style> ::-webkit-scrollbar {  display: none;  } </style>\r\n"));
    }

    void tintStyleSheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("tinted");
        // White base: every colour becomes the grey of its mean, written in lower case.
        QTest::newRow("colour") << "a { color: #6086C5; }" << "a { color: #8e8e8e; }";
        // (171 + 205 + 239) / 3 = 205, which is cd.
        QTest::newRow("lower-case digits") << "#abcdef;" << "#cdcdcd;";
        QTest::newRow("two colours") << "#111111 #222222" << "#111111 #222222";
        QTest::newRow("mixed case grey") << "#AaAaAa" << "#aaaaaa";
        QTest::newRow("at the very end") << "border: 1px solid #C0C0C0" << "border: 1px solid #c0c0c0";
        QTest::newRow("gradient stops") << "stop:0 #EEEEEE, stop:0.5 #FFFFFF stop:1 #F2F2F2"
                                        << "stop:0 #eeeeee, stop:0.5 #ffffff stop:1 #f2f2f2";
        // Anything that is not '#' and exactly six hexadecimal digits stays as written.
        QTest::newRow("two digits at the end") << "color: #AB" << "color: #AB";
        QTest::newRow("lone hash") << "a # b" << "a # b";
        QTest::newRow("hash at the end") << "a #" << "a #";
        QTest::newRow("not hex") << "#12345g;" << "#12345g;";
        // Eight digits are not cut down to their first six; the whole run is left alone.
        QTest::newRow("eight digits") << "#FF6086C5;" << "#FF6086C5;";
        QTest::newRow("seven digits") << "#6086C5A;" << "#6086C5A;";
        QTest::newRow("runs into a word") << "#abcdefname" << "#abcdefname";
        // The first hash has no digits after it and is copied, then the second one starts a valid
        // token.
        QTest::newRow("double hash") << "##AAAAAA" << "##aaaaaa";
        // Text inside url(...) is a path and must survive, or the image would no longer be found.
        // Rewriting resumes after the closing bracket.
        QTest::newRow("image path") << "image: url(/data/#6086C5/a.png); color: #6086C5;"
                                    << "image: url(/data/#6086C5/a.png); color: #8e8e8e;";
        // Without a closing bracket the url runs to the end of the sheet, so nothing after it is
        // rewritten.
        QTest::newRow("unclosed url") << "url(/x/#6086C5.png" << "url(/x/#6086C5.png";
        QTest::newRow("named colours") << "color: white; background: darkgray;" << "color: white; background: darkgray;";
        QTest::newRow("empty") << "" << "";
    }

    void tintStyleSheet()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, tinted);
        QCOMPARE(style->tintStyleSheet(sheet, QColor(255, 255, 255), 0), tinted);
    }

    void tintedSchemesRewriteOnlyTheirColours_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 1; i < 7; ++i)
            QTest::newRow(kSchemes[i].name) << i;
    }

    // Reads the sheets straight from the scheme table without calling setScheme, so they must
    // already be filled in for every scheme, not just the selected one.
    void tintedSchemesRewriteOnlyTheirColours()
    {
        QFETCH(int, index);
        const CAppStyle::colorScheme &silver = style->schemes.at(0);
        const CAppStyle::colorScheme &s = style->schemes.at(index);

        // The accept, reject and coloured-text buttons look the same in every scheme.
        QCOMPARE(s.okButtonSheet, silver.okButtonSheet);
        QVERIFY(s.okButtonSheet.contains("#808080") && s.okButtonSheet.contains("#c0f731"));
        QCOMPARE(s.cancelButtonSheet, silver.cancelButtonSheet);
        QCOMPARE(s.yellowTextButtonSheet, silver.yellowTextButtonSheet);
        QCOMPARE(s.greyTextButtonSheet, silver.greyTextButtonSheet);

        const QList<QPair<QString, QString>> tinted = {
            {silver.panelSheet, s.panelSheet},           {silver.dialogSheet, s.dialogSheet},
            {silver.transparentSheet, s.transparentSheet}, {silver.sidePaneSheet, s.sidePaneSheet},
            {silver.toolButtonSheet, s.toolButtonSheet}, {silver.transparentModSheet, s.transparentModSheet},
            {silver.flatButtonSheet, s.flatButtonSheet}, {silver.treeSheet, s.treeSheet},
            {silver.gradientPanelSheet, s.gradientPanelSheet}, {silver.captionLabelSheet, s.captionLabelSheet},
            {silver.tabBarSheet, s.tabBarSheet},
        };
        for (const auto &pair : tinted) {
            const QString &before = pair.first;
            const QString &after = pair.second;
            // Only the colour tokens change; every other character stays in place.
            QCOMPARE(after.size(), before.size());
            // Each replacement removes six characters, so equal lengths above and equal remainders
            // here also mean equal numbers of tokens. The loop below can therefore pair them one
            // by one.
            QCOMPARE(QString(after).replace(kColourToken, "#"), QString(before).replace(kColourToken, "#"));
            auto b = kColourToken.globalMatch(before);
            auto a = kColourToken.globalMatch(after);
            while (b.hasNext()) {
                QVERIFY(a.hasNext());
                const QString was = b.next().captured(0);
                const QString now = a.next().captured(0);
                // Rewritten tokens come out in lower case even when the colour itself is
                // unchanged.
                QCOMPARE(now, now.toLower());
                const QColor wasColour(was), nowColour(now);
                const int mean = (wasColour.red() + wasColour.green() + wasColour.blue()) / 3;
                QVERIFY2(qAbs(nowColour.lightness() - mean) <= 1, qPrintable(was + " -> " + now));
            }
        }
        // #777777 of the panel head becomes lightness 119 in the scheme's hue.
        const int at = silver.panelSheet.indexOf("#777777");
        const QColor panelBorder(s.panelSheet.mid(at, 7));
        QVERIFY(qAbs(panelBorder.lightness() - 119) <= 1);
        QVERIFY(hueDistance(panelBorder.hslHue(), kSchemes[index].base.hslHue()) <= 3);
    }

    void progressAndCloseSheetsAreNeverTinted()
    {
        // Taken while Silver is selected, as the reference for the other schemes.
        const QString progress = style->progressBarSheet;
        const QString close = style->closeButtonSheet;
        for (int i = 0; i < 7; ++i) {
            style->setScheme(i);
            QCOMPARE(style->progressBarSheet, progress);
            QCOMPARE(style->closeButtonSheet, close);
        }
        QVERIFY(progress.contains("#306275"));
    }
};

ZT_TEST_GUI_MAIN(TestColorSchemes)
#include "tst_colorschemes.moc"
