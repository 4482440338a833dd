#pragma once

// The generated collections of the grid benchmarks and the bare QTableWidget fill their
// refills are set against.
#include "CDataFile.h"
#include "GridCollection.h"
#include "GridRoles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>

#include <ctime>
#include <functional>

namespace GridBench {

using D = CDataFile;

const int kFields = 30;

// Every field type with a value, over and over: 30 fields.
inline QList<int> fieldTypes()
{
    const QList<int> cycle{D::FT_STRING,  D::FT_NUMBER,    D::FT_INTEGER,  D::FT_DATE,
                           D::FT_TEXT,    D::FT_IMAGELIST, D::FT_CATEGORY, D::FT_FIXEDCATEGORY,
                           D::FT_TAGS,    D::FT_RATING,    D::FT_ICON,     D::FT_12,
                           D::FT_AUTHORS, D::FT_FORMULA,   D::FT_LOCATION, D::FT_TIME};
    QList<int> types;
    for (int i = 0; i < kFields; ++i)
        types << cycle.at(i % cycle.size());
    return types;
}

inline void buildCollection(D &d, int count)
{
    const QList<int> types = fieldTypes();
    makeListedCollection(d, types);
    const QStringList words{"Penny", "Black",       "Inverted", "Jenny", "Mauritius", "Post",     "Office",
                            "Blue",  "Treskilling", "Yellow",   "Basel", "Dove",      "Hawaiian", "Missionary"};
    quint32 seed = 4711;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto word = [&]() { return words.at(int(next() % words.size())); };
    for (int n = 0; n < count; ++n) {
        D::slinedata *r = appendRecord(d);
        for (int i = 0; i < types.size(); ++i) {
            switch (types.at(i)) {
            case D::FT_STRING:
                r->setStringValue(i,
                                  word() + QLatin1Char(' ') + word() + QStringLiteral(" No. %1").arg(next() % 100000),
                                  D::FT_STRING);
                break;
            case D::FT_TEXT:
                r->setStringValue(i, word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + word(), D::FT_TEXT);
                break;
            case D::FT_NUMBER:
                r->setNumberValue(i, double(next() % 100000) / 100.0);
                break;
            case D::FT_INTEGER:
                r->setIntValue(i, int(next() % 5000), D::FT_INTEGER);
                break;
            case D::FT_DATE:
                r->setDateValue(i, ((1840 + int(next() % 180)) << 16) | ((1 + int(next() % 12)) << 8)
                                       | (1 + int(next() % 28)));
                break;
            case D::FT_CATEGORY:
                r->setCategoryValue(i, word());
                break;
            case D::FT_FIXEDCATEGORY:
                r->setFixedCategoryValue(i, word());
                break;
            case D::FT_TAGS:
                r->setTags(i, {int(next() % 3), int(next() % 3)});
                break;
            case D::FT_RATING:
                r->setRatingValue(i, int(next() % 6));
                break;
            case D::FT_AUTHORS:
                r->setAuthors(i, {word() + QLatin1Char(' ') + word(), word()});
                break;
            case D::FT_FORMULA: {
                D::sfieldFormula f = r->formulaField(i);
                f.value = double(next() % 1000) / 10.0;
                if (next() % 4 == 0)
                    f.resultText = QStringLiteral("n/a");
                r->setFormulaField(i, f);
                break;
            }
            case D::FT_LOCATION:
                r->setLocation(i, double(next() % 9000) / 100.0, double(next() % 18000) / 100.0);
                break;
            case D::FT_TIME:
                r->setTimeValue(i, (int(next() % 24) << 16) | (int(next() % 60) << 8));
                break;
            default:
                break;
            }
        }
    }
    d.updateDocumentState();
}

// What a fill puts into the grid, read back from it: the bare fill writes the same.
struct Cells
{
    int rows = 0;
    int columns = 0;
    QStringList captions;
    QVector<QString> texts;
    QVector<QVariant> sortValues;
    QVector<QString> keys;
    QVector<int> ids;
};

inline Cells capture(const QTableWidget *grid)
{
    Cells c;
    c.rows = grid->rowCount();
    c.columns = grid->columnCount();
    for (int col = 0; col < c.columns; ++col)
        c.captions << grid->horizontalHeaderItem(col)->text();
    for (int r = 0; r < c.rows; ++r) {
        c.ids << grid->item(r, 0)->data(GridRoles::ItemId).toInt();
        for (int col = 0; col < c.columns; ++col) {
            const QTableWidgetItem *item = grid->item(r, col);
            c.texts << item->text();
            c.sortValues << item->data(GridRoles::SortValue);
            c.keys << item->data(GridRoles::FieldKey).toString();
        }
    }
    return c;
}

// The least a grid fill needs: clear, count rows once, one item per cell with its text and
// three roles, sorting and painting off meanwhile. `textOf(row, column, cell)` gives a
// cell's text.
template <typename TextOf>
void fillBare(QTableWidget *t, const Cells &c, const std::function<QTableWidgetItem *()> &make, TextOf textOf)
{
    t->setUpdatesEnabled(false);
    t->setSortingEnabled(false);
    t->clear();
    t->setColumnCount(0);
    t->setRowCount(0);
    t->setColumnCount(c.columns);
    t->setRowCount(c.rows);
    for (int col = 0; col < c.columns; ++col)
        t->setHorizontalHeaderItem(col, new QTableWidgetItem(c.captions.at(col)));
    int i = 0;
    for (int r = 0; r < c.rows; ++r) {
        for (int col = 0; col < c.columns; ++col, ++i) {
            QTableWidgetItem *item = make();
            item->setText(textOf(r, col, i));
            item->setData(GridRoles::SortValue, c.sortValues.at(i));
            item->setData(GridRoles::FieldKey, c.keys.at(i));
            if (col == 0)
                item->setData(GridRoles::ItemId, c.ids.at(r));
            t->setItem(r, col, item);
        }
    }
    t->setUpdatesEnabled(true);
}

// The texts handed over made, as read back from the controller's grid.
inline void bareFill(QTableWidget *t, const Cells &c, const std::function<QTableWidgetItem *()> &make)
{
    fillBare(t, c, make, [&c](int, int, int i) -> const QString & { return c.texts.at(i); });
}

// The bare fill again, but each text made from its record's node as the document shows it
// (`fieldText`, one call a cell), not handed over made: what reading the collection and
// making the texts add to the least a fill needs. Printed for comparison only.
inline void bareFillFromNodes(QTableWidget *t, const Cells &c, D *document)
{
    const QVector<D::sFieldSummary> &columns = document->fieldSummaries;
    const QList<D::slinedata *> &records = document->doc.records;
    fillBare(t, c, [] { return new QTableWidgetItem; }, [&](int r, int col, int) {
        return document->fieldText(records.at(r), columns.at(col).headerIndex, true, false);
    });
}

// Wall time and this thread's CPU time of one step: on a machine shared with other work the
// CPU time follows the step itself, the wall time the machine's load as well.
struct Clock
{
    QElapsedTimer wall;
    double cpuStart = 0.0;

    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    void start()
    {
        cpuStart = cpuMs();
        wall.start();
    }
    double wallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    double cpuElapsedMs() const { return cpuMs() - cpuStart; }
};

// The process's resident set now and at its peak, in MiB.
inline QString memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    QString rss, peak;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto value = [&line] {
                return QString::number(line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
            };
            if (line.startsWith("VmRSS:"))
                rss = value();
            else if (line.startsWith("VmHWM:"))
                peak = value();
        }
    }
    return QStringLiteral("resident %1 MiB, peak %2 MiB").arg(rss, peak);
}

} // namespace GridBench
