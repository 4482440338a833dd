// Runs Replace (Tools) through the controller over a generated collection, the warning, the
// Replace dialog and its message answered by the modal seam, and prints the whole command's
// wall time and the longest time the event loop did not turn while it ran (the search over every
// item, the writing of the new values and the refresh of formulas, statistics and views).
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CReplaceFieldDialog.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "ReplaceDialogAnswer.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using D = CDataFile;
using GridBench::Clock;

namespace {

// A String, a Text, a Number and a Formula of the String's length; every item's String names
// one of a few stamps, so that a replacement hits about one item in three.
void buildCollection(D &d, int count)
{
    makeListedCollection(d, {D::FT_STRING, D::FT_TEXT, D::FT_NUMBER, D::FT_FORMULA});
    d.doc.docHeader[3].values = QStringList{QStringLiteral("f_f0.length")};
    const QStringList names{"Penny Black", "Inverted Jenny", "Basel Dove"};
    for (int n = 0; n < count; ++n) {
        D::slinedata *r = appendRecord(d);
        r->setStringValue(0, names.at(n % names.size()) + QStringLiteral(" No. %1").arg(n), D::FT_STRING);
        r->setStringValue(1, QStringLiteral("Mint, never hinged"), D::FT_TEXT);
        r->setNumberValue(2, double(n % 1000) / 10.0);
    }
    d.updateDocumentState();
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
    QString find;
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (auto *dlg = qobject_cast<CReplaceFieldDialog *>(r.dialog)) {
            a.result = answerReplaceDialog(dlg, find, QStringLiteral("X"));
        }
        return a;
    });

    out << "Replace: OnFieldReplace over one String field (warning, dialog and message answered), whole "
           "command wall time and the longest time the event loop did not turn\n";
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.datafile->setCurrentFolder(dir.path());
        collector.datafile->calcAllFormulas();
        collector.refillViews(true, false, QString());
        collector.updateControlStatus(false, true);
        // Each round replaces what the one before left: "Penny", then "Jenny", then "Dove".
        for (const char *text : {"Penny", "Jenny", "Dove"}) {
            find = QString::fromLatin1(text);
            EventLoopGap gap;
            Clock t;
            t.start();
            gap.start();
            collector.OnFieldReplace();
            const double longest = gap.stopMs();
            const D::slinedata *first = collector.datafile->doc.records.value(0);
            out << QStringLiteral("%1 items, \"%2\": whole command %3 ms (wall), longest without a turn %4 ms; "
                                  "first item \"%5\", its formula %6\n")
                       .arg(count)
                       .arg(find)
                       .arg(t.wallMs(), 0, 'f', 0)
                       .arg(longest, 0, 'f', 0)
                       .arg(first ? first->stringValue(0, D::FT_STRING) : QString())
                       .arg(first ? first->formulaField(3).value : 0.0);
            out.flush();
        }
    }
    ModalSeam::install(ModalSeam::Handler());
    return 0;
}
