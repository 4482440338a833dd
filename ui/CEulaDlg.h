#pragma once

#include <QDialog>
#include <QString>

class AweasomePlainTextEdit;
class CAppSettings;
class QPushButton;

// The end-user agreement, shown at start-up when no settings file could be written. Used
// directly (no body and wrapper); its keys are the base dialog's, so Escape rejects.
// `result` is 0 only after Accept; any other way of closing leaves -1.
class CEulaDlg : public QDialog
{
    Q_OBJECT
public:
    CEulaDlg(CAppSettings *settings, QWidget *parent = nullptr);

    // The agreement text kept in the program data folder; when the file cannot be read, a
    // line saying so (the dialog never shows an empty agreement).
    static QString agreementText(const QString &dataFolder);

    CAppSettings *settings;
    QPushButton *acceptButton;
    QPushButton *rejectButton;
    AweasomePlainTextEdit *textView;
    int result = -1;

public slots:
    void OnOk();
    void OnCancel();
};
