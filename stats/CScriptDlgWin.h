#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CScriptDlg;
class CSDLItem;

// The wrapper of the script editor, titled "Edit Script" or, for a Formula tile, "Edit
// Formula", and fixed to the body's size. Enter, Return and Escape are dropped, so it closes
// only through Ok, Cancel or the window's close button; the close button asks whether to keep
// a changed text (Ok) or drop it. It carries no dynamic property for the style sheets.
class CScriptDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    CScriptDlgWin(CDataFile *datafile, CAppSettings *settings, CSDLItem *item, QWidget *parent = nullptr);

    CScriptDlg *body = nullptr;

protected:
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;
};
