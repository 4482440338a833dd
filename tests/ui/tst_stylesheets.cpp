/*
 * Compares the style sheets that buildRoleSheets produces with texts kept in a data file, then
 * checks their image links, the order of their arrow rules and their scale markers. builtSheets
 * turns the built struct into a map keyed by the names used in the data file, and rulesOf splits a
 * sheet into rules so a mismatch can be reported by rule. The images folder is a parameter: the
 * text checks use a fixed one, while the link check uses the real program data folder.
 */
#include <QtTest>

#include "PlatformFolders.h"
#include "SheetText.h"
#include "StyleSheets.h"
#include "ZtTestEnvironment.h"

namespace {

// Goes into the expected and the built sheets alike, so the folder cancels out in the comparison.
const QString kImages = QStringLiteral("/opt/zentari/ztdata/images/");

// The keys must match the names in the data file exactly. A sheet missing here fails its row in
// sheetEqualsExpectedText.
QMap<QString, QString> builtSheets(const QString &images)
{
    const RoleSheetTexts t = buildRoleSheets(images);
    return {
        {"panelSheet", t.panelSheet},
        {"dialogSheet", t.dialogSheet},
        {"transparentSheet", t.transparentSheet},
        {"sidePaneSheet", t.sidePaneSheet},
        {"toolButtonSheet", t.toolButtonSheet},
        {"transparentModSheet", t.transparentModSheet},
        {"okButtonSheet", t.okButtonSheet},
        {"cancelButtonSheet", t.cancelButtonSheet},
        {"flatButtonSheet", t.flatButtonSheet},
        {"treeSheet", t.treeSheet},
        {"gradientPanelSheet", t.gradientPanelSheet},
        {"captionLabelSheet", t.captionLabelSheet},
        {"yellowTextButtonSheet", t.yellowTextButtonSheet},
        {"greyTextButtonSheet", t.greyTextButtonSheet},
        {"tabBarSheet", t.tabBarSheet},
        {"progressBarSheet", t.progressBarSheet},
        {"closeButtonSheet", t.closeButtonSheet},
    };
}

// Rules "selector { declarations }" in sheet order.
QList<QPair<QString, QString>> rulesOf(const QString &sheet)
{
    QList<QPair<QString, QString>> rules;
    // Neither part may contain a brace, so nested blocks are not understood, and a comment between
    // two rules ends up in the selector of the second.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    auto it = rule.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        rules.append({m.captured(1).trimmed(), m.captured(2).trimmed()});
    }
    return rules;
}

} // namespace

class TestStyleSheets : public QObject
{
    Q_OBJECT
private slots:
    void sheetEqualsExpectedText_data()
    {
        QTest::addColumn<QString>("name");
        const QMap<QString, QString> expected = readExpectedSheets(ZT_TEST_DATA "/role_sheets.txt", kImages);
        // Without this count, a sheet missing from the data file would simply get no row and go
        // unchecked.
        QCOMPARE(expected.size(), 17);
        for (const QString &name : expected.keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void sheetEqualsExpectedText()
    {
        QFETCH(QString, name);
        const QMap<QString, QString> expected = readExpectedSheets(ZT_TEST_DATA "/role_sheets.txt", kImages);
        const QMap<QString, QString> built = builtSheets(kImages);
        // value() returns an empty string for an unknown name, so a missing sheet is caught here
        // first.
        QVERIFY(built.contains(name));
        const QString want = normalizedSheet(expected.value(name));
        const QString got = normalizedSheet(built.value(name));
        if (got != want) {
            // Point at the first rule that differs rather than dumping two long sheets.
            const auto a = rulesOf(got), b = rulesOf(want);
            // The sheets may differ in length, so only the rules both have are compared. When
            // these all match, the message after the loop gives the counts.
            for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
                if (a.at(i) != b.at(i))
                    QFAIL(qPrintable(QString("rule %1:\n got  %2 { %3 }\n want %4 { %5 }")
                                         .arg(i).arg(a.at(i).first, a.at(i).second, b.at(i).first, b.at(i).second)));
            }
            QFAIL(qPrintable(QString("rule counts differ: %1 vs %2").arg(a.size()).arg(b.size())));
        }
    }

    void imageUrlsPointIntoTheImagesFolder()
    {
        // Every named image but the list indicator's (which has no folder and does not exist)
        // lies in the images folder of the program data, so the built sheets can find it.
        const QString images = PlatformFolders::programDataFolder() + "/images/";
        // A set, because several sheets may name the same image and the count below is of
        // different files.
        QSet<QString> named;
        static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        for (const QString &sheet : builtSheets(images)) {
            auto it = url.globalMatch(sheet);
            while (it.hasNext())
                named.insert(it.next().captured(1));
        }
        // remove() is true only if the entry was there, so this also checks that the sheets still
        // name it.
        QVERIFY(named.remove("asdfasfdasdbar.png"));
        QCOMPARE(named.size(), 7);
        for (const QString &path : named) {
            QVERIFY2(path.startsWith(images), qPrintable(path));
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
    }

    void lastComboArrowRuleOfPanelSheetWins()
    {
        // Equal specificity: the later rule applies, so the arrow comes from the combo-box block.
        const auto rules = rulesOf(buildRoleSheets(kImages).panelSheet);
        QString lastArrow;
        for (const auto &r : rules) {
            // A rule may list several selectors separated by commas; only the first is compared.
            // Each match overwrites the one before, so the last rule in the sheet remains.
            if (r.first.split(',').first().trimmed() == "QComboBox::down-arrow")
                lastArrow = r.second;
        }
        QVERIFY2(lastArrow.contains(kImages + "ont-awesome_4-7-0_chevron-down_400_0_4fadd8_none.png"),
                 qPrintable(lastArrow));
    }

    void scaleMarkers_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("fontSize");
        QTest::addColumn<QString>("itemHeight");
        QTest::newRow("1") << 1.0 << "font-size: 12px;" << "height: 22px;";
        QTest::newRow("1.5") << 1.5 << "font-size: 18px;" << "height: 33px;";
        // Results are not rounded to whole pixels: 22 * 1.25 stays 27.5, while 12 * 1.25 is
        // written as 15 with no decimals.
        QTest::newRow("1.25") << 1.25 << "font-size: 15px;" << "height: 27.5px;";
        // 12 * 0.9 and 22 * 0.9 must come out as short decimals, with no binary rounding digits
        // behind them.
        QTest::newRow("0.9") << 0.9 << "font-size: 10.8px;" << "height: 19.8px;";
    }

    void scaleMarkers()
    {
        QFETCH(double, scale);
        QFETCH(QString, fontSize);
        QFETCH(QString, itemHeight);
        const RoleSheetTexts t = buildRoleSheets(kImages);

        const QString tree = applyScaleMarkers(t.treeSheet, scale);
        // The markers are replaced, not kept beside the new text, so a sheet has to be scaled from
        // its unscaled form each time.
        QVERIFY(!tree.contains(kFontScaleMarker));
        QVERIFY(!tree.contains(kTreeItemHeightMarker));
        QVERIFY2(tree.contains("QTreeWidget { outline: 0; show-decoration-selected: 1; selection-background-color: "
                               "transparent; border-radius: 0px; " + fontSize + " }"), qPrintable(tree));
        // The scaled height follows the written one, so it is the one that applies.
        QVERIFY2(tree.contains("height: 22px; " + itemHeight + " border: 0px solid #d9d9d9;"), qPrintable(tree));

        const QString panel = applyScaleMarkers(t.panelSheet, scale);
        QVERIFY(panel.contains("color: #111111; " + fontSize + " background: #AAAAAA;"));
        // The field-style marker belongs to another replacement and stays.
        QCOMPARE(panel.count(kStyleModMarker), t.panelSheet.count(kStyleModMarker));
        // Two counts of zero would also be equal, so the marker has to be present for the check
        // above to mean anything.
        QVERIFY(panel.count(kStyleModMarker) > 0);
    }

    void unreplacedMarkersAreInertComments()
    {
        const RoleSheetTexts t = buildRoleSheets(kImages);
        // The markers are style sheet comments, so an unscaled sheet is still valid. The height
        // written before the marker then applies.
        QVERIFY(t.treeSheet.contains("height: 22px; /*TREE_ITEM_HEIGHT_22PX*/"));
        QVERIFY(t.dialogSheet.contains("padding-left: -1px; /*FONT_SCALE_12PX*/ }"));
    }
};

ZT_TEST_GUILESS_MAIN(TestStyleSheets)
#include "tst_stylesheets.moc"
