#pragma once

#include <QList>
#include <QMetaObject>
#include <QSizeF>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;

// The small form that names a report, card, page or block and sets its size: a title, a
// standard paper format with an orientation or a free width and height in inches or
// millimetres, and for a page its page count. The wrapper is CPaperSizeDlgWin; callers write
// the fields before running it and read `result`, the title and `width`/`height` (inches)
// afterwards.
//
// Three forms, fixed at construction: the report form (paper, orientation, size, units), the
// size-only form (size and units; turned into title-and-pages by showPagesChoice) and the card
// form (`mode` 1: only a title and the card editor's size numbers).
class CPaperSizeDlg : public QWidget
{
    Q_OBJECT
public:
    struct sPaperSize
    {
        QString name;
        double width = 0;  // in `units`
        double height = 0;
        int units = 0;     // 0 inches, 1 millimetres
        bool custom = true; // no fixed size: "Custom" and the spacers
    };

    CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool sizeOnly, int mode);

    // Selects the paper entry that fits the size the caller wrote, as entered or turned; the
    // size fields then hold that entry's nominal size in the same turn as entered.
    void matchPaperSize();
    // Replaces the size fields by the page-count choice; `pages` is shown ("All" for 0).
    void showPagesChoice();

    CAppSettings *settings;
    bool sizeOnly;
    int mode;
    QString caption;
    QList<sPaperSize> papers;

    QLineEdit *titleEdit;
    QLineEdit *widthEdit;
    QLineEdit *heightEdit;
    AweasomeComboBox *paperCombo;
    AweasomeComboBox *orientationCombo;
    AweasomeComboBox *unitsCombo;
    AweasomeComboBox *pagesCombo = nullptr;
    QLabel *titleLabel;
    QLabel *sizeLabel;
    QLabel *timesLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;

    int result = -1;   // 0 once Ok accepted the input
    double width;      // inches, valid when `result` is 0
    double height;
    int units = 0;     // 0 inches, 1 mm
    int pages = 0;     // 0: all pages

public slots:
    void OnExit();
    void OnOk();
    void OnCancel();
    void OnPSCombo(int index);
    void OnOrientationCombo(int index);
    void OnUnitsCombo(int index);
    void OnTextChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool cardForm() const { return mode == 1; }
    // The dialog's own writes into its fields must run no slot: these remove and make again
    // the same five connections.
    void connectFieldSignals();
    void blockFieldSignals();
    void setupWindow();
    void closeWrapper();
    // The two size texts in inches, in the units now chosen (which `units` takes over).
    QSizeF enteredInches();
    // Exchanges the two size texts when they contradict the orientation choice.
    void applyOrientation();
    // A red border flashed four times on the empty title, the event loop running meanwhile.
    void flashTitle();

    QList<QMetaObject::Connection> fieldConnections;
};
