// The statistics of a large collection: one recalculation of "Default" with a Summation, an
// Average and a bar chart, cache emptied first, against one bare pass over the records that
// reads the same fields and adds up the same figures. A Formula data set is timed on its own.
#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStats.h"
#include "FieldNodes.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QTextStream>

#include <cmath>
#include <ctime>
#include <unistd.h>

using D = CDataFile;

namespace {

// "In collection" stands three times so that, taken by i % 7, three of every seven items hold it
// and the four other statuses get one each.
const QStringList kStatuses{"In collection", "In collection", "In collection", "On loan", "Wanted", "Sold", "Missed"};

// These values are the column numbers used by build() and barePass(), so their order must stay
// that of the fields table in build().
enum Field { Stat, Quantity, Price, Value, Images, Country, Tags, Title, FieldCount };

// Fills the empty document: first the column headers, then the records, whose fields are set by
// column number, and last the document state, brought up to date once for the whole collection.
// The values follow from the item's number alone, so each run with the same count gets the same
// data.
void build(D &d, int items)
{
    const struct
    {
        int type;
        const char *key;
    } fields[] = {{D::FT_FIXEDCATEGORY, "stat"}, {D::FT_INTEGER, "quantity"}, {D::FT_NUMBER, "price"},
                  {D::FT_NUMBER, "value"},       {D::FT_IMAGELIST, "images"},  {D::FT_CATEGORY, "country"},
                  {D::FT_TAGS, "tags"},          {D::FT_STRING, "title"}};
    QStringList countries;
    for (int i = 0; i < 40; ++i)
        countries.append(QStringLiteral("Country %1").arg(i, 2, 10, QLatin1Char('0')));
    for (const auto &f : fields) {
        D::sheaderdata h;
        h.type = f.type;
        h.key = QString::fromLatin1(f.key);
        h.caption = h.key;
        // The header lists only the first 20 of the 40 countries, so half of the country values
        // the records take in turn are not among its listed values.
        if (f.type == D::FT_FIXEDCATEGORY)
            h.values = QStringList{"In collection", "On loan", "Wanted", "Sold", "Missed"};
        else if (f.type == D::FT_CATEGORY)
            h.values = countries.mid(0, 20);
        else if (f.type == D::FT_TAGS)
            h.values = QStringList{"mint", "used", "block", "cover", "error", "proof"};
        d.doc.docHeader.append(h);
    }
    for (int i = 0; i < items; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        r->setStringValue(Stat, kStatuses.at(i % kStatuses.size()), D::FT_FIXEDCATEGORY);
        // Quantities run from 1 to 4, never 0, so the weight that the average is divided by is
        // positive as soon as there is one item.
        r->setIntValue(Quantity, 1 + i % 4, D::FT_INTEGER);
        // Prices are multiples of 0.25 up to 249 and values multiples of 0.5 up to 156. Binary
        // doubles hold these exactly, so at such sizes the sums do not depend on the order of
        // adding.
        r->setNumberValue(Price, (i % 997) * 0.25);
        r->setNumberValue(Value, (i % 313) * 0.5);
        // Items get 0 to 3 images in turn, so every fourth one has an empty list.
        for (int k = 0; k < i % 4; ++k)
            r->appendImage(Images, idNameImg(k, QStringLiteral("img%1.jpg").arg(k)));
        r->setStringValue(Country, countries.at(i % countries.size()), D::FT_CATEGORY);
        // The second index moves on once every six items: item 8 gets tags 2 and 1, while item 7
        // gets 1 twice.
        r->setTags(Tags, QList<int>{i % 6, (i / 6) % 6});
        r->setStringValue(Title, QStringLiteral("Item %1").arg(i), D::FT_STRING);
        d.doc.records.append(r);
    }
    d.updateDocumentState();
}

// What barePass() adds up. The counters stand in the order of the view's first rows, because
// main() compares them by index; the groups are keyed by country name.
struct Figures
{
    double counters[CStats::counterCount] = {};
    double sum = 0.0;
    double averageSum = 0.0;
    double averageWeight = 0.0;
    QHash<QString, double> groups;
};

// What a hand-written loop over the nodes computes for the same setting, in one pass.
Figures barePass(const D &d)
{
    Figures f;
    const QList<D::sheaderdata> &h = d.doc.docHeader;
    for (const D::slinedata *r : d.doc.records) {
        // The type passed to findField() is what makes the cast right, so the two must change
        // together, along with the type in build(). A null result is allowed for below and counts
        // as 0 or an empty text.
        const auto *stat = static_cast<const D::sfieldCategory *>(r->findField(Stat, D::FT_FIXEDCATEGORY, h[Stat].key));
        const auto *quantity = static_cast<const D::sfieldInteger *>(r->findField(Quantity, D::FT_INTEGER, h[Quantity].key));
        const auto *price = static_cast<const D::sfieldNumber *>(r->findField(Price, D::FT_NUMBER, h[Price].key));
        const auto *value = static_cast<const D::sfieldNumber *>(r->findField(Value, D::FT_NUMBER, h[Value].key));
        const auto *images = static_cast<const D::sfieldImageList *>(r->findField(Images, D::FT_IMAGELIST, h[Images].key));
        const auto *country = static_cast<const D::sfieldCategory *>(r->findField(Country, D::FT_CATEGORY, h[Country].key));
        const int q = quantity ? quantity->value : 0;
        const QString &s = stat ? stat->value : QString();
        f.counters[0] += 1;
        // An item on loan still counts in the quantity owned (2) but not in the quantity at hand
        // (3). Item 3, with quantity 4, adds 1 to counter 4 and 4 to counter 2.
        if (s.startsWith(QLatin1String("On loan"), Qt::CaseInsensitive)) {
            f.counters[4] += 1;
            f.counters[2] += q;
        } else if (s.startsWith(QLatin1String("Wanted"))) {
            // Wanted items are counted one by one and add nothing to the quantities. An empty
            // status matches none of these tests and so counts as in the collection.
            f.counters[5] += 1;
        } else if (!s.startsWith(QLatin1String("Sold")) && !s.startsWith(QLatin1String("Missed"))) {
            f.counters[3] += q;
            f.counters[2] += q;
        }
        // A single NaN or infinity would spoil the whole total, so such a number counts as 0.
        const double p = price && std::isfinite(price->value) ? price->value : 0.0;
        const double v = value && std::isfinite(value->value) ? value->value : 0.0;
        // The two worths take in every status, Wanted and Sold too: item 4 is Wanted, with
        // quantity 1 and price 1.00, and adds 1.00 here.
        f.counters[6] += q * p;
        f.counters[7] += q * v;
        f.counters[1] += images ? images->value.size() : 0;
        f.sum += p * q;
        f.averageSum += v * q;
        f.averageWeight += q;
        // Grouped by the plain value, not multiplied by the quantity, to match the bar chart set,
        // which has "value" as its quantity key.
        f.groups[country ? country->value : QString()] += v;
    }
    return f;
}

CStatDataSet dataSet(int kind, const QString &group, const QString &source, const QString &quantity,
                     const QString &script = QString())
{
    CStatDataSet d;
    d.name = QStringLiteral("Set %1").arg(kind);
    d.kind = kind;
    // The test relies on the chart kinds being numbered without a gap from KindPie to KindBar.
    d.chartFlag = kind >= CStats::KindPie && kind <= CStats::KindBar ? 1 : 0;
    d.groupKey = group;
    d.sourceKey = source;
    d.quantityKey = quantity;
    d.script = script;
    d.width = 30;
    return d;
}

// Processor time of the calling thread only: waiting and the work of other threads or processes
// are left out, which is why the script process is measured by childrenCpuMs().
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Processor time of this program's child processes (the script process), in milliseconds.
double childrenCpuMs()
{
    double ms = 0.0;
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Process directories have numeric names; the rest of /proc is passed over, as is a process
    // that ends before its file is opened.
    for (const QString &pid : pids) {
        bool numeric = false;
        const int p = pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(1024);
        // The name stands in brackets and may itself hold spaces or brackets, so the last one ends
        // it. From "812 (a) b) S 700 1" the text after it splits into "S", "700", "1", and the
        // parent is 700.
        const int close = line.lastIndexOf(')');
        // After the name: state, then the parent's id.
        const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(1) != self.toLatin1())
            continue;
        clockid_t clock;
        timespec ts{};
        // This clock covers all threads of the child, but only while it exists, so the time of a
        // child that has ended drops out of the sum.
        if (clock_getcpuclockid(p, &clock) == 0 && clock_gettime(clock, &ts) == 0)
            ms += ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    return ms;
}

// The tolerance is a millionth of b, the reference, and never below 0.000001: for 2,000,000 a
// difference of 2 passes. A NaN compares as different.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * qMax(1.0, std::fabs(b));
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const int items = collectionSizes(argc, argv, {100000}).first();
    const int rounds = 9;

    // Declared before the document and the view that take its address, so it is destroyed after
    // both.
    CAppSettings settings;
    D d(nullptr, &settings);
    QElapsedTimer t;
    t.start();
    build(d, items);
    out << items << " items x " << d.doc.docHeader.size() << " fields built in " << t.elapsed() << " ms\n";
    out.flush();

    CStats view(&d, &settings);
    view.show();
    view.loadSettings(); // "Default"
    // A reference, so that the sets added here, and their replacement by the Formula further down,
    // reach the settings the view calculates from. It can only be taken once loadSettings() has
    // filled the list.
    QList<CStatDataSet> &sets = view.settingsList.first().dataSets;
    sets << dataSet(CStats::KindSummation, QString(), "price", "quantity")
         << dataSet(CStats::KindAverage, QString(), "value", "quantity")
         << dataSet(CStats::KindBar, "country", QString(), "value");

    QVector<double> bare, stats, bareWall, statsWall;
    Figures reference;
    // Both passes run in each round, so a slower spell of the machine touches both medians.
    for (int round = 0; round < rounds; ++round) {
        double cpu = cpuMs();
        t.restart();
        reference = barePass(d);
        bareWall << t.nsecsElapsed() / 1e6;
        bare << cpuMs() - cpu;

        // Emptied before the clocks are read, so the clearing is not part of the time.
        view.clearCache(true);
        cpu = cpuMs();
        t.restart();
        view.recalculate();
        statsWall << t.nsecsElapsed() / 1e6;
        stats << cpuMs() - cpu;
        // Eleven rows are the eight counters and the three sets added above; anything else means
        // the times are of some other work.
        if (view.busy || view.rows.size() != 11) {
            out << "the recalculation did not run\n";
            return 1;
        }
    }

    // The rows hold what the bare pass added up.
    for (int k = 0; k < CStats::counterCount; ++k) {
        // Totals are shown in plain notation with every digit they need.
        bool isNumber = false;
        const double shown = view.rows.at(k).text.toDouble(&isNumber);
        if (!isNumber || !near(shown, reference.counters[k])) {
            out << "count " << k << " differs: " << view.rows.at(k).text << "\n";
            return 1;
        }
    }
    double v = 0.0;
    view.sumFields("price", "quantity", &v, false);
    bool same = near(v, reference.sum);
    // The last argument turns the sum into the average weighted by quantity, hence the division in
    // the next line.
    view.sumFields("value", "quantity", &v, true);
    same = same && near(v, reference.averageSum / reference.averageWeight);
    const CStatResult &chart = view.rows.last();
    // A name the bare pass does not know yields 0 here, so an extra group with a value fails.
    // Missing groups are caught by the count of 40, which needs a collection of at least 40 items.
    for (const CStatEntry &e : chart.entries)
        same = same && near(e.value, reference.groups.value(e.name));
    same = same && chart.entries.size() == 40;
    if (!same) {
        out << "a sum or a group differs from the bare pass\n";
        return 1;
    }

    // A Formula over every item, evaluated by the collection's formula engine.
    sets = {dataSet(CStats::KindFormula, QString(), QString(), QString(), "f_price * f_quantity")};
    // The first run starts the script process; the later ones find it running.
    QVector<double> formulaWalls, formulaCpus, formulaChildCpus;
    // v held the average; it now takes the sum of price times quantity, the figure the formula
    // must reach.
    view.sumFields("price", "quantity", &v, false);
    for (int round = 0; round < 6; ++round) {
        view.clearCache(true);
        // Read before the thread's clock and the timer start, and again after both are read, so
        // that going through /proc does not count in either.
        const double childCpu = childrenCpuMs();
        const double cpu = cpuMs();
        t.restart();
        view.recalculate();
        formulaWalls << t.nsecsElapsed() / 1e6;
        formulaCpus << cpuMs() - cpu;
        formulaChildCpus << childrenCpuMs() - childCpu;
        // The row's value is compared in the form barLength() gives, not with the bare sum.
        if (!near(view.rows.first().value, CStats::barLength(v))) {
            out << "the formula's sum differs: " << view.rows.first().text << "\n";
            return 1;
        }
    }
    // The first run is reported apart because it includes the start of the script process; the
    // other five give the medians.
    const double formulaWall = formulaWalls.first(), formulaCpu = formulaCpus.first();
    const QVector<double> warmWalls = formulaWalls.mid(1), warmCpus = formulaCpus.mid(1),
                          warmChildCpus = formulaChildCpus.mid(1);

    const double bareMs = median(bare), statsMs = median(stats);
    // The ratio is of processor times, not wall times.
    const double ratio = statsMs / bareMs;
    out << "median of " << rounds << " rounds (processor time of the thread; wall time in brackets):\n"
        << "  bare pass over the records: " << bareMs << " ms (" << median(bareWall) << " ms)\n"
        << "  recalculate, cold cache (Default, Summation, Average, bar chart over 40 countries): " << statsMs
        << " ms (" << median(statsWall) << " ms), " << ratio << "x (target 2x: " << (ratio <= 2.0 ? "met" : "not met")
        << ")\n"
        << "  Formula \"f_price * f_quantity\" over " << items << " items, once: " << formulaCpu << " ms ("
        << formulaWall << " ms; script process " << formulaChildCpus.first() << " ms, its start included)\n"
        << "  the same with the script process running, median of " << warmWalls.size() << ": " << median(warmCpus)
        << " ms (" << median(warmWalls) << " ms; script process " << median(warmChildCpus) << " ms)\n";
    // A missed target is only printed; the exit code is 1 only when a recalculation did not run or
    // a figure differs.
    return 0;
}
