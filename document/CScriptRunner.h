#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <ctime>
#include <functional>

#include "CScriptCallback.h"
#include "ScriptErrorOutput.h"
#include "ScriptWire.h"

class CScriptOrigin;
class QDataStream;

// Runs script text the program did not write in a process of its own ("zentari-script",
// beside the program), which the program can end: no built-in the engine runs in one native
// step can hold the window, take its memory or crash it. The process holds one engine under
// the usual watchdog and guards; the program keeps the documents, the network and the windows
// and answers the calls the scripts make to the objects published here.
//
// The process starts with the first request and serves every later one (its globals stay from
// one request to the next, as an engine's do). A process serves the scripts of one origin only
// (CScriptOrigin: a parser host, or one collection's formulas and statistics): when the runner
// goes, its process gets a fresh engine and waits for the origin's next runner (a few are
// kept), which then starts at once, and it ends with its origin; a runner of no origin ends its
// process as it goes. Each request has a limit in milliseconds of
// processor time: the process stops the script then by itself, and the program kills it when
// the process's processor time and the program's own work in the request's host methods
// together pass the limit, or, as a generous backstop for a process that gets no processor
// time, when no answer came within clockBackstopMs() on the clock. Handing values across
// (a host call and its answer) and the time the program waits while it answers a call (a
// download) count against neither (awaitReply says the clocks' rules). Each request is
// numbered, and a frame of any other request is dropped (ScriptWire). A process is retired
// between requests once it has used 600 s of processor time since it started (ZT_SCRIPT_RETIRE_CPU_MS,
// as the runner is made, sets another point), before anything is sent: a function of the
// retired process is gone with it. Inside an open CScriptAction a request gets no more than the
// action has left, and none once a run of the action was stopped; its processor time counts
// against the action. A killed, crashed or exhausted process ends that request with the stopped
// result; the next request starts a fresh process (without the old one's globals and
// functions).
//
// Host objects: publish() describes an object's public slots and invokable methods to the
// process (ScriptHostDispatch), which makes a global of that name whose methods send each call
// here and wait.
// Arguments arrive as QVariant (ScriptWire), are matched against the overloads of that name by
// count and type, and the method's return value goes back. A value too large for the limits
// (counts, text lengths, depth; checked on both sides before anything is allocated) is refused:
// the script's run ends at once with `refused` set. A script function among the arguments
// arrives as a CScriptCallback, which call() runs later, within a request of its own. The
// object's own properties are properties of the stand-in, each read and write a call; its
// signals are functions a script may call (nothing reaches the program) but not connect to.
// An undefined or null argument passes the parameter type's empty value, and arguments beyond
// a method's parameters are left out, as the engine does for an object of the program.
//
// GUI thread only, like the engines.
class CScriptRunner
{
public:
    struct Result
    {
        // The script ran past its limit or its action's, or the process ended under it (also:
        // no process could be started). text and number are then meaningless.
        bool stopped = false;
        // Of the stops: the process gave no answer by the clock's backstop, which a machine busy
        // with other work may cause. Not the script's fault: nothing may hold it against it.
        bool stoppedByClock = false;
        // Of the stops: what took the run past its limit was the program's own work on the run's
        // host calls (the script's own time was within it), an answer the program could not
        // hand over, or (for call()) a function whose process is gone, so that nothing ran. Not
        // the script's fault either.
        bool stoppedByProgram = false;
        // A value the script handed over (or asked to be handed back) was too large: text says
        // what. The run ended there.
        bool refused = false;
        // The script failed to parse or threw an error object: text is the error's text.
        bool isError = false;
        // The result's text and number as the engine converts them (NaN after an error).
        QString text;
        double number = qQNaN();
        // The result as a value, when asked for and within the limits.
        QVariant value;
    };

    // Batches: many evaluations in one message, each setting some globals and evaluating a
    // script, as formulas do record after record.
    struct Job
    {
        int script = 0;                      // index into Batch::scripts
        QVector<QPair<int, QVariant>> globals; // index into Batch::names, value
        // May keep the script compiled as a function and call that on later jobs (for one
        // expression, whose meaning a function body keeps: `asFunction`).
        bool compile = false;
        bool asFunction = false;
        // When its result is not a number (NaN, an error, a stop), no later job of the batch runs.
        bool endsBatchOnNaN = false;
        // Only the result's number is read: a result that is a number comes back without its
        // text (JobResult::text empty). Any other result keeps its text.
        bool numberOnly = false;
    };
    struct Batch
    {
        QStringList names;
        QStringList scripts;
        QVector<Job> jobs;
        int limitMs = 500;     // each job's own limit
        // Stop the batch once this many jobs were stopped (0: never).
        int maxStops = 0;
        // The longest text a job hands back (0: the limits' text length); a longer one stops
        // the job. What all jobs hand back in all, in characters (below zero: no bound); the
        // job past it is stopped as by the budget, and no later one runs.
        int maxValueChars = 0;
        qint64 maxTotalChars = -1;
    };
    // The first four as the script process reports them (ScriptWire::BatchReport).
    enum Outcome : quint8 {
        Ran = ScriptWire::BatchReport::Ran,
        // stopped by its own limit; later jobs of the same script were not run
        Stopped = ScriptWire::BatchReport::Stopped,
        // cut short by what the action had left (or the batch's total)
        StoppedByBudget = ScriptWire::BatchReport::StoppedByBudget,
        // after the batch's stops or the action's end
        NotRun = ScriptWire::BatchReport::NotRun,
        StoppedByClock = NotRun + 1 // no answer by the clock's backstop (Result::stoppedByClock)
    };
    struct JobResult
    {
        Outcome outcome = NotRun;
        QString text;
        double number = qQNaN();
        // The job's script was compiled by this job (`compiledNow`) into a function
        // (`callable`) that later jobs call.
        bool compiledNow = false;
        bool callable = false;
    };

    CScriptRunner();
    ~CScriptRunner();
    CScriptRunner(const CScriptRunner &) = delete;
    CScriptRunner &operator=(const CScriptRunner &) = delete;

    // The origin whose processes this runner takes, serves and hands on (none at first: its
    // process is its own and ends with it). A process of another origin is ended first.
    void setOrigin(CScriptOrigin *origin);

    // Publishes `host` as the global `name` (in the running process at once, and in every
    // process started later). The object is not owned; once it is gone its calls fail.
    void publish(const QString &name, QObject *host);

    Result evaluate(const QString &script, int limitMs, bool wantValue = false);
    Result call(const CScriptCallback &function, const QVariantList &args, int limitMs, bool wantValue = false);
    // Lets the process drop a function it keeps for the program.
    void release(const CScriptCallback &function);
    // One result per job, in order. A job the process dies on (a built-in past the limit, a
    // crash) counts as stopped by its own limit, and the batch goes on in a fresh process,
    // unless an action is open (which is then spent).
    QVector<JobResult> run(const Batch &batch);

    // Ends the process (if any); the next request starts a fresh one.
    void restart();
    // Replaces a process past its retirement now (between requests; the next request starts a
    // fresh one), so that a caller keeping functions of the process makes them again before
    // it calls them. Every request does this first, unless the retirement is held.
    void retireIfDue();
    // While held (holds nest), no request retires the process: a caller that sets globals up
    // and then runs scripts that need them holds it from the one to the other, so that the
    // set-up's own time cannot send the scripts to a fresh process without them. A process that
    // dies is replaced all the same (generation() tells).
    void holdRetirement() { ++m_retirementHolds; }
    void releaseRetirement() { --m_retirementHolds; }
    bool isRunning() const { return m_pid > 0; }
    // Processes started so far (callbacks carry it).
    quint32 generation() const { return m_generation; }
    qint64 processId() const { return m_pid; }

    ScriptWire::Limits limits;

    // The script process's program: "zentari-script" beside the running program, or else the
    // one ZT_SCRIPT_PROGRAM names (the tests', which run from their own folders).
    static QString programPath();
    static const QString &stoppedText();
    // The refusal text (Result::refused) of a run whose script tried to connect a function to
    // a signal of a published object: the guards refuse it with a TypeError, and the run counts
    // as refused even when the script caught it.
    static const QString &connectRefusedText();

    // Time on the clock a request (or a batch's job) may take before the process is killed: a
    // backstop only, for a process that gets no processor time at all (the limit itself counts
    // processor time), so that a machine busy with other work is not taken for a hang. The
    // limit times kClockFactor and kClockSpareMs more; ZT_SCRIPT_CLOCK_BACKSTOP_MS, as the
    // runner is made, sets it (for tests).
    static constexpr int kClockFactor = 4;
    static constexpr int kClockSpareMs = 10000;
    qint64 clockBackstopMs(int limitMs) const;
    // Where a missing or failing script process is said to the user (once in a session; the
    // log has every time).
    static void setProblemReporter(std::function<void(const QString &)> reporter);
    // Extra processor time beyond the limit: the process's own watchdog stops a script at the
    // limit and answers at once; only a run that ignores it reaches this.
    static constexpr int kCpuMarginMs = 150;

    // Called by a host method while it answers a script's call: the call is refused with
    // `message`, whatever the method returns, as a value past the process's limits is (the run
    // ends there, refused, and the script cannot catch it). For a method that knows before it
    // makes its answer that the answer is too large, and says so in the script's own terms
    // (which field, which item) rather than by the host's internal name.
    static void refuseCall(const QString &message);

    // Work of a host method that is the program's own and no script's: making a value the
    // script only reads (a field's joined texts), which costs what the collection holds, not
    // what the script does. The processor time the thread spends while one is alive is not
    // charged to the run that made the call.
    class ProgramWork
    {
    public:
        ProgramWork();
        ~ProgramWork();
        ProgramWork(const ProgramWork &) = delete;
        ProgramWork &operator=(const ProgramWork &) = delete;

    private:
        qint64 m_startNs;
    };

private:
    friend class CScriptOrigin;

    struct Host
    {
        QString name;
        QPointer<QObject> object;
    };
    // A process between requests, as an origin keeps it for its next runner.
    struct Process
    {
        qint64 pid = 0;
        int toChild = -1;
        int fromChild = -1;
        ScriptErrorOutput errors;
        qint64 readyCpuMs = 0;
    };
    // Ends `process` (killed and waited for, its pipes closed, what it said last logged).
    static void endProcess(Process *process, const char *why);
    // Ends the process for its origin, which ended; a request under way ends as the program's
    // stop, which nothing holds against its script.
    void endForOrigin();

    bool ensureStarted();
    static bool keepsVariable(const QByteArray &name);
    static void reportProblem(const QString &text);
    // Waits for a started (or handed on) process to say it is ready, then describes the hosts.
    bool awaitReady();
    // Ends the process, logging why.
    void kill(const char *why);
    // Writes a frame within `writeMs` on the clock; false (the process ended) when it could not.
    bool sendFrame(const QByteArray &payload, int writeMs);
    void defineHost(const Host &host);
    // Waits for the reply that ends request `request` (Result or BatchEnd), answering its host
    // calls and handing its batch parts to `onPart` meanwhile, and dropping any frame of another
    // request. `hostNs` gets the processor time the program spent on the host calls. False when
    // the process was killed or ended.
    // `onPart` gives the number of jobs a part finished; `totalMs` (below zero: none) bounds
    // the whole request (the clocks' rules are said there).
    bool awaitReply(quint32 request, int limitMs, qint64 totalMs, QByteArray *reply,
                    const std::function<int(QDataStream &)> &onPart, qint64 *hostNs);
    // Reads what the process sent within `waitMs` into the buffer (and its error output into
    // the log): 1 when bytes came, 0 when none came in time, -1 when the process's end of the
    // pipe is closed (it ended).
    int readChild(int waitMs);
    // Kills the process when its own processor time `ownMs` and the program's `hostMs` on its
    // calls are past the limit.
    bool overLimit(qint64 ownMs, qint64 hostMs, qint64 limitMs);
    // What answering a host call took: the processor time of the host method's own work (less
    // what it did as ProgramWork), the bytes of the call and its answer (and of the answer
    // alone), and the processor time the program took to read the one and write the other.
    struct HostWork
    {
        qint64 methodNs = 0;
        qint64 bytes = 0;
        qint64 copyNs = 0;
        qint64 answerBytes = 0;
    };
    HostWork answerHostCall(const QByteArray &frame, quint32 request);
    // Processor time the process has used, in milliseconds.
    qint64 processCpuMs() const;
    // Limit of a request inside the open action; negative when the action has nothing left.
    int actionLimit(int limitMs) const;
    void chargeAction(qint64 cpuNs, bool stopped) const;
    Result resultFrom(const QByteArray &reply, quint32 generation, qint64 hostNs);
    // Runs the jobs from `first` on, as many as one message holds: `end` is one past the last
    // sent, `diedAt` the first job whose result was lost when the process died (-1 when none was).
    struct Part
    {
        int diedAt = -1;
        int end = 0;
    };
    Part runPart(const Batch &batch, int first, bool reportEach, int maxStops, const QSet<int> &skipped,
                 qint64 charsLeft, QVector<JobResult> *results);
    // Sends the Evaluate or CallFunction frame numbered `number` that `frameFor` makes for the
    // limit the request gets, and waits.
    Result request(const std::function<QByteArray(qint32 limit)> &frameFor, quint32 number, int limitMs);

    qint64 m_pid = 0;
    // The process's processor clock, found once per process: finding it is a system call of
    // its own, and the clock is read at every request and host call.
    clockid_t m_cpuClock = 0;
    bool m_hasCpuClock = false;
    int m_toChild = -1;
    int m_fromChild = -1;
    // The process's error output, read into the log.
    ScriptErrorOutput m_errors;
    QByteArray m_inBuffer;
    quint32 m_generation = 0;
    // Set when the process ended during a request; nested waits see it too.
    bool m_died = false;
    // Set when the clock's backstop ended the process during the request.
    bool m_endedByClock = false;
    // Set when the program's own work (or an answer it could not send) ended it.
    bool m_endedByProgram = false;
    // The number of the last request sent.
    quint32 m_lastRequest = 0;
    const qint64 m_retireCpuMs;
    // The process's processor time when it was ready (or handed on): its start counts toward
    // no retirement.
    qint64 m_readyCpuMs = 0;
    const qint64 m_clockBackstopSetMs; // below zero: clockBackstopMs's own
    int m_depth = 0; // requests in progress (host calls nest them)
    int m_retirementHolds = 0;
    QVector<Host> m_hosts;
    CScriptOrigin *m_origin = nullptr;
};
