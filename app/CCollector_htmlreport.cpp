// The HTML report site: the chosen items as static pages any browser shows without the program.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "GridRoles.h"
#include "HtmlReportSite.h"
#include "InfoBoxes.h"
#include "LocalContentPolicy.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "RowSelection.h"
#include "TextHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace {

// The index rows take this share of the progress bar, the item pages the rest.
constexpr double kIndexShare = 30.0;
constexpr double kPagesShare = 70.0;
// Lets the progress window paint before the work starts.
constexpr int kShowWaitMs = 100;
// The longest the window goes without repainting while a site is taken back.
constexpr int kRemovalTurnMs = 40;
// The question names at most this many of the user's files.
constexpr int kNamedFiles = 10;

// The record of a grid row's item, and its id; -1 when the row names none.
int rowRecord(const QTableWidget *grid, const CDataFile *document, int row, int *id)
{
    const QTableWidgetItem *first = grid->item(row, 0);
    bool hasId = false;
    *id = first ? first->data(GridRoles::ItemId).toInt(&hasId) : -1;
    const int record = hasId ? document->recordIndexById(*id) : -1;
    return record >= 0 && record < document->doc.records.size() ? record : -1;
}

// Whether the user lets the site replace these files of theirs in `site`'s folder.
bool askReplaceUserFiles(const HtmlReportSite &site, const QStringList &files, CAppSettings *settings, QWidget *parent)
{
    QStringList paths;
    for (const QString &file : files)
        paths << QDir::toNativeSeparators(site.path(file));
    QString text = translateText(QStringLiteral("The folder already holds files that this program did not write:"))
                   + listedNames(paths, QStringLiteral("\n"), kNamedFiles);
    text += QLatin1Char('\n') + translateText(QStringLiteral("Replace them?"));
    return askQuestion(translateText(QStringLiteral("Warning")), text, settings, parent) == 0;
}

} // namespace

void CCollector::genHTMLReport()
{
    genHTMLReport(false);
}

void CCollector::OnSaveHTMLItem()
{
    reportRecords.clear();
    const CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    reportRecords = selectedGridRows(grid);
    if (reportRecords.isEmpty())
        return;
    genHTMLReport(true);
}

void CCollector::genHTMLReport(bool isSelected)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!datafile || !grid)
        return;
    const QString target = ModalSeam::existingDirectory(this, QStringLiteral("Save folder"),
                                                        settings ? settings->documentsFolder() : QString(),
                                                        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (target.isEmpty())
        return;

    // Events are let through row by row: no autosave or hand-over may change the collection
    // under the run.
    AutoSaveHold hold(this);
    std::unique_ptr<CProgressDialog> progress = showStoppableReportProgress();
    // A close of the window while the run goes on stops it the way Cancel does.
    LongJob job(this, [this] { onStopReport(); });
    waitMs(kShowWaitMs);
    // Taking back a large site removes files by the hundred thousand: the window repaints
    // meanwhile (no input is taken: the run is over).
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    const auto turn = [&sinceTurn] {
        if (sinceTurn.elapsed() < kRemovalTurnMs)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceTurn.restart();
    };

    HtmlReportSite site(target);
    // A run that cannot write a file takes back what it wrote, and names the file and why.
    const auto cantCreate = [&] {
        job.end();
        progress.reset();
        site.removeOutput(turn);
        QString text = translateText(QStringLiteral("Can't create file!"));
        if (site.failed())
            text += QLatin1Char('\n') + QDir::toNativeSeparators(site.failedPath());
        if (!site.failureReason().isEmpty())
            text += QLatin1Char('\n') + site.failureReason();
        showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
    };
    if (!site.makeFolders()) {
        cantCreate();
        return;
    }

    QList<int> rows;
    if (isSelected)
        rows = reportRecords;
    else if (!chooseReportRows(&rows))
        return;
    const int n = rows.size();

    // The pages go under fixed names, which the index links: a file of the user's under one of
    // them is replaced only when the user says so; otherwise nothing is written.
    QStringList pageNames{QStringLiteral("index.html")};
    for (int row : qAsConst(rows)) {
        int id = -1;
        if (rowRecord(grid, datafile, row, &id) >= 0)
            pageNames.append(QStringLiteral("items/item%1.html").arg(id));
    }
    const QStringList userFiles = site.foreignFiles(pageNames);
    if (!userFiles.isEmpty()) {
        if (!askReplaceUserFiles(site, userFiles, settings, this)) {
            site.removeOutput(turn);
            return;
        }
        site.allowReplacing(userFiles);
    }

    HtmlReportIndex index(grid, datafile, m_pStorage, &site);
    index.writeHead(datafile->noImage);
    double value = 0.0;
    if (site.failed()) {
        cantCreate();
        return;
    }
    for (int row : qAsConst(rows)) {
        index.writeRow(row);
        if (site.failed()) {
            cantCreate();
            return;
        }
        if (stopRequested) {
            site.removeOutput(turn);
            return;
        }
        value += kIndexShare / n;
        progress->setValueTurning(value);
    }
    // Cancel may have come with the last row's events.
    if (stopRequested) {
        site.removeOutput(turn);
        return;
    }
    index.writeEnd();
    if (!site.writeText(QStringLiteral("index.html"), index.text())) {
        cantCreate();
        return;
    }

    HtmlReportPages pages(datafile, &site, itemPreview ? itemPreview->compiledPage() : QString());
    const quint32 layout = datafile->doc.currentLayout;
    if (layout < quint32(datafile->decodedLayouts.size()))
        pages.useTemplateFolder(datafile->decodedLayouts.at(int(layout)).templateName,
                                CItemPreview::templateFolder(settings));
    if (site.failed()) {
        cantCreate();
        return;
    }

    for (int row : qAsConst(rows)) {
        int id = -1;
        const int record = rowRecord(grid, datafile, row, &id);
        if (record < 0)
            continue;
        // Each page carries content rules from its first byte: opened in a browser, where
        // nothing else guards it, a downloaded layout runs no script and the collection's texts
        // reach no server. An index linking a page that is not there is no site.
        CDataFile::slinedata *item = datafile->doc.records.at(record);
        const int titleField = datafile->doc.titleField;
        const QString title = titleField >= 0 && titleField < datafile->doc.docHeader.size()
                                  ? datafile->fieldText(item, titleField, false, false)
                                  : QString();
        if (!site.writeText(QStringLiteral("items/item%1.html").arg(id),
                            LocalContentPolicy::withStaticContentPolicy(pages.page(item), QStringList(), title))
            || site.failed()) {
            cantCreate();
            return;
        }
        if (stopRequested) {
            site.removeOutput(turn);
            return;
        }
        value += kPagesShare / n;
        // No wait here: at 100,000 items a millisecond a page would add minutes of idling.
        progress->setValueTurning(value);
    }
    if (stopRequested) {
        site.removeOutput(turn);
        return;
    }
    progress.reset();
    // Nothing opens the site: the status line says where its first page is.
    if (stat)
        stat->addMessage(translateText(QStringLiteral("HTML report written to:")) + QLatin1Char(' ')
                         + QDir::toNativeSeparators(site.path(QStringLiteral("index.html"))));
}
