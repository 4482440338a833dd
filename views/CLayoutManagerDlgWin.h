#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CLayoutManagerDlg;

// The wrapper of the "Layout Manager". Enter and Return are dropped; it closes through "Ok",
// "Cancel", the window's close button or Escape (which acts as that button). The close button
// and Escape ask whether to keep the changes made (Ok) or drop them, while there are any.
class CLayoutManagerDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CLayoutManagerDlg *body = nullptr;

protected:
    void takeBaseline() override;
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;
};
