#pragma once

#include <QWidget>

class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLabel;
class QLineEdit;
class QPushButton;

// The body of the form page dialog: the page's title and icon. Lives in CTEPageDlgWin. The
// form editor fills the title and the icon list, runs the wrapper and, when `result` is 0,
// takes the title and the current icon back. Only a title without any character is refused.
class CTEPageDlg : public QWidget
{
    Q_OBJECT
public:
    CTEPageDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CDataFile *document;   // borrowed
    CAppSettings *settings; // borrowed
    int result = -1;        // 0 after an accepted Ok
    bool leaving = false;   // Ok or Cancel closes the window: it asks nothing more
    QPushButton *okButton;
    QPushButton *cancelButton;
    QLineEdit *titleEdit;
    QLabel *titleLabel;
    QLabel *iconLabel;
    AweasomeListWidget *iconList;

public slots:
    void OnCancel();
    void OnOk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();
    void closeWrapper();
};
