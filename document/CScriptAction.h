#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// What one thing the user did may spend on scripts, whatever engines and however many runs
// it takes: opening a web dialog (its set-up scripts), a search with the answers to the
// requests it sent, one statistic drawn. Every run armed under a CScriptWatchdog while an
// action is open on the thread counts against the action's one limit, and once a run of it has
// been stopped, no further script of the action runs: the watchdog stops each at once.
//
// A scope opens an action on the thread, or joins the one already open, so that code which
// opens its own scope can be called alone or from within a larger action. A request the
// action sent carries its budget (current()) to its answer, whose handler opens a scope on it
// again: the answer's scripts spend what the action has left.
//
// GUI thread only, like the engines; each thread has its own.
class CScriptAction
{
public:
    struct Budget
    {
        // Script time left, in milliseconds of processor time. Below zero until the first run
        // of the action, which sets it to its own limit. Runs are taken off it by charge().
        qint64 leftMs = -1;
        // What charge() took of the time that did not make a whole millisecond yet.
        qint64 carryNs = 0;
        // A run of the action was stopped (or refused): the action runs no further script.
        bool stopped = false;
        // What the host may still spend waiting for downloads on the action's behalf, in
        // milliseconds, and the requests it may still send for it; below zero until a host
        // first counts them.
        qint64 waitLeftMs = -1;
        int requestsLeft = -1;
        // What the host calls of the action have taken in, as the host objects count it (the
        // characters of their texts, a share for each entry of their lists and maps).
        qint64 hostTaken = 0;
        // What of it the host objects kept (stored, appended, handed on).
        qint64 hostKept = 0;
        // Why a host object refused a call of the action (a value or a result too large, or the
        // action's total reached): the run that made the call ends with this text, which the
        // script cannot catch, and no further script of the action runs.
        QString hostRefusal;

        // Takes `ns` of processor time off leftMs, to the nanosecond: what makes no whole
        // millisecond is carried to the next charge, so that runs shorter than a millisecond
        // (a script run for every piece of an answer) add up like any other. Never below zero,
        // which stands for a time not set yet.
        void charge(qint64 ns);
    };
    using Handle = std::shared_ptr<Budget>;

    // A new action whose script time is `limitMs` (below zero: the limit of its first run).
    explicit CScriptAction(int limitMs = -1);
    // The action `budget` again (a null handle opens a new one).
    explicit CScriptAction(Handle budget);
    ~CScriptAction();
    CScriptAction(const CScriptAction &) = delete;
    CScriptAction &operator=(const CScriptAction &) = delete;

    // The action open on this thread; null when none is.
    static Handle current();
    // Runs `work` once the outermost scope open on this thread has closed, or at once when none
    // is open: work that must not count as the action's (an import of many items that one
    // answer listed).
    static void afterAction(std::function<void()> work);

private:
    void open(Handle budget);

    Handle m_previous;
    bool m_joined = false;
};
