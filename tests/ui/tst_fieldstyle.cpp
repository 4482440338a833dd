/*
 * Checks how a field's stored font, colour and alignment turn into style sheets and Qt alignment
 * flags, by calling three free functions and comparing the results with literal values. In the
 * table-driven pairs the _data slot fills the rows, and Qt Test then runs the slot of the same
 * name once per row. The applyFieldStyle cases need real widgets, because the editor's sheet is
 * made by rewriting the one it already carries. No widget is shown; the checks rest on the text
 * alone.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>

#include "FieldStyle.h"
#include "ZtTestEnvironment.h"

using StyleMap = QMap<QString, QString>;

class TestFieldStyle : public QObject
{
    Q_OBJECT
private slots:
    // The size is the point size times the scale, cut down to a whole number: 11 * 1.25 = 13.75
    // gives 13px, not 14px. Weight, style and decoration follow in that order, and a flag that is
    // off adds no text, so spacing and order are checked too.
    void fontStyleSheet_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("sheet");

        QFont noFamily;
        noFamily.setFamily(QString());
        noFamily.setPointSize(30); // ignored: an empty family means Arial 12
        QTest::newRow("empty family") << noFamily << QColor(Qt::red) << 1.5
                                      << "color:#ff0000; font-size:18px; font-family:Arial;";

        QFont boldUnderlined("Times", 10);
        boldUnderlined.setBold(true);
        boldUnderlined.setUnderline(true);
        QTest::newRow("bold and underlined") << boldUnderlined << QColor(0x12, 0x34, 0x56) << 1.0
                                             << "color:#123456; font-size:10px; font-family:Times; "
                                                "font-weight: bold; text-decoration: underline;";

        QFont all("Tahoma", 11);
        all.setBold(true);
        all.setItalic(true);
        all.setUnderline(true);
        QTest::newRow("every flag, truncated size") << all << QColor(Qt::black) << 1.25
                                                    << "color:#000000; font-size:13px; font-family:Tahoma; "
                                                       "font-weight: bold; font-style: italic; text-decoration: underline;";

        // QColor() is invalid, yet a colour is still expected in the sheet: Qt names an invalid
        // colour #000000.
        QFont italic("Verdana", 9);
        italic.setItalic(true);
        QTest::newRow("italic, invalid colour") << italic << QColor() << 2.0
                                                << "color:#000000; font-size:18px; font-family:Verdana; font-style: italic;";
    }

    void fontStyleSheet()
    {
        QFETCH(QFont, font);
        QFETCH(QColor, color);
        QFETCH(double, scale);
        QFETCH(QString, sheet);
        // The leading :: is needed, because inside the class the plain name finds this slot
        // instead of the function under test.
        QCOMPARE(::fontStyleSheet(font, color, scale), sheet);
    }

    void applyFieldStyleSetsTitleAndFillsEditorMarkers()
    {
        QLabel title;
        QLineEdit edit;
        edit.setStyleSheet("QLineEdit { border: none; /*STYLE_MOD*/ } QLineEdit:hover { /*STYLE_MOD*/ } /*style_mod*/");
        QFont titleFont("Times", 14);
        titleFont.setBold(true);
        // Fonts are kept in the form QFont::toString() writes, colours as text QColor can read.
        // The name "green" therefore comes back as #008000, the value the editor's rule below
        // expects.
        const StyleMap style = {
            {"Title/Font", titleFont.toString()},
            {"Title/Color", "#336699"},
            {"Edit/Font", QFont("Tahoma", 10).toString()},
            {"Edit/Color", "green"},
        };
        applyFieldStyle(&title, &edit, style, 1.0);
        QCOMPARE(title.styleSheet(), QString("color:#336699; font-size:14px; font-family:Times; font-weight: bold;"));
        const QString rule = "color:#008000; font-size:10px; font-family:Tahoma;";
        // Replacement is case-sensitive: the lower-case comment is not a marker.
        QCOMPARE(edit.styleSheet(), "QLineEdit { border: none; " + rule + " } QLineEdit:hover { " + rule + " } /*style_mod*/");
    }

    void applyFieldStyleWithoutSettings()
    {
        QLineEdit edit;
        edit.setStyleSheet("QLineEdit { /*STYLE_MOD*/ }");
        // A null title is passed over and the editor is still styled. The check below stops after
        // "font-size:" because the default font differs from one machine to another.
        applyFieldStyle(nullptr, &edit, StyleMap(), 1.0);
        // A missing colour is invalid and written black; the default font keeps its family.
        QVERIFY2(edit.styleSheet().startsWith("QLineEdit { color:#000000; font-size:"), qPrintable(edit.styleSheet()));
        QVERIFY(!edit.styleSheet().contains("/*STYLE_MOD*/"));
        applyFieldStyle(nullptr, nullptr, StyleMap(), 1.0);
    }

    void fieldAlignment_data()
    {
        QTest::addColumn<StyleMap>("style");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("alignment");
        // Values are matched in lower case only: "Center", "justify" and a missing key give 0,
        // meaning no alignment flag at all.
        QTest::newRow("title center") << StyleMap{{"Title/Align", "center"}} << true << int(Qt::AlignHCenter);
        QTest::newRow("title Center") << StyleMap{{"Title/Align", "Center"}} << true << 0;
        QTest::newRow("title left") << StyleMap{{"Title/Align", "left"}} << true << int(Qt::AlignLeft);
        QTest::newRow("edit right") << StyleMap{{"Edit/Align", "right"}} << false << int(Qt::AlignRight);
        QTest::newRow("edit asks edit key only") << StyleMap{{"Title/Align", "right"}} << false << 0;
        QTest::newRow("missing") << StyleMap() << true << 0;
        QTest::newRow("justify") << StyleMap{{"Edit/Align", "justify"}} << false << 0;
    }

    void fieldAlignment()
    {
        QFETCH(StyleMap, style);
        QFETCH(bool, title);
        QFETCH(int, alignment);
        QCOMPARE(int(::fieldAlignment(style, title)), alignment);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFieldStyle)
#include "tst_fieldstyle.moc"
