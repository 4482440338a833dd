#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CREPage;
class CREPageItem;
class CReportPE;
class CWCLContainer;
class CWCLItem;
class QLabel;
class QPushButton;

// The checklist and cards wizard (the body of CWizardContentListWin): the user orders fields by
// dragging chips from "Available fields" into "Field order", sets a title row, columns, rows,
// a line height and the paper, and Ok builds a report template from that in an editor object
// that is never shown, saved as a new "wizard_report" + n + ".ztr" in the collection's image
// folder. Mode 0 lays out one line a record in columns (a checklist), mode 1 one card a record
// in a grid of columns and rows. The caller reads `result` and `reportPath` afterwards.
class CWizardContentList : public QWidget
{
    Q_OBJECT

public:
    enum ListIndex { OrderList = 0, AvailableList = 1 };

    CWizardContentList(CDataFile *doc, CAppSettings *settings, int mode, QWidget *parent);

    int mode;
    CDataFile *doc;         // not owned
    CAppSettings *settings; // not owned
    QList<CWCLContainer *> lists;
    QList<QLabel *> listFrames;
    CWCLItem *selectedItem = nullptr;
    // 0 once a template was saved, -1 otherwise.
    int result = -1;
    QString reportPath;
    // Cards mode: the header index of the last Image List field, which the image slots show.
    int imageListField = 0;
    // The grid step written into the template.
    int reportGridStepX = 10;
    int reportGridStepY = 10;
    // The step of the wizard's own arithmetic, in page units.
    double gridStepX = 7.5;
    double gridStepY = 7.5;
    // Page units: Letter.
    QSizeF pageSize{863.6, 1117.6};
    QString title;
    // The highest n a new template file may take.
    int lastReportNumber = 999999;

    AweasomeComboBox *titleCombo = nullptr;
    AweasomeSpinBox *columnsSpin = nullptr;
    AweasomeSpinBox *rowsSpin = nullptr;
    AweasomeCheckBox *dateCheck = nullptr;
    AweasomeCheckBox *pageNumbersCheck = nullptr;
    QPushButton *pageSettingsButton = nullptr;
    AweasomeSpinBox *lineHeightSpin = nullptr;
    AweasomeComboBox *layoutCombo = nullptr;
    AweasomeSpinBox *imagesSpin = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // The first free "wizard_report" + n + ".ztr" of `folder` (with its trailing slash), n from
    // 1 up; empty when every n up to lastReportNumber is taken.
    QString nextFreeFileName(const QString &folder) const;

signals:
    void signalPress();

public slots:
    void OnOk();
    void OnExit();
    void OnItemSelected(void *v);
    void slotOnListSetting();
    void slotOnTitle(int val);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One entry of the field order as Ok lays it out.
    struct Slot
    {
        int fieldIndex = 0;
        int fieldType = 0;
    };

    void buildLists();
    void buildControls();
    void fillAvailableList();
    void setupWindow();
    void closeWrapper();

    // The wizard's arithmetic on its grid step (see CWizardContentList.cpp).
    int units(double n) const;
    int steps(double v) const;
    int snap(double v) const;

    // A field element for `slot` of size w x h at the page position `at`, kept inside `block`.
    void addFieldItem(CREPage *block, const Slot &slot, QSizeF size, QPointF at, int imageIndex);
    // A frame made by the report's own add operations, placed at the page position `at`.
    void placeFrame(CREPage *page, CREPageItem *frame, QPointF at);
    void buildChecklist(CReportPE *report, const QList<Slot> &order, int columns);
    void buildCards(CReportPE *report, QList<Slot> order, int columns, int rows);
    void addLabels(CReportPE *report, int K);
    // Writes the template under the first free name; false (with nothing written) when it could
    // not be saved, `why` then naming the file (or the folder) and the reason.
    bool saveTemplate(CReportPE *report, QString *path, QString *why);
};
