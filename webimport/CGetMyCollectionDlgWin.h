#pragma once

#include <QDialog>

class CDataFile;
class CGetMyCollectionDlg;

// The window of "Import from Colnect" and "Sync with Colnect". Unlike the other web dialogs it
// keeps QDialog's own keys: Escape rejects it, which stops the run (the form's onAbort). It owns
// the form.
class CGetMyCollectionDlgWin : public QDialog
{
    Q_OBJECT
public:
    // mode 0 imports, 1 synchronises.
    CGetMyCollectionDlgWin(CDataFile *document, int mode, QWidget *parent);
    ~CGetMyCollectionDlgWin() override;

    CGetMyCollectionDlg *form = nullptr;

    // Escape or the close button while items are fetched stop the run; the window closes when
    // the run has ended.
    void reject() override;
};
