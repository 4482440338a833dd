#pragma once

#include <QDialog>

class CAppSettings;
class CDBCreatorManager;
class CDataFile;

// The wrapper of the "Create New" chooser. Enter, Return and Escape are dropped, so the
// window's close button is the only way out without a choice; that close asks for the
// database manager again (managerRequested), an action's own close does not.
class CDBCreatorManagerWin : public QDialog
{
    Q_OBJECT
public:
    CDBCreatorManagerWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CDBCreatorManager *body = nullptr;

signals:
    void managerRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
