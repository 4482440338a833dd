#pragma once

#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLabel;
class QPushButton;

// The CSV options dialog's body: the delimiter and the text encoding of a CSV export (mode 0)
// or import (mode 1). Lives in CCSVTransferDlgWin. Callers read `accepted` (1 after Ok) and the
// current entries' item data (Qt::UserRole): the delimiter text and the codec name.
class CCSVTransferDlg : public QWidget
{
    Q_OBJECT
public:
    CCSVTransferDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode);

    int mode = 0;             // 0 export, 1 import
    CDataFile *doc = nullptr; // kept for the caller; the form does not read it
    CAppSettings *settings = nullptr;
    int accepted = 0;

    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    AweasomeComboBox *delimiterCombo = nullptr;
    AweasomeComboBox *encodingCombo = nullptr;
    QLabel *delimiterLabel = nullptr;
    QLabel *encodingLabel = nullptr;

    // The delimiter text and the codec name of the current entries.
    QString delimiter() const;
    QString codecName() const;

public slots:
    void OnExit();
    void OnOk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyleAndPlace();
};
