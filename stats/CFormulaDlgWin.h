#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CFormulaDlg;

// The wrapper of the "Edit Formula" dialog. Enter, Return and Escape are dropped, so it
// closes only through Ok, Cancel or the window's close button; the close button asks whether
// to keep a text changed since the window showed it (Ok) or drop it. It carries no dynamic
// property for the style sheets.
class CFormulaDlgWin : public EditorDialog
{
    Q_OBJECT
public:
    CFormulaDlgWin(CDataFile *datafile, CAppSettings *settings, int fieldIndex, QWidget *parent = nullptr);

    CFormulaDlg *body = nullptr;

protected:
    void takeBaseline() override;
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString shownText; // the formula as the window first showed it
};
