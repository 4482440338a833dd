// Rebuilds the category tree over generated collections and sets the time against a bare
// pass that builds the same tree items from the same records, measured in the same run.
#include "AweasomeAction.h"
#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CDataFile.h"
#include "CTreeWidget.h"
#include "DocumentFixture.h"
#include "TreeBench.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

using D = CDataFile;
using namespace TreeBench;

namespace {

// The report text in main spells out 500 and 200, and the labels below are padded to three digits,
// so a change to either count must be carried to those places too.
const int kCategoryValues = 500;
const int kTagNames = 200;
const int kRounds = 5;
// Both limits are multiples of the bare pass's median, not milliseconds, so the machine's speed
// largely cancels out: a bare pass of 20 ms allows 30 ms for the rebuild and 50 ms for the menu.
const double kRebuildTarget = 1.5;
const double kMenuTarget = 2.5;

// These are positions in the list of types given to docHeader in buildCollection and in each
// record's fields, so the two orders must change together.
enum Field { FTitle, FCountry, FColours, FNumber };

// Title, a Category of 500 values, Tags of 200 names (1 to 3 a record), and a number the
// saved filter tests; the filter is active and lets about nine records in ten through.
void buildCollection(D &d, int count)
{
    d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_CATEGORY, D::FT_TAGS, D::FT_INTEGER});
    d.doc.docHeader[FCountry].caption = QStringLiteral("Country");
    d.doc.docHeader[FColours].caption = QStringLiteral("Colours");
    // Zero padding keeps text order equal to number order: "Country 010" sorts after "Country
    // 009", where "Country 10" would sort before "Country 9".
    for (int v = 0; v < kCategoryValues; ++v)
        d.doc.docHeader[FCountry].values << QStringLiteral("Country %1").arg(v, 3, 10, QLatin1Char('0'));
    for (int v = 0; v < kTagNames; ++v)
        d.doc.docHeader[FColours].values << QStringLiteral("tag %1").arg(v, 3, 10, QLatin1Char('0'));

    const QStringList words{"Penny", "Black", "Inverted", "Jenny", "Mauritius", "Post", "Office", "Blue",
                            "Treskilling", "Yellow", "Basel", "Dove", "Hawaiian", "Missionary"};
    quint32 seed = 12345;
    // The fixed seed repeats the same sequence in each run. The unsigned product wraps at 32 bits
    // by definition, and the shift drops the low eight bits, which vary least in a generator of
    // this kind.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        r->setStringValue(FTitle,
                          words.at(next() % words.size()) + QLatin1Char(' ') + words.at(next() % words.size())
                              + QStringLiteral(" No. %1").arg(next() % 100000),
                          D::FT_STRING);
        // One in fifty has no value.
        const quint32 c = next() % (kCategoryValues + 10);
        // c runs from 0 to 509: up to 499 it picks that value, and the ten draws from 500 on store
        // a null string.
        r->setCategoryValue(FCountry, c < kCategoryValues ? d.doc.docHeader[FCountry].values.at(int(c)) : QString());
        QList<int> tags;
        const int n = 1 + int(next() % 3);
        // Draws may repeat, so a record with n = 3 can be given fewer than three different tags.
        for (int k = 0; k < n; ++k)
            tags << int(next() % kTagNames);
        r->setTags(FColours, tags);
        r->setIntValue(FNumber, int(next() % 100), D::FT_INTEGER);
        d.doc.records.append(r);
    }
    D::sFilter filter;
    filter.name = QStringLiteral("Most");
    // FNumber is drawn from 0 to 99, so the condition passes 90 of the 100 possible numbers.
    filter.conditions = {filterCondition(D::FL_OR, FNumber, D::FO_GREATER_EQUAL, QStringLiteral("10"))};
    d.doc.filters.append(filter);
    d.filterId = 2;
    d.updateDocumentState();
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Constructed before QApplication and therefore destroyed after it, so the environment
    // surrounds the application's whole life.
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);

    const QList<int> sizes = collectionSizes(argc, argv, {20000, 100000});

    CAppSettings settings;
    bool met = true;
    out << "category tree: rebuild (OnCatChange) and menu rebuild (buildCategoryMenu) against a bare pass, "
        << "median of " << kRounds << " rounds each, rounds interleaved\n";
    for (int count : qAsConst(sizes)) {
        // d is declared before the list that is handed its address, so it is destroyed after it.
        D d(nullptr, nullptr);
        buildCollection(d, count);
        CCategoryList list(&settings);
        CTreeWidget bareTree(&settings, QStringLiteral("bare"));
        list.buildCategoryMenu(&d);

        for (int entry : {0, 1}) {
            // entry counts the menu's field actions while fieldIndex counts the header's fields: 0
            // goes with field 1 and 1 with field 2.
            const int fieldIndex = entry == 0 ? FCountry : FColours;
            list.fieldActions().at(entry)->setCheckedAndTrigger(true, true);
            QVector<double> rebuild, menu, bare;
            int rows = 0;
            // The three passes take turns within a round, so a slow spell of the machine tends to
            // fall on all of them instead of on one median.
            for (int round = 0; round < kRounds; ++round) {
                QElapsedTimer t;
                t.start();
                rows = barePass(d, &bareTree, fieldIndex);
                bare << msSince(t);
                t.start();
                list.OnCatChange();
                rebuild << msSince(t);
                t.start();
                list.buildCategoryMenu(&d);
                menu << msSince(t);
            }
            // Counted after the last round's buildCategoryMenu, so the comparison with the bare
            // pass's rows covers the tree as both calls leave it.
            const int listRows = itemRows(list.tree);
            const double b = median(bare), r = median(rebuild), m = median(menu);
            const bool ok = r <= kRebuildTarget * b && m <= kMenuTarget * b;
            // ok, and the printed verdict, cover the two times only; a differing row count shows
            // in the printed numbers and in the exit status.
            met = met && ok && listRows == rows;
            out << QStringLiteral("%1 records, %2: %3 item rows in %4 groups (bare pass: %5 rows)\n")
                       .arg(count)
                       .arg(entry == 0 ? QStringLiteral("Category of 500 values") : QStringLiteral("Tags of 200 names"))
                       .arg(listRows)
                       .arg(list.groupItemIds().size())
                       .arg(rows);
            out << QStringLiteral("  bare pass %1 ms | OnCatChange %2 ms = %3x (target %4x) | buildCategoryMenu %5 ms "
                                  "= %6x (target %7x) | %8\n")
                       .arg(b, 0, 'f', 1)
                       .arg(r, 0, 'f', 1)
                       .arg(r / b, 0, 'f', 2)
                       .arg(kRebuildTarget)
                       .arg(m, 0, 'f', 1)
                       .arg(m / b, 0, 'f', 2)
                       .arg(kMenuTarget)
                       .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"));
            out.flush();
        }
    }
    return met ? 0 : 1;
}
