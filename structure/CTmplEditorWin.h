#pragma once

#include "EditorDialog.h"

class CAppSettings;
class CDataFile;
class CTmplEditor;

// The form editor window around its body. Enter, Return and Escape are dropped, so it closes
// only through Ok, Cancel or the window's close button; the close button asks whether to keep
// the changes made (Ok) or drop them, while there are any.
class CTmplEditorWin : public EditorDialog
{
    Q_OBJECT
public:
    CTmplEditorWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTmplEditor *body = nullptr;

protected:
    void takeBaseline() override;
    bool hasChanges() override;
    bool keepChanges() override;
    CAppSettings *editorSettings() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
