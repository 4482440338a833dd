#include "CCollector.h"

#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFastEdit.h"
#include "CFormulaEngine.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CSDLItem.h"
#include "CScriptDlgWin.h"
#include "CStatusWidget.h"
#include "ItemChangeMark.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kCollectorFormulaScriptProperty = QStringLiteral("calcFieldScript");
// A pass of the formulas that has run this long shows its progress window.
constexpr qint64 kFormulaWindowAfterMs = 250;
}

void CCollector::OnShowFormulaEditor()
{
    // A tile that is never shown carries the formula through the editor, as a Formula data set.
    CSDLItem tile(settings);
    tile.kind = CSDLItem::formulaKind;
    const QString before = datafile->doc.props.value(kCollectorFormulaScriptProperty);
    tile.script = before;
    {
        CScriptDlgWin dlg(datafile, settings, &tile, this);
        // Ok and Cancel both close the editor, so its result tells nothing: the tile holds the
        // accepted text, or the one it had.
        ModalSeam::exec(&dlg, QStringLiteral("script"), dlg.windowTitle());
    }
    if (tile.script != before) {
        datafile->doc.props.insert(kCollectorFormulaScriptProperty, tile.script);
        // The formula is kept even when the calculator is then closed without Apply, so the
        // collection has changed: closing it must offer to save.
        datafile->modified = true;
    }
    if (calcFieldScriptLine)
        calcFieldScriptLine->setText(tile.script);
}

// ---- Formula passes and what follows a change of values --------------------------------------

void CCollector::installFormulaPassWindow()
{
    CFormulaEngine::PassWindow window;
    window.turn = [this](int done, int total) { return formulaPassTurn(done, total); };
    window.ended = [this] { formulaPassEnded(); };
    datafile->formulaEngine().setPassWindow(window);
}

bool CCollector::formulaPassTurn(int done, int total)
{
    if (!m_formulaProgress) {
        // A command that shows its own progress window (the calculator's, Replace's): that one
        // stays, its Cancel stops the pass too.
        if (auto *shown = qobject_cast<CProgressDialog *>(QApplication::activeModalWidget())) {
            if (m_formulaShownProgress != shown) {
                m_formulaShownProgress = shown;
                m_formulaShownText = shown->advLabel ? shown->advLabel->text() : QString();
            }
            shown->setAdvStr(formulaProgressText(done, total));
            QCoreApplication::processEvents();
            // The command may have closed its window meanwhile; the pass goes on then.
            return !(m_formulaShownProgress && m_formulaShownProgress->wasCanceled);
        }
        // A short pass (an item or a few) shows no window of its own: it has ended before one
        // would be seen.
        if (!m_formulaPassClock.isValid())
            m_formulaPassClock.start();
        if (m_formulaPassClock.elapsed() < kFormulaWindowAfterMs)
            return true;
        // The clicks and keys wait behind the progress window; autosave, which would write the
        // items half computed, and a collection handed over wait until the pass has ended.
        stopAutoSave();
        m_formulaProgress = makeReportProgress(100, 0, translateText(QStringLiteral("Calculating formulas...")));
        m_formulaProgress->hide();
        m_formulaProgress->setWindowModality(Qt::WindowModal);
        m_formulaProgress->show();
        m_formulaJob = std::make_unique<LongJob>(this, m_formulaProgress.get());
    }
    m_formulaProgress->setValue(total > 0 ? 100.0 * done / total : 0.0);
    m_formulaProgress->setAdvStr(formulaProgressText(done, total));
    QCoreApplication::processEvents();
    return !m_formulaProgress->wasCanceled;
}

void CCollector::formulaPassEnded()
{
    m_formulaPassClock.invalidate();
    if (m_formulaShownProgress)
        m_formulaShownProgress->setAdvStr(m_formulaShownText);
    m_formulaShownProgress = nullptr;
    if (!m_formulaProgress)
        return;
    const bool cancelled = m_formulaProgress->wasCanceled;
    m_formulaJob.reset();
    m_formulaProgress.reset();
    if (cancelled)
        noteFormulasLeft();
    restartAutoSave();
}

void CCollector::noteFormulasLeft()
{
    if (stat)
        stat->addMessage(
            translateText(QStringLiteral("Formulas stopped: the items not reached show the values they had")));
}

QString CCollector::formulaProgressText(int done, int total)
{
    return translateText(QStringLiteral("Formulas: %1 of %2 items")).arg(done).arg(total);
}

void CCollector::recalcChangedFormulas()
{
    if (datafile)
        datafile->recalcOutdatedFormulas();
}

void CCollector::showFastEditItemAsStored()
{
    if (!fastEditShown() || !edlg || !edlg->body || !itemPreview->fastEdit)
        return;
    CEntryDlg *body = edlg->body;
    CDataFile::slinedata *record = body->record;
    if (!record || !itemPreview->fastEdit->isAncestorOf(body) || m_fastEditFilledAt == ItemChangeMark::current())
        return;
    // A record no longer in the collection is the fast-edit check's; typing not yet written
    // stays in the form, for it to write.
    const int position = doc->records.indexOf(record);
    if (position < 0 || body->holdsUnwrittenChanges())
        return;
    body->itemId = position;
    body->updateLayout(datafile, record, false, position, false, false, true);
    m_fastEditFilledAt = ItemChangeMark::current();
}
