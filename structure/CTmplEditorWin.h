#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTmplEditor;

// The form editor window around its body. Enter, Return and Escape are dropped, so it closes
// only through Ok, Cancel or the window's close button; the close button asks whether to keep
// the changes made (Ok) or drop them, while there are any.
class CTmplEditorWin : public QDialog
{
    Q_OBJECT
public:
    CTmplEditorWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTmplEditor *body = nullptr;

private:
    bool baselineTaken = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
