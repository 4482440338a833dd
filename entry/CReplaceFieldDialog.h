#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class AweasomeCheckBox;
class CDataFile;
class CheckBoxCEListWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// Find and replace across the whole collection: the checked String and Text fields of every
// item, whatever filter, search or selection the views show. Done replaces and is accepted
// only when something was replaced, so the caller refreshes only then.
class CReplaceFieldDialog : public QDialog
{
    Q_OBJECT
public:
    CReplaceFieldDialog(CDataFile *document, QWidget *parent);

    // Replaces every occurrence of `find` in `text`, left to right and without overlap, and
    // answers how many were replaced: "aa" in "aaa" is one, leaving "Xa" for "X".
    static int replaceAll(QString &text, const QString &find, const QString &replacement, Qt::CaseSensitivity cs);

    CDataFile *document; // not owned
    CheckBoxCEListWidget *fieldList = nullptr;
    QLabel *replaceLabel = nullptr;
    QLabel *replaceWithLabel = nullptr;
    QLineEdit *findText = nullptr;
    QLineEdit *replacementText = nullptr;
    AweasomeCheckBox *caseSensitive = nullptr;
    QPushButton *doneButton = nullptr;
    QPushButton *cancelButton = nullptr;
    // Called now and then while Done looks for what to replace, with the items looked at and
    // their number; false stops it before any value is written, the dialog then rejected with
    // nothing changed and nothing said. Unset, the search runs to its end.
    std::function<bool(int done, int total)> progress;

public slots:
    void OnOk();
    void OnCancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMessage(const QString &text);
};
