#include <QtTest>

#include "UpdateCheckDue.h"
#include "ZtTestEnvironment.h"

class TestUpdateCheckDue : public QObject
{
    Q_OBJECT

private slots:
    // The preferences dialog's codes against the time since the last check. The clock is UTC
    // and fixed, so that no daylight-saving change moves a boundary.
    void due_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("due");

        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0), Qt::UTC);
        const auto hoursAgo = [now](int h) { return now.addSecs(-3600 * h); };
        const auto daysAgo = [now](int d) { return now.addDays(-d); };

        QTest::newRow("every day, 23 hours") << 0 << hoursAgo(23) << false;
        QTest::newRow("every day, exactly a day") << 0 << daysAgo(1) << false;
        QTest::newRow("every day, 25 hours") << 0 << hoursAgo(25) << true;
        QTest::newRow("never, a year") << 1 << now.addYears(-1) << false;
        QTest::newRow("never, no last check") << 1 << QDateTime() << false;
        // 15 February plus a month is 15 March: February's 28 days are the month.
        QTest::newRow("month, 27 days") << 2 << daysAgo(27) << false;
        QTest::newRow("month, exactly a month") << 2 << now.addMonths(-1) << false;
        QTest::newRow("month, a month and an hour") << 2 << now.addMonths(-1).addSecs(-3600) << true;
        QTest::newRow("month, 2 days") << 2 << daysAgo(2) << false;
        QTest::newRow("week, 6 days") << 3 << daysAgo(6) << false;
        QTest::newRow("week, 8 days") << 3 << daysAgo(8) << true;
        QTest::newRow("week, 2 days") << 3 << daysAgo(2) << false;
        QTest::newRow("unknown code 4, 6 days") << 4 << daysAgo(6) << false;
        QTest::newRow("unknown code 4, 8 days") << 4 << daysAgo(8) << true;
        QTest::newRow("unknown code -1, 8 days") << -1 << daysAgo(8) << true;
        QTest::newRow("unknown code 99, 2 days") << 99 << daysAgo(2) << false;
        QTest::newRow("every day, no last check") << 0 << QDateTime() << true;
        QTest::newRow("week, no last check") << 3 << QDateTime() << true;
        // A clock that once ran ahead must not silence the check until it catches up.
        QTest::newRow("every day, last in the future") << 0 << now.addDays(30) << true;
        QTest::newRow("week, last in the future") << 3 << now.addSecs(60) << true;
        QTest::newRow("never, last in the future") << 1 << now.addDays(30) << false;
    }

    void due()
    {
        QFETCH(int, code);
        QFETCH(QDateTime, last);
        QFETCH(bool, due);
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0), Qt::UTC);
        QCOMPARE(updateCheckDue(code, last, now), due);
    }

    // The same moment written in another time zone is no time at all.
    void timeZones()
    {
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0), Qt::UTC);
        const QDateTime sameMoment = now.toOffsetFromUtc(5 * 3600);
        QVERIFY(!updateCheckDue(0, sameMoment, now));
        QVERIFY(updateCheckDue(0, sameMoment.addDays(-2), now));
    }
};

ZT_TEST_GUILESS_MAIN(TestUpdateCheckDue)
#include "tst_updatecheckdue.moc"
