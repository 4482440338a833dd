// The two commands that change one field across the whole collection: the field calculator and
// find-and-replace.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "AweasomeComboBox.h"
#include "BoxWidgets.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CInfoDlg.h"
#include "CInfoDlgWin.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CReplaceFieldDialog.h"
#include "InfoBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using D = CDataFile;

namespace {

const QString kScriptProperty = QStringLiteral("calcFieldScript");
const QString kFieldProperty = QStringLiteral("calcFieldId");
constexpr int kCalculatorWidth = 400;
constexpr int kEditButtonRole = 1;
const char kComboSelector[] = "CInfoDlg";

bool isDestinationType(int type)
{
    return type == D::FT_NUMBER || type == D::FT_INTEGER || type == D::FT_RATING;
}

QString irreversibleWarning(const char *first)
{
    return translateText(QString::fromLatin1(first)) + QStringLiteral("\n")
           + translateText(QStringLiteral("Do You want to continue?"));
}

} // namespace

void CCollector::OnFieldCalculator()
{
    if (!datafile || !settings)
        return;
    // Fast edit's typing is its item's before the calculation reads or replaces it; the form
    // shows the item as the calculation leaves it (the refill after it).
    writePendingFastEdit();
    if (askQuestion(translateText(QStringLiteral("Warning")),
                    irreversibleWarning("Recalculation makes irreversible actions."), settings, this)
        != 0)
        return;
    AutoSaveHold hold(this);

    std::unique_ptr<CInfoDlgWin> win(new CInfoDlgWin(settings, this, 1.0, kCalculatorWidth));
    win->keepButtonCase();
    win->setWindowTitle(translateText(QStringLiteral("Field Calculator")));
    CInfoDlg *body = win->body;
    auto *destination = new QLabel(translateText(QStringLiteral("Destination Field")), body);
    destination->setGeometry(75, 90, 200, 20);
    destination->setStyleSheet(QStringLiteral("font-size: 12px;"));

    auto *line = new QLineEdit(body);
    line->setObjectName(QStringLiteral("scriptEdit"));
    line->setGeometry(70, 60, 200, 25);
    line->setReadOnly(true);
    line->setText(doc->props.value(kScriptProperty));
    calcFieldScriptLine = line;

    auto *edit = new QPushButton(translateText(QStringLiteral("Edit")), body);
    edit->setObjectName(QStringLiteral("editButton"));
    edit->setGeometry(line->x() + line->width() + 5, line->y(), 60, 25);
    applyRole(edit, settings, kEditButtonRole);
    connect(edit, &QPushButton::clicked, this, &CCollector::OnShowFormulaEditor);

    auto *fields = new AweasomeComboBox(false, QString::fromLatin1(kComboSelector), settings, body);
    fields->setObjectName(QStringLiteral("fieldCombo"));
    fields->setGeometry(70, 110, 263, 25);
    applyRole(fields, settings, CAppStyle::choiceListRole);
    fields->updateStyleSheet();
    const QString chosen = doc->props.value(kFieldProperty);
    for (const D::sheaderdata &h : qAsConst(doc->docHeader)) {
        if (!isDestinationType(h.type))
            continue;
        fields->addItem(h.caption, h.key);
        if (h.key == chosen)
            fields->setCurrentIndex(fields->count() - 1);
    }

    body->okButton->setText(translateText(QStringLiteral("Apply")));
    body->cancelButton->setText(translateText(QStringLiteral("Close")));

    if (win->runModal(QStringLiteral("fieldCalculator")) != 0)
        return;
    // It stays on screen while the work runs.
    win->show();
    const QString key = fields->currentData().toString();
    const int index = key.isEmpty() ? -1 : datafile->headerIndexByKey(key);
    if (index < 0 || !isDestinationType(doc->docHeader.at(index).type)) {
        // Nothing to write into: nothing changes, and the user is not told it was done.
        showInfoBox(translateText(QStringLiteral("Message")), translateText(QStringLiteral("No destination field")),
                    settings, this);
        return;
    }
    // Only values the run left different mark the collection changed: a run stopped on every
    // item, or one that wrote back the values there were, changed nothing (the destination it
    // remembers goes with the next save).
    doc->props.insert(kFieldProperty, key);
    // The window repaints and Cancel, or a close of the program's window, ends the run with no
    // item changed.
    std::unique_ptr<CProgressDialog> progress =
        makeReportProgress(100, 0, translateText(QStringLiteral("Updating")) + QStringLiteral("..."));
    progress->hide();
    progress->setWindowModality(Qt::WindowModal);
    progress->show();
    CProgressDialog *progressWindow = progress.get();
    LongJob job(this, progressWindow);
    QCoreApplication::processEvents();
    int changed = 0;
    const int stopped = datafile->calcFormulaField(
        doc->props.value(kScriptProperty), key,
        [&](int done, int total) {
            progressWindow->setValue(total > 0 ? 100.0 * done / total : 100.0);
            QCoreApplication::processEvents();
            return !progressWindow->wasCanceled;
        },
        &changed);
    if (stopped < 0)
        return;
    progress->setValue(100);
    QCoreApplication::processEvents();
    if (changed > 0)
        datafile->modified = true;
    // The views follow the new values while the window keeps repainting under the progress
    // window, which stays at 100 % until the message.
    refillViews(true, [](double) { QCoreApplication::processEvents(); });
    if (cardViewShown())
        OnThumb();
    if (itemPreview) {
        itemPreview->refresh();
        itemPreview->slotStatsRefresh();
    }
    // A formula stopped for running too long has changed nothing where it was stopped: saying
    // "completed" then would hide that.
    const QString text = stopped == 0
                             ? translateText(QStringLiteral("Recalculation completed"))
                             : translateText(QStringLiteral("Recalculation stopped: the formula ran too long."))
                                   + QStringLiteral("\n")
                                   + translateText(QStringLiteral("%1 of %2 items were left unchanged."))
                                         .arg(stopped)
                                         .arg(doc->records.size());
    job.end();
    progress.reset();
    showInfoBox(translateText(QStringLiteral("Message")), text, settings, this);
}

void CCollector::OnFieldReplace()
{
    if (!datafile || !settings)
        return;
    // Fast edit's typing is its item's before the search reads it.
    writePendingFastEdit();
    if (askQuestion(translateText(QStringLiteral("Warning")),
                    irreversibleWarning("Replace makes irreversible actions."), settings, this)
        != 0)
        return;
    AutoSaveHold hold(this);
    std::unique_ptr<CReplaceFieldDialog> dialog(new CReplaceFieldDialog(datafile, this));
    // The search over every item shows its progress over the middle of the window, which
    // repaints; Cancel, or a close of the program's window, stops it before a value is written.
    // The refresh that follows shows the same window without Cancel: a close waits for its end.
    std::unique_ptr<CProgressDialog> progress;
    std::unique_ptr<LongJob> job;
    const auto showProgress = [&] {
        if (!progress) {
            progress = makeReportProgress(100, 0, translateText(QStringLiteral("Updating")) + QStringLiteral("..."));
            progress->hide();
            progress->setWindowModality(Qt::WindowModal);
            job = std::make_unique<LongJob>(this, progress.get());
        }
        if (!progress->isVisible())
            progress->show();
    };
    dialog->progress = [&](int done, int total) {
        showProgress();
        progress->setValue(total > 0 ? 100.0 * done / total : 100.0);
        QCoreApplication::processEvents();
        const bool goOn = !progress->wasCanceled;
        // The dialog's message comes next, with nothing over it; the search is over, and a
        // close at the message is the usual one.
        if (done >= total) {
            progress->hide();
            if (goOn)
                job->end();
        }
        return goOn;
    };
    if (ModalSeam::exec(dialog.get(), QStringLiteral("fieldReplace"), dialog->windowTitle()) != QDialog::Accepted)
        return;
    showProgress();
    for (QPushButton *button : progress->findChildren<QPushButton *>())
        button->hide();
    // The refresh cannot be stopped: a close waits for its end.
    job.reset();
    job = std::make_unique<LongJob>(this, std::function<void()>());
    refreshAllSteps([&](double percent) {
        progress->setValue(percent);
        QCoreApplication::processEvents();
    });
}
