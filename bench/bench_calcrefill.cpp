// Runs the field calculator (Tools › Calculate) through the controller over the generated
// collection of the grid benchmarks (30 fields, every type, all shown, the window shown), the
// warning, the calculator's window and its message answered by the modal seam, and prints the
// whole command's wall time, the longest time the event loop did not turn while it ran, and the
// longest after the calculation reached 100 % (the refill of the grid and the preview). Then
// the same for Replace (Tools), "Penny" by "Pfennig" and back in the String field f0: the search,
// the writing and the refresh of formulas, statistics and views.
#include "AweasomeComboBox.h"
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CInfoDlgWin.h"
#include "CProgressDialog.h"
#include "CReplaceFieldDialog.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "ModalSeam.h"
#include "ReplaceDialogAnswer.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace GridBench;

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    QTemporaryDir dir;
    // The moment the calculation's window first showed 100 %, and the longest stretch without a
    // turn of the event loop from then on, noted by a timer as EventLoopGap does.
    QElapsedTimer sinceFull;
    QElapsedTimer lastTurn;
    qint64 longestAfterNs = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceFull.isValid()) {
            for (CProgressDialog *p : collector.findChildren<CProgressDialog *>()) {
                if (p->isVisible() && p->value() >= 100)
                    sinceFull.start();
            }
            lastTurn.start();
            return;
        }
        longestAfterNs = qMax(longestAfterNs, lastTurn.nsecsElapsed());
        lastTurn.start();
    });
    QString find;
    QString replacement;
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (auto *dlg = qobject_cast<CReplaceFieldDialog *>(r.dialog)) {
            a.result = answerReplaceDialog(dlg, find, replacement);
        } else if (r.kind == QLatin1String("fieldCalculator")) {
            auto *combo = r.dialog->findChild<AweasomeComboBox *>(QStringLiteral("fieldCombo"));
            combo->setCurrentIndex(combo->findData(QStringLiteral("f1")));
        } else if (r.kind != QLatin1String("question")) {
            // The end message: the command's work is done.
            longestAfterNs = qMax(longestAfterNs, lastTurn.nsecsElapsed());
            watch.stop();
        }
        return a;
    });

    out << "Field calculator: OnFieldCalculator writing \"f_f2 * 2\" into the Number field f1 (warning, "
           "window and message answered), whole command wall time, the longest time the event loop did not "
           "turn, and the longest after 100 %\n";
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.datafile->setCurrentFolder(dir.path());
        collector.datafile->calcAllFormulas();
        collector.refillViews(false, false, QString());
        QCoreApplication::processEvents();
        // Sorted by the field the calculator writes, as the worst case: its rows move.
        collector.OnGridMouseClicked(1, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        for (int round = 0; round < 2; ++round) {
            collector.datafile->doc.props.insert(QStringLiteral("calcFieldScript"),
                                                 round == 0 ? QStringLiteral("f_f2 * 2") : QStringLiteral("f_f2 * 3"));
            EventLoopGap gap;
            sinceFull.invalidate();
            longestAfterNs = 0;
            lastTurn.start();
            watch.start();
            Clock t;
            t.start();
            gap.start();
            collector.OnFieldCalculator();
            const double longest = gap.stopMs();
            watch.stop();
            out << QStringLiteral("%1 items, round %2: whole command %3 ms (wall), longest without a turn %4 ms, "
                                  "after 100 % %5 ms; %6\n")
                       .arg(count)
                       .arg(round + 1)
                       .arg(t.wallMs(), 0, 'f', 0)
                       .arg(longest, 0, 'f', 0)
                       .arg(longestAfterNs / 1e6, 0, 'f', 0)
                       .arg(memory());
            out.flush();
        }
        for (int round = 0; round < 2; ++round) {
            find = round == 0 ? QStringLiteral("Penny") : QStringLiteral("Pfennig");
            replacement = round == 0 ? QStringLiteral("Pfennig") : QStringLiteral("Penny");
            EventLoopGap gap;
            Clock t;
            t.start();
            gap.start();
            collector.OnFieldReplace();
            const double longest = gap.stopMs();
            out << QStringLiteral("%1 items, Replace \"%2\" by \"%3\": whole command %4 ms (wall), longest without "
                                  "a turn %5 ms\n")
                       .arg(count)
                       .arg(find, replacement)
                       .arg(t.wallMs(), 0, 'f', 0)
                       .arg(longest, 0, 'f', 0);
            out.flush();
        }
    }
    ModalSeam::install(ModalSeam::Handler());
    return 0;
}
