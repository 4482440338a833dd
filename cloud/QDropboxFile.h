#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include "QDropbox.h"
#include "NetworkOnDemand.h"
#include "ReplyLimits.h"

class QDropboxFileInfo;
class QEventLoop;
class QNetworkReply;
class QNetworkRequest;

// One file in the user's cloud storage as a sequential device. Opened for reading it downloads
// the file and hands the bytes out through getData, piece by piece as they arrive (streaming)
// or whole at the end; it keeps none of them. Opened for writing it gathers what is written in
// memory; each flush sends that as one chunk of an upload session and empties it, and finish
// commits the session under a cloud path. It also deletes a cloud file and creates a folder.
//
// Every call that talks to the service blocks: it waits in an event loop of its own on the GUI
// thread until its answer is in, so other slots (the caller's cancel, a getData consumer that
// has read enough) run meanwhile. abort stops the running transfer, ends the wait and closes
// the device; isAborted then stays true until the next open, session chunk or setAborted(false).
//
// A request succeeds only with a 2xx answer that confirms it: lastStatus is then 0. Otherwise
// lastStatus is the answer's HTTP status (also a 2xx one whose content does not confirm the
// request: a session start without its id, a commit whose size differs from the bytes sent),
// or -1 when no answer arrived (transport failure, stopped by abort). A failed chunk ends the
// upload: the next chunk starts a new one.
class QDropboxFile : public QIODevice
{
    Q_OBJECT
public:
    explicit QDropboxFile(QDropbox *api, QObject *parent = nullptr);
    ~QDropboxFile() override;

    void setFilename(const QString &path) { fileName = path; }
    QString filename() const { return fileName; }
    void setUploadSession(bool on) { uploadSession = on; }
    void setStreaming(bool on) { streaming = on; }
    void setAborted(bool on) { aborted = on; }
    bool isAborted() const { return aborted; }
    // False for good once the service said the storage is full.
    bool hasSpace() const { return spaceOk; }
    int lastStatus() const { return lastStatusCode; }
    // Whether the last request's answer was cut off at its limits (lastStatus is then -1).
    QDropbox::AnswerCut lastCut() const { return cut; }

    // A download handed out in pieces is never held whole: its bound only stops a service
    // that sends without end. One handed out whole is held in memory until its end. Either is
    // cut off when no byte comes for the stall time; an answer to any other request is a small
    // JSON text, bounded as the client's answers are.
    static constexpr qint64 kStreamedDownloadBytes = 16LL * 1024 * 1024 * 1024;
    static constexpr qint64 kWholeDownloadBytes = ReplyLimits::kInstallerBytes;
    static constexpr int kDownloadStallMs = ReplyLimits::kStallTimeoutMs;
    // For tests, which cannot send gigabytes or wait a minute.
    void setDownloadLimits(qint64 streamedBytes, qint64 wholeBytes, int stallMs)
    {
        streamedLimit = streamedBytes;
        wholeLimit = wholeBytes;
        stallLimitMs = stallMs;
    }
    // The metadata the last open fetched for the file name; empty (not valid) when the
    // service gave none. Null before the first open.
    const QDropboxFileInfo *fileInfo() const { return metadata; }

    // Reading: downloads the file, false when that failed (no answer, or not a 2xx one); a
    // download the consumer stopped through abort counts as done. Writing without Append
    // empties the buffer and downloads nothing. Both fetch the file's metadata.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    qint64 pos() const override { return position; }
    // Only within 0 ... the size of what is held.
    bool seek(qint64 pos) override;
    bool reset() override;

    // Sends what is held as one chunk of the upload session (a start when none runs, else an
    // append) and empties it. False at once when aborted. The flag has no effect.
    bool flush(bool unused = false);
    // Commits a device open for writing under path ("/" put before it, blanks trimmed); the
    // outcome is lastStatus. Closes an aborted device. root is not used.
    void finish(const QString &root, const QString &path);
    void abort();
    // root is not used by either.
    bool remove(const QString &path, const QString &root);
    bool createFolder(const QString &path, const QString &root);

signals:
    void getData(QByteArray dat);
    void progressDropboxFile(double val);
    void progressByte(double val);
    // A streamed download failed.
    void error();

public slots:
    void networkRequestFinished(QNetworkReply *rply);
    void clacProgress(qlonglong bytes, qlonglong bytesTotal);
    void slotReadyRead();

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool download(const QString &path);
    void sendChunk(bool &ok);
    void commitSession(const QString &path);
    // Posts body and waits for the answer, which sets lastStatusCode; a session request's
    // upload progress is reported. Returns the answer's text (empty without one).
    QString postAndWait(QNetworkRequest &request, const QByteArray &body, bool sessionRequest);
    QNetworkRequest contentRequest(const QString &endpoint, const QString &arg) const;
    QNetworkRequest apiRequest(const QString &endpoint) const;
    QByteArray authorization() const;
    void endUpload();

    // Holds a network manager only while a request of this client is under way.
    NetworkOnDemand network;
    bool uploadSession = false;
    bool streaming = false;
    bool aborted = false;
    QNetworkReply *reply = nullptr;
    QByteArray buffer;
    QString fileName;
    QString sessionId;
    quint64 sessionOffset = 0;
    bool spaceOk = true;
    QDropbox *client = nullptr;
    // The running waits by the reply each waits for; abort ends them all.
    QHash<QNetworkReply *, QEventLoop *> waitLoops;
    // The text of each answer handled, until its wait picks it up.
    QHash<QNetworkReply *, QString> answers;
    int lastStatusCode = 0;
    // The HTTP status of the last answer handled, 0 without one.
    int answerStatus = 0;
    int position = 0;
    QDropboxFileInfo *metadata = nullptr;
    // The running download failed (not just stopped by abort).
    bool downloadFailed = false;
    QDropbox::AnswerCut cut = QDropbox::NotCut;
    qint64 streamedLimit = kStreamedDownloadBytes;
    qint64 wholeLimit = kWholeDownloadBytes;
    int stallLimitMs = kDownloadStallMs;
};
