/*
 * Tests the making of record ids from the clock, a count and three random draws, and the giving of
 * such ids to records that have none. staticIdValue is checked as plain arithmetic,
 * generateStaticId adds the clock and a source of draws, and the assigning functions call a
 * generator until it yields an id that is neither zero nor taken. Scripted draws replace chance in
 * most tests, and an emptied list of draws proves how often the generator was asked.
 */
#include <QtTest>

#include "CDataFile.h"
#include "StaticIds.h"
#include "ZtTestEnvironment.h"

#include <QDateTime>

#include <memory>
#include <vector>

using D = CDataFile;

namespace {

// Records with the given uids, kept alive by `owned`.
QList<D::slinedata *> recordsWithIds(const QList<qint64> &uids, std::vector<std::unique_ptr<D::slinedata>> &owned)
{
    // The list holds bare pointers into `owned`. They stay valid while that vector grows, since it
    // moves the unique_ptrs and not the records, but `owned` has to outlive the list.
    QList<D::slinedata *> records;
    for (qint64 uid : uids) {
        owned.push_back(std::make_unique<D::slinedata>());
        owned.back()->uid = quint64(uid);
        records.append(owned.back().get());
    }
    return records;
}

} // namespace

class TestStaticIds : public QObject
{
    Q_OBJECT

private slots:
    void formula_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<int>("n");
        QTest::addColumn<quint32>("r1");
        QTest::addColumn<quint32>("r2");
        QTest::addColumn<quint32>("r3");
        QTest::addColumn<qint64>("expected");

        // The value is msecs plus the product n * r1 * r2 * r3 cut to a signed 32-bit number, with
        // an n of 0 or less taken as 2: here 1000 + 2 = 1002, and in the next row 5 + 2 * 3 * 5 *
        // 7 = 215.
        QTest::newRow("0 counts as 2") << qint64(1000) << 0 << 1u << 1u << 1u << qint64(1002);
        QTest::newRow("negative counts as 2") << qint64(5) << -5 << 3u << 5u << 7u << qint64(215);
        QTest::newRow("no wrap") << qint64(0) << 1000 << 2u << 3u << 5u << qint64(30000);
        // 2^16 * 2^15 = 2^31: the top bit set reads as the most negative 32-bit number.
        QTest::newRow("sign bit") << qint64(0) << 1 << 0x10000u << 0x8000u << 1u << qint64(-2147483648LL);
        // 46341^2 = 2147488281 passes 2^31 - 1 and wraps below zero.
        QTest::newRow("wraps negative") << qint64(0) << 1 << 46341u << 46341u << 1u << qint64(-2147479015LL);
        // (2^31 - 1)^3 * 7 modulo 2^32 = 2^31 - 7.
        QTest::newRow("largest draws") << qint64(1700000000000LL) << 7 << 0x7FFFFFFFu << 0x7FFFFFFFu << 0x7FFFFFFFu
                                       << qint64(1702147483641LL);
    }

    void formula()
    {
        QFETCH(qint64, msecs);
        QFETCH(int, n);
        QFETCH(quint32, r1);
        QFETCH(quint32, r2);
        QFETCH(quint32, r3);
        QFETCH(qint64, expected);
        QCOMPARE(staticIdValue(msecs, n, r1, r2, r3), expected);
    }

    void generatedFromTheClockAndTheDraws()
    {
        // With n = 1 these draws multiply to 2^31, which reads as -2147483648. The id must then
        // lie that far below a clock value between the two readings.
        QList<quint32> draws{0x10000u, 0x8000u, 1u};
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 id = generateStaticId(1, [&draws]() { return draws.takeFirst(); });
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(draws.isEmpty());
        QVERIFY(id >= before - 2147483648LL && id <= after - 2147483648LL);

        // The process's own generator stays inside the id's range.
        for (int i = 0; i < 50; ++i) {
            const qint64 t = QDateTime::currentMSecsSinceEpoch();
            const qint64 v = generateStaticId(0);
            // The 32-bit product reaches from -2^31 to 2^31 - 1. The extra 1000 allows for a
            // second passing between reading t and the clock reading inside the call.
            QVERIFY(v > t - 2147483649LL && v < t + 2147483648LL + 1000);
        }
    }

    void missingIdsAssigned_data()
    {
        QTest::addColumn<QList<qint64>>("before"); // uid per record
        QTest::addColumn<QList<qint64>>("draws");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<int>("assigned");

        QTest::newRow("last record first") << QList<qint64>{0, 0, 0} << QList<qint64>{30, 20, 10}
                                           << QList<qint64>{10, 20, 30} << 3;
        // 5 is in use, 0 is no id, and 7 was just given: each is drawn again.
        QTest::newRow("clashes and zero drawn again") << QList<qint64>{0, 5, 0, 0}
                                                      << QList<qint64>{5, 0, 7, 7, 9, 11}
                                                      << QList<qint64>{11, 5, 9, 7} << 3;
        QTest::newRow("existing ids kept") << QList<qint64>{4, 6} << QList<qint64>{} << QList<qint64>{4, 6} << 0;
        QTest::newRow("no records") << QList<qint64>{} << QList<qint64>{} << QList<qint64>{} << 0;
    }

    // In the clash row the last record refuses 5 and 0 and takes 7, the third refuses 7 and takes
    // 9, and the first takes 11. The second keeps its 5 without a draw.
    void missingIdsAssigned()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, draws);
        QFETCH(QList<qint64>, after);
        QFETCH(int, assigned);

        std::vector<std::unique_ptr<D::slinedata>> owned;
        QList<D::slinedata *> records = recordsWithIds(before, owned);
        QCOMPARE(assignMissingStaticIds(records, [&draws]() { return draws.takeFirst(); }), assigned);
        QVERIFY(draws.isEmpty());
        QList<qint64> got;
        for (const D::slinedata *r : records)
            got.append(qint64(r->uid));
        QCOMPARE(got, after);
    }

    // One new record gets an id no other record has; its own old id counts for nothing.
    void oneRecordGetsItsOwnId_data()
    {
        QTest::addColumn<QList<qint64>>("others");
        QTest::addColumn<qint64>("own");
        QTest::addColumn<QList<qint64>>("draws");
        QTest::addColumn<qint64>("given");
        QTest::newRow("taken ids and zero drawn again") << QList<qint64>{5, 0, 9} << qint64(0)
                                                        << QList<qint64>{9, 0, 5, 12} << qint64(12);
        // The record is in the list that is searched for clashes, so its own 7 must be left out of
        // the comparison or this draw would be refused.
        QTest::newRow("its own id may come again") << QList<qint64>{5} << qint64(7) << QList<qint64>{7} << qint64(7);
    }

    void oneRecordGetsItsOwnId()
    {
        QFETCH(QList<qint64>, others);
        QFETCH(qint64, own);
        QFETCH(QList<qint64>, draws);
        QFETCH(qint64, given);
        std::vector<std::unique_ptr<D::slinedata>> owned;
        QList<D::slinedata *> records = recordsWithIds(others, owned);
        D::slinedata record;
        record.uid = quint64(own);
        records.append(&record);
        assignStaticId(records, &record, [&draws]() { return draws.takeFirst(); });
        QVERIFY(draws.isEmpty());
        QCOMPARE(qint64(record.uid), given);
        // The other records keep their ids, including the one with 0: this call fills in only the
        // record it is given.
        for (int i = 0; i < others.size(); ++i)
            QCOMPARE(qint64(records.at(i)->uid), others.at(i));
    }

    void manyRecordsGetDistinctIds()
    {
        std::vector<std::unique_ptr<D::slinedata>> owned;
        QList<D::slinedata *> records;
        for (int i = 0; i < 5000; ++i) {
            owned.push_back(std::make_unique<D::slinedata>());
            records.append(owned.back().get());
        }
        // The count shows that a newly made record starts with id 0. Because each id depends on
        // random draws, the set below checks that repeats among the 5000 were really drawn again.
        QCOMPARE(assignMissingStaticIds(records, []() { return generateStaticId(0); }), 5000);
        QSet<quint64> ids;
        for (const D::slinedata *r : records) {
            QVERIFY(r->uid != 0);
            ids.insert(r->uid);
        }
        QCOMPARE(ids.size(), 5000);
    }
};

ZT_TEST_GUILESS_MAIN(TestStaticIds)
#include "tst_staticids.moc"
