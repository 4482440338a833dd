// A statistic script over a large collection: the run's aggregates against a bare C++ pass over
// the same nodes, and a loop of item reads against the same loop over a stored number.
#include "BenchSupport.h"
#include "CDataFile.h"
#include "CInterfaceScriptDB.h"
#include "ZtTestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QTextStream>

#include <cmath>
#include <ctime>

#include <unistd.h>

using D = CDataFile;

// What the loop is set against: the same call from a script, answered without a lookup.
class StoredNumber : public QObject
{
    Q_OBJECT

public:
    double value = 1.5;
    // Q_INVOKABLE lets the script engine call this by name. The arguments go unused but are still
    // converted from script values, so the loop pays for that as well as for the call.
    Q_INVOKABLE double getItemNumber(const QString &field, int index)
    {
        Q_UNUSED(field);
        Q_UNUSED(index);
        return value;
    }
};

namespace {

// Two of each type a collection uses, 30 fields.
const QList<int> kTypes{D::FT_STRING,    D::FT_NUMBER,   D::FT_INTEGER,       D::FT_DATE,     D::FT_TEXT,
                        D::FT_IMAGELIST, D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS,     D::FT_RATING,
                        D::FT_ICON,      D::FT_AUTHORS,  D::FT_FORMULA,       D::FT_LOCATION, D::FT_TIME};

void build(D &d, int items)
{
    for (int copy = 0; copy < 2; ++copy) {
        for (int type : kTypes) {
            D::sheaderdata h;
            h.type = type;
            // The size before the append numbers the key, so keys match header positions: k0 to
            // k14 for the first copy of the types, k15 to k29 for the second. The loops in main
            // read k1, the first Number.
            h.key = QStringLiteral("k%1").arg(d.doc.docHeader.size());
            d.doc.docHeader.append(h);
        }
    }
    const QStringList themes{"Birds", "Ships", "Flowers", "Trains", "Castles", "Maps", "Sports", "Fish"};
    for (int i = 0; i < items; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        for (int p = 0; p < d.doc.docHeader.size(); ++p) {
            const int type = d.doc.docHeader.at(p).type;
            switch (type) {
            case D::FT_STRING:
                r->setStringValue(p, QStringLiteral("Item %1").arg(i), type);
                break;
            case D::FT_TEXT:
                // One item in four has a text, those with i = 0, 4, 8 and so on; the others hold
                // an empty one.
                r->setStringValue(p, i % 4 ? QString() : QStringLiteral("Notes on %1").arg(i), type);
                break;
            case D::FT_CATEGORY:
            case D::FT_FIXEDCATEGORY:
                r->setStringValue(p, themes.at(i % themes.size()), type);
                break;
            case D::FT_NUMBER:
                // Values run from -30.0 to 219.0 in steps of 0.25, which a double holds exactly.
                // Their sums are exact too, so main can compare them with ==.
                r->setNumberValue(p, (i % 997) * 0.25 - 30.0);
                break;
            case D::FT_INTEGER:
                r->setIntValue(p, i % 1000, type);
                break;
            case D::FT_RATING:
                r->setIntValue(p, i % 6, type);
                break;
            case D::FT_DATE:
                // Days stop at 28, so each date is valid in its month: i = 125 gives 14 June 1905.
                r->setIntValue(p, D::sfieldDate::pack(1900 + i % 120, 1 + i % 12, 1 + i % 28), type);
                break;
            case D::FT_TIME:
                r->setIntValue(p, D::sfieldTime::pack(i % 24, i % 60, i % 60), type);
                break;
            case D::FT_FORMULA:
                // The result is written straight into the node, so no formula has to be evaluated
                // while building.
                r->findFieldAs<D::sfieldFormula>(p, type)->value = i * 0.5;
                break;
            default:
                break;
            }
        }
        d.doc.records.append(r);
    }
    d.updateDocumentState();
}

// Both vectors are indexed by header position. A numeric field fills its sum and a text field its
// text; a field of a type that barePass skips keeps 0.0 and an empty text.
struct Aggregates
{
    QVector<double> sums;
    QVector<QString> texts;
};

// The aggregates as plain code would compute them: one pass over the items, each node read in
// place by its field's type.
Aggregates barePass(const D &d)
{
    const QList<D::sheaderdata> &header = d.doc.docHeader;
    Aggregates a;
    a.sums.fill(0.0, header.size());
    a.texts.resize(header.size());
    QVector<int> types(header.size());
    for (int p = 0; p < header.size(); ++p)
        types[p] = header.at(p).type;
    for (const D::slinedata *r : d.doc.records) {
        // A record may hold fewer or more nodes than the header has fields; only positions present
        // in both are read.
        const int n = qMin(r->fields.size(), types.size());
        for (int p = 0; p < n; ++p) {
            const D::sfielddata *node = r->fields.at(p);
            // The casts below rely on the type tag alone, so an absent node or one of another type
            // must be left out here.
            if (!node || node->type != types.at(p))
                continue;
            switch (node->type) {
            case D::FT_NUMBER: {
                const double v = static_cast<const D::sfieldNumber *>(node)->value;
                // A single NaN or infinity would spoil the whole sum.
                if (std::isfinite(v))
                    a.sums[p] += v;
                break;
            }
            case D::FT_INTEGER:
            case D::FT_RATING:
                a.sums[p] += static_cast<const D::sfieldInteger *>(node)->value;
                break;
            case D::FT_DATE: {
                const int v = static_cast<const D::sfieldInteger *>(node)->value;
                // What is added is the packed integer itself, not a count of days. The total
                // serves only to be compared with the script's.
                if (D::sfieldDate::unpack(v).isValid())
                    a.sums[p] += v;
                break;
            }
            case D::FT_STRING:
            case D::FT_TEXT:
                // Texts are joined without a separator in record order, as in "Item 0Item 1Item
                // 2", so a match in main also proves the order.
                a.texts[p].append(static_cast<const D::sfieldString *>(node)->value);
                break;
            case D::FT_CATEGORY:
                a.texts[p].append(static_cast<const D::sfieldCategory *>(node)->value);
                break;
            default:
                break;
            }
        }
    }
    return a;
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The calling thread's processor time: on a shared machine it follows the work itself, where the
// wall time also holds the waits for a free core.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The processor time of this process's children (the script process), in milliseconds: the
// ticks of every child found in /proc, each read from its own stat line.
double childrenCpuMs()
{
    double ms = 0.0;
    // Ticks per second, which sets the resolution: at 100 a tick is 10 ms, and 7 ticks count as 70
    // ms.
    const long tick = sysconf(_SC_CLK_TCK);
    // The kernel lists children under the thread that started them, so every thread's list has to
    // be read, not just the main one's.
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
            // A child may have ended since it was listed; it then adds nothing. The result
            // therefore covers live children only, and a difference of two calls is meaningful
            // while the same child runs through both.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The process name stands in parentheses and may itself hold spaces or parentheses, so
            // the split starts after the last one. Index 0 is then the state, the line's third
            // field, and 11 and 12 are fields 14 and 15: user and system ticks.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                ms += (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / tick;
        }
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Only the first size given is used.
    const int items = collectionSizes(argc, argv, {100000}).first();
    const int rounds = 7;

    D d(nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    build(d, items);
    out << items << " items x " << d.doc.docHeader.size() << " fields built in " << qint64(msSince(t)) << " ms\n";
    out.flush();

    CInterfaceScriptDB db(&d);
    // The script times its own loop and hands the milliseconds to DB.outRes, which makes them
    // runScript's return value. The closing s is the script's last expression, which lastValueText
    // reports.
    const QString loop = QStringLiteral("var t0 = Date.now(), s = 0;"
                                        "for (var i = 0; i < db_total; ++i) s += DB.getItemNumber('k1', i);"
                                        "DB.outRes(Date.now() - t0); s");

    QJSEngine plain;
    StoredNumber stored;
    plain.globalObject().setProperty("DB", plain.newQObject(&stored));
    plain.globalObject().setProperty("db_total", items);
    // StoredNumber has no outRes, so here the elapsed time is the last expression, which
    // evaluate() returns. The loop itself is the same text.
    const QString plainLoop = QStringLiteral("var t0 = Date.now(), s = 0;"
                                             "for (var i = 0; i < db_total; ++i) s += DB.getItemNumber('k1', i);"
                                             "Date.now() - t0");

    QVector<double> bare, script, bareWall, scriptWall, readLoop, storedLoop, refreshCpu, refreshChild, refreshWall;
    // Keeps the last round's result for the check after the loop; the collection does not change
    // between rounds, so any round's would do.
    Aggregates reference;
    for (int round = 0; round < rounds; ++round) {
        double cpu = cpuMs();
        t.restart();
        reference = barePass(d);
        bareWall << msSince(t);
        bare << cpuMs() - cpu;

        bool error = false;
        cpu = cpuMs();
        t.restart();
        const double total = db.runScript(QStringLiteral("DB.outRes(db_total)"), &error, nullptr);
        scriptWall << msSince(t);
        script << cpuMs() - cpu;
        // A run that failed or saw only part of the collection would give a misleadingly short
        // time, so it ends the benchmark.
        if (error || total != items) {
            out << "the script failed: " << db.lastValueText() << "\n";
            return 1;
        }

        // What a statistic's Refresh costs with this loop as its Script data set: the whole
        // run, on the program's thread and in the script process.
        cpu = cpuMs();
        const double child = childrenCpuMs();
        t.restart();
        // The value stored is the loop's own time, while the clocks around the call take in the
        // whole run. On an error the program stops below, before the value can reach a median.
        readLoop << db.runScript(loop, &error, nullptr);
        refreshWall << msSince(t);
        refreshCpu << cpuMs() - cpu;
        refreshChild << childrenCpuMs() - child;
        if (error) {
            out << "the reading loop failed: " << db.lastValueText() << "\n";
            return 1;
        }
        storedLoop << plain.evaluate(plainLoop).toNumber();
    }

    // The run's globals hold what the bare pass computed.
    for (int p : {1, 2, 3, 0, 4, 6}) {
        bool error = false;
        const QString key = d.doc.docHeader.at(p).key;
        // The aggregate of field k1 is the script global f_k1. A numeric one comes back through
        // outRes; for a text outRes gets -1 and the text itself is read from lastValueText, which
        // is why the script ends with the bare name.
        const double v = db.runScript(QStringLiteral("DB.outRes(typeof f_%1 === 'number' ? f_%1 : -1); f_%1").arg(key),
                                      &error, nullptr);
        // An empty reference text marks a numeric field, since each text field checked here has
        // some text in item 0.
        const bool same =
            reference.texts.at(p).isEmpty() ? v == reference.sums.at(p) : db.lastValueText() == reference.texts.at(p);
        if (error || !same) {
            out << "field " << key << " differs from the bare pass\n";
            return 1;
        }
    }

    const double bareMs = median(bare), scriptMs = median(script);
    const double readMs = median(readLoop), storedMs = median(storedLoop);
    // Date.now() counts whole milliseconds, so a small collection can time the stored loop at 0.
    // The floor of 1 ms avoids dividing by that: 12 ms against 0 gives 12x.
    const double scriptRatio = scriptMs / bareMs, readRatio = readMs / qMax(1.0, storedMs);
    // The script ratio compares this thread's processor time only; work in the script process
    // shows up just in the last figures. Their total adds two medians, which may come from
    // different rounds.
    out << "median of " << rounds << " rounds (processor time of the thread; wall time in brackets):\n"
        << "  bare C++ aggregates: " << bareMs << " ms (" << median(bareWall) << " ms)\n"
        << "  runScript(\"DB.outRes(db_total)\"): " << scriptMs << " ms (" << median(scriptWall) << " ms), "
        << scriptRatio << "x (target 1.5x: " << (scriptRatio <= 1.5 ? "met" : "not met") << ")\n"
        << "  loops timed by the script itself (wall time):\n"
        << "  " << items << " getItemNumber calls: " << readMs << " ms\n"
        << "  " << items << " calls returning a stored number: " << storedMs << " ms\n"
        << "  ratio " << readRatio << "x (target 2x: " << (readRatio <= 2.0 ? "met" : "not met") << ")\n"
        << "  the reading loop's whole run, as a statistic's Refresh runs it: " << median(refreshCpu)
        << " ms on the program's thread + " << median(refreshChild) << " ms in the script process = "
        << median(refreshCpu) + median(refreshChild) << " ms (" << median(refreshWall) << " ms wall)\n";
    // A missed target is only printed. The exit code is 1 for a failed script or an aggregate that
    // differs, not for slowness.
    return 0;
}

#include "bench_scriptdb.moc"
