/*
 * Checks combo boxes, a spin box, a time edit and a check box through what a form can observe:
 * style sheet text, dynamic properties, popup geometry, painted arrow colours and emitted signals.
 * Widgets that take a CAppSettings pointer get one declared before them in the same function, so
 * it is destroyed after them. Sheets are compared as literal text, blanks included. Arrow colours
 * are judged by grabbing a box to an image and counting the matching pixels, less those that the
 * same box shows with transparent glyphs.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeFontComboBox.h"
#include "AweasomeSpinBox.h"
#include "AweasomeTimeEdit.h"
#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "ZtTestEnvironment.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QScrollBar>

namespace {

// Records the container's height at the moment the popup would open, instead of opening it.
class RecordingComboBox : public AweasomeComboBox
{
public:
    using AweasomeComboBox::AweasomeComboBox;
    // One height for each showPopup() that got as far as opening, in call order.
    QList<int> heightsAtOpen;
    // Takes the height when the base class has finished its sizing and hands over to Qt. The base
    // version is not called, so nothing appears on screen and the container keeps its geometry for
    // the checks afterwards.
    void openBasePopup() override { heightsAtOpen << findChild<QFrame *>()->height(); }
};

// Spells a colour the way the sheets do, with a blank after each comma: QColor(70, 70, 70) gives
// "rgb(70, 70, 70)". Alpha is dropped.
QString rgbOf(const QColor &c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Pixels of about the colour (glyph edges are blended) in the strip at the right end, where
// the arrows are painted over the image-less step buttons.
int glyphPixelsOf(const QImage &image, QColor colour)
{
    // Allowed distance for each channel by itself. For a grey of 128 a pixel counts when red,
    // green and blue all lie between 104 and 152.
    const int tolerance = 24;
    int n = 0;
    // The bottom row is left out, because the spin box and time edit sheets draw a one pixel
    // bottom border there.
    for (int y = 0; y < image.height() - 1; ++y) {
        // Only the last 20 columns are read, so the image must be at least that wide. The 90 pixel
        // boxes below are read from column 70 to 89.
        for (int x = image.width() - 20; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return n;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot once for each
// row that its _data partner adds. The class has no members, so a test depends only on what it
// builds itself.
class TestComboBoxes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the remaining slots. Without the font there would be
        // no arrow glyphs to count.
        QVERIFY2(!awesomeGlyph(0xF107).isEmpty(), "the build places the icon font");
    }

    // The expected heights fit a first opening reduced to 92 percent and then capped at 190, and
    // later openings that are only capped. The row starting with 200 fixes the order: 200 becomes
    // 184, while capping first would give 190 and then about 175.
    void firstPopupIsReduced_data()
    {
        QTest::addColumn<int>("firstHeight");
        QTest::addColumn<int>("firstExpected");
        QTest::addColumn<int>("laterHeight");
        QTest::addColumn<int>("laterExpected");
        QTest::newRow("tall, capped") << 250 << 190 << 250 << 190;
        QTest::newRow("short, reduced once") << 150 << 138 << 150 << 150;
        QTest::newRow("just above the cap") << 200 << 184 << 195 << 190;
    }
    void firstPopupIsReduced()
    {
        QFETCH(int, firstHeight);
        QFETCH(int, firstExpected);
        QFETCH(int, laterHeight);
        QFETCH(int, laterExpected);
        CAppSettings settings;
        RecordingComboBox combo(false, "CCollector", &settings);
        // The popup has to take over this width. The container is set to 300 before both openings,
        // so 140 can only come from showPopup().
        combo.resize(140, 24);
        QFrame *container = combo.findChild<QFrame *>();
        QVERIFY(container);
        QCOMPARE(container->property("popup_"), QVariant(true));

        container->resize(300, firstHeight);
        combo.showPopup();
        container->resize(300, laterHeight);
        combo.showPopup();
        // Both openings use the same combo, since the reduction depends on whether that combo has
        // opened its popup before.
        QCOMPARE(combo.heightsAtOpen, (QList<int>{firstExpected, laterExpected}));
        QCOMPARE(container->width(), 140);
        // Equal minimum and maximum pin the width, so the container's contents cannot stretch it
        // again.
        QCOMPARE(container->minimumWidth(), 140);
        QCOMPARE(container->maximumWidth(), 140);
        QCOMPARE(container->styleSheet(), combo.styleSheet());
    }

    void realPopupOpens()
    {
        CAppSettings settings;
        AweasomeComboBox combo(false, "CCollector", &settings);
        // QComboBox::showPopup() returns at once for a list without entries, so the view would
        // stay hidden if nothing were added.
        combo.addItems({"one", "two", "three"});
        combo.show();
        combo.showPopup();
        QVERIFY(combo.view()->isVisible());
        combo.hidePopup();
    }

    void comboSheetAndMarks_data()
    {
        QTest::addColumn<QString>("prefix");
        // The prefix goes into the rules unchanged. The selector path ends in a blank and so gives
        // two blanks in the sheet, and the empty prefix leaves a rule starting with a blank. CSS
        // reads a run of blanks like a single one, but the comparison below is exact.
        QTest::newRow("form name") << "CCollector";
        QTest::newRow("selector path") << "CEntryDlg QWidget ";
        QTest::newRow("no prefix") << "";
    }
    void comboSheetAndMarks()
    {
        QFETCH(QString, prefix);
        CAppSettings settings;
        AweasomeComboBox combo(true, prefix, &settings);
        QCOMPARE(combo.property("AweasomeComboBox_"), QVariant(true));
        QCOMPARE(combo.view()->property("AweasomeComboBoxView_"), QVariant(true));
        const QString &p = prefix;
        // The order matters as well as the text, because a later rule wins over an equally
        // specific earlier one. The closing QWidget rule carries no prefix.
        const QString expected = p + " AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView { outline: 0; }"
            + p + "  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }"
            + p + " AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView  { border-width: 0px; border-radius: 0px;  } "
            + p + " AweasomeComboBox[AweasomeComboBox_=true]::item:selected { background: rgb(70, 70, 70);  color: white;}              "
            + p + " AweasomeComboBox[AweasomeComboBox_=true]::item:disabled { color: rgb(128, 128, 128); }"
            + "QWidget {  border-radius: 0px; }";
        // In the first, untinted scheme the greys come through as written.
        QCOMPARE(combo.styleSheet(), expected);
        // A form's own call appends the same rules again; the last rule still wins.
        combo.updateStyleSheet();
        QCOMPARE(combo.styleSheet(), expected + expected);

        // The bar gets a sheet of its own whose first selector names AweasomeComboBoxAbstract
        // instead of the form's prefix, so it reads the same for all three rows.
        const QScrollBar *bar = combo.view()->verticalScrollBar();
        QCOMPARE(bar->property("scroll_idProperty"), QVariant(true));
        QVERIFY(bar->styleSheet().startsWith("AweasomeComboBoxAbstract QScrollBar:horizontal"));
    }

    // AweasomeComboBox has its sheet once it is constructed. The font combo stays without one
    // until updateStyleSheet() is called, so a form that leaves out the call gets Qt's default
    // look.
    void fontComboSheetWaitsForTheForm()
    {
        CAppSettings settings;
        AweasomeFontComboBox combo("CTextDlg", &settings);
        QCOMPARE(combo.property("AweasomeFontComboBox_"), QVariant(true));
        QCOMPARE(combo.styleSheet(), QString());
        combo.updateStyleSheet();
        // Here the sheet holds the colour in the "#rrggbb" form that name() returns, not in the
        // rgb() form of the greys in the other combo's sheet.
        const QString border = settings.appstyle->tintedColor("aaaaaa", 0).name();
        QCOMPARE(combo.styleSheet(),
                 "CTextDlg AweasomeComboBox[AweasomeComboBox_=true] > QWidget { border: 1px solid " + border + "; }"
                 "CTextDlg AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView { outline: 0; }"
                 "CTextDlg  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }"
                 "QWidget {  border-radius: 0px; }");
    }

    // The lookup by class name must return the address of the AweasomeComboBoxAbstract part. A
    // base part can lie at another address than the whole object, so the expected side is cast to
    // that base before it becomes a void pointer.
    void combosAnswerToTheSharedBase()
    {
        CAppSettings settings;
        AweasomeComboBox combo(false, "F", &settings);
        AweasomeFontComboBox fonts("F", &settings);
        QCOMPARE(combo.qt_metacast("AweasomeComboBoxAbstract"),
                 static_cast<void *>(static_cast<AweasomeComboBoxAbstract *>(&combo)));
        QCOMPARE(fonts.qt_metacast("AweasomeComboBoxAbstract"),
                 static_cast<void *>(static_cast<AweasomeComboBoxAbstract *>(&fonts)));
    }

    // For these two, updateStyleSheet() leaves the widget's sheet as it is, unlike for the combo
    // box, where it appends the rules again.
    void boxesWithoutWidgetKeepTheirSheets()
    {
        CAppSettings settings;
        AweasomeSpinBox spin("CColorDialog", &settings);
        AweasomeTimeEdit time("CEntryDlg", nullptr, &settings);
        const QString spinSheet = spin.styleSheet();
        spin.updateStyleSheet();
        time.updateStyleSheet();
        QCOMPARE(spin.styleSheet(), spinSheet);
        // The time edit's sheet is built but left to its creator.
        QCOMPARE(time.styleSheet(), QString());
        // Handing the built text back gives exactly that text as the sheet, with nothing put
        // before or after it.
        time.setExtraStyleSheet(time.styleSheetText());
        QCOMPARE(time.styleSheet(), time.styleSheetText());
        QCOMPARE(spin.property("AweasomeSpinBox_"), QVariant(true));
        QCOMPARE(time.property("AweasomeTimeEdit_"), QVariant(true));
    }

    void colourSchemeTintsOnlyTheKitGreys()
    {
        CAppSettings settings;
        CAppStyle *style = settings.appstyle;
        // The scheme comes before the boxes because their sheets pick up colours while they are
        // constructed. The spin box would not catch up later, since its updateStyleSheet() changes
        // nothing.
        style->setScheme(6);
        // Guards the checks below: if the scheme left this grey at 70, 70, 70, they would pass
        // without any tinting.
        QVERIFY(style->tintedColor("464646", 0).rgb() != qRgb(70, 70, 70));
        AweasomeComboBox combo(false, "CCollector", &settings);
        AweasomeSpinBox spin("CCollector", &settings);
        AweasomeTimeEdit time("CCollector", nullptr, &settings);

        QVERIFY(combo.styleSheet().contains("::item:selected { background: " + rgbOf(style->tintedColor("464646", 0)) + ";"));
        QVERIFY(combo.styleSheet().contains("::item:disabled { color: " + rgbOf(style->tintedColor("808080", 0)) + "; }"));
        // The same blue appears twice in the time edit's sheet, as written in the first rule and
        // tinted in the last. The hover background #ECECEC stays as written in both sheets.
        const QString tintedBlue = "border-bottom: 1px solid " + rgbOf(style->tintedColor("6086C5", 0)) + "; } ";
        QVERIFY(spin.styleSheet().endsWith(tintedBlue));
        QVERIFY(spin.styleSheet().contains("::up-button:hover { background: #ECECEC  } "));
        const QString timeSheet = time.styleSheetText();
        QVERIFY(timeSheet.startsWith("CCollector QTimeEdit[AweasomeTimeEdit_=true] { background: white; border: none; "
                                     "border-bottom: 1px solid #6086C5; border-radius: 0px; }"));
        QVERIFY(timeSheet.endsWith(tintedBlue));
        QVERIFY(timeSheet.contains("CCollector QTimeEdit[AweasomeTimeEdit_=true]::down-button:hover {  background: #ECECEC } "));
    }

    void arrowGlyphColours_data()
    {
        QTest::addColumn<bool>("timeEdit");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("ownColours");
        QTest::addColumn<QColor>("expected");
        // The name "gray" is the web colour 128, 128, 128. Qt::gray is a lighter 160, 160, 164 and
        // would miss the tolerance of 24.
        const QColor blue("#4FADD8"), gray("gray");
        for (bool timeEdit : {false, true}) {
            const char *kind = timeEdit ? "time edit" : "spin box";
            // Six rows for each of the two kinds. By default the hovered arrow has the same blue
            // as the normal one, so only the rows with own colours, green for hover and red for
            // normal, can show that hovering has an effect.
            QTest::addRow("%s enabled", kind) << timeEdit << true << false << false << blue;
            QTest::addRow("%s hovered", kind) << timeEdit << true << true << false << blue;
            QTest::addRow("%s disabled", kind) << timeEdit << false << false << false << gray;
            QTest::addRow("%s disabled and hovered", kind) << timeEdit << false << true << false << gray;
            QTest::addRow("%s own hover colour", kind) << timeEdit << true << true << true << QColor(Qt::green);
            QTest::addRow("%s own normal colour", kind) << timeEdit << true << false << true << QColor(Qt::red);
        }
    }
    void arrowGlyphColours()
    {
        QFETCH(bool, timeEdit);
        QFETCH(bool, enabled);
        QFETCH(bool, hover);
        QFETCH(bool, ownColours);
        QFETCH(QColor, expected);
        CAppSettings settings;
        // Owns the widget, while glyphs points to the same object through its other base and must
        // not be deleted. Being declared after settings, the box is destroyed first.
        QScopedPointer<QAbstractSpinBox> box;
        AweasomeComboBoxAbstract *glyphs;
        if (timeEdit) {
            auto *t = new AweasomeTimeEdit("CEntryDlg", nullptr, &settings);
            t->setDisplayFormat("HH:mm");
            t->setExtraStyleSheet(t->styleSheetText());
            glyphs = t;
            box.reset(t);
        } else {
            auto *s = new AweasomeSpinBox("CColorDialog", &settings);
            glyphs = s;
            box.reset(s);
        }
        if (ownColours)
            glyphs->setGlyphColors(Qt::red, Qt::green, Qt::blue);
        box->resize(90, 30);
        box->setEnabled(enabled);
        if (hover) {
            // The event is sent straight to the box, so the result does not depend on where the
            // real pointer is.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(box.data(), &enter);
        }
        // grab() renders the box without showing it, so no window has to be exposed first.
        const QImage image = box->grab().toImage();
        // The same box with invisible glyphs tells the base painting's pixels apart.
        glyphs->setGlyphColors(Qt::transparent, Qt::transparent, Qt::transparent);
        const QImage bare = box->grab().toImage();
        // Subtracting leaves only what the glyphs add. Both images must therefore come from the
        // same box with equal size, enabled state and hover state.
        auto glyphPixels = [&](QColor colour) { return glyphPixelsOf(image, colour) - glyphPixelsOf(bare, colour); };
        QVERIFY2(glyphPixels(expected) > 10, qPrintable(expected.name()));
        // Exactly zero for the other colours, so an arrow drawn in two colours, or blending into a
        // neighbouring one, fails.
        for (QColor other : {QColor("#4FADD8"), QColor("gray"), QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            if (other != expected)
                QVERIFY2(glyphPixels(other) == 0, qPrintable(other.name()));
        }

        // Leaving ends the hover colour at the next paint.
        if (ownColours && enabled) {
            // Puts back the own colours that the transparent set replaced. In the row that never
            // got an Enter, the Leave must simply keep the arrow red.
            glyphs->setGlyphColors(Qt::red, Qt::green, Qt::blue);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(box.data(), &leave);
            const QImage left = box->grab().toImage();
            QVERIFY(glyphPixelsOf(left, Qt::red) - glyphPixelsOf(bare, Qt::red) > 10);
            QCOMPARE(glyphPixelsOf(left, Qt::green), glyphPixelsOf(bare, Qt::green));
        }
    }

    void timeEditKeepsTheFieldEditor()
    {
        CAppSettings settings;
        // The time edit is given the address of this flag, so the flag is declared first and
        // outlives it.
        bool massEdit = false;
        AweasomeTimeEdit time("CEntryDlg", &massEdit, &settings);
        // The meta object reports the base class, so the subclass adds none of its own. A style
        // sheet selector on the name AweasomeTimeEdit would not match, whereas the QTimeEdit
        // selector with the AweasomeTimeEdit_ property does.
        QCOMPARE(time.metaObject()->className(), "CTimeEdit");
        QSignalSpy focusOut(&time, &CTimeEdit::focusOut);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&time, &out);
        QCOMPARE(focusOut.count(), 1);
    }

    void checkBoxTogglesOnPress_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("initially");
        // The right and middle buttons have rows too, because any of these three toggles the box,
        // unlike a plain QCheckBox, which reacts to the left one only.
        QTest::newRow("left, unchecked") << int(Qt::LeftButton) << false;
        QTest::newRow("left, checked") << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << true;
    }
    void checkBoxTogglesOnPress()
    {
        QFETCH(int, button);
        QFETCH(bool, initially);
        AweasomeCheckBox box("Sold");
        box.resize(80, 20);
        box.setChecked(initially);
        QCOMPARE(box.property("AweasomeCheckBox_"), QVariant(true));
        QCOMPARE(box.styleSheet(), QStringLiteral("AweasomeCheckBox[AweasomeCheckBox_=true]:hover { background: #ECECEC }"));
        // The box declares a clicked signal of its own beside the one of QAbstractButton. The
        // class in the member pointer decides which of the two a spy listens to.
        QSignalSpy clicked(&box, &AweasomeCheckBox::clicked);
        QSignalSpy baseClicked(&box, &QAbstractButton::clicked);

        QTest::mousePress(&box, Qt::MouseButton(button), {}, QPoint(5, 10));
        QCOMPARE(box.isChecked(), !initially);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toBool(), !initially);
        QVERIFY(box.isEnabled());

        // The toggle is complete at the press. If the release also reached Qt's own click
        // handling, the box would flip back and the base signal would fire.
        QTest::mouseRelease(&box, Qt::MouseButton(button), {}, QPoint(5, 10));
        QCOMPARE(box.isChecked(), !initially);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(baseClicked.count(), 0);
    }

    void checkBoxKeyboardToggleIsSilent()
    {
        AweasomeCheckBox box;
        int byPointer = 0;
        connect(&box, &AweasomeCheckBox::clicked, [&](bool) { ++byPointer; });
        // A connection by name finds the box's own signal, not the base's.
        QSignalSpy byName(&box, SIGNAL(clicked(bool)));
        QSignalSpy baseClicked(&box, &QAbstractButton::clicked);
        // The space key goes through Qt's own handling, so the box toggles and the base signal
        // fires, but the box's own signal does not. Code that must notice keyboard toggles cannot
        // rely on the latter.
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(box.isChecked(), true);
        QCOMPARE(baseClicked.count(), 1);
        QCOMPARE(byName.count(), 0);
        QCOMPARE(byPointer, 0);
        // methodOffset() is the index of the first method the class itself adds. A lookup by name
        // starts at the most derived class, so this entry hides the base's signal of the same
        // signature.
        QCOMPARE(box.metaObject()->method(box.metaObject()->methodOffset()).methodSignature(), QByteArray("clicked(bool)"));
    }

    // QWidget withholds mouse events from a disabled widget, and the toggle on press must not get
    // round that.
    void disabledCheckBoxIgnoresPresses()
    {
        AweasomeCheckBox box;
        box.resize(80, 20);
        box.setEnabled(false);
        QSignalSpy clicked(&box, &AweasomeCheckBox::clicked);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!box.isChecked());
        QCOMPARE(clicked.count(), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its generated moc code has to be included after it,
// or the meta object would be missing at link time.
ZT_TEST_WIDGETS_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
