#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CWizardContentList;

// The checklist and cards wizard's window. Enter, Return and Escape are dropped, so it closes
// only through its buttons and the window's close button.
class CWizardContentListWin : public QDialog
{
    Q_OBJECT
public:
    // `mode` 0 is the checklist, 1 the cards.
    CWizardContentListWin(CDataFile *doc, CAppSettings *settings, int mode, QWidget *parent);

    CWizardContentList *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
