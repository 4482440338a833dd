#include <QtTest>

#include "AwesomeGlyphs.h"
#include "ZtTestEnvironment.h"

// A process of its own: the icon font must not have been loaded by an earlier test.
class TestAwesomeFont : public QObject
{
    Q_OBJECT
private slots:
    void fontLoadsTheIconFont()
    {
        QCOMPARE(awesomeFontFamily(), QString());
        const QFont font = awesomeFont();
        QCOMPARE(awesomeFontFamily(), QStringLiteral("FontAwesome"));
        QCOMPARE(font.family(), awesomeFontFamily());
    }
};

ZT_TEST_GUI_MAIN(TestAwesomeFont)
#include "tst_awesomefont.moc"
