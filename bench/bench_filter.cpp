// Evaluates a three-condition search filter with letter folding over a generated collection,
// the way the views test every record on a refill, and prints records per second.
#include "CDataFile.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

using D = CDataFile;

// Builds the records in memory and sets the filter straight on the document, then times nothing
// but the loop that asks passesCategorySelection about each record. Creating the records and
// printing the rates stay outside the timer.
int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // An argument that is not a number converts to 0 and is raised to 1, so there is at least one
    // record.
    const int count = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 100000;
    const int rounds = 7;

    D d(nullptr, nullptr);
    const QList<int> types{D::FT_STRING, D::FT_CATEGORY, D::FT_INTEGER, D::FT_DATE, D::FT_TEXT, D::FT_RATING};
    // The order of this list fixes the field positions 0 to 5 that the setters and the filter
    // conditions below use.
    d.doc.docHeader = makeHeader(types);

    const QStringList words{QString::fromUtf8("Café"), "Penny", QString::fromUtf8("Ørsted"), "Black", "Inverted",
                            QString::fromUtf8("Straße"), "Jenny", "Mauritius", QString::fromUtf8("Crème"), "Post"};
    const QStringList colours{"Red", "Blue", "Green", "", "Violet"};
    for (int i = 0; i < count; ++i) {
        auto *r = new D::slinedata;
        // The two words step at different speeds, so pairs vary: i = 7 gives "Mauritius Penny No.
        // 7". "Café" occurs in 13 of every 70 titles.
        d.initRecordFields(r);
        const QString title = words.at(i % words.size()) + QLatin1Char(' ') + words.at((i / 7) % words.size())
                              + QStringLiteral(" No. %1").arg(i);
        r->setStringValue(0, title, D::FT_STRING);
        r->setSearchText(0, title, D::FT_STRING); // stored unfolded: the first round folds it
        r->setCategoryValue(1, colours.at(i % colours.size()));
        r->setIntValue(2, i % 100, D::FT_INTEGER);
        // The day stops at 28, so it exists in every month; i = 59 gives 4 December 1959.
        r->setDateValue(3, D::sfieldDate::pack(1900 + i % 120, 1 + i % 12, 1 + i % 28));
        const QString note = QStringLiteral("Note %1").arg(i);
        r->setStringValue(4, note, D::FT_TEXT);
        r->setSearchText(4, note, D::FT_TEXT);
        r->setRatingValue(5, i % 6);
        d.doc.records.append(r);
    }

    // What the search box builds: "cafe" in the title, OR a red one with a number above 50.
    d.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    d.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("cafe"));
    d.searchFilter.conditions = {filterCondition(D::FL_OR, 0, D::FO_CONTAINS, QStringLiteral("cafe")),
                                 filterCondition(D::FL_OR, 1, D::FO_EQUAL, QStringLiteral("red")),
                                 filterCondition(D::FL_AND, 2, D::FO_GREATER, QStringLiteral("50"))};
    d.filterId = 1;

    out << "filter over " << count << " records (Contains with folding OR Equal AND >), " << rounds << " rounds\n";
    QVector<double> rates;
    int passed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Reset so that the printed count belongs to one round, not to the sum of them.
        passed = 0;
        for (D::slinedata *r : qAsConst(d.doc.records))
            passed += d.passesCategorySelection(r) ? 1 : 0;
        // At least 1 ns, because the rate divides by it.
        const qint64 ns = qMax<qint64>(1, t.nsecsElapsed());
        rates.append(double(count) * 1e9 / double(ns));
        out << "  round " << round + 1 << ": " << ns / 1000000.0 << " ms, " << qRound64(rates.last())
            << " records/s, " << passed << " pass\n";
    }
    // Sorted only after the loop, which prints the newest rate through last(). Of seven ascending
    // rates, index 3 is the median and the last is the best.
    std::sort(rates.begin(), rates.end());
    out << "median " << qRound64(rates.at(rates.size() / 2)) << " records/s, best " << qRound64(rates.last())
        << " records/s\n";
    return 0;
}
