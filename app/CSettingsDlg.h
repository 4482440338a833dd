#pragma once

#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The "Preferences" dialog's body: the application settings (autosave, backups, update check,
// window position, language, interface size, copying of added files) and the open
// collection's two delete confirmations. Lives in CSettingsDlgWin. Only Ok writes, into the
// settings (saved at once) and the collection's properties; Cancel and the window's close
// button leave everything as it was.
class CSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CSettingsDlg(CAppSettings *settings, CDataFile *document, QWidget *parent);

    // True until Ok is pressed; the caller acts only on a dialog that was not cancelled.
    bool isCancelled() const { return cancelled; }

    // The choices of the autosave list, in minutes, in list order; "AutoSave OFF" follows.
    static const int autosaveChoices[7];
    // The choices of the backups list, in list order; 0 is "Backup OFF".
    static const int backupChoices[7];
    // The settings' update-check codes of the update list's entries, in list order.
    static const int updateChoices[4];

    // The list entry a stored value selects; a value the list does not hold shows the nearest
    // sensible entry, so that Ok stores a value the list offers.
    static int autosaveIndex(int minutes);
    static int backupIndex(int count);
    static int updateIndex(int code);

    AweasomeComboBox *autosaveCombo = nullptr;
    AweasomeComboBox *backupsCombo = nullptr;
    QLineEdit *backupFolderEdit = nullptr;
    QPushButton *browseButton = nullptr;
    AweasomeComboBox *updateCombo = nullptr;
    AweasomeCheckBox *savePositionCheck = nullptr;
    AweasomeComboBox *languageCombo = nullptr;
    AweasomeCheckBox *hidePathCheck = nullptr;
    AweasomeComboBox *scaleCombo = nullptr;
    AweasomeComboBox *copyFilesCombo = nullptr;
    AweasomeCheckBox *askDeleteItemsCheck = nullptr;
    AweasomeCheckBox *askDeleteImagesCheck = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    // Closes the window; nothing is written.
    void OnExit();
    void OnOk();
    void OnCancel();
    // Lets the user pick the backup folder; the line edit takes it, the setting only on Ok.
    void OnBrowse();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();
    // Writes one delete confirmation into the collection's properties; a changed value marks
    // the collection modified, so that it is kept by the next save.
    void storeAskProperty(const QString &key, bool ask);

    CAppSettings *settings;
    CDataFile *document;
    bool cancelled = true;
};
