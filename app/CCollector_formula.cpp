#include "CCollector.h"

#include "CSDLItem.h"
#include "CScriptDlgWin.h"
#include "ModalSeam.h"

#include <QLineEdit>

namespace {
const QString kCollectorFormulaScriptProperty = QStringLiteral("calcFieldScript");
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
