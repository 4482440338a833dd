#pragma once

#include <QDialog>

class CAppSettings;
class CDBStructureDlg;
class CDataFile;

// The wrapper of the "Database Settings" dialog. Enter, Return and Escape are dropped, so it
// closes only through its buttons or the window's close button.
class CDBStructureDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDBStructureDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    // The field number carried by the chosen title-field entry; 0 without one.
    int titleFieldIndex() const;

    CDBStructureDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
