#pragma once

#include "StatRecords.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CSDLContainer;
class CSDLItem;
class CStats;
class QLabel;
class QLineEdit;
class QPushButton;

// The Statistic Manager (the body of CStatsDlgWin): the statistic settings of the open
// collection, and for the current one its data sets as tiles in "Field order", top to bottom.
// "Available fields" holds one template tile per kind, copied when dragged; "Trash" keeps what
// was dragged out of the field order for the dialog's lifetime. The selected tile's properties
// are edited on the right.
//
// Every change is written into the statistics view's current setting at once and recomputed
// (slotPress), so the view shows the edit while the dialog is open; only Ok writes the settings
// into the document. Cancel, and the body's destruction whatever closed it, read them back.
class CStatsDlg : public QWidget
{
    Q_OBJECT
public:
    enum ListIndex { FieldOrderList = 0, AvailableList = 1, TrashList = 2 };
    // The property rows: Name, Width, Style, Color, then Data Set, Source field or Script, then
    // Output format or Sorting, then Quantity field.
    enum Row { NameRow = 0, WidthRow, StyleRow, ColorRow, FieldRow, FormatRow, QuantityRow };
    static constexpr int statisticManagerMarker = 6598;
    static constexpr int bodyWidth = 580;
    static constexpr int bodyHeight = 530;
    // A press this close to the body's top moves the window.
    static constexpr int dragStrip = 28;

    CStatsDlg(CDataFile *document, CAppSettings *settings, CStats *stats, QWidget *parent);
    ~CStatsDlg() override;

    // The y of a property control in `row`.
    static int rowY(int row);

    int typeMarker = statisticManagerMarker;
    QString title;
    QPushButton *newButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    AweasomeComboBox *colorCombo = nullptr;
    AweasomeComboBox *styleCombo = nullptr;
    AweasomeComboBox *dataSetCombo = nullptr;
    AweasomeComboBox *sourceCombo = nullptr;
    AweasomeComboBox *quantityCombo = nullptr;
    AweasomeComboBox *outputCombo = nullptr;
    AweasomeComboBox *sortCombo = nullptr;
    QLineEdit *nameEdit = nullptr;
    AweasomeSpinBox *widthSpin = nullptr;
    QLineEdit *scriptEdit = nullptr;
    QPushButton *editButton = nullptr;
    AweasomeListWidget *settingsListWidget = nullptr;
    QList<CSDLContainer *> lists;
    QList<QLabel *> listFrames;
    // The tile whose properties are shown; it may be deleted under the dialog (a rebuilt field
    // order, a tile moved away), which leaves none selected.
    QPointer<CSDLItem> currentTile;
    bool dragging = false;
    int pressX = 0; // where the body was pressed, in its own coordinates
    int pressY = 0;
    CAppSettings *settings; // not owned
    CDataFile *document;    // not owned
    CStats *stats;          // not owned

    // Ok or Cancel has decided: the window's close that follows asks nothing.
    bool leaving = false;
    // The settings as Ok would keep them, every data set settled as the Manager and the view
    // settle it (no source field: the first numeric one; no grouping field: the first grouping
    // one), so that showing or pressing a tile is no change.
    QStringList settledSettings() const;

    // Makes a tile in "Field order" for every data set of the current setting.
    void fillFieldOrder();
    void applyStyles();
    void updatePropertyPanel();
    // Unmarks every marked tile of the three lists and selects none.
    void clearSelection();
    // The property captions shown beside the controls, by row, in English.
    QList<QPair<int, QString>> propertyCaptions() const;

signals:
    void signalPress();

public slots:
    void OnExit();
    void OnHide();
    void OnOk();
    void OnItemSelected(void *v);
    void OnCurrentIndex1Changed(int val);
    void slotEnterTxt(QString val);
    void slotPress();
    void slotOnComboSet1(int val);
    void slotOnComboSet2(int val);
    void slotOnComboSet3(int val);
    void slotOnComboSet4(int val);
    void slotSetSpinBox(int val);
    void slotOnScriptEdit();
    void slotChangedStyle(int val);
    void slotOnSort(int val);
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int val);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildLists();
    void buildPropertyControls();
    void fillFieldChoices();
    void fillAvailableFields();
    // A tile of `list` carrying `dataSet`, sized and shown; an empty source field takes the
    // first Source field entry.
    CSDLItem *makeTile(int list, const CStatDataSet &dataSet);
    void connectFieldChoices(bool on);
    void closeWrapper();

    // The key of a numeric field named "quantity", which every template tile counts by.
    QString defaultQuantityKey;
};

// Whether `w` is a Statistic Manager's body (the script editor asks it of its opener).
bool isStatisticManager(QWidget *w);
