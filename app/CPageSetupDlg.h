#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;

// The page set-up of a report written as a PDF: the paper, its orientation and the four margins
// in millimetres. It edits a printer's page layout: the fields start from the layout the printer
// has, and Ok writes the chosen one back into it. The wrapper is CPageSetupDlgWin; a caller reads
// the wrapper's result (Accepted after Ok) and then the printer.
//
// The paper list holds the common standard sizes, with the printer's own paper first when it is
// none of them (a template of its own size), so that the paper a report was made for is offered.
class CPageSetupDlg : public QWidget
{
    Q_OBJECT
public:
    CPageSetupDlg(QPrinter *printer, CAppSettings *settings, QWidget *parent);

    // The layout the fields show.
    QPageLayout chosenLayout() const;

    QPrinter *printer;        // not owned
    CAppSettings *settings;   // not owned
    QList<QPageSize> papers;  // the paper list's entries, in order

    AweasomeComboBox *paperCombo;
    AweasomeComboBox *orientationCombo;
    QDoubleSpinBox *leftSpin;
    QDoubleSpinBox *rightSpin;
    QDoubleSpinBox *topSpin;
    QDoubleSpinBox *bottomSpin;
    QPushButton *okButton;
    QPushButton *cancelButton;

public slots:
    void OnOk();
    void OnCancel();
    // The margins may take at most what leaves a printable area on the paper as turned.
    void OnPaperChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *addLabel(const QString &text, int x, int y);
    QDoubleSpinBox *addMarginSpin(int x, int y);
    void closeWrapper(int result);

    QList<QLabel *> labels;
};
