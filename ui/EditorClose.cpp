/*
 * Decides whether an editor window may close, asking about unsaved changes first.
 */
#include "EditorClose.h"

#include "InfoBoxes.h"
#include "Translation.h"

#include <QCloseEvent>
#include <QWidget>

bool mayCloseEditor(QCloseEvent *event, bool changed, const std::function<bool()> &keep, CAppSettings *settings,
                    QWidget *window)
{
    if (!changed)
        return true;
    // `keep` runs only on answer 0. An empty `keep` counts as not kept, so Yes then leaves the
    // window open.
    const int answer = askQuestion(translateText(QStringLiteral("Warning")),
                                   translateText(QStringLiteral("Save changes?")), settings, window);
    // No (-1) drops the changes; Yes keeps them when the editor can.
    if (answer == -1 || (answer == 0 && keep && keep()))
        return true;
    event->ignore();
    return false;
}
