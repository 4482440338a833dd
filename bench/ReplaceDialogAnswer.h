#pragma once

#include "CReplaceFieldDialog.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"

#include <QLineEdit>
#include <QPushButton>

// Answers Replace's dialog as a user would: its first field checked, the two texts typed, Done
// pressed. Gives the dialog's result.
inline int answerReplaceDialog(CReplaceFieldDialog *dlg, const QString &find, const QString &with)
{
    auto *item = static_cast<CheckboxListWidgetItem *>(dlg->fieldList->item(0));
    item->setLocked(false);
    item->setCheckState(Qt::Checked, false);
    item->setLocked(true);
    dlg->findText->setText(find);
    dlg->replacementText->setText(with);
    dlg->doneButton->click();
    return dlg->result();
}
