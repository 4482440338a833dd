#pragma once

#include "CDataFile.h"

#include <QList>
#include <QString>
#include <QWidget>

class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class QLabel;
class QListWidgetItem;
class QPushButton;

// The body of the "Edit Formula" dialog (lives in CFormulaDlgWin): the formula text, the
// document's fields and the operators and functions to insert by double click, and the
// buttons that clear the text, load the field's default formula or make the text the default.
// It evaluates nothing; the caller reads `accepted` and the editor's text after exec.
class CFormulaDlg : public QWidget
{
    Q_OBJECT
public:
    // `fieldIndex` is the edited Formula field's position in the document's field list, or -1
    // when there is none (the template editor's field dialog).
    CFormulaDlg(CDataFile *datafile, CAppSettings *settings, int fieldIndex, QWidget *parent);

    // Fills both field lists from these definitions: caption shown, "f_" + key carried under
    // Qt::UserRole; fieldList then gets a blank row and "Item ID".
    void fillFieldLists(const QList<CDataFile::sheaderdata> &fields);

    // Puts a stored formula into the editor. Unlike typing it is never refused, so an
    // over-long formula shows whole and can be shortened.
    void setFormulaText(const QString &text);

    // An edit for an item may make the text at most this long; write-back keeps no more.
    static constexpr int kItemFormulaLimit = 2000;

    QPushButton *okButton;
    QPushButton *cancelButton;
    AweasomeListWidget *fieldList;
    AweasomeListWidget *moreFieldList; // filled, never shown
    AweasomeListWidget *functionList;
    AweasomePlainTextEdit *editor;
    QLabel *hintLabel;
    QLabel *fieldsLabel;
    QLabel *functionsLabel;
    QPushButton *setDefaultButton;
    QPushButton *clearButton;
    QPushButton *defaultButton;
    CAppSettings *settings;
    CDataFile *datafile;
    int fieldIndex;
    int accepted = 0; // 1 after "Ok"

public slots:
    void OnExit();
    void OnOk();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void OnOpsDoubleClicked(QListWidgetItem *item);
    void OnApplyToDB();
    void OnClear();
    void OnDefaultBut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The edited field's definition when it is a Formula field inside the document's list.
    CDataFile::sheaderdata *formulaField() const;
    void insertAtCursor(const QString &text);
    void refuseOverlongEdit();
    void closeWrapper(bool accept);

    QString m_lastText; // the editor's text before the latest change, for refusing one
};
