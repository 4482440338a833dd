/*
 * Guards an editor's close with a save question, leaving derived classes to say what changed and
 * how to keep it.
 */
#include "EditorDialog.h"

#include "InfoBoxes.h"
#include "Translation.h"

#include <QCloseEvent>
#include <QShowEvent>

EditorDialog::EditorDialog(QWidget *parent, bool measuredFromShow)
    : QDialog(parent), m_measuredFromShow(measuredFromShow)
{
}

void EditorDialog::showEvent(QShowEvent *event)
{
    // Show events recur, for instance after minimising; a second baseline would count the edits
    // made since as unchanged.
    if (!m_shown) {
        m_shown = true;
        if (m_measuredFromShow)
            takeBaseline();
    }
    QDialog::showEvent(event);
}

void EditorDialog::closeEvent(QCloseEvent *event)
{
    // Before the first show there is no baseline to compare with, so hasChanges is not asked.
    if ((m_shown || !m_measuredFromShow) && hasChanges()) {
        const int answer = askQuestion(translateText(QStringLiteral("Warning")),
                                       translateText(QStringLiteral("Save changes?")), editorSettings(), this);
        // No (-1) drops the changes; Yes keeps them when the editor can; anything else stays.
        if (answer != -1 && !(answer == 0 && keepChanges())) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}
