#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeSpinBox;
class CDataFile;
class QLabel;
class QPushButton;

// The small "Settings" dialog of one preview area: the width and background colour of the
// area's block for one layout and template, each either given or left "Auto". The value goes
// into the map it is handed (the layout manager's working copy of the document's properties)
// only on "Done".
class CTemplatesSubSetting : public QDialog
{
    Q_OBJECT
public:
    CTemplatesSubSetting(CDataFile *document, QMap<QString, QString> *settingsMap, QString areaName,
                         QString layoutName, QString templateFile, QWidget *parent = nullptr);

    // The swatch's sheet for a colour, and the pale form shown while "Auto" is checked: the
    // colour's hue, a fifth of its saturation, value 120.
    static QString swatchSheet(const QColor &colour);
    static QColor paleColour(const QColor &colour);

    QString areaName;
    QString layoutName;
    QString templateFile;
    QString storedValue;
    QString colour;
    AweasomeCheckBox *colourAuto;
    AweasomeCheckBox *widthAuto;
    AweasomeComboBox *unitBox;
    QPushButton *colourButton;
    AweasomeSpinBox *widthBox;
    QPushButton *doneButton;
    QPushButton *cancelButton;
    QLabel *widthLabel;
    QLabel *colourSwatch;
    CDataFile *document;
    QMap<QString, QString> *settingsMap;

public slots:
    void OnOk();
    void OnCancel();
    void OnColorDialog();
    void OnUpdateGuiState();

protected:
    void paintEvent(QPaintEvent *event) override;
};
