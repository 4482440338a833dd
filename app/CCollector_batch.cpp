// Commands that make many items at once: items from dropped image files, and a numbered series
// of copies of one item.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "FieldNodes.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "ProgressWindowKeeper.h"
#include "RegularFile.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

using D = CDataFile;

namespace {

// The bar runs to 98 over the files, then shows 99 while the views are rebuilt.
constexpr double kFilesShare = 98.0;
constexpr double kRefreshValue = 99.0;
// Lets the progress window come on screen before the first file is read.
constexpr int kProgressSettleMs = 200;
constexpr int kProgressStepMs = 1;

// A series holds 2 to this many + 1 items.
constexpr qint64 kMaxSeriesSpan = 100;

const QSize kSeriesButtonSize(80, 55);
const QSize kSeriesIconSize(32, 32);

} // namespace

void CCollector::buildSeriesButton()
{
    seriesButton = new QToolButton(this);
    seriesButton->setText(translateText(QStringLiteral("Series")));
    seriesButton->setFixedSize(kSeriesButtonSize);
    seriesButton->setIcon(readRegularIcon(settings->imagesFolder + QStringLiteral("badds.png")));
    seriesButton->setIconSize(kSeriesIconSize);
    seriesButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Nothing lays it out: shown, it would lie under the tool bar in the window's corner.
    seriesButton->hide();
    connect(seriesButton, &QToolButton::clicked, this, &CCollector::OnAddSItem);
}

// ---- Items from images -----------------------------------------------------------------------

QFuture<void> CCollector::createItemFromImage(QString imagePath)
{
    return createItemFromImage(imagePath, -1);
}

QFuture<void> CCollector::createItemFromImage(QString imagePath, int threadId)
{
    if (!datafile || !m_pStorage)
        return QFuture<void>();
    auto *record = new D::slinedata;
    datafile->createRecordFromImage(record, QStringList{imagePath});
    if (record->fields.isEmpty()) {
        delete record;
        return QFuture<void>();
    }
    // The title is the name up to its first dot: "Penny Black.front.jpg" gives "Penny Black".
    datafile->setStringWithSearchCopy(record, 0, QFileInfo(imagePath).baseName(), D::FT_STRING,
                                      doc->headerKey(0));
    record->dateTime = QDateTime::currentDateTimeUtc();
    record->uid = 0;
    doc->records.append(record);
    datafile->modified = true;

    const int iconIndex = datafile->headerIndexByType(D::FT_ICON);
    const int listIndex = datafile->headerIndexByType(D::FT_IMAGELIST);
    LoadThumbIconArgs args;
    // Its position, just appended: looked up by id, the document's index would be made anew for
    // every item of the run (the list grew since the last look-up).
    args.thumbId = doc->records.size() - 1;
    if (const auto *icon = record->findFieldAs<D::sfieldIcon>(iconIndex, D::FT_ICON, doc->headerKey(iconIndex))) {
        args.iconz = icon->icons;
        args.uid = icon->uid;
    }
    if (listIndex >= 0)
        args.vals = record->imageList(listIndex, doc->headerKey(listIndex));
    // The task runs on a worker, so it takes the worker's path whatever number it carries: -1
    // would build from the image cache that belongs to the GUI thread.
    args.threadId = qMax(0, threadId);
    return m_pStorage->startThumbIconTask(args);
}

void CCollector::createItemFromImage(QStringList images)
{
    // One run at a time: the file list and the progress window belong to it.
    if (images.isEmpty() || imagesProgress || !datafile)
        return;
    // The refill after the run puts the form away: what fast edit holds goes into its item.
    writePendingFastEdit();
    const ItemsAdding adding = startAddingItems();
    // The run lets events through while it works. Held off meanwhile are autosave, which would
    // save a half-made set of items, and the collection a later start hands over, which would
    // be opened under the run and receive the rest of its items and thumbnails.
    AutoSaveHold hold(this);
    imagesToCreate = images;
    imagesProgress = new CProgressDialog(translateText(QStringLiteral("Creating items...")),
                                         translateText(QStringLiteral("Cancel")), 0, 100, this,
                                         Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (settings && settings->appstyle)
        imagesProgress->setStyleSheet(settings->appstyle->progressBarSheet);
    imagesProgress->hideCancelButton();
    // The run cannot be stopped: its window stays up until it ends.
    new ProgressWindowKeeper(imagesProgress);
    imagesProgress->setWindowModality(Qt::WindowModal);
    imagesProgress->setValue(0);
    imagesProgress->show();
    waitMs(kProgressSettleMs);

    const int n = imagesToCreate.size();
    imagesProgress->setPercentDecimalsForCount(n);
    QList<QFuture<void>> batch;
    for (int i = 0; i < n; ++i) {
        batch.append(createItemFromImage(imagesToCreate.at(i), i));
        // From the count, not summed step by step: a sum of n steps of 98 / n falls short of 98
        // and the bar, which truncates, would stop at 97.
        imagesProgress->setValueTurning(kFilesShare * (i + 1) / n);
        if (batch.size() >= CStorage::kThumbTaskBatch) {
            CStorage::waitForThumbTasks(batch);
            emit thumbnailBatchFinished(i + 1);
        }
    }
    // The last batch is waited for like the others: a task still running once the views are
    // rebuilt, or another collection is opened, would write its thumbnails by record position
    // into whatever the document then holds.
    if (!batch.isEmpty()) {
        CStorage::waitForThumbTasks(batch);
        emit thumbnailBatchFinished(n);
    }

    imagesProgress->setValueWait(kRefreshValue, kProgressStepMs);
    OnChectDBToUStaticID();
    refreshViewsAfterAdding(adding);
    if (!cardViewShown() && listWidget)
        listWidget->updateThumbs(datafile);
    updateControlStatus(false, false);
    stat->addMessage(translateText(QStringLiteral("Item added")));
    if (itemPreview)
        itemPreview->slotStatsRefresh();
    imagesProgress->close();
    delete imagesProgress;
    imagesProgress = nullptr;
    imagesToCreate.clear();
}

// ---- Item series -----------------------------------------------------------------------------

void CCollector::OnAddSItem()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    const int sourcePosition = recordOfGridRow(grid->currentRow());
    if (sourcePosition < 0)
        return;

    // The series copies the item as fast edit shows it.
    writePendingFastEdit();
    QStringList parameters;
    if (askSeriesParameters(settings, &parameters, this) != 0 || parameters.size() < 5)
        return;
    // Text that is no number reads 0. Wide enough that no pair of ints overflows the span.
    const qint64 start = parameters.at(2).toInt(nullptr, 10);
    const qint64 end = parameters.at(3).toInt(nullptr, 10);
    if (start >= end || end - start > kMaxSeriesSpan) {
        showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Incorrect series!")), settings,
                    this);
        return;
    }
    const QString &title = parameters.at(0);
    const QString &prefix = parameters.at(1);
    const QString &suffix = parameters.at(4);

    const int titleIndex = datafile->headerIndexByKey(QStringLiteral("title"));
    int codeIndex = datafile->headerIndexByKey(QStringLiteral("id"));
    if (codeIndex >= 0 && doc->docHeader.at(codeIndex).type != D::FT_STRING)
        codeIndex = -1;
    const int imagesIndex = datafile->headerIndexByKey(QStringLiteral("images"));
    const int iconIndex = datafile->headerIndexByKey(QStringLiteral("thumb"));

    const int firstNew = doc->records.size();
    const ItemsAdding adding = startAddingItems();
    for (qint64 i = start; i <= end; ++i) {
        // The source may move in the list as copies are appended; its position does not.
        D::slinedata *copy = copyOfRecord(doc->records.at(sourcePosition), nullptr);

        const QString code = prefix + QString::number(i) + suffix;
        if (titleIndex >= 0)
            datafile->setStringWithSearchCopy(copy, titleIndex, title + code, D::FT_STRING, doc->headerKey(titleIndex));
        if (codeIndex >= 0)
            datafile->setStringWithSearchCopy(copy, codeIndex, code, D::FT_STRING, doc->headerKey(codeIndex));
        if (imagesIndex >= 0) {
            // The copy's pictures were just stored as files of its own; dropped, nothing else
            // refers to them.
            const QList<idNameImg> dropped = copy->imageList(imagesIndex, doc->headerKey(imagesIndex));
            copy->setImageList(imagesIndex, QList<idNameImg>(), doc->headerKey(imagesIndex));
            if (m_pStorage) {
                for (const idNameImg &img : dropped)
                    QFile::remove(m_pStorage->imageFilePath(img.id));
            }
        }
        if (iconIndex >= 0) {
            const QString key = doc->headerKey(iconIndex);
            copy->setIconField(iconIndex, D::sfieldIcon(key), key);
        }
        doc->records.append(copy);
    }

    datafile->modified = true;
    refreshViewsAfterAdding(adding);
    updateControlStatus(false, false);
    // The new items are the highlight, the first of them shown, as after a copy: a Delete
    // straight after takes the series back.
    onSelectItem(firstNew);
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (recordOfGridRow(row) >= firstNew)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (cardViewShown())
        slotUpdateThumbsSelect();
    stat->addMessage(translateText(QStringLiteral("Series generated")));
}
