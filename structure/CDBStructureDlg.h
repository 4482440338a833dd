#pragma once

#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeTableWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The "Database Settings" dialog's body, in two steps: the collection's name, picture, largest
// stored image size and preview settings, then the captions of the fields on the forms. Lives
// in CDBStructureDlgWin. A Finish that passes the name check writes the name, the picture, the
// image size and the captions into the document, re-saves stored images that are too large,
// and sets `result` to 0; the preview settings, the title field and the localisation choice
// are left in the widgets for the caller.
class CDBStructureDlg : public QWidget
{
    Q_OBJECT
public:
    CDBStructureDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CDataFile *doc;
    CAppSettings *settings;
    int result = -1;

    QWidget *step1;
    QWidget *step2;
    QLineEdit *nameEdit;
    AweasomeComboBox *imageSizeCombo;
    AweasomeCheckBox *localizeCheck;
    AweasomeComboBox *previewCountCombo;
    AweasomeComboBox *previewQualityCombo;
    AweasomeComboBox *titleFieldCombo; // filled by the caller
    AweasomeListWidget *pictureList;
    QPushButton *customIconButton;
    QPushButton *showAllButton;
    AweasomeTableWidget *captionTable;
    QPushButton *finishButton;
    QPushButton *backButton;
    QPushButton *nextButton;
    QPushButton *cancelButton;

public slots:
    void OnExit();
    void OnOk();
    void OnStep1();
    void OnStep2();
    void OnCustomIcon();
    void OnShowAll();
    void OnCancel();
    void OnCurLang(bool isChecked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillCaptionTable();
    void addTile(const QImage &image, const QString &text);
    void placeButtons();
};
