#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

// Bounds one network reply: a ceiling on its body and a time-out, both fitting what it
// fetches. A reply that passes either is aborted, so it finishes with an error and its
// handler takes it for the failure it is; nothing past the ceiling is kept in memory.
//
// The guard is the reply's child and goes with it.
class ReplyLimits : public QObject
{
    Q_OBJECT
public:
    // Aborts `reply` once more than maxBytes arrived (or were announced), when it has not
    // finished totalMs after the start (totalMs <= 0: no such limit), or when no byte came
    // for idleMs (idleMs <= 0: no such limit).
    static ReplyLimits *guard(QNetworkReply *reply, qint64 maxBytes, int totalMs, int idleMs = 0);

    bool tooLarge() const { return m_tooLarge; }
    bool timedOut() const { return m_timedOut; }

    // A reply that finished by itself, without error and with a 2xx status.
    static bool succeeded(QNetworkReply *reply);

    // What the program fetches, and how much of each it takes.
    static constexpr qint64 kServerTextBytes = 64 * 1024;         // update check, server messages
    static constexpr qint64 kAddOnListBytes = 1024 * 1024;        // parser and template lists
    static constexpr qint64 kParserFileBytes = 32 * 1024 * 1024;  // one parser file
    static constexpr qint64 kTemplatePageBytes = 4 * 1024 * 1024; // a preview layout page
    static constexpr qint64 kResourceBytes = 16 * 1024 * 1024;    // a picture or other file of a page
    static constexpr qint64 kCollectionBytes = 64 * 1024 * 1024;  // an on-line collection template
    static constexpr qint64 kInstallerBytes = 512LL * 1024 * 1024;
    static constexpr int kShortTimeoutMs = 30000;                 // a list or a short text
    static constexpr int kFileTimeoutMs = 120000;                 // a file of some megabytes
    static constexpr int kStallTimeoutMs = 60000;                 // a large download that stops

private:
    ReplyLimits(QNetworkReply *reply, qint64 maxBytes, int totalMs, int idleMs);
    void check(qint64 received);
    void stop(bool tooLarge);

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    QTimer m_total;
    QTimer m_idle;
    bool m_tooLarge = false;
    bool m_timedOut = false;
};
