#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CsvExportWriter.h"
#include "GridRoles.h"
#include "InfoBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "RowSelection.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>

#include <memory>

namespace {

// The progress window and its own Cancel button.
constexpr int kProgressWidth = 250;
constexpr int kProgressHeight = 80;
constexpr int kCancelX = 160;
constexpr int kCancelY = 55;
constexpr int kCancelWidth = 80;
constexpr int kCancelHeight = 20;
// A grid row that is not exported still counts as a step of the progress.
constexpr int kStepOnly = -1;

// The options dialog's two answers; false when it was not closed with Ok.
bool askCsvOptions(CDataFile *doc, CAppSettings *settings, QWidget *parent, CsvExportWriter::Options *options)
{
    std::unique_ptr<CCSVTransferDlgWin> win(new CCSVTransferDlgWin(doc, settings, parent, 0));
    // The result of exec means nothing here: only Ok sets accepted.
    ModalSeam::exec(win.get(), QStringLiteral("csvTransfer"), win->windowTitle());
    if (win->body->accepted != 1)
        return false;
    options->delimiter = win->body->delimiter();
    options->codecName = win->body->codecName();
    return true;
}

} // namespace

void CCollector::onStopReport()
{
    stopRequested = true;
}

void CCollector::OnExportCSV()
{
    exportCsv(false, true);
}

void CCollector::OnExportCSVSel(bool isVisible)
{
    exportCsv(true, isVisible);
}

void CCollector::OnExportCSVSel()
{
    OnExportCSVSel(false);
}

void CCollector::OnExportCSVVisible()
{
    OnExportCSVSel(true);
}

void CCollector::exportCsv(bool fromGrid, bool isVisible)
{
    if (!datafile)
        return;
    CsvExportWriter::Options options;
    if (!askCsvOptions(datafile, settings, this, &options))
        return;
    // The grid's exports show the rating stars the grid shows.
    options.starRatings = fromGrid;

    const QString caption = fromGrid ? translateText(QStringLiteral("Export to")) + QStringLiteral(" .CSV")
                                     : translateText(QStringLiteral("Export to file"));
    QString filter = QStringLiteral("CSV ") + translateText(QStringLiteral("Files")) + QStringLiteral(" (*.csv)");
    if (!fromGrid)
        filter += QStringLiteral(";;") + translateText(QStringLiteral("Text files")) + QStringLiteral("(*.txt)");
    QString path = ModalSeam::saveFileName(this, caption, settings ? settings->documentsFolder() : QString(), filter);
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    if (!fileName.contains(QLatin1Char('.')) || fileName.endsWith(QLatin1Char('.')))
        path += QStringLiteral(".csv");

    // The lines to write, fixed now: the grid may be refilled while the export lets events
    // through. Record positions in order; kStepOnly for a grid row that is not exported. A row
    // naming no record is no step at all.
    QVector<int> rows;
    int steps = 0;
    if (fromGrid) {
        CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
        if (grid) {
            const QHeaderView *vertical = grid->verticalHeader();
            steps = grid->rowCount();
            rows.reserve(steps);
            const std::vector<bool> selected = isVisible ? std::vector<bool>() : selectedGridRowFlags(grid);
            for (int visual = 0; visual < steps; ++visual) {
                const int row = vertical->logicalIndex(visual);
                const QTableWidgetItem *cell = grid->item(row, 0);
                if (!isVisible && !(cell && row >= 0 && selected[size_t(row)])) {
                    rows.append(kStepOnly);
                    continue;
                }
                bool isNumber = false;
                const int id = cell ? cell->data(GridRoles::ItemId).toInt(&isNumber) : 0;
                const int position = isNumber ? datafile->recordIndexById(id) : -1;
                if (position >= 0)
                    rows.append(position);
            }
        }
    } else {
        steps = doc->records.size();
        rows.reserve(steps);
        for (int i = 0; i < steps; ++i)
            rows.append(i);
    }

    // A later start's collection must not replace this one while its records are written; it
    // is opened once the export has ended.
    AutoSaveHold hold(this);
    CsvExportWriter writer(datafile, m_pStorage, options);
    if (!writer.open(path)) {
        showInfoBox(translateText(QStringLiteral("Error")),
                    translateText(QStringLiteral("Can't create file!")) + QLatin1Char('\n')
                        + CheckedFileWriter::describe(path, writer.failureReason()),
                    settings, this);
        return;
    }

    std::unique_ptr<CProgressDialog> progress(new CProgressDialog(
        translateText(QStringLiteral("Export")) + QStringLiteral("..."), translateText(QStringLiteral("Cancel")), 0,
        100, this, Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    progress->setModal(true);
    auto *cancel = new QPushButton(translateText(QStringLiteral("Cancel")), progress.get());
    if (settings && settings->appstyle) {
        progress->setStyleSheet(settings->appstyle->progressBarSheet);
        settings->appstyle->applyStyleSheet(cancel, CAppStyle::rejectButtonRole);
    }
    cancel->setFixedSize(kCancelWidth, kCancelHeight);
    cancel->move(kCancelX, kCancelY);
    progress->setFixedSize(kProgressWidth, kProgressHeight);
    progress->hideCancelButton();
    connect(cancel, &QPushButton::clicked, progress.get(), &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, this, &CCollector::onStopReport);
    connect(progress.get(), &CProgressDialog::canceled, this, &CCollector::onStopReport);
    centreDialog(progress.get(), this, kProgressWidth, kProgressHeight);
    // A close of the program's window while the lines are written asks, and stops as Cancel does.
    LongJob job(this, [this] { onStopReport(); });
    stopRequested = false;
    progress->show();
    progress->setValue(0);

    bool written = writer.writeHeadings();
    const double step = steps > 0 ? 100.0 / steps : 0.0;
    double value = 0;
    for (int i = 0; written && i < rows.size(); ++i) {
        const int position = rows.at(i);
        if (position != kStepOnly)
            written = writer.writeRecord(doc->records.value(position));
        if (!written || stopRequested)
            break;
        value += step;
        progress->setValueTurning(value);
        // Cancel is looked at after every line, also those written between two turns.
        if (stopRequested)
            break;
    }

    // Stopped by the user over a file already under the name: that file is not given up for a
    // cut-short one, and the pictures copied beside it go again.
    const QFileInfo existing(path);
    if (written && stopRequested && (existing.exists() || existing.isSymLink())) {
        writer.discard();
        return;
    }
    // Written, or stopped by the user where no file was: what was written is kept, every line of
    // it complete.
    if (written && writer.commit())
        return;
    job.end();
    progress.reset();
    if (writer.status() == CsvExportWriter::CannotEncode) {
        // The item by its title, which the user can find; its line for who opens the file.
        QString where;
        if (writer.errorInItem())
            where = translateText(QStringLiteral("Item \"%1\" (line %2 of the file)"))
                        .arg(writer.errorItem(), QString::number(writer.errorRow()));
        else if (writer.errorRow() == 1)
            where = translateText(QStringLiteral("Line 1 of the file (the field keys)"));
        else
            where = translateText(QStringLiteral("Line 2 of the file (the field names)"));
        const QString text =
            translateText(QStringLiteral("%1, field \"%2\": the text cannot be written in %3. The file was not written."))
                .arg(where, writer.errorField(), options.codecName);
        writer.discard();
        showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
        return;
    }
    writer.discard();
    QString text = translateText(QStringLiteral("Can't write file!")) + QLatin1Char('\n')
                   + QDir::toNativeSeparators(writer.path());
    if (!writer.failureReason().isEmpty())
        text += QLatin1Char('\n') + writer.failureReason();
    showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
}
