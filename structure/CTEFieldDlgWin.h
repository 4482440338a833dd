#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CTEFieldDlg;

// The wrapper of the form editor's field dialog. Enter, Return and Escape are dropped, so it
// closes only through Ok, Cancel or the window's close button; the close button asks whether to
// keep the entries changed (Ok) or drop them, while there are any.
class CTEFieldDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    CTEFieldDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTEFieldDlg *body = nullptr;

protected:
    void takeBaseline() override;
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
