// Recalculating Formula fields as a collection is read, and the raw cost of one
// time-limited evaluation.
#include "CDataFile.h"
#include "CFormulaEngine.h"
#include "CProgressDialog.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTextStream>

#include <unistd.h>

#include <numeric>

using D = CDataFile;

namespace {

// Peak resident memory in kB of this process and of its children (the script process).
qint64 peakKb(const QString &statusPath)
{
    QFile f(statusPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Processor time in ms of this process's threads, and of its children (the script process),
// from their statistics: user and system time.
qint64 cpuMsOf(const QString &statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    static const long ticks = sysconf(_SC_CLK_TCK);
    return fields.size() > 12 && ticks > 0 ? (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticks : 0;
}

// The ids of this process's children (the script process).
QStringList childPids()
{
    QStringList children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children << pid;
    }
    return children;
}

qint64 childrenCpuMs()
{
    qint64 sum = 0;
    for (const QString &pid : childPids())
        sum += cpuMsOf("/proc/" + pid + "/stat");
    return sum;
}

// Processor time since `start`: this process's and its children's, as "(cpu X + Y ms)".
struct CpuMark
{
    qint64 self = cpuMsOf("/proc/self/stat");
    qint64 children = childrenCpuMs();
    QString since() const
    {
        return QString(" (cpu %1 + %2 ms)").arg(cpuMsOf("/proc/self/stat") - self).arg(childrenCpuMs() - children);
    }
};

qint64 childrenPeakKb()
{
    qint64 sum = 0;
    for (const QString &pid : childPids())
        sum += peakKb("/proc/" + pid + "/status");
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    // Every evaluation writes a line to the debug stream; the figures leave that out.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
    QTextStream out(stdout);

    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    D d(nullptr, nullptr);
    const QList<int> types{D::FT_NUMBER, D::FT_INTEGER, D::FT_STRING, D::FT_DATE, D::FT_FORMULA, D::FT_FORMULA};
    for (int i = 0; i < types.size(); ++i) {
        D::sheaderdata h;
        h.type = types.at(i);
        h.key = QStringLiteral("f%1").arg(i);
        d.doc.docHeader.append(h);
    }
    for (int i = 0; i < records; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        r->setNumberValue(0, i * 1.5);
        r->setIntValue(1, i, D::FT_INTEGER);
        r->setStringValue(2, QString::number(i), D::FT_STRING);
        r->setFormulaScript(4, "f_f0 * f_f1");
        r->setFormulaScript(5, "f_f3.getFullYear() + f_f2");
        d.doc.records.append(r);
    }
    d.updateDocumentState();

    // The first script is arithmetic and computed without the engine; the second needs it.
    // Then the same with every script run in the engine.
    QElapsedTimer t;
    for (bool native : {true, false}) {
        d.formulaEngine().nativeFormulas = native;
        t.start();
        for (D::slinedata *r : d.doc.records)
            d.calcFormula(r, r->id);
        const qint64 recalcMs = t.elapsed();
        out << "recalculate 2 Formula fields of " << records << " records"
            << (native ? "" : ", both in the engine") << ": " << recalcMs << " ms ("
            << double(recalcMs) * 1000.0 / (records * 2) << " us per field)\n";
    }
    d.formulaEngine().nativeFormulas = true;

    // Every record's formulas as one recalculation, and as a load of the saved collection.
    t.restart();
    CpuMark all;
    d.calcAllFormulas();
    out << "recalculate all (one pass): " << t.elapsed() << " ms" << all.since() << "\n";
    // The same pass as the program's window runs it: in parts of about 50 ms, each under an
    // action of its own, a turn between them (here one that only counts).
    {
        QVector<int> all(records);
        std::iota(all.begin(), all.end(), 0);
        int turns = 0;
        t.restart();
        CpuMark inTurns;
        d.formulaEngine().recalculate(all, CFormulaEngine::Recalc::Every, [&turns](int, int) {
            ++turns;
            return true;
        });
        out << "recalculate all in turns (as the window runs it): " << t.elapsed() << " ms" << inTurns.since() << ", "
            << turns << " turns\n";
    }
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/bench.znt";
        d.initRecordFields(d.doc.templateRecord);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream stream(&buffer);
            d.save(stream, dir.path() + "/", path, false, true);
        }
        D loaded(nullptr, nullptr);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream stream(&buffer);
        t.restart();
        CpuMark load;
        loaded.load(stream, dir.path() + "/", path);
        out << "load of " << loaded.doc.records.size() << " records with their formulas: " << t.elapsed() << " ms"
            << load.since() << "\n";
        // As the program opens it: with the open's progress window (not shown here), which
        // repaints as the records go by and lets the window answer between the formulas' parts.
        CProgressDialog progress;
        D opened(nullptr, nullptr);
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        QDataStream openStream(&again);
        t.restart();
        CpuMark open;
        opened.load(openStream, dir.path() + "/", path, &progress);
        out << "load with the open's progress window: " << t.elapsed() << " ms" << open.since() << "\n";
    }

    t.restart();
    CpuMark field;
    d.calcFormulaField("item_id * 2", "f0");
    const qint64 fieldMs = t.elapsed();
    out << "whole-field formula over " << records << " records: " << fieldMs << " ms" << field.since() << "\n";

    t.restart();
    const int n = 100000;
    QString script = "1 + 1";
    bool err = false;
    for (int i = 0; i < n; ++i)
        d.calcFormula(d.doc.records.first(), script, records, err, i, true, nullptr);
    out << "one short evaluation (time limit included): " << double(t.elapsed()) * 1000.0 / n << " us\n";

    t.restart();
    script = "while (true) {}";
    d.calcFormula(d.doc.records.first(), script, records, err, 0, true, nullptr);
    out << "an endless formula stopped after: " << t.elapsed() << " ms\n";
    out << "peak memory: this process " << peakKb("/proc/self/status") / 1024 << " MB, its children "
        << childrenPeakKb() / 1024 << " MB\n";
    return 0;
}
