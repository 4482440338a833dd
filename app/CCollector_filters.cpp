#include "CCollector.h"

#include "AweasomeListWidget.h"
#include "CCategoryList.h"
#include "CDataFilterDlg.h"
#include "CDataFilterDlgWin.h"
#include "CTagsDlgWin.h"
#include "ModalSeam.h"
#include "TagFilterSetting.h"

#include <QDataStream>

namespace {
const QString kFilterIdKey = QStringLiteral("filterId");
const QString kLastFilterIdKey = QStringLiteral("lastFilterId");

QByteArray filterBytes(const CDataFile *document)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    document->writeFilters(stream);
    return bytes;
}
} // namespace

void CCollector::OnFilter()
{
    stopAutoSave();
    // Only a change that stays marks the collection: the filters as they are stored, and the
    // chosen one.
    const QByteArray filtersBefore = filterBytes(datafile);
    const int filterBefore = datafile->filterId;
    const int lastFilterBefore = datafile->lastFilterId;
    int row = 0;
    {
        CDataFilterDlgWin dlg(datafile, settings, this);
        dlg.body->filterList->setCurrentRow(datafile->filterId);
        ModalSeam::exec(&dlg, QStringLiteral("filterEditor"), dlg.windowTitle());
        row = dlg.body->filterList->currentRow();
    }
    // A filter id the list has no row for (its filter deleted since) leaves no row current;
    // that must not become a filter id of its own.
    if (row < 0)
        row = 0;
    datafile->filterId = row;
    datafile->lastFilterId = row;
    doc->props.insert(kFilterIdKey, QString::number(row));
    doc->props.insert(kLastFilterIdKey, QString::number(row));
    // Filters change which items are listed, never what an item shows: the rows the grid holds
    // and parks stay known to show their items.
    if (row != filterBefore || row != lastFilterBefore || filterBytes(datafile) != filtersBefore)
        datafile->modified.setKeepingItems();
    restartAutoSave();
    refreshAfterFilterChange();
}

void CCollector::OnTagsTrig()
{
    stopAutoSave();
    {
        CTagsDlgWin dlg(datafile, settings, this);
        ModalSeam::exec(&dlg, QStringLiteral("tagsFilter"), dlg.windowTitle());
    }
    TagFilterSetting::store(datafile);
    restartAutoSave();
    refreshAfterFilterChange();
}

void CCollector::refreshAfterFilterChange()
{
    refillViews(true, false, QString());
    selectAfterListChange();
    if (cardViewShown())
        OnThumb();
    if (catList)
        catList->buildCategoryMenu(datafile);
    updateControlStatus(false, false);
}
