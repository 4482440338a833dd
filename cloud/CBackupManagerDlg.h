#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QPushButton;

// The body of the "Backup Manager": lists the backups found in the backup folder (or a folder
// the user picks), for one known collection or for all of them, and restores the chosen one
// through the document's restore. It never makes backups. Lives in CBackupManagerDlgWin.
class CBackupManagerDlg : public QWidget
{
    Q_OBJECT
public:
    // The head of one collection file, as far as this dialog reads it.
    struct sBackupInfo
    {
        int docType = 0;
        QString docName;
        QString filePath;
        int accessMode = 0;
        int recordCount = 0;
        QString password; // scrambled, as stored; never used here
        QString cfuid;    // the same in every copy of one collection
        QDateTime created; // from the file system, not from the file
    };

    // Combo box data of the entry that shows every backup.
    static constexpr int AllEntry = 1000;

    CBackupManagerDlg(CDataFile *datafile, CAppSettings *settings, QWidget *parent);

    // Reads the head of a collection file into info. False when the file does not open, is
    // no collection file or was written by a newer version. A file cut short after the
    // version still gives true, with the fields it lacks left empty or zero.
    static bool readBackupHead(const QString &path, sBackupInfo &info);

    // Reads the known collections and the backups in path (the settings' backup folder when
    // empty) anew, selects "All" and fills the list.
    void fillBackupList(QString path);
    // Fills the list with the backups of databases[value], or with all of them for AllEntry;
    // any other value leaves it empty.
    void showBackupsFor(int value);

    AweasomeComboBox *combo = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *pathButton = nullptr;
    AweasomeListWidget *list = nullptr;
    CAppSettings *settings;
    CDataFile *datafile;
    int restored = 0; // 1 after a successful restore
    // Runs the restore handed to it; the program's window sets it to register the restore as a
    // job that a close of the window waits for. Unset, the restore just runs.
    std::function<void(const std::function<void()> &restore)> runJob;
    QList<sBackupInfo> databases;
    QList<sBackupInfo> backups;

public slots:
    void OnRestore();
    void OnRestoreFromPath();
    void OnCurrentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
