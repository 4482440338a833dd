// Exports a generated collection through the controller's CSV export (options dialog and file
// chooser answered by the modal seam, progress window shown) and sets the time against a bare
// QTextStream write of the same text with the same codec, measured in the same run. Then imports
// that file again through the controller's CSV import into the same collection emptied, timing its
// stages apart (read and parse, items built and appended, views refilled, icons rebuilt) against a
// bare QTextStream read of the same file with the same codec.
#include "AweasomeComboBox.h"
#include "BenchSupport.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "ProcessMemory.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

using D = CDataFile;
using GridBench::Clock;

namespace {

const int kRounds = 3;
// Applied to the medians of processor time, not wall time: a bare write of 40 ms allows an export
// of 120 ms.
const double kTarget = 3.0;
// The import: reading and parsing within 3 times a bare read, the items built within 10 times.
const double kParseTarget = 3.0;
// Building has a wider limit than parsing, though both are set against the same bare read: at 40
// ms it allows 400 ms for building and 120 ms for parsing.
const double kBuildTarget = 10.0;

// Every field type but pictures and the types that export nothing: twelve fields.
const QList<int> kTypes{D::FT_NUMBER,        D::FT_INTEGER, D::FT_DATE,   D::FT_STRING,  D::FT_TEXT,     D::FT_CATEGORY,
                        D::FT_FIXEDCATEGORY, D::FT_TAGS,    D::FT_RATING, D::FT_FORMULA, D::FT_LOCATION, D::FT_TIME};

// Fills the collection with one field for each entry of kTypes, so index i names both the type and
// the record's field. A type added to kTypes needs a case in the switch, or its field gets no
// value here.
void buildCollection(D &d, int count)
{
    makeListedCollection(d, kTypes);
    // The last word is the one with a character outside ASCII: its u with two dots takes two bytes
    // in UTF-8 and one in Windows-1252, so the two codecs give files of different bytes while both
    // can hold the text.
    const QStringList words{
        "Penny", "Black",       "Inverted", "Jenny", "Mauritius", "Post",     "Office",
        "Blue",  "Treskilling", "Yellow",   "Basel", "Dove",      "Hawaiian", QString::fromUtf8("Zürich")};
    // The seed is local and starts again on each call, so the collection built for the import
    // rounds repeats the values of the one used for the export rounds.
    quint32 seed = 4711;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto word = [&]() { return words.at(int(next() % words.size())); };
    for (int n = 0; n < count; ++n) {
        D::slinedata *r = appendRecord(d);
        for (int i = 0; i < kTypes.size(); ++i) {
            switch (kTypes.at(i)) {
            case D::FT_NUMBER:
                r->setNumberValue(i, double(next() % 1000000) / 100.0);
                break;
            case D::FT_INTEGER:
                r->setIntValue(i, int(next() % 5000), D::FT_INTEGER);
                break;
            case D::FT_DATE:
                // Year, month and day are packed into one integer as year * 65536 + month * 256 +
                // day: 17 May 1900 is 124519697. Days stop at 28, so each draw is a real date in
                // whichever month comes up.
                r->setDateValue(i, ((1840 + int(next() % 180)) << 16) | ((1 + int(next() % 12)) << 8)
                                       | (1 + int(next() % 28)));
                break;
            case D::FT_STRING:
                // The second word stands in double quotes, as in Penny "Black" No. 512, so the CSV
                // has quote characters inside a value to carry out and back.
                r->setStringValue(
                    i, word() + QStringLiteral(" \"") + word() + QStringLiteral("\" No. %1").arg(next() % 100000),
                    D::FT_STRING);
                break;
            case D::FT_TEXT:
                // The line break sits inside the value, so one record can span two lines of the
                // file and counting lines would not count records.
                r->setStringValue(i, word() + QLatin1Char(' ') + word() + QStringLiteral("\r\n") + word(), D::FT_TEXT);
                break;
            case D::FT_CATEGORY:
                r->setCategoryValue(i, word());
                break;
            case D::FT_FIXEDCATEGORY:
                r->setFixedCategoryValue(i, word());
                break;
            case D::FT_TAGS:
                // The two tag numbers come from 0 to 2 and agree in about one record in three, so
                // both one and two different tags occur.
                r->setTags(i, {int(next() % 3), int(next() % 3)});
                break;
            case D::FT_RATING:
                r->setRatingValue(i, int(next() % 6));
                break;
            case D::FT_FORMULA: {
                // The field is fetched whole, given a new value and put back, so whatever else the
                // structure holds stays as it was.
                D::sfieldFormula f = r->formulaField(i);
                f.value = double(next() % 1000) / 10.0;
                r->setFormulaField(i, f);
                break;
            }
            case D::FT_LOCATION:
                // The first number stays below 90 and the second below 180, within the ranges of
                // latitude and longitude.
                r->setLocation(i, double(next() % 9000) / 100.0, double(next() % 18000) / 100.0);
                break;
            case D::FT_TIME:
                // Packed like the date, with the hour above the minute and the lowest byte left at
                // 0: 14:30 is 14 * 65536 + 30 * 256 = 925184.
                r->setTimeValue(i, (int(next() % 24) << 16) | (int(next() % 60) << 8));
                break;
            default:
                break;
            }
        }
    }
    d.updateDocumentState();
}

// The least the same file takes: the whole text through a QTextStream with the codec.
void bareWrite(const QString &path, const QString &text, const char *codec)
{
    QFile file(path);
    // Opened without QIODevice::Text, so line ends go out as they stand in the text; a translation
    // could break the byte comparison with the export.
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    // The codec must be set before the first write, since the stream would otherwise encode with
    // the locale's codec.
    out.setCodec(codec);
    out << text;
    out.flush();
}

// For comparison only: the text encoded in one call and written in one piece, without a stream.
void encodedWrite(const QString &path, const QString &text, const char *codec)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // IgnoreHeader keeps the UTF-8 codec from putting a byte order mark in front, which it would
    // do with a default state.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    file.write(QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state));
}

// The least reading the same file takes: the whole text through a QTextStream with the codec.
int bareRead(const QString &path, const char *codec)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QTextStream in(&file);
    in.setCodec(codec);
    // The size counts UTF-16 units, not bytes, so it can be smaller than the file; main calls this
    // for its time and ignores the result.
    return in.readAll().size();
}

// Empties the collection of its items, keeping its fields and template.
void removeItems(CCollector &collector)
{
    QList<int> all;
    for (int i = 0; i < collector.datafile->doc.records.size(); ++i)
        all << i;
    // The store is told first, while the row numbers in the list still belong to existing records;
    // both calls get the same numbers.
    collector.m_pStorage->removeItems(all);
    collector.datafile->removeRecords(all);
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    QTemporaryDir dir;
    // The handler below holds this by reference and reads it when the dialog opens, so the loops
    // set it before they call an export or import.
    QString codecName;
    const QString target = dir.filePath(QStringLiteral("export.csv"));
    // Answers the commands' dialogs in place of a user. It captures locals of main by reference,
    // so it may stay installed only while they live; the end of main replaces it with an empty
    // handler.
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
            // Entries are looked up by their data, not their position, so the order of the lists
            // does not matter. Both choices must be made before OnOk accepts them.
            win->body->encodingCombo->setCurrentIndex(win->body->encodingCombo->findData(codecName));
            win->body->delimiterCombo->setCurrentIndex(win->body->delimiterCombo->findData(QStringLiteral(",")));
            win->body->OnOk();
        } else if (r.kind == QLatin1String("saveFile") || r.kind == QLatin1String("openFile")) {
            // Saving and opening get the same path, so an import reads what the last export wrote,
            // and each export replaces the file before it.
            a.path = target;
        }
        // Other requests, such as the import's message, are marked as answered and carry no path.
        return a;
    });

    bool met = true;
    out << "CSV export: OnExportCSV (options and file answered, progress window shown) against a bare QTextStream "
        << "write of the same text with the same codec, " << kTypes.size() << " fields, median of " << kRounds
        << " rounds, rounds interleaved\n";
    // Keeps one size and codec's results until the imports are all done and the table is printed.
    // It is filled by position in braces, so its members and that list must keep the same order.
    struct ImportFigures
    {
        int count;
        QString codec;
        // The five stage figures are medians of thread processor time and wall is a median of
        // elapsed time, all in milliseconds; gap is the longest wait of all the rounds.
        double bare, parse, build, views, icons, wall, gap;
        int imported;
        // In MiB: before is taken from the last round, peak is the highest of the rounds.
        qint64 before, peak;
    };
    QList<ImportFigures> imports;
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.datafile->setCurrentFolder(dir.path());
        for (const char *codec : {"UTF-8", "Windows-1252"}) {
            codecName = QString::fromLatin1(codec);
            QVector<double> exportCpu, exportWall, bareCpu, bareWall, encodedCpu;
            qint64 bytes = 0;
            bool sameBytes = true;
            for (int round = 0; round < kRounds; ++round) {
                Clock t;
                t.start();
                collector.OnExportCSV();
                exportWall << t.wallMs();
                exportCpu << t.cpuElapsedMs();
                // Read back after the export's times are taken, so the reading is not charged to
                // it. These bytes give both the text for the bare write and the contents its file
                // must match.
                QFile written(target);
                written.open(QIODevice::ReadOnly);
                const QByteArray exported = written.readAll();
                written.close();
                bytes = exported.size();
                // Decoding with the export's own codec gives bareWrite the same characters, so
                // both writers encode equal text and their files can be compared byte for byte.
                const QString text = QTextCodec::codecForName(codec)->toUnicode(exported);
                const QString barePath = dir.filePath(QStringLiteral("bare.csv"));
                t.start();
                bareWrite(barePath, text, codec);
                bareWall << t.wallMs();
                bareCpu << t.cpuElapsedMs();
                t.start();
                encodedWrite(dir.filePath(QStringLiteral("encoded.csv")), text, codec);
                encodedCpu << t.cpuElapsedMs();
                QFile bare(barePath);
                bare.open(QIODevice::ReadOnly);
                // One differing round settles it for this size and codec: once false, the flag
                // stays false and later files are no longer read.
                sameBytes = sameBytes && bare.readAll() == exported;
            }
            const double e = median(exportCpu), b = median(bareCpu);
            // The size is tested because an export that wrote nothing would match an equally empty
            // bare file. With a bare median of 50 ms, an export of 140 ms is within the limit of
            // 150 and one of 160 is not.
            const bool ok = e <= kTarget * b && sameBytes && bytes > 0;
            met = met && ok;
            // Each arg call fills the lowest number still left, so the calls must follow the order
            // of the numbers, through both lines of the text.
            out << QStringLiteral("%1 items, %2: %3 MB | cpu: bare write %4 ms | export %5 ms = %6x (target %7x) | "
                                  "wall: bare %8 ms | export %9 ms = %10x | same bytes: %11 | %12\n"
                                  "  (one fromUnicode call and one QFile::write of the whole text: cpu %13 ms)\n")
                       .arg(count)
                       .arg(codecName)
                       .arg(double(bytes) / 1e6, 0, 'f', 1)
                       .arg(b, 0, 'f', 1)
                       .arg(e, 0, 'f', 1)
                       .arg(e / b, 0, 'f', 2)
                       .arg(kTarget)
                       .arg(median(bareWall), 0, 'f', 1)
                       .arg(median(exportWall), 0, 'f', 1)
                       .arg(median(exportWall) / median(bareWall), 0, 'f', 2)
                       .arg(sameBytes ? QStringLiteral("yes") : QStringLiteral("NO"))
                       .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"))
                       .arg(median(encodedCpu), 0, 'f', 1);
            out.flush();
        }
    }

    // The imports, after every export: what the exports measured is not changed by them.
    for (int count : qAsConst(sizes)) {
        for (const char *codec : {"UTF-8", "Windows-1252"}) {
            codecName = QString::fromLatin1(codec);
            // Built anew for each codec, because the rounds of the previous one leave imported
            // items in the collection instead of the generated ones.
            buildCollection(*collector.datafile, count);
            collector.datafile->setCurrentFolder(dir.path());
            // Not timed: it only provides the file that the rounds below read.
            collector.OnExportCSV();
            // The file, read back into the same collection emptied.
            QVector<double> bareCpuRead, parseCpu, buildCpu, viewsCpu, iconsCpu, importWall;
            int imported = 0;
            double longestGap = 0;
            qint64 before = 0, peak = 0;
            for (int round = 0; round < kRounds; ++round) {
                // Done before the clock starts. Without it a second import would add to the first,
                // leaving 200000 records where 100000 are expected.
                removeItems(collector);
                Clock t;
                t.start();
                bareRead(target, codec);
                bareCpuRead << t.cpuElapsedMs();
                QMap<int, double> at;
                // With no receiver object the lambda runs inside the emitting call, so each
                // reading is taken as the stage ends. It uses t by reference and so counts from
                // the restart just before the import, not from the bare read.
                const QMetaObject::Connection stages = QObject::connect(
                    &collector, &CCollector::csvImportStageEnded, [&](int stage) { at.insert(stage, t.cpuElapsedMs()); });
                before = ProcessMemory::residentMiB().first;
                // Starts the peak afresh, so that the figure read after the import does not
                // include a higher one from an earlier round or from the exports.
                ProcessMemory::resetPeak();
                EventLoopGap gap;
                t.start();
                gap.start();
                collector.OnImportCSV();
                // The maximum is kept instead of a median, so a single long stall in one round
                // still shows.
                longestGap = qMax(longestGap, gap.stopMs());
                importWall << t.wallMs();
                peak = qMax(peak, ProcessMemory::residentMiB().second);
                // The lambda refers to at and t, which end with this round; left connected, the
                // next import would call it with references to objects that are gone.
                QObject::disconnect(stages);
                // The readings run on from the start, so a stage is the difference of two: chosen
                // at 5 ms, parsed at 125 and built at 925 give 120 for parsing and 800 for
                // building. What comes before the file is chosen, the options dialog included, is
                // in none of the stages. A stage that was not signalled reads as 0.
                parseCpu << at.value(CCollector::CsvFileParsed) - at.value(CCollector::CsvFileChosen);
                buildCpu << at.value(CCollector::CsvItemsBuilt) - at.value(CCollector::CsvFileParsed);
                viewsCpu << at.value(CCollector::CsvViewsRefreshed) - at.value(CCollector::CsvItemsBuilt);
                iconsCpu << at.value(CCollector::CsvIconsRebuilt) - at.value(CCollector::CsvViewsRefreshed);
                imported = collector.datafile->doc.records.size();
            }
            imports << ImportFigures{count,
                                     codecName,
                                     median(bareCpuRead),
                                     median(parseCpu),
                                     median(buildCpu),
                                     median(viewsCpu),
                                     median(iconsCpu),
                                     median(importWall),
                                     longestGap,
                                     imported,
                                     before,
                                     peak};
        }
    }

    out << "\nCSV import: OnImportCSV of the file just exported into the same collection emptied (options, file "
        << "and message answered, progress window shown) against a bare QTextStream read of the same file with the "
        << "same codec, thread CPU time, median of " << kRounds << " rounds\n";
    for (const ImportFigures &f : qAsConst(imports)) {
        // Views and icons are reported without a limit. The item count matters as much as the
        // times, since an import that stopped early would look fast.
        const bool ok = f.parse <= kParseTarget * f.bare && f.build <= kBuildTarget * f.bare && f.imported == f.count;
        met = met && ok;
        out << QStringLiteral("%1 rows, %2: bare read %3 ms | read and parse %4 ms = %5x (target %6x) | "
                              "build and append %7 ms = %8x (target %9x) | views %10 ms | icons %11 ms | "
                              "whole command (wall) %12 ms | items %13 | %14\n"
                              "  longest the event loop did not turn %15 ms | memory before %16 MiB, peak %17 MiB\n")
                   .arg(f.count)
                   .arg(f.codec)
                   .arg(f.bare, 0, 'f', 1)
                   .arg(f.parse, 0, 'f', 1)
                   .arg(f.parse / f.bare, 0, 'f', 2)
                   .arg(kParseTarget)
                   .arg(f.build, 0, 'f', 1)
                   .arg(f.build / f.bare, 0, 'f', 2)
                   .arg(kBuildTarget)
                   .arg(f.views, 0, 'f', 1)
                   .arg(f.icons, 0, 'f', 1)
                   .arg(f.wall, 0, 'f', 1)
                   .arg(f.imported)
                   .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"))
                   .arg(f.gap, 0, 'f', 1)
                   .arg(f.before)
                   .arg(f.peak);
    }
    out.flush();
    // The seam must not keep a handler that refers to main's locals: dir and codecName are
    // destroyed before the collector, which was made earlier.
    ModalSeam::install(ModalSeam::Handler());
    return met ? 0 : 1;
}
