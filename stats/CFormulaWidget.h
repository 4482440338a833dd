#pragma once

#include <QString>
#include <QWidget>

class AweasomePushButton;
class CAppSettings;
class CDataFile;
class CLineEdit;

// The editor of a Formula field on the entry form, and its sample in the template editor: a
// read-only line with the item's formula result and a gear button that opens "Edit Formula".
// Takes part in mass edit through the "isMassEdit" marker.
class CFormulaWidget : public QWidget
{
    Q_OBJECT
public:
    // `ctrlHeld` is the entry form's Control flag (null outside the form); `fieldIndex` the
    // field's position in the document's field list, -1 in the template editor.
    CFormulaWidget(bool *ctrlHeld, CDataFile *datafile, CAppSettings *settings, QWidget *parent, int fieldIndex);

    AweasomePushButton *editButton;
    CLineEdit *lineEdit; // the owner shows the result here
    QString formula;     // the item's formula; empty follows the field's default
    CAppSettings *settings;
    CDataFile *datafile;
    int fieldIndex;
    bool *ctrlHeld;
    bool ownCtrlFlag = false;

signals:
    // The dialog was accepted and `formula` holds its text; the line is left to the owner.
    void formulaUpdated();

public slots:
    void OnEditFormula();
    void slotEditedEvent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpButton();
};
