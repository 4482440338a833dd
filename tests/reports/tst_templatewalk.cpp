#include <QtTest>

#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "TemplateWalk.h"
#include "ZtTestEnvironment.h"

namespace {

// Adds an element whose content is of `kind` to the page; returns the content.
CREPageItem *addElement(CREPage *page, int kind)
{
    auto *frame = new CREPageItem(nullptr);
    frame->kind = REKindFrame;
    auto *content = new CREPageItem(nullptr);
    content->kind = kind;
    frame->setPartner(content);
    page->addItem(frame);
    return content;
}

// The records handed to the walk are numbered from 100, so positions and records never mix.
QList<int> recordList(int count)
{
    QList<int> records;
    for (int i = 0; i < count; ++i)
        records << 100 + i;
    return records;
}

// The pages of a template, one group each: "name:kind:repeat", kind "data" (a field value) or
// "static" (a label).
void buildPages(CReportPE &report, const QStringList &pages)
{
    report.clearReport();
    for (const QString &spec : pages) {
        const QStringList part = spec.split(QLatin1Char(':'));
        auto *page = new CREPage(report.style, nullptr);
        page->name = part.at(0);
        page->repeatCount = part.at(2).toInt();
        addElement(page, part.at(1) == QLatin1String("data") ? REKindField : REKindLabel);
        report.pageGroups.append(QList<CREPage *>{page});
    }
}

QString instance(const CREPage *page)
{
    return QStringLiteral("%1 %2 p%3").arg(page->name).arg(page->recordIndex).arg(page->pageNumber);
}

} // namespace

Q_DECLARE_METATYPE(BlockBinding)

class TestTemplateWalk : public QObject
{
    Q_OBJECT

private slots:
    void consumesByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("consumes");
        const QList<int> using_{REKindField, REKindImageField, REKindBarcode};
        for (int kind = REKindFrame; kind <= REKindBarcode; ++kind)
            QTest::addRow("kind %d", kind) << kind << using_.contains(kind);
    }
    void consumesByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, consumes);
        CREPage page(nullptr, nullptr);
        // A frame without content and a label come first: neither counts.
        auto *bare = new CREPageItem(nullptr);
        bare->kind = REKindFrame;
        page.addItem(bare);
        addElement(&page, REKindLabel);
        QVERIFY(!pageConsumesRecord(&page));
        addElement(&page, kind);
        QCOMPARE(pageConsumesRecord(&page), consumes);
        QVERIFY(!pageConsumesRecord(nullptr));
    }

    void walk_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("records");
        QTest::addColumn<BlockBinding>("binding");
        QTest::addColumn<QStringList>("expected");
        const QStringList three{"Data 100 p1", "Data 101 p2", "Data 102 p3"};
        QTest::newRow("data page, no limit, printed") << QStringList{"Data:data:0"} << 3 << BlockBinding::Bind << three;
        QTest::newRow("data page, no limit, card")
            << QStringList{"Data:data:0"} << 1 << BlockBinding::Collect << QStringList{"Data 100 p1"};
        QTest::newRow("repeat 3 over 10") << QStringList{"Data:data:3"} << 10 << BlockBinding::Bind << three;
        QTest::newRow("static page once")
            << QStringList{"Cover:static:0"} << 10 << BlockBinding::Bind << QStringList{"Cover 100 p1"};
        QTest::newRow("static then data, card") << QStringList{"Cover:static:5", "Data:data:0", "Closing:static:0"} << 1
                                                << BlockBinding::Collect << QStringList{"Cover 100 p1", "Data 100 p2"};
        QTest::newRow("closing page not reached")
            << QStringList{"Cover:static:0", "Data:data:0", "Closing:static:0"} << 3 << BlockBinding::Bind
            << QStringList{"Cover 100 p1", "Data 100 p2", "Data 101 p3", "Data 102 p4"};
        QTest::newRow("closing page after a limited data page")
            << QStringList{"Data:data:2", "Closing:static:0", "More:data:0"} << 3 << BlockBinding::Bind
            << QStringList{"Data 100 p1", "Data 101 p2", "Closing 102 p3", "More 102 p4"};
        QTest::newRow("no records") << QStringList{"Cover:static:0", "Data:data:0"} << 0 << BlockBinding::Bind
                                    << QStringList();
    }
    void walk()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, records);
        QFETCH(BlockBinding, binding);
        QFETCH(QStringList, expected);
        CReportPE report(nullptr, nullptr);
        buildPages(report, pages);
        QStringList output;
        QStringList prepared;
        walkTemplatePages(
            &report, recordList(records), binding, [&](CREPage *page) { output << instance(page); },
            [&](CREPage *page) { prepared << page->name; });
        QCOMPARE(output, expected);
        // Each visited page is prepared once, before its first instance.
        QStringList visited;
        for (const QString &line : expected) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            if (!visited.contains(name))
                visited << name;
        }
        QCOMPARE(prepared, visited);
    }

    // Six references to a block that uses records, in orders that are not page order, and one
    // to a block that uses none; the page itself may show a value of its own (a barcode).
    void blockReferences_data()
    {
        QTest::addColumn<BlockBinding>("binding");
        QTest::addColumn<int>("pageKind"); // the page's own element
        QTest::addColumn<QStringList>("expected");
        // References listed in page order: orders 5, 1, 3, 1, 0, 2. Each entry "record/list
        // index", then the heading's, then the page's own record.
        const QStringList printed{"105/0 101/0 104/0 102/0 100/0 103/0 | 100/0 | 100",
                                  "100/-1 107/0 100/-1 108/0 106/0 109/0 | 100/0 | 106"};
        QTest::newRow("printed") << BlockBinding::Bind << int(REKindLabel) << printed;
        // The sheet's first record is listed all the same: the barcode shows it, the list too.
        QTest::newRow("printed, a barcode on the page") << BlockBinding::Bind << int(REKindBarcode) << printed;
        QTest::newRow("card") << BlockBinding::Collect << int(REKindLabel)
                              << QStringList{"-1/-1 -1/-1 -1/-1 -1/-1 -1/-1 -1/-1 | 100/0 | 100"};
        // A card's page that shows a value uses its record itself, one instance a record.
        QStringList cards;
        for (int k = 0; k < 10; ++k)
            cards << QStringLiteral("-1/-1 -1/-1 -1/-1 -1/-1 -1/-1 -1/-1 | 100/0 | %1").arg(100 + k);
        QTest::newRow("card, a barcode on the page") << BlockBinding::Collect << int(REKindBarcode) << cards;
    }
    void blockReferences()
    {
        QFETCH(BlockBinding, binding);
        QFETCH(int, pageKind);
        QFETCH(QStringList, expected);
        CReportPE report(nullptr, nullptr);
        report.clearReport();
        CREPage *dataBlock = report.addBlock(QSizeF(100, 20), QStringLiteral("Row"));
        addElement(dataBlock, REKindField);
        CREPage *plainBlock = report.addBlock(QSizeF(100, 20), QStringLiteral("Heading"));
        addElement(plainBlock, REKindLabel);
        auto *page = new CREPage(report.style, nullptr);
        page->name = QStringLiteral("List");
        report.pageGroups.append(QList<CREPage *>{page});
        addElement(page, pageKind);
        QList<CREPageItem *> refs;
        for (int order : {5, 1, 3, 1, 0, 2}) {
            CREPageItem *ref = addElement(page, REKindBlock);
            ref->block = dataBlock;
            ref->order = order;
            refs << ref;
        }
        CREPageItem *heading = addElement(page, REKindBlock);
        heading->block = plainBlock;
        heading->listIndex = 7;
        // A reference whose block is missing is left alone.
        CREPageItem *loose = addElement(page, REKindBlock);
        loose->recordIndex = 42;

        QStringList output;
        walkTemplatePages(&report, recordList(10), binding, [&](CREPage *p) {
            QStringList line;
            for (CREPageItem *ref : refs) {
                QCOMPARE(ref->pageNumber, p->pageNumber);
                line << QStringLiteral("%1/%2").arg(ref->recordIndex).arg(ref->listIndex);
            }
            QCOMPARE(heading->pageNumber, p->pageNumber);
            output << line.join(QLatin1Char(' '))
                          + QStringLiteral(" | %1/%2 | %3").arg(heading->recordIndex).arg(heading->listIndex)
                                .arg(p->recordIndex);
        });
        QCOMPARE(output, expected);
        QCOMPARE(loose->recordIndex, 42);
    }

    // A print run's step sees the records used so far; a stop ends the walk after the instance
    // under way, also on a page that uses no record.
    void countedAndStopped_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("stopAt"); // the instance whose step asks to stop; 0 never
        QTest::addColumn<QStringList>("expected");
        const QStringList pages{"Cover:static:0", "Data:data:0", "Closing:static:0"};
        QTest::newRow("no stop") << pages << 0
                                 << QStringList{"Cover 100 p1 used 0", "Data 100 p2 used 1", "Data 101 p3 used 2",
                                                "Data 102 p4 used 3"};
        QTest::newRow("stop on the cover") << pages << 1 << QStringList{"Cover 100 p1 used 0"};
        QTest::newRow("stop on a data page")
            << pages << 3 << QStringList{"Cover 100 p1 used 0", "Data 100 p2 used 1", "Data 101 p3 used 2"};
    }
    void countedAndStopped()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, stopAt);
        QFETCH(QStringList, expected);
        CReportPE report(nullptr, nullptr);
        buildPages(report, pages);
        QStringList output;
        walkTemplatePages(&report, recordList(3), BlockBinding::Bind, [&](CREPage *page, int used) {
            output << instance(page) + QStringLiteral(" used %1").arg(used);
            return output.size() != stopAt;
        });
        QCOMPARE(output, expected);
    }
};

ZT_TEST_WIDGETS_MAIN(TestTemplateWalk)
#include "tst_templatewalk.moc"
