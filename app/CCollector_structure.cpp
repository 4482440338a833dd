// The structure commands: the collection settings, the form editor's aftermath, the
// thumbnails they rebuild, and the static ids of records.
#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDBStructureDlg.h"
#include "CDBStructureDlgWin.h"
#include "CFastEdit.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "InfoBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "PlatformMemory.h"
#include "PreviewLayouts.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "StaticIds.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <memory>

using D = CDataFile;

namespace {

// A new Icon key: the clock plus a draw of 0 .. 32767 shifted past the milliseconds of a few
// hours, so that keys made in one run differ.
constexpr quint32 kIconKeyDrawBound = 32768;
constexpr qint64 kIconKeyDrawShift = 16777216;

} // namespace

// ---- Static ids --------------------------------------------------------------------------

qint64 CCollector::OnGenerateStaticID(int id)
{
    return generateStaticId(id);
}

void CCollector::OnChectDBToUStaticID()
{
    if (!datafile)
        return;
    assignMissingStaticIds(datafile->doc.records, [this]() { return OnGenerateStaticID(0); });
}

// ---- Thumbnails --------------------------------------------------------------------------

void CCollector::addThumbToCash(bool newUid)
{
    qCDebug(ztApp) << "CCollector::addThumbToCash( bool newUid )";
    if (!datafile) {
        qCDebug(ztApp) << "ERR 32141569 datafile == NULL";
        return;
    }
    if (!m_pStorage) {
        qCDebug(ztApp) << "ERR 321515541569 m_pStorage == NULL";
        return;
    }
    if (!datafile->settings) {
        qCDebug(ztApp) << "ERR 32141568798 datafile->settings == NULL";
        return;
    }
    if (!datafile->settings->appstyle) {
        qCDebug(ztApp) << "ERR 3214157689 datafile->settings->appstyle == NULL";
        return;
    }
    const int iconField = datafile->headerIndexByType(D::FT_ICON);
    const int imageField = datafile->headerIndexByType(D::FT_IMAGELIST);

    CProgressDialog progress(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.setModal(true);
    progress.setStyleSheet(datafile->settings->appstyle->progressBarSheet);
    progress.setRange(0, 101);
    progress.hideCancelButton();
    progress.setLabelText(translateText(QStringLiteral("Updating Icons...")) + QStringLiteral("..."));
    // Over the middle of the window, not at its corner over the ribbon.
    centreDialog(&progress, this, progress.width(), progress.height());
    progress.show();
    progress.setValueWait(0, 1);

    const QList<D::slinedata *> &records = datafile->doc.records;
    const double step = records.isEmpty() ? 0.0 : 100.0 / records.size();
    double value = 0;
    m_pStorage->clearCaches();
    // A wait per item would make 100,000 items take minutes: the window is refreshed, and events
    // let through, only now and then.
    for (int i = 0; i < records.size(); ++i) {
        D::slinedata *record = records.at(i);
        auto *icon = iconField >= 0 ? record->findFieldAs<D::sfieldIcon>(iconField, D::FT_ICON) : nullptr;
        if (newUid && icon) {
            icon->uid = QDateTime::currentMSecsSinceEpoch()
                        + qint64(QRandomGenerator::global()->bounded(kIconKeyDrawBound)) * kIconKeyDrawShift;
        }
        QList<QImage> noIcons;
        const QList<idNameImg> images = imageField >= 0 ? record->imageList(imageField) : QList<idNameImg>();
        m_pStorage->loadThumbIcon(i, icon ? icon->icons : noIcons, icon ? icon->uid : 0, images, false, false, -1);
        value += step;
        progress.setValueTurning(value);
    }
    progress.setValueWait(100, 1);
    progress.hide();
    emit thumbnailsRebuilt(newUid);
}

// ---- Collection settings -----------------------------------------------------------------

void CCollector::refreshAfterStructureChange()
{
    refillViews(true, false, QString());
    if (cardViewShown())
        OnThumb();
    catList->buildCategoryMenu(datafile);
    updateControlStatus(false, false);
}

void CCollector::OnChangeStructure(bool skipDialog)
{
    qCDebug(ztApp) << "CCollector::OnChangeStructure(bool skipDialog)";
    if (!datafile) {
        qCDebug(ztApp) << "ERR 6521344789 datafile == NULL";
        return;
    }
    if (!settings) {
        qCDebug(ztApp) << "ERR 65213447989 settings == NULL";
        return;
    }
    // The rebuilt entry window takes the embedded form away from a fast-edit panel; what the
    // form holds goes into its item before the dialog may change the structure under it.
    writePendingFastEdit();
    const bool fastEditWasShown = fastEditShown();
    stopAutoSave();

    D::sdocdata &d = datafile->doc;
    int result = 0;
    bool sizeChanged = true;
    bool qualityChanged = false;
    bool localise = false;
    int previewCount = d.thumbSize;
    int previewQuality = d.previewQuality;
    int titleField = d.titleField;
    std::unique_ptr<CDBStructureDlgWin> dialog;

    if (!skipDialog) {
        dialog = std::make_unique<CDBStructureDlgWin>(datafile, settings, this);
        CDBStructureDlg *body = dialog->body;
        int current = 0;
        for (const D::sFieldSummary &column : qAsConst(datafile->fieldSummaries)) {
            if (column.headerIndex == d.titleField)
                current = body->titleFieldCombo->count();
            body->titleFieldCombo->addItem(column.caption, column.headerIndex);
        }
        if (body->titleFieldCombo->count() > 0)
            body->titleFieldCombo->setCurrentIndex(current);

        ModalSeam::exec(dialog.get(), QStringLiteral("databaseSettings"), dialog->windowTitle());
        result = body->result;
        if (result == -1) {
            dialog.reset();
            restartAutoSave();
            return;
        }
        previewCount = body->previewCountCombo->currentIndex() + 1;
        previewQuality = body->previewQualityCombo->currentIndex() + 1;
        sizeChanged = previewCount != imageSettings->thumbsPerRecord || previewQuality != imageSettings->thumbSizeClass;
        qualityChanged = previewQuality != imageSettings->thumbSizeClass;

        const int previousTitle = d.titleField;
        titleField = dialog->titleFieldIndex();
        d.titleField = titleField;
        imageSettings->docValue = titleField;
        m_pStorage->imageSettings.docValue = titleField;
        if (titleField != previousTitle)
            catList->OnCatChange();
        qCDebug(ztApp) << "titleFieldName   " << titleField;

        localise = result == 0 && body->localizeCheck->isChecked();
        addThumbToCash(false);
    }

    if (result == 0) {
        if (!skipDialog)
            stat->addMessage(translateText(QStringLiteral("Structure changed")));
        datafile->modified = true;
        if (sizeChanged) {
            d.thumbSize = quint8(previewCount);
            d.previewQuality = quint8(previewQuality);
            d.titleField = titleField;
            // Without the dialog nothing was chosen: the reading's every picture stays.
            copyImageOptions(!skipDialog);
            if (localise)
                localizeFieldNames();
            addThumbToCash(qualityChanged);
            refreshAfterStructureChange();
        } else if (localise) {
            localizeFieldNames();
            refreshAfterStructureChange();
        }
        rebuildEmbeddedEntryForm();
    }

    dialog.reset();
    restartAutoSave();
    runFastEditCheck(fastEditWasShown);
}

// ---- The form --------------------------------------------------------------------------

void CCollector::OnEditTemplate(bool isTemplate)
{
    if (!datafile || !settings)
        return;
    // The form is built anew for the changed structure: what fast edit holds goes into its
    // item while the form still matches the items.
    writePendingFastEdit();
    const bool fastEditWasShown = fastEditShown();
    // Held from the question on: an autosave under it would answer for the user.
    stopAutoSave();
    if (!datafile->isEmpty() && !isTemplate) {
        const QString question = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                                 + translateText(QStringLiteral("Do You want to change template?"))
                                 + QStringLiteral("\r\n")
                                 + translateText(QStringLiteral("Make sure you have reserve copy of your DB."))
                                 + QStringLiteral("\r\n")
                                 + translateText(QStringLiteral("Your data in modified fields will be permanently ERASED!"));
        if (askQuestion(translateText(QStringLiteral("Question")), question, settings, this) != 0) {
            restartAutoSave();
            return;
        }
    }

    auto editor = std::make_unique<CTmplEditorWin>(datafile, settings, this);
    CTmplEditor *body = editor->body;
    const QString images = settings->imagesFolder;
    const auto page = [&images](const char *name, const char *icon) {
        D::sForm p;
        p.name = QString::fromLatin1(name);
        p.icon = readRegularIcon(images + QString::fromLatin1(icon));
        return p;
    };
    body->pageIcons << page("Main", "grp1.png") << page("Item details", "grp2.png") << page("Add On", "grp3.png");
    body->protectedKeys << QString() << QStringLiteral("title") << QStringLiteral("images");
    body->reloadPagesAndFields();
    // The editor's Ok brings the items to the new structure behind this window, which stays
    // for the save and the reading back after it; a close from then on asks, then waits.
    const std::unique_ptr<CProgressDialog> progress = makeLoadingProgress();
    std::unique_ptr<LongJob> job;
    body->applyStarts = [this, &progress, &job] {
        job = std::make_unique<LongJob>(this, LongJob::ShownProgress);
        progress->show();
        progress->setValueWait(0, 1);
        return progress.get();
    };
    editor->setMinimumSize(100, 100);
    editor->setMaximumSize(16777215, 16777215);
    editor->setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    ModalSeam::exec(editor.get(), QStringLiteral("templateEditor"), editor->windowTitle());
    const int result = body->result;
    editor.reset();

    if (result == 0)
        applyEditedTemplate(isTemplate, progress.get());
    restartAutoSave();
    selectFirsItem();
    runFastEditCheck(fastEditWasShown);
}

void CCollector::applyEditedTemplate(bool isTemplate, CProgressDialog *shown)
{
    if (!datafile)
        return;
    if (itemPreview && itemPreview->fastEdit)
        itemPreview->fastEdit->setFreeResize(true);
    stat->addMessage(translateText(QStringLiteral("Template updated")));

    // Reading the file back gives the views the structure exactly as it was stored. Only a
    // file that now holds the change may be read: after a failed save it holds the old
    // structure, and the change would be lost.
    //
    // The save, the reading and the views made again take seconds at a hundred thousand items:
    // a progress window stands over them (from the editor's Ok on, when the editor had it),
    // modal over the main window, so that no command reaches the collection meanwhile, and
    // each of them lets events through at the window's turns: the windows repaint and a close
    // asks, then waits for the end. The file under the collection's name is the old one or the
    // new one whole at every moment.
    std::unique_ptr<CProgressDialog> own = shown ? nullptr : makeLoadingProgress();
    CProgressDialog *const progress = shown ? shown : own.get();
    progress->show();
    LongJob job(this, LongJob::ShownProgress);
    progress->setValueWait(0, 1);
    if (saveDocument(false, -1, progress)) {
        // The collection is open already; its password is not asked for again.
        passwordCheckedPath = datafile->currentFolder() + QLatin1Char('/') + datafile->currentFileName();
        const bool hadItems = !doc->records.isEmpty();
        const bool reread = readBackDocument(progress);
        passwordCheckedPath.clear();
        if (reread) {
            showLoadedMessage();
        } else if (hadItems && doc->records.isEmpty()) {
            // Its items were let go for the reading and its file cannot be read (the message
            // said why): the collection is closed, as one that cannot be read back after
            // refused changes is, and nothing is written under its name.
            abandonDocument();
            updateControlStatus(false, false);
        }
    } else {
        datafile->modified = true;
    }
    const auto turn = [progress] {
        if (progress->isVisible())
            QCoreApplication::processEvents();
    };

    turn();
    rebuildEmbeddedEntryForm();
    turn();
    catList->buildCategoryMenu(datafile);
    turn();
    refillViews(true, [&turn](double) { turn(); });
    if (cardViewShown())
        OnThumb();
    turn();
    itemPreview->showWelcome();
    // The next selection is shown in the preview, as after opening a collection.
    currentItemMemo = -1;
    itemPreview->showItem(datafile, nullptr);

    if (!isTemplate && !datafile->isEmpty()) {
        datafile->decodeLayouts(true);
        itemPreview->slotStatsRefresh();
        // Parsed into the layouts the preview draws from: a field added in the editor shows in
        // the preview at once, not only once the collection is opened again.
        if (!parseLayoutLines(datafile, datafile->decodedLayouts)) {
            datafile->buildDefaultLayout();
            datafile->decodeLayouts(true);
            parseLayoutLines(datafile, datafile->decodedLayouts);
        }
        itemPreview->updateLayoutMenu();
    }
    turn();
    slotSubSortingList();
    turn();
    progress->hide();
    // The collection read over and the views' working memory are free now, spread between the
    // blocks of the one read: their pages go back.
    PlatformMemory::releaseFreedMemory();
}
