#pragma once

#include "CDataFile.h"
#include "QDropbox.h"
#include "QDropboxFileInfo.h"
#include "SyncStreamReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class CAppSettings;
class CDataFile;
class QDropboxFile;
class QTemporaryDir;

// The engine of the cloud copies: sends the open collection with its images as one "sync"
// stream into the folder "ZentariVelloma" of the user's cloud storage, lists the copies found
// there, deletes one, and runs the login steps the cloud client needs. It owns one client and
// one file device, made by init, and talks to the user through its signals only, apart from the
// one question about free space before an upload.
//
// Every operation runs on the GUI thread and returns when it has ended; the client's blocking
// calls, the transfers and the short waits run nested event loops, so the slots here (progress,
// getData, connectError, tokenExpired, cancelConnect) run while an operation is under way.
class CDropBoxManager : public QObject
{
    Q_OBJECT
public:
    // Listings and code exchanges, and uploads and head downloads, are given up after these.
    static constexpr int kListingGuardMs = 1500000;
    static constexpr int kTransferGuardMs = 6000000;

    explicit CDropBoxManager(QObject *parent = nullptr);
    ~CDropBoxManager() override;

    // The cloud path of a collection's stream file: "ZentariVelloma/", the file name without
    // blanks, "_", the document name with every run of non-word characters made one "_", "_",
    // the identifier, ".zntsync". In the file-name part '"', '\' and control characters become
    // "_": the service's listing gives them back escaped, and the copy could not be found again.
    static QString cloudPath(const QString &fileName, const QString &docName, const QString &cfuid);

    // The free space of the account and what an upload needs, and whether to ask before it.
    struct SpaceBand
    {
        quint64 free = 0;   // allocated minus used, 0 when nothing is left or no quota came
        quint64 needed = 0; // the collection's bytes with 4 % and 1 MiB to spare
        bool ask = false;   // some space is left, but not more than needed
    };
    static SpaceBand spaceBand(quint64 allocated, quint64 used, qint64 total);

    Q_INVOKABLE void init(CDataFile *dat);
    Q_INVOKABLE bool getDataList();
    Q_INVOKABLE bool getDataListCheckSuccess(bool showEmptyListErrorMsg, bool *success);
    Q_INVOKABLE bool getDataList(bool showEmptyListErrorMsg);
    Q_INVOKABLE QString getLink();
    Q_INVOKABLE void openBrowserLink();
    Q_INVOKABLE void requestAccessToken(QString authCode, bool wait = true);
    // Logs in with a code the user pasted: the code is the answer to this login, so a refused
    // exchange starts no token request of its own.
    void loginWithCode(const QString &code);
    Q_INVOKABLE void removePath(QString path);
    Q_INVOKABLE void logOut();

    // What of the program's registration at the cloud service is missing and where it is
    // kept, as the one question the cloud commands ask before they send anything (Yes enters
    // the key and secret); empty when both are set.
    static QString missingRegistration(const CAppSettings *settings);

    // Sends the open collection; returns when the upload has ended, its outcome reported
    // through complite or error.
    void uploadDB();

    // Takes back the stream file at the cloud path in one download: its head tells which
    // collection it is; the one known collection with the same identifier is replaced (true),
    // or, when none or several are known, the copy is kept aside and requestPath asks where to
    // put it (true). False on every failure, with nothing local changed.
    bool sync(QString path);
    // Puts the copy sync kept aside into a working folder below path, checks that its database
    // loads as the collection sync looked at, and only then puts it in place of foolPath
    // (empty: a new collection path + dbName + ".znt"). True on success.
    bool syncNewDB(QString path, QString dbName, QString foolPath);
    void setAuthCode(QString code) { authCode = code; }

    // Back to the start of a stream, before a download.
    void resetReader();

    QDropbox *client() const { return dropbox; }
    QDropboxFile *file() const { return dropboxFile; }
    const QList<QDropboxFileInfo> &files() const { return fileList; }
    SyncStreamReader &reader() { return streamReader; }
    qint64 announcedBaseSize() const { return baseSize; }

    // For tests, which cannot wait 25 or 100 minutes for a guard to give up.
    void setGuardTimes(int listingMs, int transferMs);

    // True: one automatic token request may still be made during the current operation. The
    // cloud dialog clears it before it sends a pasted code.
    bool tokenRequestAllowed = true;
    // The service refused the program's registration (its app key or secret) during this
    // client's life: nothing more goes to the service with it, no login is asked for, and the
    // command that met it ends after its message. The next command's init starts afresh.
    bool registrationWasRefused() const { return registrationRefused; }

signals:
    void clear();
    void addData(QString path, QString name, QString otherData, bool isCurDb);
    void signalTokenExpired(QString link);
    void error(QString mes);
    void requestPath(QString dbName, QString fileName);
    void openDoc(QString path);
    void addDB(QString path);
    void complite(QString message);
    void progressDropBoxManager(double val);
    void setAdvString(QString str);
    void setProgresTitle(QString title);
    void lock();
    void enabled();

public slots:
    void cancelConnect();
    void requestToken();
    void tokenExpired(QString k, QString s);
    void getData(QByteArray dat);
    void setBaseSize(qlonglong size);
    void calcProgressUpload(double val);
    void calcProgressDownloadBase(double val);
    void calcProgressDownloadPacket(double val);
    void calcProgressCopy(double val);
    void connectError();
    void connectDropBox(QString);

private slots:
    void clientError(QDropbox::Error code);

private:
    void emitDataList();
    // A nested event loop of ms milliseconds.
    void wait(int ms);
    // How the last client call failed, seen once: the service was not reached or the
    // connection broke, it answered with an error status, or its answer was cut off at its
    // limits.
    struct Failure
    {
        enum Kind { None, Transport, Refused, Cut } kind = None;
        int status = 0;
        QDropbox::AnswerCut cut = QDropbox::NotCut;
    };
    Failure takeFailure();
    // Ends the operation as connectError does, with the message that fits the failure; false
    // when there was none.
    bool reportFailure(const Failure &failure);
    // Empties the stored app key and secret, which the service refused, and saves the settings.
    void forgetRegistration();
    // The same for a failed transfer of the file device.
    void reportTransferFailure();
    QString uploadPath() const;
    // Downloads the stream file in pieces into the reader; false when the download failed.
    bool streamDownload(const QString &path);
    // Says "Synchronization failed" unless a message since errorsBefore (or a cancel) said why.
    void reportSyncFailure(int errorsBefore, const QString &detail = QString());

    // Where a copy taken back is written, and what it replaces.
    struct WorkPlace
    {
        QString path;       // the folder worked in, ending in "/"
        QString dbName;     // the base name placed, with its suffix once one was needed
        QString work;       // the working folder the copy is written into
        QString foolPath;   // the local collection replaced; empty for a new one
        QString foolFolder; // its folder
        bool inPlace = false; // it has the plain layout: the copy goes beside it
    };
    // The working folder for dbName in path, made on disk; false, and said, when none can be.
    bool prepareWork(QString path, QString dbName, const QString &foolPath, int errorsBefore, WorkPlace *place);
    // Checks the copy in the working folder and puts it in place; on any failure the working
    // folder goes and the local collection stays as it was.
    bool placeWork(const WorkPlace &where, int errorsBefore);
    // Before a local collection is replaced: asks the user, naming it, its path and the
    // copy's date, and keeps it as a backup, which the backup manager restores. Unless it was
    // kept (the user said No, or no backup could be made, which the backup said), nothing may
    // be replaced.
    enum class Keeping { Kept, Declined, Failed };
    // `swap`, when given, is told the backup made.
    Keeping keepReplacedCollection(const QString &file, CDataFile::CopySwap *swap = nullptr);
    // The date of a cloud copy as the listing shows it.
    QString copyDateText(const QDateTime &date) const;
    // The head of a copy being taken back has come: decides where the rest of the same
    // download goes.
    void takeHead();
    // A folder for a copy that waits for the user to choose its place.
    std::unique_ptr<QTemporaryDir> makeStaging() const;

    QString authCode;
    QObject *parentObject = nullptr;
    SyncStreamReader streamReader;
    // Where a take-back stands while its download runs.
    enum class TakeBack { Idle, Reading, Replace, Ask, Failed };
    TakeBack takeBack = TakeBack::Idle;
    WorkPlace takeBackPlace;
    int syncErrorsBefore = 0;
    QString cloudCfuid;      // the copy's collection identifier, from its head
    QString takeBackDocName; // and its document name
    QDateTime cloudCopyDate;  // and when it was sent, as the service says (invalid when it did not)
    QString takeBackCloudPath; // and where it lies in the cloud
    // A copy downloaded whole that waits for the place the user chooses (syncNewDB).
    std::unique_ptr<QTemporaryDir> staged;
    bool cancelRequested = false;
    int errorsEmitted = 0;
    double progressStart = 0;
    double progressBase = 0;
    double progressEnd = 0;
    qint64 baseSize = 0;
    QTimer guardTimer;
    bool authorisationRequested = false;
    bool registrationRefused = false;
    QString openPath;
    QDropbox *dropbox = nullptr;
    QDropboxFile *dropboxFile = nullptr;
    CDataFile *datafile = nullptr;
    QList<QDropboxFileInfo> fileList;
    bool newDatabase = false;
    Failure lastFailure;
    int listingGuardMs = kListingGuardMs;
    int transferGuardMs = kTransferGuardMs;
    // Listings begun, nested ones included.
    int listingsStarted = 0;
};
