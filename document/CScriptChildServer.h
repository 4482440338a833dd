#pragma once

#include <QByteArray>
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QStringList>
#include <QVector>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

#include "CScriptWatchdog.h"
#include "ScriptWire.h"

class QDataStream;

// The script process's side of CScriptRunner: one engine under its watchdog and guards, served
// by the messages on stdin and stdout (ScriptWire). The program holds everything else; the
// objects it publishes are stand-ins here whose methods send a host call and wait for the
// answer. Within that wait the program may call back into the engine (a function a script
// handed over), so requests nest.
//
// The watchdog still stops script code at its limit from inside; the program kills the
// process when a built-in holds the engine past it, so nothing here needs to be perfect, only
// quick for what stays within its limits.
class CScriptChildServer : public QObject
{
    Q_OBJECT
public:
    // `watchdog` (the process's one, started before the seal) watches this server's engine
    // while the server lives.
    explicit CScriptChildServer(CScriptWatchdog *watchdog);
    ~CScriptChildServer() override;

    // Answers requests until stdin ends (0) or the program hands the process on to another
    // user (kReset: main makes a fresh server, with a fresh engine).
    int serve();
    static constexpr int kReset = 100;
    // Once per process, after confine() and before the first server; starts the thread of
    // `watchdog`, the one every server then takes.
    static void prepareProcess(CScriptWatchdog *watchdog);

    // The process's set-up before any script: ends with the program, leaves no descriptor but
    // its pipes (the program's two and its own error output), caps its address space and
    // processor time. False when the parent `parentPid` is already gone.
    static bool confine(qint64 parentPid);
    // Then, once every thread it will have exists: hardly any new descriptor.
    static void closeTheDoor();
    // Last, before the first request: a filter of system calls refusing files, sockets,
    // programs, processes and new threads to every thread, and every question or setting
    // about another process. False where it could not be installed.
    static bool sealSystemCalls();

    // Reached by the stand-ins only (through a closure no script can reach).
    Q_INVOKABLE QJSValue hostCall(const QString &object, const QString &method, const QJSValue &args);

private:
    void handle(const QByteArray &frame);
    void defineHost(QDataStream &in);
    void runRequest(QDataStream &in, bool isCall, quint32 request);
    void runBatch(QDataStream &in, quint32 request);
    // The request being served, restored when a nested one ends.
    struct RequestScope
    {
        RequestScope(quint32 *current, quint32 request) : m_current(current), m_previous(*current) { *current = request; }
        ~RequestScope() { *m_current = m_previous; }
        quint32 *m_current;
        quint32 m_previous;
    };
    // The function that set the last batch job's globals, and the names it sets (indexes into
    // the batch's names).
    struct GlobalSetters
    {
        QVector<quint32> lastNames;
        QJSValue last;
    };
    void setGlobals(const QStringList &names, const QVector<quint32> &which, const QJSValueList &values,
                    GlobalSetters *setters);

    // Arms the watchdog for an outermost run; a nested run counts against the run it is in.
    void enter(int limitMs, qint64 threadCpuNs = -1);
    // True when the outermost run was stopped.
    bool leave();

    // A script value in wire form; false (and a refusal noted) when it is too large.
    bool writeJs(QDataStream &out, const QJSValue &value, int depth, qint64 *items);
    QJSValue readJs(QDataStream &in, int depth, qint64 *items, bool *ok);
    quint32 keepFunction(const QJSValue &f);
    void refuse(const QString &why);
    void send(const QByteArray &payload);

    QJSEngine m_engine;
    ScriptWire::Limits m_limits;
    QJSValue m_makeStandIn;
    QHash<quint32, QJSValue> m_functions;
    quint32 m_nextFunction = 1;
    // Compiled forms of batch scripts (see CScriptRunner::Job::compile).
    QHash<QString, QJSValue> m_compiled;
    // Functions that set globals, by the names they set (see setGlobals), kept from one batch
    // to the next like the compiled scripts.
    QHash<QStringList, QJSValue> m_setters;
    int m_depth = 0;
    // The number of the request being served (ScriptWire): its host calls carry it.
    quint32 m_request = 0;
    QString m_refusal;
    // Processor time let off the runs for handing values across (CScriptWatchdog::resume), in
    // all, and the bytes the outermost run handed across.
    qint64 m_creditedNs = 0;
    qint64 m_runCopiedBytes = 0;
    // The guards' refused connections when the outermost run began.
    int m_connectRefusals = 0;
    // Lets go of the engine (in the destructor) before the engine goes.
    CScriptWatchdog &m_watchdog;
};
