#pragma once

#include "CDataFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CLMContainer;
class CLMItem;
class QLabel;
class QPushButton;

// The body of the "Layout Manager": the six areas of a preview page as columns of field tiles,
// the editors of the selected tile, the layout's template, the area settings, the list of
// layouts and "Hide Empty Fields".
//
// Every edit goes to working copies of the document's layouts and properties; only "Ok" writes
// them back. The one exception is "Hide Empty Fields", which the preview reads from the
// document at once and which is given back unless "Ok" was pressed. Each rebuild of the
// selected layout is sent out through previewData, so the preview follows the edit live.
class CLayoutManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CLayoutManagerDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);
    ~CLayoutManagerDlg() override;

    // Area codes of the layout entries, in the order of `areas`.
    enum Area { areaCenter, areaRight, areaBottom, areaLeft, areaHeader, areaHeaderR, areaCount };
    // The name an area's settings are stored under ("center", … "headerr").
    static QString areaSettingName(int area);
    // A name the list accepts for a new layout: "" when `name` (already trimmed and simplified)
    // is good, else the message that refuses it.
    static QString refusedNameMessage(const QString &name, const QList<CDataFile::layoutType> &layouts);

    QList<QWidget *> areaButtons;
    QPushButton *okButton;
    QPushButton *cancelButton;
    AweasomeComboBox *separatorBox;
    AweasomeComboBox *templateBox;
    AweasomeComboBox *alignBox;
    AweasomeComboBox *imageNameBox;
    AweasomeCheckBox *titleHiddenBox;
    AweasomeCheckBox *valueHiddenBox;
    AweasomeCheckBox *hideEmptyBox;
    QPushButton *titleFontButton;
    QPushButton *valueFontButton;
    QPushButton *titleColorButton;
    QPushButton *valueColorButton;
    AweasomePushButton *headerButton;
    AweasomePushButton *headerRButton;
    AweasomePushButton *leftButton;
    AweasomePushButton *centerButton;
    AweasomePushButton *rightButton;
    AweasomePushButton *bottomButton;
    QLabel *sampleLabel;
    QList<CLMContainer *> areas;
    CLMItem *selectedTile = nullptr;
    CAppSettings *settings;
    CDataFile *document;
    int result = 0;
    AweasomeListWidget *layoutList;
    QPushButton *newButton;
    QPushButton *deleteButton;
    QList<CDataFile::layoutType> workingLayouts;
    bool savedHideEmpty = false;
    QMap<QString, QString> workingProps;
    bool leaving = false; // Ok or Cancel closes the window: it asks nothing more

    // What the window first showed (layouts, properties, the chosen layout, "Hide Empty
    // Fields"); hasChanges compares with it, so that the window's close asks only when
    // something was changed.
    void takeBaseline();
    bool hasChanges();

signals:
    void previewData(const CDataFile::layoutType *data);

public slots:
    void OnExit();
    void OnOk();
    void OnItemSelected(void *tile);
    void OnCurrentIndex5Changed(int id);
    void OnCurrentAlignChanged(int id);
    void OnCurrentAlignNameImage(int id);
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int row);
    void slotDroped();
    void slotFontTitle();
    void slotFontValue();
    void slotColor();
    void slotColorVal();
    void slotHiddenTitle(bool isChecked);
    void slotHiddenValue(bool isChecked);
    void slotHiddenEF(bool isChecked);
    void OnHeaderSettings();
    void OnHeaderRSettings();
    void OnLeftSettings();
    void OnCenterSettings();
    void OnRightSettings();
    void OnBottomSettings();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildAreas();
    void buildFieldEditors();
    void buildAreaButtons();
    void styleWidgets();
    void updateGuiState();
    void updateSampleText();
    void chooseFont(bool title);
    void chooseColor(bool title);
    void openAreaSettings(int area);
    // Whether `tile` lies in one of the columns (it may have been deleted by a drag).
    bool isShownTile(const CLMItem *tile) const;
    // The working layout at the list's current row; null without one.
    CDataFile::layoutType *currentLayout();
    void closeWrapper();
    QByteArray editedState();

    QByteArray baseline;
};
