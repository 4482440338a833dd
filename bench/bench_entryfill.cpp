// Fills the entry form with one item of a large collection, the Category lists gathered from
// every record on the way, and sets the time against a bare pass that collects the same
// Category values into a set, measured in the same run.
#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CStorage.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QTextStream>

#include <utility>

#include <utility>

using D = CDataFile;

namespace {

const int kFields = 30;
const int kRounds = 9;
const double kFillTarget = 1.5;
// Positions of the three Category fields among the 30.
const int kCategoryFields[3] = {4, 14, 24};
const int kDistinctValues = 400;

// 30 fields on one form, of the kinds a stamp collection has, three of them Categories whose
// items carry one of 400 values (and a few too long to be offered).
void buildCollection(D &d, int count)
{
    const int cycle[] = {D::FT_STRING, D::FT_NUMBER, D::FT_INTEGER, D::FT_DATE, D::FT_TEXT, D::FT_FIXEDCATEGORY,
                         D::FT_RATING, D::FT_LOCATION, D::FT_TIME, D::FT_STRING};
    d.doc.forms = {D::sForm{QStringLiteral("Stamp"), QIcon()}};
    for (int i = 0; i < kFields; ++i) {
        D::sheaderdata h;
        h.type = cycle[i % 10];
        for (int c : kCategoryFields)
            if (c == i)
                h.type = D::FT_CATEGORY;
        h.key = QStringLiteral("f%1").arg(i);
        h.caption = QStringLiteral("Field %1").arg(i);
        h.page = 1;
        h.titlePos = ((i * 4) << 8) | 1;
        h.titleSize = (2 << 8) | 10;
        h.editPos = ((i * 4) << 8) | 12;
        h.editSize = (3 << 8) | 30;
        if (h.type == D::FT_CATEGORY || h.type == D::FT_FIXEDCATEGORY)
            for (int v = 0; v < 20; ++v)
                h.values << QStringLiteral("Listed %1").arg(v);
        d.doc.docHeader.append(h);
    }
    d.initRecordFields(d.doc.templateRecord);
    quint32 seed = 4711;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const QString tooLong(140, QLatin1Char('z'));
    for (int n = 0; n < count; ++n) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        for (int i = 0; i < kFields; ++i) {
            const QString key = d.doc.docHeader.at(i).key;
            switch (d.doc.docHeader.at(i).type) {
            case D::FT_CATEGORY: {
                const quint32 pick = next() % (kDistinctValues + 1);
                r->setCategoryValue(i, pick == kDistinctValues ? tooLong : QStringLiteral("Country %1").arg(pick), key);
                break;
            }
            case D::FT_STRING:
                r->setStringValue(i, QStringLiteral("Item %1").arg(n), D::FT_STRING, key);
                break;
            case D::FT_NUMBER:
                r->setNumberValue(i, n * 0.25, key);
                break;
            default:
                break;
            }
        }
        d.doc.records.append(r);
    }
    d.updateDocumentState();
}

// The distinct values of each Category field.
QVector<QSet<QString>> barePass(const D &d)
{
    QVector<QSet<QString>> sets;
    for (int c : kCategoryFields) {
        const QString key = d.doc.docHeader.at(c).key;
        QSet<QString> values;
        for (const D::slinedata *r : d.doc.records)
            values.insert(r->stringValue(c, D::FT_CATEGORY, key));
        sets << values;
    }
    return sets;
}

// The form offers each field's listed values and the values of the items short enough.
bool choicesAsExpected(const D &d, CEntryDlg *form, const QVector<QSet<QString>> &sets)
{
    for (int k = 0; k < 3; ++k) {
        int offered = d.doc.docHeader.at(kCategoryFields[k]).values.size();
        for (const QString &v : sets.at(k))
            offered += v.size() >= 1 && v.size() <= CEntryDlg::longestOfferedCategory;
        bool found = false;
        for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets) {
            if (e.headerIndex != kCategoryFields[k])
                continue;
            auto *combo = qobject_cast<QComboBox *>(e.editor());
            found = combo && combo->count() == offered;
        }
        if (!found)
            return false;
    }
    return true;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    // The form holds web pages; without a display the web engine must not ask for a GPU.
    // (Running as root, its sandbox cannot start either.) The test suite sets the same.
    for (const auto &var : {std::make_pair("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"),
                            std::make_pair("QT_QUICK_BACKEND", "software"),
                            std::make_pair("QTWEBENGINE_DISABLE_SANDBOX", "1")}) {
        if (qEnvironmentVariableIsEmpty(var.first))
            qputenv(var.first, var.second);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {100000});
    CAppSettings settings;
    CStorage storage(nullptr, CStorage::sImageSettings());
    bool met = true;
    bool filled = true;
    out << "entry form: first fill of a freshly built form (updateLayout) against a bare pass collecting the "
        << "three Category fields' values into sets, median of " << kRounds << " rounds, rounds interleaved\n";
    for (int count : qAsConst(sizes)) {
        D d(&storage, &settings);
        buildCollection(d, count);
        QVector<double> fill, bare;
        int distinct = 0;
        QVector<QSet<QString>> sets;
        for (int round = 0; round < kRounds; ++round) {
            CEntryDlgWin win(nullptr, &storage, &settings, false);
            win.body->buildPages(&d, true);
            QElapsedTimer t;
            t.start();
            sets = barePass(d);
            bare << msSince(t);
            t.start();
            win.body->updateLayout(&d, d.doc.records.at(round), false, round, false, true, true);
            fill << msSince(t);
            filled = filled && choicesAsExpected(d, win.body, sets);
        }
        for (const QSet<QString> &set : qAsConst(sets))
            distinct += set.size();
        const double b = median(bare), f = median(fill);
        const bool ok = f <= kFillTarget * b;
        met = met && ok;
        out << QStringLiteral("%1 records x %2 fields, 3 Category fields (%3 distinct values in the bare pass)\n")
                   .arg(count)
                   .arg(kFields)
                   .arg(distinct);
        out << QStringLiteral("  bare pass %1 ms | first fill %2 ms = %3x (target %4x) | %5\n")
                   .arg(b, 0, 'f', 1)
                   .arg(f, 0, 'f', 1)
                   .arg(f / b, 0, 'f', 2)
                   .arg(kFillTarget)
                   .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        out.flush();
    }
    if (!filled)
        out << "the form did not offer the expected Category values\n";
    // A target missed on a busy machine is reported, not failed; a wrong fill is.
    if (!met)
        out << "target not met in this run\n";
    return filled ? 0 : 1;
}
