// Saves and loads a stamp-like collection (30 fields of mixed types, 100,000 records) and
// compares both with a bare QDataStream walk over the same bytes that builds no records.
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "ProcessMemory.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QLoggingCategory>
#include <QProcess>

#include <climits>
#include <ctime>

using D = CDataFile;

namespace {

constexpr int kRecords = 100000;

const QList<int> kTypes = {
    D::FT_STRING, D::FT_STRING,  D::FT_CATEGORY, D::FT_CATEGORY, D::FT_DATE,     D::FT_NUMBER,
    D::FT_NUMBER, D::FT_INTEGER, D::FT_TEXT,     D::FT_TAGS,     D::FT_IMAGELIST, D::FT_ICON,
    D::FT_RATING, D::FT_STRING,  D::FT_FIXEDCATEGORY, D::FT_STRING, D::FT_NUMBER, D::FT_AUTHORS,
    D::FT_TIME,   D::FT_LOCATION, D::FT_FORMULA, D::FT_STRING,  D::FT_CATEGORY, D::FT_INTEGER,
    D::FT_DATE,   D::FT_TEXT,    D::FT_STRING,   D::FT_NUMBER,  D::FT_CATEGORY, D::FT_STRING};

void buildCollection(D &d, const QString &formula)
{
    d.doc.docName = QStringLiteral("Stamps");
    d.doc.cfuid = QStringLiteral("bench-1");
    for (int i = 0; i < kTypes.size(); ++i) {
        D::sheaderdata h;
        h.type = kTypes.at(i);
        h.key = QStringLiteral("f%1").arg(i);
        h.caption = QStringLiteral("Field %1").arg(i);
        d.doc.docHeader.append(h);
    }
    d.initRecordFields(d.doc.templateRecord);
    const QStringList countries = {QStringLiteral("Österreich"), QStringLiteral("Deutschland"), QStringLiteral("France"),
                                   QStringLiteral("España"), QStringLiteral("Česko")};
    for (int n = 0; n < kRecords; ++n) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        for (int i = 0; i < kTypes.size(); ++i) {
            const int t = kTypes.at(i);
            switch (t) {
            case D::FT_STRING: r->setStringValue(i, QStringLiteral("Stamp %1 / %2").arg(n).arg(i), t); break;
            case D::FT_TEXT: r->setStringValue(i, QStringLiteral("Perforation 14, watermark %1, a longer note").arg(n), t); break;
            case D::FT_CATEGORY:
            case D::FT_FIXEDCATEGORY: r->setStringValue(i, countries.at((n + i) % countries.size()), t); break;
            case D::FT_NUMBER: r->setNumberValue(i, n * 0.25 + i); break;
            case D::FT_INTEGER:
            case D::FT_RATING:
            case D::FT_TIME: r->setIntValue(i, n % 5 + 1, t); break;
            case D::FT_DATE: r->setDateValue(i, D::sfieldDate::pack(1900 + n % 120, 1 + n % 12, 1 + n % 28)); break;
            case D::FT_TAGS: r->setTags(i, {n % 7, n % 11}); break;
            case D::FT_AUTHORS: r->setAuthors(i, {QStringLiteral("Kim")}); break;
            case D::FT_ICON: r->setIconUid(i, n); break;
            case D::FT_LOCATION: r->setLocation(i, 48.2, 16.37); break;
            case D::FT_FORMULA: r->setFormulaField(i, D::sfieldFormula(n, QString(), QString(), formula, 0, QString(), QString())); break;
            default: break;
            }
        }
        r->uid = quint64(n) + 1;
        d.doc.records.append(r);
    }
}

// Reads every item of the file into locals, as the reader's layout says, building nothing.
qint64 bareWalk(QDataStream &s, const QList<int> &types)
{
    s.setVersion(12);
    qint64 sink = 0;
    quint32 len;
    char magic[27];
    qint32 i32;
    QString str;
    QImage img;
    QStringList list;
    QList<QByteArray> arrays;
    QMap<QString, QString> map;
    quint32 u32;
    quint8 u8;
    bool flag;
    s >> len;
    s.readRawData(magic, 27);
    s >> i32 >> str >> str >> i32 >> str >> i32 >> i32 >> img;
    qint32 defs;
    s >> defs >> list >> list >> arrays >> map >> list >> u32 >> u8 >> str >> i32 >> i32 >> flag;
    for (int d = 0; d < defs; ++d) {
        s >> i32 >> str >> str >> str >> list;
        for (int k = 5; k <= 21; ++k)
            s >> i32;
        s >> str >> map;
        qint8 align;
        s >> align;
    }
    qint32 forms;
    s >> forms;
    for (int f = 0; f < forms; ++f) {
        QIcon icon;
        s >> str >> icon;
    }
    qint32 records, slotCount;
    s >> records >> slotCount;
    for (int r = 0; r <= records; ++r) {
        QDateTime when;
        quint64 uid;
        s >> when >> uid;
        for (int t : types) {
            double dbl;
            qint64 i64;
            switch (t) {
            case D::FT_NUMBER: s >> dbl; sink += qint64(dbl); break;
            case D::FT_STRING:
            case D::FT_TEXT:
            case D::FT_CATEGORY:
            case D::FT_FIXEDCATEGORY: s >> str; sink += str.size(); break;
            case D::FT_IMAGELIST: {
                qint32 n;
                s >> n;
                for (int k = 0; k < n; ++k)
                    s >> i32 >> str;
                break;
            }
            case D::FT_TAGS:
            case D::FT_AUTHORS: {
                qint32 n;
                s >> n;
                for (int k = 0; k < n; ++k) {
                    if (t == D::FT_TAGS)
                        s >> i32;
                    else
                        s >> str;
                }
                break;
            }
            case D::FT_ICON: s >> i32 >> i64; break;
            case D::FT_FORMULA: s >> dbl >> str >> str >> i32 >> str; break;
            case D::FT_LOCATION: s >> dbl >> dbl; break;
            default: s >> i32; sink += i32; break;
            }
        }
    }
    qint32 filters;
    s >> filters >> i32 >> str >> i32 >> i32 >> str >> str >> i32 >> i32;
    return s.status() == QDataStream::Ok ? sink : -1;
}

// CPU time of the calling thread, and of all threads of the process, in milliseconds: the
// machine may be busy with other work, and a load reads its records on several threads.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// How a reading process loads the file.
struct ReadMode
{
    QString name;
    QString option;            // for the reading process
    bool onCallingThread = false; // every record read by the thread that loads (as on one core)
    bool formulaLines = false; // the formulas' signature lines on the debug stream (to /dev/null)
};

// The reading half, in a process of its own so that it starts, like the program, on a fresh
// heap and its peak memory is the load's own. Prints "RESULT walkMs walkCpu loadMs loadCpu
// loadMainCpu peakMiB" last.
int readFile(const QString &folder, const QString &path, const ReadMode &mode, QTextStream &out)
{
    if (!mode.formulaLines)
        QLoggingCategory::setFilterRules(QStringLiteral("zt.storage.debug=false\nzt.formula.debug=false"));
    if (mode.onCallingThread)
        D::parallelReadMinRecords = INT_MAX;
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    QElapsedTimer t;

    // Best of three for the walk, so that a cold page cache does not flatter the load.
    qint64 walkMs = -1;
    double walkCpu = -1;
    for (int round = 0; round < 3; ++round) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDataStream s(&file);
        const double c0 = threadCpuMs();
        t.start();
        const qint64 sink = bareWalk(s, kTypes);
        const qint64 ms = t.elapsed();
        const double cpu = threadCpuMs() - c0;
        if (sink < 0)
            out << "walk failed\n";
        if (walkMs < 0 || ms < walkMs)
            walkMs = ms;
        if (walkCpu < 0 || cpu < walkCpu)
            walkCpu = cpu;
    }

    D d(&store, &settings);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QDataStream s(&file);
    const double c0 = threadCpuMs();
    const double p0 = processCpuMs();
    t.start();
    const int result = d.load(s, folder, path, nullptr);
    const qint64 loadMs = t.elapsed();
    const double loadMainCpu = threadCpuMs() - c0;
    const double loadCpu = processCpuMs() - p0;
    const qint64 peakMiB = ProcessMemory::residentMiB().second;
    if (result != D::LOAD_OK || d.doc.records.size() != kRecords)
        out << "load failed: " << result << ", " << d.doc.records.size() << " records\n";
    out << "RESULT " << walkMs << " " << walkCpu << " " << loadMs << " " << loadCpu << " " << loadMainCpu << " "
        << peakMiB << "\n";
    return result == D::LOAD_OK ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // The image store logs every thumbnail request; 100,000 lines on the terminal would be
    // timed along with the load.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.storage.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--read")) {
        ReadMode mode;
        mode.onCallingThread = args.contains(QLatin1String("--calling-thread"));
        mode.formulaLines = args.contains(QLatin1String("--formula-lines"));
        return readFile(args.at(2), args.at(3), mode, out);
    }

    QTemporaryDir dir;
    // ZT_BENCH_KEEP names a folder that keeps the file, so that a profiler can run the
    // reading half again: bench_fileformat --read FOLDER/ FOLDER/bench.znt
    const QString keep = qEnvironmentVariable("ZT_BENCH_KEEP");
    const QString folder = (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/');
    const QString path = folder + QStringLiteral("bench.znt");
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    D d(&store, &settings);
    // The Formula field's script: field 5 (a Number) doubled, or the one given.
    const QString formula = args.size() == 2 ? args.at(1) : QStringLiteral("f_f5 * 2");
    buildCollection(d, formula);
    out << "built " << kRecords << " records of " << kTypes.size() << " fields, formula \"" << formula << "\"\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QDataStream s(&file);
    QElapsedTimer t;
    const double c0 = threadCpuMs();
    t.start();
    d.save(s, folder, path, false, true);
    file.close();
    const qint64 saveMs = t.elapsed();
    const double saveCpu = threadCpuMs() - c0;
    out << "save: " << saveMs << " ms (cpu " << qRound(saveCpu) << " ms), " << QFileInfo(path).size() / 1024
        << " KiB\n";
    out.flush();

    const QList<ReadMode> modes = {
        {QStringLiteral("load"), QString(), false, false},
        {QStringLiteral("load on the calling thread alone"), QStringLiteral("--calling-thread"), true, false},
        {QStringLiteral("load with the formulas' debug lines"), QStringLiteral("--formula-lines"), false, true},
    };
    int failed = 0;
    double firstWalkMs = 0;
    for (const ReadMode &mode : modes) {
        QProcess reader;
        QStringList readerArgs = {QStringLiteral("--read"), folder, path};
        if (!mode.option.isEmpty())
            readerArgs << mode.option;
        // The debug lines go nowhere, as in a program started without a terminal.
        reader.setStandardErrorFile(QProcess::nullDevice());
        reader.start(app.applicationFilePath(), readerArgs);
        reader.waitForFinished(-1);
        failed += reader.exitCode() != 0 ? 1 : 0;
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("RESULT "))) {
                out << line << "\n";
                continue;
            }
            const QStringList v = line.split(QLatin1Char(' '));
            const double walkMs = qMax(1.0, v.value(1).toDouble());
            const double walkCpu = qMax(1.0, v.value(2).toDouble());
            const double loadMs = v.value(3).toDouble();
            const double loadCpu = v.value(4).toDouble();
            const double mainCpu = v.value(5).toDouble();
            if (firstWalkMs == 0) {
                firstWalkMs = walkMs;
                out << "save / walk: " << QString::number(saveMs / walkMs, 'f', 2) << " (target 2)\n";
            }
            out << "bare QDataStream walk: " << walkMs << " ms (cpu " << qRound(walkCpu) << " ms)\n";
            out << mode.name << ": " << loadMs << " ms (cpu " << qRound(loadCpu) << " ms in all threads, "
                << qRound(mainCpu) << " ms on the calling thread); peak " << v.value(6) << " MiB\n";
            out << mode.name << " / walk: " << QString::number(loadMs / walkMs, 'f', 2) << " (target 3)\n";
        }
        out.flush();
    }
    return failed;
}
