#pragma once

#include <QStringList>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLabel;
class QPushButton;

// The "Currency, Date Settings" dialog's body: the currency symbol and where it stands, the
// number format of money values and the date format of the open collection. Lives in
// CCurSettingsDlgWin. Only Ok writes into the document; `result` is then 1.
class CCurSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CCurSettingsDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CDataFile *doc;
    CAppSettings *settings;
    int result = 0;

    AweasomeComboBox *positionCombo;
    AweasomeComboBox *formatCombo;
    AweasomeComboBox *currencyCombo; // editable: any symbol may be typed
    AweasomeComboBox *dateCombo;
    QList<QLabel *> labels;
    QPushButton *okButton;
    QPushButton *cancelButton;

    // Parallel lists: what the document stores and what the user reads.
    const QStringList storedDateFormats;
    const QStringList shownDateFormats;

public slots:
    void OnExit();
    void OnOk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
