// Recalculating Formula fields as a collection is read, and the raw cost of one
// time-limited evaluation.
#include "CDataFile.h"
#include "CFormulaEngine.h"
#include "ZtTestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTextStream>

using D = CDataFile;

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QCoreApplication app(argc, argv);
    // Every evaluation writes a line to the debug stream; the figures leave that out.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
    QTextStream out(stdout);

    const int records = 10000;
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

    t.restart();
    d.calcFormulaField("item_id * 2", "f0");
    const qint64 fieldMs = t.elapsed();
    out << "whole-field formula over " << records << " records: " << fieldMs << " ms\n";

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
    return 0;
}
