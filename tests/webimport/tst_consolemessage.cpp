/*
 * Hands single console lines straight to ConsoleMessage::parse and checks the kind that comes
 * back, then the fields belonging to that kind. One table drives one test function: a row holds
 * the line, the three settings passed along with it and the expected parts. No page is loaded, so
 * the rows pin down the line format alone.
 */
#include <QtTest>

#include "ConsoleMessage.h"
#include "ZtTestEnvironment.h"

// The "kind" column and its QFETCH keep the enum in a QVariant, which needs the type declared to
// the meta-type system; without this the table does not compile.
Q_DECLARE_METATYPE(ConsoleMessage::Kind)

// The console lines an instrumented page writes, read back into picks and link clicks.
class TestConsoleMessage : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("handleLinks");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<int>("mode");
        QTest::addColumn<ConsoleMessage::Kind>("kind");
        QTest::addColumn<QString>("first");  // Link: the link; Image: the host name
        QTest::addColumn<QString>("second"); // Image: the source

        const auto I = ConsoleMessage::Image;
        const auto L = ConsoleMessage::Link;
        const auto N = ConsoleMessage::Ignored;
        const QString mode1 = "ClckImgSrcdomain http://shop.test:8080 ClckImgSrc ";
        QTest::newRow("mode 1, relative src")
            << mode1 + "pics/a.png" << false << false << 1 << I << "http://shop.test:8080" << "pics/a.png";
        QTest::newRow("mode 1, absolute on cuts the origin")
            << "ClckImgSrcdomain http://localhost ClckImgSrc http://localhost/pics/a.png" << false << true << 1 << I
            << "http://localhost" << "pics/a.png";
        QTest::newRow("mode 0, data URL")
            << "ClckImgSrcdomain http://shop.test ClckImgSrc data:image/png;base64,iVBORw0KGgo=" << false << false
            << 0 << I << "http://shop.test" << "data:image/png;base64,iVBORw0KGgo=";
        QTest::newRow("mode 2, absolute off: the file URL whole")
            << "ClckImgSrcdomain ClckImgSrc file:///home/u/My%20Stamps/img0000002a.jpg" << false << false << 2 << I
            << "" << "file:///home/u/My%20Stamps/img0000002a.jpg";
        QTest::newRow("mode 2, absolute on: the path")
            << "ClckImgSrcdomain ClckImgSrc file:///home/u/img0000002a.jpg" << true << true << 2 << I << ""
            << "/home/u/img0000002a.jpg";
        QTest::newRow("blanks around the parts are trimmed")
            << "ClckImgSrcdomain   http://shop.test   ClckImgSrc   a.png  " << false << false << 1 << I
            << "http://shop.test" << "a.png";
        QTest::newRow("second tag missing") << "ClckImgSrcdomain http://shop.test a.png" << false << false << 1 << N
                                            << "" << "";
        // With no blank between the tags the line is no pick, while the mode 2 rows above, with
        // one blank there, are picks with an empty host name.
        QTest::newRow("second tag right after the first")
            << "ClckImgSrcdomainClckImgSrc a.png" << false << false << 1 << N << "" << "";
        QTest::newRow("tags are case-sensitive")
            << "clckimgsrcdomain http://shop.test ClckImgSrc a.png" << false << false << 1 << N << "" << "";
        QTest::newRow("link with link handling on")
            << "ClickLink https://www.example.org/a?b=1" << true << false << 2 << L << "https://www.example.org/a?b=1"
            << "";
        QTest::newRow("link with link handling off") << "ClickLink https://www.example.org/" << false << false << 2
                                                     << N << "" << "";
        QTest::newRow("a page's own line") << "Uncaught ReferenceError: jQuery is not defined" << true << true << 1
                                           << N << "" << "";
    }

    void parse()
    {
        QFETCH(QString, message);
        QFETCH(bool, handleLinks);
        QFETCH(bool, absolute);
        QFETCH(int, mode);
        QFETCH(ConsoleMessage::Kind, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);

        const ConsoleMessage m = ConsoleMessage::parse(message, handleLinks, absolute, mode);
        QCOMPARE(m.kind, kind);
        // A failed comparison of the kind has already left the function. For Ignored rows the two
        // text columns are mere fillers: nothing is checked about the fields.
        if (kind == ConsoleMessage::Link)
            QCOMPARE(m.link, first);
        if (kind == ConsoleMessage::Image) {
            QCOMPARE(m.hostName, first);
            QCOMPARE(m.src, second);
        }
    }
};

ZT_TEST_GUILESS_MAIN(TestConsoleMessage)
#include "tst_consolemessage.moc"
