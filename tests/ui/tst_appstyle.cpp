/*
 * Exercises CAppStyle against the program data folder: which images have to be there, what is left
 * when some are missing, which sheet each role number puts on a widget, and what the style paints.
 * Tests that need a style build their own, so a scheme chosen in one test does not reach the next.
 * The helpers before the class turn the style's members into lists and a name lookup, so that one
 * loop or data row can cover many of them. Where a slot has a partner ending in _data, Qt Test
 * runs the slot once per row of that partner. The last test leaves CAppStyle aside and checks that
 * the dialog hooks have no visible effect.
 */
#include <QtTest>

#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "CAppStyle.h"
#include "DialogHooks.h"
#include "MessageCollector.h"
#include "PlatformFolders.h"
#include "ZtTestEnvironment.h"

namespace {

// The role sheets by member name, so that a data table can name the expected one.
QString sheetNamed(const CAppStyle &s, const QString &name)
{
    // The map is built afresh on each call, so it reflects the sheets the given style holds at
    // that moment.
    const QMap<QString, QString> sheets = {
        {"panelSheet", s.panelSheet}, {"dialogSheet", s.dialogSheet}, {"transparentSheet", s.transparentSheet},
        {"sidePaneSheet", s.sidePaneSheet}, {"toolButtonSheet", s.toolButtonSheet},
        {"transparentModSheet", s.transparentModSheet}, {"okButtonSheet", s.okButtonSheet},
        {"cancelButtonSheet", s.cancelButtonSheet}, {"flatButtonSheet", s.flatButtonSheet},
        {"treeSheet", s.treeSheet}, {"gradientPanelSheet", s.gradientPanelSheet},
        {"captionLabelSheet", s.captionLabelSheet}, {"yellowTextButtonSheet", s.yellowTextButtonSheet},
        {"greyTextButtonSheet", s.greyTextButtonSheet}, {"tabBarSheet", s.tabBarSheet},
    };
    // An unknown or empty name yields an empty string instead of an error. roleTable uses this for
    // roles without a sheet of their own, and so has to catch misspelt names itself.
    return sheets.value(name);
}

// The result ends in a slash, so callers append a bare file name.
QString imagesFolder()
{
    return PlatformFolders::programDataFolder() + "/images/";
}

// toleratesMissingImages copies exactly these files, less the one under test, into its temporary
// folder. An image that CAppStyle loads but that is absent here would therefore be null in each of
// those rows.
const QStringList kAllImages = {
    "shon.png", "shoff.png", "rszbut.png", "tagson.png", "tags.png", "text-bold.png", "text-italic.png",
    "text-under.png", "text-left.png", "text-right.png", "text-center.png", "lmcont.png", "lmcont100.png",
    "lmcont160.png", "lmcont190.png", "lmcont300.png", "lmitem.png", "lmitembig.png", "ilitem.png", "ilcont.png",
    "statcomp32.png", "pchart32.png", "lchart32.png", "cchart32.png", "sum32.png", "average32.png",
    "formula32.png", "script32.png", "repage-left.png", "repage-right.png", "repage-top.png", "repage-bot.png",
    "repage-lt.png", "repage-rt.png", "repage-lb.png", "repage-rb.png", "scale-s.png", "rotate-s.png",
    "move-s.png", "scale-i.png", "scale-res-i.png", "datafield-i.png", "datafieldtitle-i.png", "repimage.png",
    "noimage.png",
};

// A null entry means its file did not load. A new QIcon member has to be added here, or neither
// the loading test nor the missing-image test will look at it.
QList<QIcon> iconsOf(const CAppStyle &s)
{
    return {s.iconShowOn, s.iconShowOff, s.iconResize, s.iconTagsOn, s.iconTags, s.iconTextBold,
            s.iconTextItalic, s.iconTextUnderline, s.iconTextLeft, s.iconTextRight, s.iconTextCenter};
}

// Seven tile pixmaps followed by whatever statIcons holds. With its 15 entries that makes 22, but
// a shorter statIcons would go unnoticed here, so the callers check its size separately.
QList<QPixmap> pixmapsOf(const CAppStyle &s)
{
    QList<QPixmap> all = {s.tileContainer, s.tileContainer100, s.tileContainer160, s.tileContainer190,
                          s.tileContainer300, s.tileItem, s.tileItemBig};
    return all + s.statIcons;
}

// Members kept as QImage, which allows single pixels to be read, as the corner colour checks do.
QList<QImage> imagesOf(const CAppStyle &s)
{
    const auto &p = s.pageImages;
    return {s.iconListItem, s.iconListContainer, p.edgeLeft, p.edgeRight, p.edgeTop, p.edgeBottom,
            p.cornerTopLeft, p.cornerTopRight, p.cornerBottomLeft, p.cornerBottomRight, p.handleScale,
            p.handleRotate, p.handleMove, p.iconScale, p.iconScaleReset, p.iconDataField,
            p.iconDataFieldTitle, p.iconImage};
}

// n, h and p are the backgrounds for the normal, hovered and pressed button. The result is
// compared character by character with the applied sheet, so even the runs of blanks between the
// rules have to match what CAppStyle appends.
QString expectedButtonRules(const QString &n, const QString &h, const QString &p)
{
    return " QPushButton { color: white; background: " + n + ";  border-radius: 2px; }             "
           "QPushButton:hover { background: " + h + "; border-radius: 2px; }              "
           "QPushButton:pressed { background: " + p + ";  }";
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and reports a failed check
// against the slot and data row it happened in.
class TestAppStyle : public QObject
{
    Q_OBJECT
private slots:
    // A failed QVERIFY2 leaves the slot at once, so the report names the first missing file and
    // not the ones after it.
    void everyNamedImageIsShipped()
    {
        for (const QString &file : kAllImages)
            QVERIFY2(QFileInfo::exists(imagesFolder() + file), qPrintable(file));
        // Loaded by the controller for the category pane's buttons; without them the buttons
        // are empty boxes.
        for (const char *file : {"expand.png", "collapse.png"})
            QVERIFY2(QFileInfo::exists(imagesFolder() + QLatin1String(file)), file);
    }

    void loadsEveryImage()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        // Image paths are formed by plain concatenation, as in the closeButtonSheet check below,
        // so the folder has to end in a slash.
        QVERIFY(style.dataPath.endsWith('/'));
        for (const QIcon &i : iconsOf(style))
            QVERIFY(!i.isNull());
        // Checked before the loop, which would pass without complaint over an empty statIcons.
        QCOMPARE(style.statIcons.size(), 15);
        for (const QPixmap &p : pixmapsOf(style))
            QVERIFY(!p.isNull());
        for (const QImage &i : imagesOf(style))
            QVERIFY(!i.isNull());
        const auto &page = style.pageImages;
        QVERIFY(page.cornerColorTopLeft.isValid());
        QVERIFY(page.cornerColorBottomRight.isValid());
        // Each of the two corner colours is the outermost pixel of its image: the first pixel for
        // the top left, the last one for the bottom right.
        QCOMPARE(page.cornerColorTopLeft, page.cornerTopLeft.pixelColor(0, 0));
        // The size is taken from the top-left image and applied to the bottom-right one, so the
        // two corner files have to share the same dimensions.
        const int w = page.cornerTopLeft.width(), h = page.cornerTopLeft.height();
        QCOMPARE(page.cornerColorBottomRight, page.cornerBottomRight.pixelColor(w - 1, h - 1));
        QCOMPARE(page.paperColor, QColor(255, 255, 255, 255));
        // Exactly one occurrence shows that the sheet carries the full path of the button image,
        // built from the data folder in use.
        QCOMPARE(style.closeButtonSheet.count(style.dataPath + "images/wtbclosen.png"), 1);
        QCOMPARE(style.schemeIndex, 0);
        QCOMPARE(style.themeColor, QColor(Qt::white));
    }

    // A row names the single file to leave out. The first row has a null name and stands for an
    // images folder with nothing in it.
    void toleratesMissingImages_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("every image") << QString();
        QTest::newRow("icon") << "text-bold.png";
        QTest::newRow("tile") << "lmcont190.png";
        QTest::newRow("shared statistics icon") << "statcomp32.png";
        QTest::newRow("corner") << "repage-rb.png";
    }

    void toleratesMissingImages()
    {
        QFETCH(QString, missing);
        QTemporaryDir data;
        // QFile::copy does not create folders, so the images folder has to exist first. It is also
        // there, empty, for the row without any images.
        QVERIFY(QDir().mkpath(data.path() + "/images"));
        if (!missing.isEmpty()) {
            for (const QString &file : kAllImages) {
                if (file != missing)
                    QVERIFY(QFile::copy(imagesFolder() + file, data.path() + "/images/" + file));
            }
        }
        // Without a trailing slash: the style adds it.
        CAppStyle style(data.path());
        QCOMPARE(style.dataPath, data.path() + "/");
        // Schemes and sheets do not come from the images, so they have to be complete however many
        // files are missing.
        QCOMPARE(style.schemes.size(), 7);
        QVERIFY(!style.panelSheet.isEmpty());

        if (missing.isEmpty()) {
            for (const QIcon &i : iconsOf(style))
                QVERIFY(i.isNull());
            for (const QPixmap &p : pixmapsOf(style))
                QVERIFY(p.isNull());
            for (const QImage &i : imagesOf(style))
                QVERIFY(i.isNull());
        } else if (missing == "text-bold.png") {
            // One missing file must affect its own icon and not stop the loading of the next.
            QVERIFY(style.iconTextBold.isNull());
            QVERIFY(!style.iconTextItalic.isNull());
        } else if (missing == "lmcont190.png") {
            QVERIFY(style.tileContainer190.isNull());
            QVERIFY(!style.tileContainer300.isNull());
        } else if (missing == "statcomp32.png") {
            // Eight entries share statcomp32.png and the other seven have files of their own. The
            // list keeps its 15 places when the shared file is missing, so an index still refers
            // to the same icon: 0 to 7 are null, 8 to 14 are loaded.
            QCOMPARE(style.statIcons.size(), 15);
            for (int i = 0; i < 8; ++i)
                QVERIFY(style.statIcons.at(i).isNull());
            for (int i = 8; i < 15; ++i)
                QVERIFY(!style.statIcons.at(i).isNull());
        } else if (missing == "repage-rb.png") {
            // Without its image a corner has no pixel to sample, so its colour stays invalid,
            // while the opposite corner keeps a valid one.
            QVERIFY(style.pageImages.cornerBottomRight.isNull());
            QVERIFY(!style.pageImages.cornerColorBottomRight.isValid());
            QVERIFY(style.pageImages.cornerColorTopLeft.isValid());
        }
        // Applying and painting still work.
        QWidget w;
        style.applyStyleSheet(&w, 1);
        // Only the beginning is compared, because the button rules follow the role's own sheet.
        QVERIFY(w.styleSheet().startsWith(style.panelSheet));
    }

    void loadImageReportsFailureAndClearsTheTarget()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        // Starts as a valid 4 by 4 image, so that finding it null after the failed load proves
        // that loadImage cleared it and did not leave the old picture behind.
        QImage target(4, 4, QImage::Format_RGB32);
        QVERIFY(!style.loadImage(imagesFolder() + "no-such-file.png", &target));
        QVERIFY(target.isNull());
        QVERIFY(style.loadImage(imagesFolder() + "scale-s.png", &target));
        QVERIFY(!target.isNull());
    }

    // Maps a role number to the CAppStyle member that supplies its sheet. Role 3 is absent because
    // it changes nothing and has a test of its own.
    void roleTable_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("0") << 0 << "dialogSheet";
        QTest::newRow("10") << 10 << "dialogSheet";
        QTest::newRow("9") << 9 << "transparentSheet";
        for (int r : {15, 16, 17})
            QTest::newRow(qPrintable(QString::number(r))) << r << "sidePaneSheet";
        QTest::newRow("19") << 19 << "toolButtonSheet";
        QTest::newRow("20") << 20 << "transparentModSheet";
        QTest::newRow("22") << 22 << "flatButtonSheet";
        QTest::newRow("23") << 23 << "okButtonSheet";
        QTest::newRow("24") << 24 << "cancelButtonSheet";
        QTest::newRow("25") << 25 << "treeSheet";
        QTest::newRow("26") << 26 << "yellowTextButtonSheet";
        QTest::newRow("27") << 27 << "greyTextButtonSheet";
        QTest::newRow("28") << 28 << "tabBarSheet";
        QTest::newRow("29") << 29 << "gradientPanelSheet";
        QTest::newRow("30") << 30 << "captionLabelSheet";
        // Numbers without a sheet of their own fall back to panelSheet, and that includes negative
        // and very large ones.
        for (int r : {1, 2, 4, 5, 11, 12, 13, 14, 18, 21, 31, -1, 1000})
            QTest::newRow(qPrintable(QString::number(r))) << r << "panelSheet";
        // An empty name means that the widget receives the button rules alone.
        for (int r : {6, 7, 8})
            QTest::newRow(qPrintable(QString::number(r))) << r << QString();
    }

    void roleTable()
    {
        QFETCH(int, role);
        QFETCH(QString, sheet);
        CAppStyle style(PlatformFolders::programDataFolder());
        QWidget w;
        // This sheet has to be gone afterwards: applying a role replaces the widget's sheet and
        // does not add to it.
        w.setStyleSheet("QWidget { color: red; }");
        style.applyStyleSheet(&w, role);
        // The greys AAAAAA, 888888 and 666666 in decimal: 0xAA is 170, 0x88 is 136 and 0x66 is
        // 102. A new style starts with scheme 0, which leaves them untinted.
        const QString rules = expectedButtonRules("rgb(170, 170, 170)", "rgb(136, 136, 136)", "rgb(102, 102, 102)");
        // Guards the table itself. A misspelt member name would look up as empty, and the row
        // would then expect nothing but the button rules.
        QVERIFY(sheet.isEmpty() || !sheetNamed(style, sheet).isEmpty());
        const QString want = sheetNamed(style, sheet) + rules;
        QCOMPARE(w.styleSheet(), want);
    }

    void roleThreeLeavesTheSheetAlone()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        QWidget w;
        w.setStyleSheet("QWidget { color: red; }");
        style.applyStyleSheet(&w, 3);
        QCOMPARE(w.styleSheet(), QString("QWidget { color: red; }"));
        // Nothing is compared here; the call passes by returning without a crash.
        style.applyStyleSheet(nullptr, 1); // ignored
    }

    void buttonRulesFollowTheScheme()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        style.setScheme(2);
        auto rgb = [](const QColor &c) { return QString("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); };
        // The expected colours come from the style's own tintedColor, so this proves that the
        // button rules use the scheme's tint, not that the tint has a particular value.
        const QString rules = expectedButtonRules(rgb(style.tintedColor("AAAAAA", 0)), rgb(style.tintedColor("888888", 0)),
                                                  rgb(style.tintedColor("666666", 0)));
        // If scheme 2 left the greys as they are, the comparison below would pass even with fixed
        // colours.
        QVERIFY(!rules.contains("rgb(170, 170, 170)"));
        QWidget w;
        style.applyStyleSheet(&w, 23);
        QCOMPARE(w.styleSheet(), style.okButtonSheet + rules);
        // A sheet set earlier is a copy: changing the scheme does not restyle the widget.
        style.setScheme(0);
        QCOMPARE(w.styleSheet(), style.okButtonSheet + rules);
    }

    // Qt reports a sheet it cannot parse only as a warning, and then drops the whole sheet.
    // The last row is the control: a sheet with a stray brace must be noticed.
    void appliedSheetsParse_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("warns");
        // One role for each distinct sheet in roleTable_data, so 15 rows cover them all; for
        // example, 15 stands for 16 and 17 as well.
        for (int role : {0, 1, 9, 15, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30})
            QTest::newRow(qPrintable(QStringLiteral("role %1").arg(role))) << role << QString() << false;
        QTest::newRow("stray brace") << 23 << QStringLiteral("QPushButton { color: red; }}") << true;
    }
    void appliedSheetsParse()
    {
        QFETCH(int, role);
        QFETCH(QString, extra);
        QFETCH(bool, warns);
        CAppStyle style(PlatformFolders::programDataFolder());
        // This widget just supplies the text of the sheet. The parsing under test happens on the
        // second widget, once the collector is listening.
        QWidget applied;
        style.applyStyleSheet(&applied, role);
        QVERIFY(!applied.styleSheet().isEmpty());
        // Qt parses a sheet once, when it is first set on a widget with children or polished;
        // the collector listens from before then.
        MessageCollector warnings;
        QWidget w;
        QPushButton b(&w);
        w.setStyleSheet(applied.styleSheet() + extra);
        // Forces the style to be worked out for the child without showing a window, so a parse
        // warning has appeared before the check.
        b.ensurePolished();
        // Reads as "quiet exactly when no warning is expected": the two flags have to differ,
        // because one says that the log is empty and the other that it should not be.
        QVERIFY2(warnings.isEmpty() != warns, qPrintable(warnings.text()));
    }

    // Mode 0 draws the grip whatever the flag says; in the other modes tested the flag decides.
    void paintBackgroundGrip_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("grip");
        QTest::addColumn<bool>("gripDrawn");
        QTest::newRow("mode 0 without grip flag") << 0 << false << true;
        QTest::newRow("mode 0 with grip flag") << 0 << true << true;
        QTest::newRow("mode 1 without grip") << 1 << false << false;
        QTest::newRow("mode 1 with grip") << 1 << true << true;
        QTest::newRow("mode 5 with grip") << 5 << true << true;
    }

    void paintBackgroundGrip()
    {
        QFETCH(int, mode);
        QFETCH(bool, grip);
        QFETCH(bool, gripDrawn);
        CAppStyle style(PlatformFolders::programDataFolder());
        QWidget w;
        w.resize(60, 40);
        // A green that the style does not paint, so an untouched pixel can be told from a painted
        // one.
        const QColor canvas(0, 200, 0);
        QImage image(60, 40, QImage::Format_ARGB32);
        image.fill(canvas);
        {
            QPainter p(&image);
            style.paintBackground(&p, &w, mode, grip);
        }
        // Mode 0 fills the widget with the grey of scheme 0, while modes 1 and 5 leave the canvas
        // showing. The pixel at (10, 10) is far from the grip and so shows the plain background.
        const QColor background = mode == 0 ? QColor(128, 128, 128) : canvas;
        QCOMPARE(image.pixelColor(10, 10), background);
        // The dots sit around (W-6, H-6), (W-10, H-6), (W-6, H-10).
        for (const QPoint &dot : {QPoint(54, 34), QPoint(50, 34), QPoint(54, 30)}) {
            // For the 60 by 40 widget the three dots work out as (60 - 6, 40 - 6) = (54, 34), then
            // (50, 34) and (54, 30).
            const QColor c = image.pixelColor(dot);
            QCOMPARE(c != background, gripDrawn);
        }
    }

    void paintBackgroundUsesTheSchemeGrey()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        style.setScheme(1);
        QWidget w;
        w.resize(30, 30);
        QImage image(30, 30, QImage::Format_ARGB32);
        QPainter p(&image);
        style.paintBackground(&p, &w, 0, false);
        // Ends the painting before the pixel is read. The image was never filled, so the pixel has
        // a defined colour only because mode 0 paints over it.
        p.end();
        QCOMPARE(image.pixelColor(3, 3), style.tintToScheme(QColor(128, 128, 128)));
    }

    void painterFonts()
    {
        CAppStyle style(PlatformFolders::programDataFolder());
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter p(&image);
        style.setTitleFont(&p);
        QCOMPARE(p.font().family(), QString("Verdana"));
        QCOMPARE(p.font().pointSize(), 12);
        QVERIFY(!p.font().bold());
        QVERIFY(!p.font().italic());
        QCOMPARE(p.pen().color(), QColor(40, 40, 40));
        QCOMPARE(p.pen().width(), 1);
        style.setCaptionFont(&p);
        QCOMPARE(p.font().family(), QString("Arial"));
        // The caption is sized in pixels and the title in points. QFont keeps one of the two and
        // reports -1 for the other, so the getter has to match the way the size was set.
        QCOMPARE(p.font().pixelSize(), 15);
        QVERIFY(!p.font().bold());
        QCOMPARE(p.pen().color(), QColor(40, 40, 40));
    }

    // The hooks are watch points only: whatever they are given, the dialog, its event and the
    // message log are as they were.
    void hooksLeaveDialogsAlone()
    {
        QWidget w;
        w.setStyleSheet("QWidget { color: red; }");
        w.setGeometry(10, 20, 200, 100);
        w.setProperty("CInfoDlgWin_", true);
        QResizeEvent e(QSize(200, 100), QSize(5, 5));
        // A new event counts as accepted. Clearing that first makes a hook that accepts the event
        // show up in the check below.
        e.ignore();
        // Debug and info messages are collected too, so even a trace line from a hook fails the
        // test. It is created after the widget is set up, so the messages of the setup do not
        // count.
        MessageCollector messages({QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg});

        dialogCreatedHook(&w);
        dialogCreatedHook(nullptr);
        dialogResizedHook(&w, &e);
        dialogResizedHook(nullptr, nullptr);
        collectorResizedHook(nullptr, &e);

        QCOMPARE(w.styleSheet(), QString("QWidget { color: red; }"));
        QCOMPARE(w.geometry(), QRect(10, 20, 200, 100));
        // An exact list: a hook that marked the widget with a property of its own would add a
        // second name.
        QCOMPARE(w.dynamicPropertyNames(), QList<QByteArray>{"CInfoDlgWin_"});
        QVERIFY(w.children().isEmpty());
        QVERIFY(!w.isVisible());
        QVERIFY(!e.isAccepted());
        QVERIFY2(messages.isEmpty(), qPrintable(messages.text()));
    }
};

// The moc output is included in this source because the Q_OBJECT class is defined here and not in
// a header.
ZT_TEST_WIDGETS_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
