#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CTEPageDlg;

// The wrapper of the form page dialog. Enter, Return and Escape are dropped, so it closes only
// through Ok, Cancel or the window's close button; the close button asks whether to keep a
// changed title or icon (Ok) or drop it.
class CTEPageDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    CTEPageDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTEPageDlg *body = nullptr;

protected:
    void takeBaseline() override;
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString shownTitle; // the title and icon row as the window first showed them
    int shownIcon = -1;
};
