#include "CCollector.h"

#include "AppLogging.h"
#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CAddDlg.h"
#include "CAddDlgWin.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CCamWidget.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStats.h"
#include "CStatusWidget.h"
#include "FieldNodes.h"
#include "GridRoles.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "PlatformMemory.h"
#include "ProgressWindowKeeper.h"
#include "RowSelection.h"
#include "SearchFolding.h"
#include "TextHelpers.h"
#include "Translation.h"

#include <QPointer>

using D = CDataFile;

namespace {

const QString kCollectorItemsIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");

// Entry form results.
constexpr int kFormOk = 0;
constexpr int kFormEditTemplate = 10;

constexpr int kCopyProgressWidth = 250;
constexpr int kCopyProgressHeight = 80;
// The copy's share of the bar; the views' refresh after it takes the rest.
constexpr double kCopyShare = 95.0;
// A chunk of copies joins the collection after this long (its pictures reach the disk with
// one sync, and the store syncs every CStorage::kImageBatchFiles pictures). Each chunk's
// growth of the item list has the lookups of the views' repaints index it again.
constexpr qint64 kCopyChunkMs = 250;

bool foldsSearch(const D::sdocdata &doc)
{
    return !doc.props.value(kCollectorItemsIgnoreDiaeresis).isEmpty();
}

// One field of the common-values record of a mass edit, compared with one more record: the
// first record sets the value, a later one that differs resets it to the type's neutral value.
void mergeCommonValue(int type, D::sfielddata *common, const D::sfielddata *other, bool first, bool folding)
{
    switch (type) {
    case D::FT_NUMBER: {
        auto *c = static_cast<D::sfieldNumber *>(common);
        const double v = static_cast<const D::sfieldNumber *>(other)->value;
        if (first)
            c->value = v;
        else if (c->value != v)
            c->value = 0.0;
        break;
    }
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME: {
        auto *c = static_cast<D::sfieldInteger *>(common);
        const int v = static_cast<const D::sfieldInteger *>(other)->value;
        const int neutral = type == D::FT_DATE ? D::sfieldDate::kDefault : type == D::FT_RATING ? 1 : 0;
        if (first)
            c->value = v;
        else if (c->value != v)
            c->value = neutral;
        break;
    }
    case D::FT_STRING:
    case D::FT_TEXT: {
        auto *c = static_cast<D::sfieldString *>(common);
        const auto *o = static_cast<const D::sfieldString *>(other);
        if (first) {
            c->value = o->value;
            if (type == D::FT_STRING)
                c->searchText = folding ? o->searchText : o->value;
            else if (folding)
                c->setFoldedSearchText(o->value);
            else
                c->searchText = o->value;
        }
        else if (c->value != o->value) {
            c->value = QString("");
            c->searchText = QString("");
        }
        break;
    }
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: {
        auto *c = static_cast<D::sfieldCategory *>(common);
        const QString &v = static_cast<const D::sfieldCategory *>(other)->value;
        if (first)
            c->value = v;
        else if (c->value != v)
            c->value = QString("");
        break;
    }
    case D::FT_TAGS: {
        auto *c = static_cast<D::sfieldTags *>(common);
        const QList<int> &v = static_cast<const D::sfieldTags *>(other)->value;
        if (first)
            c->value = v;
        else if (c->value != v)
            c->value.clear();
        break;
    }
    case D::FT_FORMULA: {
        auto *c = static_cast<D::sfieldFormula *>(common);
        const QString &v = static_cast<const D::sfieldFormula *>(other)->script;
        if (first)
            c->script = v;
        else if (c->script != v)
            c->script = QString("");
        break;
    }
    case D::FT_LOCATION: {
        auto *c = static_cast<D::sfieldLocation *>(common);
        const auto *o = static_cast<const D::sfieldLocation *>(other);
        if (first) {
            c->latitude = o->latitude;
            c->longitude = o->longitude;
        }
        // A point that differs in one coordinate only keeps the first record's.
        else if (c->latitude != o->latitude && c->longitude != o->longitude) {
            c->latitude = 0.0;
            c->longitude = 0.0;
        }
        break;
    }
    default:
        // Image List, Icon, Authors and type 12 are never edited together.
        break;
    }
}

void fillCommonValues(D &data, D::slinedata *common, const QList<int> &positions)
{
    const bool folding = foldsSearch(data.doc);
    const QList<D::sheaderdata> &header = data.doc.docHeader;
    bool first = true;
    for (int p : positions) {
        const D::slinedata *r = data.doc.records.value(p);
        if (!r)
            continue;
        for (int i = 0; i < header.size(); ++i) {
            const int type = header.at(i).type;
            D::sfielddata *c = common->findField(i, type, header.at(i).key);
            const D::sfielddata *o = r->findField(i, type, header.at(i).key);
            if (c && o)
                mergeCommonValue(type, c, o, first, folding);
        }
        first = false;
    }
}

// The value of one field the user changed in a mass edit, written into one listed record.
void applyCommonValue(int type, const D::sfielddata *common, D::sfielddata *target, bool folding)
{
    switch (type) {
    case D::FT_NUMBER:
        static_cast<D::sfieldNumber *>(target)->value = static_cast<const D::sfieldNumber *>(common)->value;
        break;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME:
        static_cast<D::sfieldInteger *>(target)->value = static_cast<const D::sfieldInteger *>(common)->value;
        break;
    case D::FT_STRING:
    case D::FT_TEXT: {
        const auto *c = static_cast<const D::sfieldString *>(common);
        auto *t = static_cast<D::sfieldString *>(target);
        t->value = c->value;
        t->searchText = folding ? c->searchText : c->value;
        break;
    }
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        static_cast<D::sfieldCategory *>(target)->value = static_cast<const D::sfieldCategory *>(common)->value;
        break;
    case D::FT_TAGS:
        static_cast<D::sfieldTags *>(target)->value = static_cast<const D::sfieldTags *>(common)->value;
        break;
    case D::FT_FORMULA:
        static_cast<D::sfieldFormula *>(target)->script = static_cast<const D::sfieldFormula *>(common)->script;
        break;
    case D::FT_LOCATION: {
        const auto *c = static_cast<const D::sfieldLocation *>(common);
        auto *t = static_cast<D::sfieldLocation *>(target);
        t->latitude = c->latitude;
        t->longitude = c->longitude;
        break;
    }
    default:
        break;
    }
}

// Fields the form left without a node were not changed and stay as each record has them.
// False when the form kept no field the user changed: nothing was written.
bool applyCommonValues(D &data, const D::slinedata *common, const QList<int> &positions)
{
    const bool folding = foldsSearch(data.doc);
    const QList<D::sheaderdata> &header = data.doc.docHeader;
    bool written = false;
    for (int p : positions) {
        D::slinedata *r = data.doc.records.value(p);
        if (!r)
            continue;
        for (int i = 0; i < header.size(); ++i) {
            const int type = header.at(i).type;
            if (common->isFieldNull(i) || common->fieldAt(i)->type != type)
                continue;
            if (D::sfielddata *t = r->findField(i, type, header.at(i).key)) {
                applyCommonValue(type, common->fieldAt(i), t, folding);
                written = true;
            }
        }
    }
    return written;
}

void freeRecord(D &data, D::slinedata *record)
{
    data.deleteRecordFields(record);
    delete record;
}

} // namespace

QList<int> CCollector::selectedRecordPositions(int *lastRow) const
{
    QList<int> positions;
    if (lastRow)
        *lastRow = -1;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return positions;
    for (int row : selectedGridRows(grid)) {
        const QTableWidgetItem *cell = grid->item(row, 0);
        if (lastRow)
            *lastRow = row;
        bool isNumber = false;
        const int id = cell->data(GridRoles::ItemId).toInt(&isNumber);
        const int position = isNumber ? datafile->recordIndexById(id) : -1;
        if (position >= 0)
            positions.append(position);
    }
    return positions;
}

void CCollector::refreshViewsAfterItemChange()
{
    refillViews(true, false, QString());
    if (catList)
        catList->buildCategoryMenu(datafile);
    if (cardViewShown())
        OnThumb();
}

void CCollector::refreshStatistics()
{
    // The settings are read again: a new collection gets "Default" here. Large collections
    // keep their charts, formulas and scripts until a forced refresh.
    if (!itemPreview || !itemPreview->statview)
        return;
    CStats *view = itemPreview->statview;
    // Statistics of a Formula field read what the formulas give for the items as they stand.
    recalcChangedFormulas();
    view->loadSettings();
    view->clearCache(false);
    view->recalculate();
}

bool CCollector::fastEditShown() const
{
    return itemPreview && itemPreview->isFastEditActive();
}

void CCollector::runFastEditCheck(bool wasShown)
{
    if (itemPreview && wasShown && (!edlg || !edlg->isVisible()))
        OnFastEdit(false);
}

void CCollector::buildRecordThumbnails(int position, bool inBackground)
{
    D::slinedata *record = datafile ? doc->records.value(position) : nullptr;
    if (!record || !m_pStorage)
        return;
    const int iconIndex = datafile->headerIndexByType(D::FT_ICON);
    const int listIndex = datafile->headerIndexByType(D::FT_IMAGELIST);
    auto *icon = record->findFieldAs<D::sfieldIcon>(iconIndex, D::FT_ICON, doc->headerKey(iconIndex));
    QList<QImage> noIcons;
    const QList<idNameImg> images =
        listIndex >= 0 ? record->imageList(listIndex, doc->headerKey(listIndex)) : QList<idNameImg>();
    m_pStorage->loadThumbIcon(position, icon ? icon->icons : noIcons, icon ? icon->uid : 0, images, false,
                              inBackground, -1);
}

D::slinedata *CCollector::copyOfRecord(const D::slinedata *source, CProgressDialog *progress,
                                       D::PictureCopies *pictures)
{
    auto *copy = new D::slinedata;
    datafile->initRecordFields(copy);
    datafile->copyRecordValues(source, copy, progress, pictures);
    // The values come without their search copies; without them search would miss the copy.
    for (int i = 0; i < copy->fieldCount(); ++i) {
        const int type = copy->fieldTypeAt(i);
        if (type == D::FT_STRING || type == D::FT_TEXT)
            copy->setSearchText(i, source->searchText(i, type), type);
    }
    return copy;
}

void CCollector::OnAddItemNoWeb()
{
    OnAddItem(false, nullptr, false, true);
}

void CCollector::OnAddItemWeb()
{
    // The add dialog and the form's camera would both hold the machine's attention.
    if (edlg && edlg->body && edlg->body->cameraWidget)
        edlg->body->cameraWidget->OnStopCam();
    OnAddItem(false, nullptr, true, true);
}

D::slinedata *CCollector::runAddFromWeb()
{
    QPointer<CAddDlgWin> win = new CAddDlgWin(datafile, settings, this);
    ModalSeam::exec(win, QStringLiteral("addWeb"), win->windowTitle());
    if (!win)
        return nullptr;
    D::slinedata *record = win->body->record;
    const int status = win->body->addStatus;
    win->body->record = nullptr;
    delete win;
    if (status < 0 || !record) {
        if (record)
            freeRecord(*datafile, record);
        return nullptr;
    }
    return record;
}

CCollector::PictureMark CCollector::pictureMark() const
{
    PictureMark mark;
    if (m_pStorage) {
        mark.nextId = m_pStorage->nextImageId;
        mark.folder = m_pStorage->imageSettings.imagesPath();
    }
    return mark;
}

void CCollector::dropPicturesSince(const PictureMark &mark)
{
    // Another collection opened meanwhile has pictures of its own under these ids.
    if (!m_pStorage || !datafile || mark.nextId < 0 || mark.folder.isEmpty()
        || m_pStorage->imageSettings.imagesPath() != mark.folder || m_pStorage->nextImageId <= mark.nextId)
        return;
    QSet<int> referenced;
    const auto note = [&referenced](const D::slinedata *r) {
        if (!r)
            return;
        for (int i = 0; i < r->fieldCount(); ++i) {
            if (r->fieldTypeAt(i) != D::FT_IMAGELIST)
                continue;
            for (const idNameImg &image : r->imageList(i))
                referenced.insert(image.id);
        }
    };
    for (const D::slinedata *r : qAsConst(doc->records))
        note(r);
    note(doc->templateRecord);
    for (int id = mark.nextId; id < m_pStorage->nextImageId; ++id) {
        if (!referenced.contains(id))
            QFile::remove(m_pStorage->imageFilePath(id));
    }
}

void CCollector::OnAddItem(bool isMassEdit, QList<int> *listId, bool isWeb, bool doOnOkNoExit)
{
    qCDebug(ztApp) << "CCollector::OnAddItem()";
    if (!edlg || !edlg->body || !datafile || datafile->isEmpty())
        return;
    if (isMassEdit && !listId)
        return;
    // A web record is prepared by the add dialog; a mass edit never comes from there.
    if (isWeb && isMassEdit)
        return;
    const QList<int> positions = isMassEdit ? *listId : QList<int>();
    // The form is filled with another record below: what fast edit holds goes into its item
    // first, as choosing another row does.
    writePendingFastEdit();
    // An added item is the only one the form writes.
    const ItemsAdding adding = startAddingItems();

    edlg->setSaveWithoutClosing(isMassEdit ? false : doOnOkNoExit);
    altHeld = false;
    aHeld = false;
    stopAutoSave();

    const PictureMark pictures = pictureMark();
    D::slinedata *record = nullptr;
    if (isWeb) {
        record = runAddFromWeb();
        if (!record) {
            dropPicturesSince(pictures);
            restartAutoSave();
            return;
        }
        // The dialog's run may have taken the form's window away.
        if (!edlg || !edlg->body) {
            freeRecord(*datafile, record);
            dropPicturesSince(pictures);
            restartAutoSave();
            return;
        }
    } else {
        record = new D::slinedata;
        datafile->initRecordFields(record);
        if (isMassEdit)
            fillCommonValues(*datafile, record, positions);
    }

    // A command run from inside the form could replace the window under the run.
    QPointer<CEntryDlgWin> window = edlg;
    // A web record comes filled and is edited as prepared, not as a fresh one.
    window->body->updateLayout(datafile, record, !isMassEdit && !isWeb, doc->records.size(), isMassEdit, true, true);
    window->adjustSizeToContent();
    window->fitToScreen();
    int result = -1;
    // Left through Edit Template with the changes kept (Yes to the form's question, or an
    // Apply before): they are added or applied as after Ok, and the template editor follows.
    bool templateAfterwards = false;
    if (window) {
        window->rememberMaximized();
        result = window->body->exitCode;
        // Leaving an editor saved the form as it went, which reads as OK: a form the user then
        // cancelled or closed adds nothing and changes no item.
        if (result == kFormOk && window->body->dismissed)
            result = -1;
        if (result == kFormEditTemplate && window->body->changedInRun()) {
            result = kFormOk;
            templateAfterwards = true;
        }
        // The form must not keep a record that goes now or that it no longer edits.
        window->body->record = nullptr;
    }

    if (result == kFormEditTemplate) {
        freeRecord(*datafile, record);
        if (!isMassEdit)
            dropPicturesSince(pictures);
        // The template command suspends autosave itself; this command's own suspension ends here.
        restartAutoSave();
        OnEditTemplate(false);
        return;
    }

    int addedPosition = -1;
    if (result == kFormOk && !isMassEdit) {
        record->uid = 0;
        doc->records.append(record);
        datafile->modified = true;
        stat->addMessage(translateText(QStringLiteral("New item added")));
        addedPosition = datafile->recordIndexById(record->id);
        buildRecordThumbnails(addedPosition);
        if (edlg) {
            // The form shows the item it added as an existing one, so that a further save
            // writes into it instead of adding another.
            edlg->body->updateLayout(datafile, record, false, addedPosition, false, true, true);
        }
        OnChectDBToUStaticID();
    }
    else if (result == kFormOk) {
        // OK on a mass edit the user changed nothing in leaves the items as they were.
        if (applyCommonValues(*datafile, record, positions))
            datafile->modified = true;
        freeRecord(*datafile, record);
    }
    else {
        freeRecord(*datafile, record);
        if (!isMassEdit)
            dropPicturesSince(pictures);
    }

    // The common values were written into the items' nodes directly: their formulas are
    // computed again before the statistics and the views read them.
    if (result == kFormOk && isMassEdit)
        datafile->calcAllFormulas();
    refreshStatistics();
    if (result != kFormOk) {
        restartAutoSave();
        // The window took the form out of the fast-edit panel for its run; the panel gets it back.
        runFastEditCheck(fastEditShown());
        return;
    }
    // The refill empties the grid's selection, which puts fast edit away; it comes back for
    // the item the add selects.
    const bool fastEditWasShown = fastEditShown();
    if (isMassEdit)
        refreshViewsAfterItemChange();
    else
        refreshViewsAfterAdding(adding);
    restartAutoSave();
    if (!isMassEdit)
        onSelectItem(addedPosition);
    runFastEditCheck(fastEditWasShown);
    if (templateAfterwards)
        OnEditTemplate(false);
}

void CCollector::OnEditItem()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (grid)
        OnGridItemDoubleClicked(grid->currentItem());
}

void CCollector::OnEditItems()
{
    QList<int> positions = selectedRecordPositions();
    if (positions.isEmpty())
        return;
    // A single row is not a mass edit: the ordinary single-item form serves it.
    if (positions.size() == 1)
        OnThumbItemDoubleClicked();
    else
        OnAddItem(true, &positions, false, true);
    if (edlg && edlg->body)
        edlg->body->record = nullptr;
}

QString CCollector::deleteQuestion(const QList<int> &positions) const
{
    // The question names what goes: the title of each item (of the first five when more go),
    // and how many when several go. A keyboard move once left the highlight on another row than
    // the one on screen, and the question gave the user no way to see it.
    QString question = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n");
    if (positions.size() > 1)
        question += translateText(QStringLiteral("Do You want to delete %1 selected items?")).arg(positions.size());
    else
        question += translateText(QStringLiteral("Do You want to delete selected item?"));
    const int titleField = doc->titleField >= 0 && doc->titleField < doc->docHeader.size() ? doc->titleField : 0;
    if (titleField >= doc->docHeader.size())
        return question;
    QStringList titles;
    for (int position : positions) {
        D::slinedata *record = doc->records.value(position);
        titles << (record ? datafile->fieldText(record, titleField, false, false) : QString());
    }
    // As many as the question box shows whole under its two lines.
    constexpr int kNamedItems = 5;
    question += listedNames(titles, QStringLiteral("\r\n"), kNamedItems);
    return question;
}

void CCollector::OnDelItem()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    int lastRow = -1;
    const QList<int> positions = selectedRecordPositions(&lastRow);
    if (lastRow < 0)
        return;
    // The form lets go of its item below; what fast edit holds goes into it first.
    writePendingFastEdit();

    const QString question = deleteQuestion(positions);
    const bool yes = askQuestionRemembered(datafile, askDeleteItemsKey, translateText(QStringLiteral("Question")),
                                           question, settings, this)
                     == 0;
    if (yes) {
        // The refill empties the grid's selection, which puts fast edit away; it comes back for
        // the item left current, filled as that item stands.
        const bool fastEditWasShown = fastEditShown();
        // All at once: the store and the record list each go through their lists once, however
        // many items go.
        m_pStorage->removeItems(positions);
        datafile->removeRecords(positions);
        if (edlg && edlg->body)
            edlg->body->record = nullptr;
        datafile->calcAllFormulas();
        refillViews(true, false, QString());
        if (catList)
            catList->buildCategoryMenu(datafile);
        listWidget->updateThumbs(datafile);
        stat->addMessage(translateText(QStringLiteral("Item deleted")));
        // The items that stay are as they were: rows parked for a search come back as they stand.
        datafile->modified.setKeepingItems();
        if (itemPreview) {
            if (datafile->hasNoRecords())
                itemPreview->showWelcome();
            else
                itemPreview->setPreviewHtml(QUrl(), QString());
        }
        refreshStatistics();
        updateControlStatus(false, false);
        if (grid->rowCount() > 0) {
            const int row = qMin(lastRow, grid->rowCount() - 1);
            const QTableWidgetItem *cell = grid->item(row, 0);
            bool isNumber = false;
            const int id = cell ? cell->data(GridRoles::ItemId).toInt(&isNumber) : 0;
            if (isNumber)
                onSelectItem(datafile->recordIndexById(id));
            runFastEditCheck(fastEditWasShown);
        }
        // The items' memory and that of their rows is free, spread between the blocks of those
        // that stay: its pages go back.
        PlatformMemory::releaseFreedMemory();
    }
    if (itemPreview)
        itemPreview->showItem(datafile, nullptr);
}

void CCollector::OnCopyItem()
{
    int lastRow = -1;
    selectedRecordPositions(&lastRow);
    if (lastRow < 0 || copyProgress)
        return;
    // The copy takes the item as fast edit shows it, and the refill after it puts the form away.
    writePendingFastEdit();
    copyProgress = new CProgressDialog(translateText(QStringLiteral("Copy Item")), translateText(QStringLiteral("Cancel")),
                                       0, 100, this,
                                       Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(copyProgress, &CProgressDialog::showEventFinished, this, &CCollector::OnCopyItemContinue);
    if (settings && settings->appstyle)
        copyProgress->setStyleSheet(settings->appstyle->progressBarSheet);
    copyProgress->hideCancelButton();
    copyProgress->setWindowModality(Qt::WindowModal);
    copyProgress->setFixedSize(kCopyProgressWidth, kCopyProgressHeight);
    // The copy cannot be stopped: its window stays up until it ends.
    new ProgressWindowKeeper(copyProgress);
    copyProgress->show();
    copyProgress->setValue(0);
}

void CCollector::OnCopyItemContinue()
{
    if (!copyProgress || !datafile)
        return;
    const int firstCopy = doc->records.size();
    const ItemsAdding adding = startAddingItems();
    disconnect(copyProgress, &CProgressDialog::showEventFinished, this, &CCollector::OnCopyItemContinue);
    // Events are let through item by item: no autosave or hand-over may change the collection
    // under the copy.
    AutoSaveHold hold(this);

    const QList<int> positions = selectedRecordPositions();
    const int n = positions.size();
    // One item's bar follows its pictures; several items' bar follows the items, the window
    // and the one behind it repainting as it goes.
    CProgressDialog *perPicture = n == 1 ? copyProgress : nullptr;
    copyProgress->setPercentDecimalsForCount(n);
    const QString suffix = QStringLiteral(" ") + translateText(QStringLiteral("(Copy)"));
    // The copies' pictures are stored a chunk at a time, one sync for the chunk; a copy joins
    // the collection once its pictures are on the disk under their names.
    D::PictureCopies pictures;
    CProgressDialog *progress = copyProgress;
    if (n > 1)
        pictures.turn = [progress] { progress->setValueTurning(progress->value()); };
    QList<D::slinedata *> made;
    QElapsedTimer chunk;
    chunk.start();
    for (int i = 0; i < n; ++i) {
        D::slinedata *copy = copyOfRecord(doc->records.value(positions.at(i)), perPicture, &pictures);
        for (D::sfielddata *f : qAsConst(copy->fields)) {
            if (f && f->type == D::FT_STRING) {
                auto *title = static_cast<D::sfieldString *>(f);
                title->value += suffix;
                title->searchText += suffix;
                break;
            }
        }
        copy->dateTime = QDateTime::currentDateTimeUtc();
        copy->uid = 0;
        made.append(copy);
        if (!perPicture)
            copyProgress->setValueTurning(kCopyShare * (i + 1) / n);
        if (i + 1 < n && chunk.elapsed() < kCopyChunkMs)
            continue;
        datafile->finishPictureCopies(&pictures);
        for (D::slinedata *ready : qAsConst(made)) {
            doc->records.append(ready);
            // Its thumbnails are made by the store's workers, as for a collection just read.
            buildRecordThumbnails(doc->records.size() - 1, n > 1);
        }
        datafile->modified = true;
        made.clear();
        chunk.restart();
    }

    OnChectDBToUStaticID();
    // The views take the copies in with the window still repainting, the bar running to its end.
    refreshViewsAfterAdding(adding, [progress](double percent) {
        progress->setValueTurning(kCopyShare + (100.0 - kCopyShare) * percent / 100.0);
    });
    if (!cardViewShown() && listWidget)
        listWidget->updateThumbs(datafile);
    updateControlStatus(false, false);
    stat->addMessage(translateText(QStringLiteral("Item copied")));
    if (firstCopy < doc->records.size())
        onSelectItem(firstCopy);
    copyProgress->setValue(100);
    if (itemPreview)
        itemPreview->slotStatsRefresh();
    copyProgress->close();
    // Later: the dialog's own signal is what called this.
    copyProgress->deleteLater();
    copyProgress = nullptr;
    // The items are copied; pictures that could not be stored are named, the copies kept
    // without them.
    if (pictures.failed > 0)
        showInfoBox(translateText(QStringLiteral("Copy Item")),
                    translateText(QStringLiteral("%1 pictures could not be copied; the copies were made without them."))
                            .arg(pictures.failed)
                        + QStringLiteral("\n\n") + pictures.failure,
                    settings, this);
}

void CCollector::onSelectItem(int id)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile || datafile->isEmpty() || id < 0 || id >= doc->records.size())
        return;
    const D::slinedata *record = doc->records.at(id);
    if (!record || record->id == -1)
        return;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *cell = grid->item(row, 0);
        bool isNumber = false;
        if (!cell || cell->data(GridRoles::ItemId).toInt(&isNumber) != record->id || !isNumber)
            continue;
        // The row alone, whatever keys are still held: a copy made with Ctrl+Alt+N arrives while
        // Control is down, which would otherwise add the row to the selection.
        grid->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit grid->itemClicked(cell);
        grid->scrollToItem(cell, QAbstractItemView::EnsureVisible);
        break;
    }
    if (listWidget->thumbview && listWidget->thumbview->isVisible())
        selectCardOfItem(record->id);
}
