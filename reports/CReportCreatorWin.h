#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CReportCreator;

// The report and card creator window. Its only child is the body, which fills it. Enter, Return
// and Escape are dropped, so the window neither saves nor closes from the keyboard. However it
// is closed (the body's Close, the title bar's close button), a design changed since its last
// save asks "Save changes?" first; a box closed without an answer keeps the window open.
//
// Nothing is shown at construction: callers run it modally, or keep it hidden as a holder of a
// template view bound to a document, and delete it afterwards.
class CReportCreatorWin : public EditorDialog
{
    Q_OBJECT
public:
    CReportCreatorWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode);

    CReportCreator *body = nullptr;

protected:
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
