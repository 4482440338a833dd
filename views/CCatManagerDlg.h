#pragma once

#include <QHash>
#include <QVector>
#include <QWidget>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The "Category Manager" body: edits the value list of a Tags field. Every change goes into
// the document at once, records included (see TagPositions); "Ok" only closes. The list shows
// one row per value, "Red(3)" for a value used by three items, the value itself in the
// tool-tip role; check marks choose what Del deletes, the current row what is renamed or moved.
class CCatManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CCatManagerDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);

    // For the entry form's opener: show the field with this header index, and lock the choice.
    void selectField(int headerIndex);
    void disableFieldChooser();

    // The header index of the field shown; -1 when the document has no Tags field.
    int currentField() const;

    // For a field shown in this run, the table from each position the field had when it was
    // first shown to the position of the same value now (-1 once deleted); values added since
    // are not in it. Empty for a field not shown. The entry form remaps what it holds with it.
    QVector<int> positionMap(int headerIndex) const;

    // Whether this run changed the document (a value added, renamed, deleted or moved). Every
    // change is written into the document at once; its opener marks the document from this.
    bool changedDocument() const { return m_changed; }

    AweasomeComboBox *fieldCombo = nullptr;
    AweasomeListWidget *valueList = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *delButton = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *renameButton = nullptr;
    QPushButton *azButton = nullptr;
    QPushButton *zaButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();
    void OnAddCat();
    void OnDelCat();
    void OnReplaceSelCat();
    void OnUpSelCat(bool isDown);
    void OnUpSelCat();
    void OnDownSelCat();
    void OnAZSelCat(bool isZA);
    void OnAZSelCat();
    void OnZASelCat();
    void OnCurrentIndexChanged(int index);
    void slotUpdateButtons();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Asks again until `name` is acceptable under `limit`; false when the user gave up.
    bool acceptName(QString *name, int limit, bool adding);
    bool isRefused(const QString &name, int limit) const;
    void showWrongName();
    // Reorders the field's values (place i takes old position order[i]) and keeps the table.
    void applyOrder(int field, const QVector<int> &order);
    void closeWrapper();

    CDataFile *document = nullptr;  // not owned
    CAppSettings *settings = nullptr; // not owned
    QHash<int, QVector<int>> m_positionMaps;
    bool m_changed = false;
};
