#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The "New Collection" dialog's body: where the new collection goes, its file and collection
// names, its picture and preview settings. Lives in CNewFileDlgWin. Mode 0 makes a new stamp
// collection, mode 1 one from the template document in `templateBytes`, mode 2 only chooses
// a place (the document is never touched). After an accepted Create `result` is 0 and, in
// modes 0 and 1, the document holds the built-in stamp collection.
class CNewFileDlg : public QWidget
{
    Q_OBJECT
public:
    CNewFileDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode, QByteArray *templateBytes);

    // Proposes a file name not yet used in the folder of the folder field. Modes 0 and 1 keep
    // a file name already typed; mode 2 starts from it.
    void makeUniqueFileName();
    // The checks of a Create; a failure shows its box and returns false.
    bool validateNewCollection();
    // Fills the document: the current tile's picture, the collection name, the built-in
    // structure.
    void buildStampCollectionStructure();

    // The number of preview images and the preview quality the user chose, each 1 to 3.
    int previewCount() const;
    int previewQuality() const;

    CDataFile *doc;
    CAppSettings *settings;
    int mode;
    QByteArray *templateBytes; // mode 1 only; borrowed
    int result = -1;           // 0 after an accepted Create
    QString documentPath;      // set by an accepted Create

    QWidget *page;
    QLineEdit *fileNameEdit;
    QLineEdit *folderEdit;
    QPushButton *browseButton;
    QLineEdit *collectionNameEdit;
    AweasomeListWidget *pictureList;
    QPushButton *customIconButton;
    QPushButton *showAllButton;
    AweasomeComboBox *previewCountCombo;
    AweasomeComboBox *previewQualityCombo;
    QPushButton *createButton;
    QPushButton *cancelButton;

public slots:
    void OnOk();
    void OnCancel();
    void OnBrowse();
    void OnCustomIcon();
    void slotShowAllIcon();
    void OnColTypeChanged(int idx);
    void OnExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
    void addStockPictures(const QString &textBase);
    void addTile(const QImage &image, const QString &text);
    QString imagesFolder() const;
};
