#pragma once

#include "CDataFile.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;

// The body of the form editor's field dialog (lives in CTEFieldDlgWin): caption, key, type,
// value list, currency flag, formula and the title and edit style of one field, with a live
// preview and a list of ready-made fields.
//
// It works on `field`, a copy the editor sets before the run and takes back only when `result`
// is 0. The editor sets fieldTypes, field and header, calls loadField, and for a new field
// (Add, Copy) fills usedKeys, enables idEdit and calls applyPreset to make the key unique.
class CTEFieldDlg : public QWidget
{
    Q_OBJECT
public:
    CTEFieldDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CDataFile *document;    // borrowed
    CAppSettings *settings; // borrowed
    QList<int> fieldTypes;  // the codes the Type list offers, in list order
    CDataFile::sheaderdata field;
    QList<CDataFile::sheaderdata> presets;
    QStringList usedKeys;   // empty when an existing field is edited
    // Keys of fields the collection had and lost: a key made for a new field (the default one
    // or a preset's) avoids them as it avoids usedKeys, so that nothing still holding such a
    // key (a report item, a layout, a formula) takes the new field for the old one. A key the
    // user types may name one.
    QStringList removedKeys;
    QList<CDataFile::sheaderdata> *header = nullptr; // the editor's working list, for formulas
    int result = -1;        // 0 after an accepted Ok
    bool leaving = false;   // Ok or Cancel closes the window: it asks nothing more

    QLabel *titleLabel;
    QLineEdit *captionEdit;
    QLabel *idLabel;
    QLineEdit *idEdit;      // enabled by the editor for a new field only
    QLabel *fieldNameLabel;
    QLabel *fieldValueLabel;
    QPushButton *titleFontButton;
    QPushButton *titleColorButton;
    QPushButton *editFontButton;
    QPushButton *editColorButton;
    QLabel *titleAlignLabel;
    QLabel *editAlignLabel;
    AweasomeComboBox *titleAlignCombo;
    AweasomeComboBox *editAlignCombo;
    QLabel *valuesLabel;
    AweasomePlainTextEdit *valuesEdit;
    QPushButton *editFormulaButton;
    QLabel *typeLabel;
    AweasomeComboBox *typeCombo;
    AweasomeCheckBox *currencyCheck;
    QLabel *previewLabel;   // the caption in the title style
    QLabel *previewPicture; // the field's editor in the edit style
    QLabel *presetLabel;
    AweasomeListWidget *presetList; // "Custom", then one row per preset
    QPushButton *okButton;
    QPushButton *cancelButton;

    void loadField();
    void fillControls();
    void applyPreset();
    void loadPresets();
    // What the dialog first showed; hasChanges compares the entries with it, so that the
    // window's close asks only when something was changed.
    void takeBaseline();
    bool hasChanges() const;

public slots:
    void OnCancel();
    void OnOk();
    void OnItemTypeChanged(int);
    void OnFieldChanged();
    void OnEditFormula();
    void updateStyle();
    void OnCurrentAlignTitle(int val);
    void OnCurrentAlignField(int val);
    void onTitleFont();
    void onTitleColor();
    void onEditFont();
    void onEditColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();
    void closeWrapper();
    // The type the dialog stands for: the Type list's entry, or the field's own type when the
    // list has none for it.
    int currentType() const;
    bool isNewField() const;
    // `base` when not taken, else base without its digits followed by the first free 2..999;
    // the current key when every number is taken.
    bool keyTaken(const QString &key) const; // in usedKeys or removedKeys
    QString uniqueKey(const QString &base) const;
    void showAlignments();
    void chooseFont(const QString &key);
    void chooseColor(const QString &key);
    void refuse(const QString &message, QWidget *focus);

    // The type whose meaning `field.values` carries, so that a list of choices never turns
    // into a formula when only the Type list changed.
    int m_valuesType = -1;
    QByteArray m_baseline;
    QByteArray entries() const;
};
