#include <QtTest>

#include "AwesomeGlyphs.h"
#include "ZtTestEnvironment.h"

// Without a GUI application there is no font database: glyphs come back empty
// instead of aborting the process.
class TestAwesomeGlyphsNoGui : public QObject
{
    Q_OBJECT
private slots:
    void glyphEmptyWithoutGuiApplication()
    {
        QCOMPARE(awesomeGlyph(0xF000), QString());
        QCOMPARE(awesomeFontFamily(), QString());
    }
};

ZT_TEST_GUILESS_MAIN(TestAwesomeGlyphsNoGui)
#include "tst_awesomeglyphsnogui.moc"
