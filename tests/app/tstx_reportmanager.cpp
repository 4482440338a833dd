// The report manager in a real window over the sample stamp collection: opened from the ribbon's
// Report list, a template made with New (the paper dialog and the editor answered as the user
// would, a field of the stamps placed on its page), and its PDF written for the three stamps
// selected in the grid ("Print Items:" answered Selected). With ZT_SCREENSHOT_DIR set, the manager is also written there as a picture.
#include "AweasomeListWidget.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CTab.h"
#include "OpenDocFixture.h"
#include "ReportTemplateFiles.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Returns the page count that pdfinfo reports for the file. A failure returns -1 and puts the
// reason in *error; a count that was found leaves *error untouched, which is why the caller can
// also check that it stayed empty.
int pdfPages(const QString &file, QString *error)
{
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfinfo.isEmpty()) {
        *error = "pdfinfo is missing (poppler-utils, installed by tools/setup.sh)";
        return -1;
    }
    QProcess p;
    p.start(pdfinfo, {file});
    if (!p.waitForFinished(60000)) {
        *error = "pdfinfo did not finish within 60 s";
        return -1;
    }
    // A line such as "Pages:           3" gives 3: mid(6) drops the label, trimmed() the padding
    // after it.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    *error = "pdfinfo gave no page count";
    return -1;
}

} // namespace

class TestReportManagerWindow : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    void newTemplateAndItsPdfOnTheSampleCollection()
    {
        Seam seam;
        Urls urls;
        CCollector c(nullptr);
        m_fixture.openSample(c);
        // A failed check inside openSample returns from that helper alone, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        CDataGrid *grid = c.listWidget->dataGrid;
        // More than three rows, so that the selection is a real part of the collection: with
        // exactly three, printing everything would give the same page count.
        QVERIFY(grid->rowCount() > 3);
        grid->clearSelection();
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int row = 0; row < 3; ++row)
            grid->item(row, 0)->setSelected(true);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        const QString pdf = m_fixture.dir() + "/stamps-report.pdf";
        const QString fieldKey = c.datafile->doc.docHeader.first().key;

        QStringList kinds;
        QStringList listed;
        QImage preview;
        QImage shot;
        // The handler is entered again while it is still running: OnNew and OnPDF, called for the
        // manager, raise the requests that the later branches answer. It holds the locals by
        // reference, so the previous handler must be back before they go out of scope.
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            kinds << r.kind;
            if (auto *manager = qobject_cast<CCustomReportWin *>(r.dialog)) {
                manager->show();
                // QVERIFY cannot be used in a lambda that returns a value. Leaving here keeps the
                // later kinds out of the list, and the comparison after the trigger fails.
                if (!QTest::qWaitForWindowExposed(manager))
                    return a;
                // The paper dialog and the editor are answered within this call, so the list read
                // next already holds the new template.
                manager->body->OnNew();
                for (int i = 0; i < manager->body->list->count(); ++i)
                    listed << manager->body->list->item(i)->text();
                preview = manager->body->previewLabel->pixmap(Qt::ReturnByValue).toImage();
                QTest::qWait(50);
                shot = manager->grab().toImage();
                // Asks for the file, the scope and the page setup, in that order, before the
                // manager is closed.
                manager->body->OnPDF();
                manager->close();
            } else if (auto *paper = qobject_cast<CPaperSizeDlgWin *>(r.dialog)) {
                paper->body->titleEdit->setText(QStringLiteral("Stamp sheet"));
                paper->body->OnOk();
            } else if (auto *editor = qobject_cast<CReportCreatorWin *>(r.dialog)) {
                CREPageItem *field = placeElement(editor->body->view->currentPage(), REKindField,
                                                  QRectF(40, 40, 700, 120));
                // Ties the placed element to the collection's first field; it has to be set before
                // OnOk accepts the page.
                field->key = fieldKey;
                editor->body->OnOk();
            } else if (r.kind == "saveFile") {
                a.path = pdf;
            } else if (r.kind == "pageSetup") {
                a.result = QDialog::Accepted;
            } else if (r.kind == "printScope") {
                a.result = 0; // Selected
            }
            return a;
        });
        c.reportActions.first()->trigger();
        ModalSeam::install(previous);

        // A kind is noted on entry, so the manager stands before the dialogs it raises. A dialog
        // that is missing, extra or out of order fails here.
        QCOMPARE(kinds, (QStringList{"reportManager", "paperSize", "reportEditor", "saveFile", "printScope",
                                 "pageSetup"}));
        QCOMPARE(listed, QStringList{"Stamp sheet"});
        QVERIFY(QFile::exists(c.datafile->storage->imageSettings.imagesPath() + "report1.ztr"));
        QVERIFY(!preview.isNull());
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QString error;
        // One page for each of the three selected stamps.
        QCOMPARE(pdfPages(pdf, &error), 3);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!shot.isNull());

        const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(shot.save(shots + QStringLiteral("/report-manager.png")));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportManagerWindow)
#include "tstx_reportmanager.moc"
