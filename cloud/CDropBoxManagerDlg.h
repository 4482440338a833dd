#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CDataGrid;
class CDropBoxManager;
class CProgressDialog;
class PasteLineEdit;
class QDialog;
class QPushButton;

// The body of the "Dropbox Manager": the collection copies kept in the cloud folder, one row
// each, the open collection's own copy marked and chosen. Import takes the chosen copy back
// (over the known collection with its identifier, or as a new one placed by the user), Delete
// and Backspace delete it, Logout forgets the account. The cloud work is its own manager's;
// this form only turns the manager's signals into rows, boxes and the account-link dialog.
//
// Building it already lists the copies, and a listing that needs the user's authorisation runs
// the account-link dialog before the form is ever shown. Lives in CDropBoxManagerDlgWin.
class CDropBoxManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CDropBoxManagerDlg(CDataFile *datafile, CAppSettings *settings, QWidget *parent);

    // False when the first listing failed: the dialog is then not worth showing.
    bool isConnected() const { return connected; }

    // Whether the user cancelled the account-link dialog since the last look (process-wide);
    // reset clears it. A listing that ends empty after asking for a login reads it so that a
    // login the user turned down is not answered by "List Empty".
    static bool wasLoginCanceled(bool reset);

    // Delete and Backspace of the wrapper: asks, deletes the chosen copy and lists again.
    void deleteSelected();

    bool connected = true;
    // True once a copy was taken back (the manager reported the synchronisation done).
    bool imported = false;
    QPushButton *importButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *logoutButton = nullptr;
    CAppSettings *settings;
    CDataFile *datafile;
    CDataGrid *grid = nullptr;
    CDropBoxManager *manager = nullptr;
    // Decides what a pasted authorisation code leads to: a new listing, or (once an import
    // was started) the import again.
    bool listAfterLogin = true;
    CProgressDialog *progressDlg = nullptr;
    QDialog *linkDlg = nullptr;
    PasteLineEdit *codeEdit = nullptr;
    // An automatically pasted code did not connect: the next link dialog neither empties the
    // clipboard nor opens the browser again, and waits for Done.
    bool autoPasteFailed = false;

public slots:
    void setLoginWasCanceled();
    void OnExit();
    void OnLogOut();
    void OnSync();
    void OnAddRow(QString path, QString dataStr);
    void OnClear();
    void OnSelection();
    void OnMessage(QString mes);
    void OnAddDB(QString path);
    void openDoc(QString path);
    void progress(double val);
    void setProgresTitle(QString title);
    void setStrAdv(QString str);
    void lock();
    void tokenExpired(QString link);
    void requestPath(QString dbName, QString fileName);
    void regDropBox();
    void regDropBox(bool *success);
    void regDropBoxAutoPaste();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void OnSyncDone();

private:
    void setupForm();
    // The row of a path that is the open collection's own copy.
    bool isOpenCollectionCopy(const QString &path) const;
    void placeButtons();

    static bool loginWasCanceled;
    // An import under way, and a login during it that asks for the import once more.
    int syncDepth = 0;
    bool syncAgain = false;
};
