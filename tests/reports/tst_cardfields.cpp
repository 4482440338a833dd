/*
 * Checks how CThumbnailSetting::addField turns a document field into a frame with content on a
 * card page: what each field type gives, where the frame lands, and what an index outside the
 * header or a null page leads to. A new editor is made for each test and data row, so the items
 * counted are those the test added. Points go in as view pixels and results are compared in page
 * units, 4 / 3 units to a pixel.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CCardSettings.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CThumbnailSetting.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

namespace {

// The default card's page: 200 × 1.18 by 200 × 1.18 / 1.3333 units.
const QSizeF kCardPage(236.0, 236.0 / 1.3333);

} // namespace

class TestCardFields : public QObject
{
    Q_OBJECT

    DocumentEnv env;
    CReportPE *editor = nullptr;

    CREPage *page() const { return editor->currentPage(); }
    // The view point `pixels` right of and below the page's corner; a pixel is 1 / 0.75 units.
    QPoint onPage(QPoint pixels) const { return pixels + editor->pageOrigin().toPoint(); }
    // Relies on new items being appended: the last one is then the frame just added, and its
    // content is reached through partner.
    CREPageItem *lastFrame() const { return page()->items.isEmpty() ? nullptr : page()->items.last(); }

private slots:
    void init()
    {
        // The data rows depend on this order: index 0 is the string, 1 the image list, 2 the icon,
        // 3 the number, and 4 is the first index out of range.
        env.doc.doc.docHeader =
            makeHeader({CDataFile::FT_STRING, CDataFile::FT_IMAGELIST, CDataFile::FT_ICON, CDataFile::FT_NUMBER});
        editor = new CReportPE(&env.doc, &env.settings);
        page()->setSize(kCardPage);
    }
    void cleanup()
    {
        delete editor;
        editor = nullptr;
    }

    void defaultsReadNothingOfTheDocument()
    {
        // The cast gives both entries the same pointer type; with a bare nullptr the type of the
        // list could not be deduced.
        for (CDataFile *doc : {static_cast<CDataFile *>(nullptr), &env.doc}) {
            const CCardSettings s = defaultCardSettings(doc);
            QCOMPARE(s.bottomFields, QList<int>{0});
            QVERIFY(s.rightFields.isEmpty());
            QCOMPARE(s.iconSize, 70);
            QCOMPARE(s.cardSize, 200);
        }
        const AddFieldArgs args;
        QCOMPARE(args.imageIndex, -1);
        QCOMPARE(args.alignment, 1);
    }

    void elementPerFieldType_data()
    {
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // Each is added with picture 2 and right alignment asked for.
        QTest::newRow("string keeps the alignment") << 0 << int(REKindField) << 2 << 0 << "f0" << "Field 0";
        QTest::newRow("number") << 3 << int(REKindField) << 2 << 0 << "f3" << "Field 3";
        // Picture 2 reaches listIndex only in this row; in this and the icon row the right
        // alignment asked for gives way to 4.
        QTest::newRow("image list, centred, the picture") << 1 << int(REKindImageField) << 4 << 2 << "f1"
                                                          << "Field 1";
        QTest::newRow("icon, centred") << 2 << int(REKindIconField) << 4 << 0 << "f2" << "Field 2";
    }
    void elementPerFieldType()
    {
        QFETCH(int, fieldIndex);
        QFETCH(int, kind);
        QFETCH(int, alignment);
        QFETCH(int, listIndex);
        QFETCH(QString, key);
        QFETCH(QString, text);

        CThumbnailSetting::addField(onPage(QPoint(75, 75)), fieldIndex, page(), editor, &env.doc, QSize(60, 24),
                                    AddFieldArgs{2, 2});
        QCOMPARE(page()->items.size(), 1);
        CREPageItem *frame = lastFrame();
        QCOMPARE(frame->kind, int(REKindFrame));
        QVERIFY(frame->lockedContent);
        CREPageItem *content = frame->partner;
        QVERIFY(content);
        QCOMPARE(content->frameItem, frame);
        QCOMPARE(content->kind, kind);
        QCOMPARE(content->alignment, alignment);
        QCOMPARE(content->listIndex, listIndex);
        QCOMPARE(content->key, key);
        QCOMPARE(content->displayText(), text);
        QVERIFY(!content->fixedContent);
        QCOMPARE(content->font.pointSize(), 12);
        QCOMPARE(frame->size, QSizeF(60, 24));
        QCOMPARE(content->size, QSizeF(60, 24));
        QCOMPARE(frame->outline().boundingRect(), QRectF(0, 0, 60, 24));
        
        // 75 pixels are 100 units, and 100 + 60 + 1 and 100 + 24 + 1 stay within the page of 236
        // by about 177, so nothing is pulled back.
        QCOMPARE(frame->mappedSizeRect(), QRectF(100, 100, 60, 24));
    }

    void placementOnThePage_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("placed");
        // -10 pixels would be about -13.3 units; both coordinates are expected to become 0.
        QTest::newRow("above and left of the page") << QPoint(-10, -10) << QSize(91, 91) << QRectF(0, 0, 91, 91);
        // 30 and 15 pixels divided by 0.75 give 40 and 20 units, and no edge is reached.
        QTest::newRow("inside") << QPoint(30, 15) << QSize(50, 24) << QRectF(40, 20, 50, 24);
        // 100 + 136 + 1 passes the width 236: pulled back to 236 - 136 - 1.
        QTest::newRow("pulled back from the right edge") << QPoint(75, 0) << QSize(136, 24) << QRectF(99, 0, 136, 24);
        // 135 pixels are 180 units, already past the page height of about 177, so y becomes height
        // - 24 - 1, about 152.
        QTest::newRow("pulled up from the bottom") << QPoint(0, 135) << QSize(208, 24)
                                                   << QRectF(0, kCardPage.height() - 25, 208, 24);
        // Wider than the page: the margin rule puts it at -1, then it is moved fully in.
        QTest::newRow("wider than the page") << QPoint(30, 30) << QSize(300, 24) << QRectF(0, 40, 300, 24);
        QTest::newRow("zero width takes the height") << QPoint(30, 15) << QSize(0, 24) << QRectF(40, 20, 24, 24);
        // -192 is taken as 0, and a zero width is replaced by the height, so the frame is 24 by
        // 24.
        QTest::newRow("negative width counts as zero") << QPoint(30, 15) << QSize(-192, 24)
                                                       << QRectF(40, 20, 24, 24);
    }
    void placementOnThePage()
    {
        QFETCH(QPoint, point);
        QFETCH(QSize, size);
        QFETCH(QRectF, placed);
        CThumbnailSetting::addField(onPage(point), 0, page(), editor, &env.doc, size);
        CREPageItem *frame = lastFrame();
        QVERIFY(frame);
        QCOMPARE(frame->mappedSizeRect(), placed);
        // The frame can be picked wherever it shows.
        QCOMPARE(frame->outline().boundingRect().size(), placed.size());
        QCOMPARE(frame->partner->size, placed.size());
    }

    void indexOutsideTheHeaderAddsAnEmptyElement_data()
    {
        QTest::addColumn<int>("fieldIndex");
        QTest::newRow("one past the end") << 4;
        QTest::newRow("far beyond") << 1000;
        QTest::newRow("negative") << -1;
    }
    void indexOutsideTheHeaderAddsAnEmptyElement()
    {
        QFETCH(int, fieldIndex);
        const QString tail = QStringLiteral("idx (%1) > doc.docHeader.size (4) - 1").arg(fieldIndex);
        // QtTest compares the whole text, including the different number of spaces after 1 and 2,
        // and fails the test if an expected message does not come. Both must be announced before
        // the call that logs them.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("ERROR void CThumbnailSetting::addField 1   " + tail));
        QTest::ignoreMessage(QtDebugMsg, qPrintable("ERROR void CThumbnailSetting::addField 2  " + tail));
        CThumbnailSetting::addField(onPage(QPoint(30, 15)), fieldIndex, page(), editor, &env.doc, QSize(50, 24));
        QCOMPARE(page()->items.size(), 1);
        CREPageItem *content = lastFrame()->partner;
        // The element is still placed, but as a plain field without a key, so it shows no text.
        QCOMPARE(content->kind, int(REKindField));
        QVERIFY(content->key.isEmpty());
        QVERIFY(content->displayText().isEmpty());
        QCOMPARE(lastFrame()->mappedSizeRect(), QRectF(40, 20, 50, 24));
    }

    void noPageAddsNothing()
    {
        // The editor does have a current page; a null page argument must not fall back to it.
        CThumbnailSetting::addField(onPage(QPoint(30, 15)), 0, nullptr, editor, &env.doc, QSize(50, 24));
        QVERIFY(page()->items.isEmpty());
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardFields)
#include "tst_cardfields.moc"
