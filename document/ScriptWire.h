#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDataStream>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVariant>
#include <QtEndian>

#include <functional>

// The messages between the program and its script process (CScriptRunner, CScriptChildServer):
// frames of a 32-bit length and that many bytes, each a QDataStream whose first byte is the
// message type and whose next four the number of the request it belongs to: the program numbers
// each request (an evaluation, a call, a batch), and every frame either side sends for it (the
// result, a batch's parts and end, a host call and its answer) carries that number, so that a
// frame left over from another request is recognised and dropped, never taken for the answer. Values travel in a form of their own rather than as QVariant streams, so that
// the reader checks every count and length against the bytes left and the limits before it
// allocates anything: neither side trusts the other's numbers.
class ScriptWire
{
public:
    enum Message : quint8 {
        // program -> script process
        DefineHost = 1,  // name, method names
        Evaluate = 2,    // script, limit ms, flags
        CallFunction = 3, // callback id, args, limit ms
        Release = 4,     // callback id
        HostAnswer = 5,  // outcome, value or message
        Batch = 6,       // BatchRequest
        Reset = 7,       // a fresh engine for the next user of the process
        // script process -> program
        Result = 20,     // see CScriptRunner::Result
        HostCall = 21,   // object, method, args
        BatchPart = 22,  // BatchReport: results of the next jobs of the open batch
        BatchEnd = 23,   // the batch's end, with the processor time it used
        Ready = 24       // the process is set up and waits
    };

    enum ValueTag : quint8 {
        Undefined = 0,
        Null = 1,
        Bool = 2,
        Int = 3,
        Double = 4,
        Text = 5,
        Date = 6, // milliseconds since the epoch, NaN for an invalid date
        List = 7,
        Map = 8,
        Function = 9 // a script function the program may call back (CScriptCallback)
    };

    // What one value may hold. Checked by the writer of a script's value (which refuses it) and
    // again by every reader (which fails the frame) before anything is allocated.
    struct Limits
    {
        int maxItems = 1000000;        // elements and members of one value, all levels together
        // One text: a 64M-character text takes 128 MB in each form the process holds, well within
        // its address space.
        int maxTextChars = 64 * 1024 * 1024;
        int maxDepth = 32;
    };

    // The program's set-up messages, each with its write (the whole frame) and its read (after
    // readHeader, false for a malformed message, every count and length checked before anything
    // is allocated).
    // DefineHost: a host object published under `name`, with the names of its methods, its
    // properties (each with its flags: 2 for a writable one) and its signals.
    struct HostDefinition
    {
        static constexpr int kMaxNames = 4096;
        static constexpr int kMaxNameChars = 1024;
        QString name;
        QStringList methods;
        QStringList properties;
        QVector<quint8> propertyFlags; // one for each property
        QStringList signalNames;
        QByteArray frame() const;
        static bool read(QDataStream &in, HostDefinition *definition);
    };
    // Release: the program no longer holds the script function `id` (CScriptCallback).
    struct FunctionRelease
    {
        quint32 id = 0;
        QByteArray frame() const;
        static bool read(QDataStream &in, FunctionRelease *release);
    };

    // Evaluate: a script to run within `limitMs` of processor time, its value handed back when
    // `wantValue`.
    struct EvaluateRequest
    {
        QString script;
        qint32 limitMs = 0;
        bool wantValue = false;
        QByteArray frame(quint32 request) const;
        // A script of at most half the frame bound.
        static bool read(QDataStream &in, EvaluateRequest *evaluate);
    };
    // Result: the script process's answer to an evaluation or a call (CScriptRunner::Result).
    // The value travels as the process's writer put it (`valueBytes`, empty for none) and is read
    // by the program into `value` within `limits`; `cpuNs` is the processor time the run used.
    struct RunResult
    {
        bool stopped = false;
        bool refused = false;
        bool isError = false;
        QString text;
        double number = 0;
        QByteArray valueBytes;
        QVariant value;
        qint64 cpuNs = 0;
        QByteArray frame(quint32 request) const;
        // False for a malformed answer or a value beyond `limits` (the run then counts as stopped).
        static bool read(QDataStream &in, RunResult *result, const Limits &limits);
    };

    // BatchEnd: the end of a batch, after its last part, with the processor time it used.
    struct BatchFinish
    {
        qint64 cpuNs = 0;
        QByteArray frame(quint32 request) const;
        static bool read(QDataStream &in, BatchFinish *finish);
    };

    // Batch: many evaluations in one message (CScriptRunner::run), each setting some globals
    // (by their index into `names`) and evaluating one of `scripts`. The head is written and
    // read whole; the jobs, most of the frame, are appended one at a time after it and read one
    // at a time, each global's value by the side's own value functions (the program's through
    // appendValue, the script process's engine values straight), so that neither side holds
    // the whole batch in a second form.
    struct BatchRequest
    {
        // A job's flags (CScriptRunner::Job).
        enum JobFlag : quint8 { Compile = 1, AsFunction = 2, EndsBatchOnNaN = 4, NumberOnly = 8 };
        static constexpr quint32 kMaxNames = 1u << 20;
        static constexpr int kMaxNameChars = 1 << 20;
        static constexpr quint32 kMaxScripts = 1u << 20;
        static constexpr quint32 kMaxSkipped = 1u << 20;
        static constexpr quint32 kMaxJobs = 1u << 24;
        static constexpr quint32 kMaxGlobals = 1u << 20;
        qint32 limitMs = 0;   // each job's own limit
        qint64 budgetMs = -1; // what the whole batch may take (below zero: no bound)
        qint32 maxStops = 0;  // stop the batch once this many jobs were stopped (0: never)
        bool reportEach = false; // a part after every job
        qint32 maxValueChars = 0; // the longest text a job hands back
        qint64 charsLeft = -1;    // what all jobs may still hand back (below zero: no bound)
        QVector<quint32> skipped; // scripts whose jobs count as stopped without running
        QStringList names;
        QStringList scripts;
        // A job as read: the index of its script, its flags and the number of its globals, each
        // of which follows as a name's index and a value.
        struct Job
        {
            quint32 script = 0;
            quint8 flags = 0;
            quint32 globals = 0;
        };
        // Writes the head with a job count of none, and gives where the count is (setJobCount).
        int writeHead(QByteArray *frame, quint32 request) const;
        static void setJobCount(QByteArray *frame, int countAt, quint32 count);
        // A job's head; its globals follow, each by appendGlobal and then its value.
        static void appendJob(QByteArray *frame, quint32 script, quint8 flags, quint32 globals);
        static void appendGlobal(QByteArray *frame, quint32 name) { appendNumber(frame, name); }
        // Reads the head and the count of the jobs that follow; false for a malformed head.
        static bool readHead(QDataStream &in, BatchRequest *batch, quint32 *jobs);
        // Reads a job's head (its script one of `batch`'s), or the name of one of its globals
        // (one of `batch`'s names); false for a malformed one, which ends the batch there.
        static bool readJob(QDataStream &in, const BatchRequest &batch, Job *job);
        static bool readGlobalName(QDataStream &in, const BatchRequest &batch, quint32 *name);
    };
    // BatchPart: the results of the next jobs of the open batch, in order (a count, then each
    // result). The script process fills a part as its jobs finish and sends it now and then.
    struct BatchReport
    {
        // What became of a job (CScriptRunner::Outcome). An outcome the reader does not know
        // reads as NotRun.
        enum Outcome : quint8 { Ran = 0, Stopped = 1, StoppedByBudget = 2, NotRun = 3 };
        // Of a job that ran: its script was compiled now, into a function later jobs call.
        enum CompiledFlag : quint8 { CompiledNow = 1, Callable = 2 };
        struct JobResult
        {
            quint8 outcome = NotRun;
            QString text;      // of a job that ran
            double number = 0; // of a job that ran
            quint8 compiled = 0;
        };
        static void writeCount(QDataStream &out, quint32 count) { out << count; }
        static void writeResult(QDataStream &out, const JobResult &result);
        // The count of results that follow, bounded by the bytes left.
        static bool readCount(QDataStream &in, quint32 *count);
        static bool readResult(QDataStream &in, JobResult *result, int maxTextChars);
    };

    // The values of the messages below are written and read by each side's own value functions
    // (the program's QVariant through writeValue/readValue, the script process's engine values
    // straight), handed in as these; each returns false for a value it refuses.
    using ValueWriter = std::function<bool(QDataStream &out)>;
    using ValueReader = std::function<bool(QDataStream &in)>;

    // HostCall: a script calls `method` of the host object `object`; its arguments follow as
    // one list value.
    struct HostCallRequest
    {
        static constexpr int kMaxNameChars = 1024;
        QString object;
        QString method;
        // False when `writeArguments` refuses a value.
        bool write(QByteArray *frame, quint32 request, const ValueWriter &writeArguments) const;
        // False for a malformed name (`readArguments` is then not called) or when
        // `readArguments` fails.
        static bool read(QDataStream &in, HostCallRequest *call, const ValueReader &readArguments);
    };
    // HostAnswer: the program's answer to a host call: a value (read by the caller's reader),
    // an error the script may catch, or a refusal that ends the run, each with its message.
    struct HostCallAnswer
    {
        enum Outcome : quint8 { Returned = 0, Thrown = 1, Refused = 2 };
        static constexpr int kMaxMessageChars = 64 * 1024;
        quint8 outcome = Returned;
        QString message; // for Thrown and Refused, written cut to kMaxMessageChars
        bool write(QByteArray *frame, quint32 request, const ValueWriter &writeResult) const;
        // False for a short or malformed answer, or when `readResult` fails.
        static bool read(QDataStream &in, HostCallAnswer *answer, const ValueReader &readResult);
    };

    // CallFunction: the program calls the script function `id` (CScriptCallback) with `arguments`
    // within `limitMs` of processor time, its value handed back when `wantValue`.
    struct FunctionCall
    {
        quint32 id = 0;
        QVariantList arguments; // the program's; the script process reads them its own way
        qint32 limitMs = 0;
        bool wantValue = false;
        QByteArray frame(quint32 request) const;
        // Calls `readArgument` once for each argument, their count bounded by `maxArguments`
        // and the bytes left; false for a short message or when `readArgument` fails.
        static bool read(QDataStream &in, FunctionCall *call, quint32 maxArguments, const ValueReader &readArgument);
    };

    // The longest frame either side sends or accepts: the sender checks it before writing,
    // the reader before waiting for the bytes.
    static constexpr quint32 kMaxFrameBytes = 256u * 1024 * 1024;
    static constexpr int kHeaderBytes = 5;

    // Frames on a file descriptor. writeFrame writes it all (false for a length above
    // kMaxFrameBytes or on an error); writeFrames several in one write, each bounded so.
    static bool writeFrame(int fd, const QByteArray &payload);
    static bool writeFrames(int fd, const QByteArrayList &payloads);
    // Waits for the whole frame (false at the end of the stream, on an error, or for a length
    // above kMaxFrameBytes, before anything waits for its bytes), reading through `buffer`,
    // which keeps what a read brought beyond the frame: most frames cost one system call.
    static bool readFrame(int fd, QByteArray *payload, QByteArray *buffer);
    // Reads what is already there into `buffer` without waiting, and takes the first whole
    // frame out of it; `broken` is set for a length above the bound or the end of the stream.
    static bool takeFrame(QByteArray *buffer, QByteArray *payload, bool *broken);

    // The program's values: QVariant of an invalid type (undefined), nullptr (null), bool, int,
    // double, QString, QDateTime, QVariantList, QVariantMap and CScriptCallback.
    static void writeValue(QDataStream &out, const QVariant &value);
    // writeValue's bytes appended to a frame without a stream, for a batch's many small values
    // (a stream's device calls cost more than they do): ints, doubles and texts directly, any
    // other value through writeValue.
    static void appendValue(QByteArray *out, const QVariant &value);
    // A number in the stream's big-endian form, appended to a frame.
    template<typename T>
    static void appendNumber(QByteArray *out, T value)
    {
        const T big = qToBigEndian(value);
        out->append(reinterpret_cast<const char *>(&big), int(sizeof big));
    }
    // False when the value breaks the limits or the stream is short; `value` is then undefined.
    static bool readValue(QDataStream &in, QVariant *value, const Limits &limits);
    // Whether the reader would take the value writeValue writes within `limits`, found
    // without writing it.
    static bool withinLimits(const QVariant &value, const Limits &limits);
    // Handing a value across the pipe (writing a message of it and reading it) is no script's
    // work. The script process lets off what its side of it measurably took, for a run's host
    // calls and answers of up to kFreeCopyBytes in all (one largest message's worth; past them
    // nothing, so that a script that keeps handing values to and fro is still stopped): a bound
    // in bytes, which no load changes. The program, which cannot see that measure, allows for
    // it when it looks at the process's processor time: kCopyNsPerByte a byte, or kCopyFactor
    // times what its own side of the same bytes took (`programNs`), whichever is more. The two
    // sides do like work on the same memory, which a busy machine slows for both.
    static constexpr qint64 kCopyNsPerByte = 8;
    static constexpr qint64 kCopyFactor = 4;
    static constexpr qint64 kFreeCopyBytes = kMaxFrameBytes;
    static qint64 copyAllowanceNs(qint64 bytes, qint64 programNs)
    {
        if (bytes <= 0)
            return 0;
        const qint64 free = qMin(bytes, kFreeCopyBytes);
        // Of the program's time, the share of the bytes that are let off.
        const qint64 measured = qint64(double(programNs) * double(free) / double(bytes)) * kCopyFactor;
        return qMax(free * kCopyNsPerByte, measured);
    }

    // Texts with their length checked against what the stream has left before allocating.
    static void writeText(QDataStream &out, const QString &text);
    static bool readText(QDataStream &in, QString *text, int maxChars);
    // A count checked against a limit and against the bytes left (each element takes at
    // least `minBytesEach`).
    static bool readCount(QDataStream &in, quint32 *count, quint32 most, int minBytesEach);

    static qint64 bytesLeft(QDataStream &in);
    // A new message of `type` for request `request` (0: none, as for the set-up messages), and
    // the stream settings both sides use.
    static QByteArray frameOf(Message type, quint32 request = 0);
    // The type and request number at the start of a frame; false for a frame too short for them.
    static bool headerOf(const QByteArray &frame, quint8 *type, quint32 *request);
    // Reads the type and request number from a stream at the frame's start.
    static bool readHeader(QDataStream &in, quint8 *type, quint32 *request);
    static void prepare(QDataStream &stream);

private:
    static bool withinLimitsAt(const QVariant &value, const Limits &limits, int depth, qint64 *items);
    static bool readValueAt(QDataStream &in, QVariant *value, const Limits &limits, int depth, qint64 *items);
};
