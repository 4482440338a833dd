// The messages between the program and its script process, read as the other side reads them:
// what one side writes comes back whole, and a short or lying message is refused before
// anything is allocated for it.
#include "ScriptWire.h"

#include <QtTest>

namespace {

// The body of a frame after its type and request number, as the reader sees it.
QDataStream *bodyOf(const QByteArray &frame, QByteArray *keep)
{
    *keep = frame;
    // The stream reads through the pointer to `keep`, so `keep` has to outlive it. Callers
    // therefore declare their byte array before the scoped pointer that takes ownership of the
    // returned stream: locals are destroyed in reverse order, so the stream goes first.
    auto *in = new QDataStream(keep, QIODevice::ReadOnly);
    // Byte order and format are settings of a stream, not part of the bytes, so a reader has to be
    // prepared the same way as the writer before its first read.
    ScriptWire::prepare(*in);
    quint8 type = 0;
    quint32 request = 0;
    // Reading the header moves the stream on to the first body byte. The type and request number
    // are dropped here; tests that care about them ask headerOf on the frame itself.
    ScriptWire::readHeader(*in, &type, &request);
    return in;
}

// Builds a host definition by hand, because HostDefinition would write a count that matches its
// list. With a count of 0 and 8 zero bytes the tail reads as two more counts of 0, for the
// properties and the signals, which makes a complete message.
QByteArray countOnly(quint32 count, int zeroBytes)
{
    // A host name of no characters, then a method count and that many zero bytes.
    QByteArray frame = ScriptWire::frameOf(ScriptWire::DefineHost);
    // A text starts with its length in four bytes, so a length of 0 is a whole empty name. The
    // same holds for the zero bytes appended below: each four of them make one empty method name.
    ScriptWire::appendNumber(&frame, quint32(0));
    ScriptWire::appendNumber(&frame, count);
    frame.append(QByteArray(zeroBytes, '\0'));
    return frame;
}

// Writes one of the messages that carry a value, as the program writes it, for request 5.
QByteArray valueMessage(const QString &kind, const QVariant &value)
{
    // The message classes leave the value to a callback, which writes it into the stream at the
    // right place and answers whether that worked. `value` is captured by reference, which is
    // enough because the callback is used only before this function returns.
    const auto writeIt = [&value](QDataStream &o) {
        ScriptWire::writeValue(o, value);
        return true;
    };
    QByteArray frame;
    if (kind == QLatin1String("call")) {
        ScriptWire::HostCallRequest call;
        call.object = QStringLiteral("PTools");
        call.method = QStringLiteral("splitSize");
        call.write(&frame, 5, writeIt);
    } else if (kind == QLatin1String("function")) {
        ScriptWire::FunctionCall call;
        call.id = 77;
        // A function call carries its arguments as a list of its own and builds its whole frame,
        // so this branch needs no callback. A value that is not a list would turn into no
        // arguments at all.
        call.arguments = value.toList();
        call.limitMs = 300;
        call.wantValue = true;
        frame = call.frame(5);
    } else {
        ScriptWire::HostCallAnswer answer;
        // Three kinds share this one message and differ by outcome; a kind that is neither
        // "answer" nor "thrown" ends up as a refusal.
        answer.outcome = kind == QLatin1String("answer") ? ScriptWire::HostCallAnswer::Returned
                         : kind == QLatin1String("thrown") ? ScriptWire::HostCallAnswer::Thrown
                                                           : ScriptWire::HostCallAnswer::Refused;
        // Set for each outcome, though readValueMessage looks at the message only when the outcome
        // is not a returned value. For a map, as in the "answer, a value" row, toString gives an
        // empty text.
        answer.message = value.toString();
        answer.write(&frame, 5, writeIt);
    }
    return frame;
}

// Reads such a message back the way the other side does, into what it carries; false when the
// reader refuses it.
bool readValueMessage(const QString &kind, const QByteArray &frame, const ScriptWire::Limits &limits, QVariantMap *got)
{
    QByteArray keep;
    QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
    QVariant value;
    // The limits travel in the callback's captures, so the message reader need not know them. A
    // false from readValue, for example for a text of 101 characters under a limit of 100, has to
    // make the whole message refused.
    const auto readIt = [&](QDataStream &s) { return ScriptWire::readValue(s, &value, limits); };
    bool taken = false;
    if (kind == QLatin1String("call")) {
        ScriptWire::HostCallRequest call;
        taken = ScriptWire::HostCallRequest::read(*in, &call, readIt);
        *got = {{"object", call.object}, {"method", call.method}, {"value", value}};
    } else if (kind == QLatin1String("function")) {
        ScriptWire::FunctionCall call;
        QVariantList arguments;
        // The bound on the number of arguments is passed apart from the callback, since the
        // callback sees one argument at a time and cannot judge the count. It runs once for each
        // argument, in order, and adds to the list.
        taken = ScriptWire::FunctionCall::read(*in, &call, quint32(limits.maxItems), [&](QDataStream &s) {
            QVariant argument;
            const bool ok = ScriptWire::readValue(s, &argument, limits);
            // Appended even when the read failed. That does no harm, because the false returned
            // next refuses the message and the callers compare the contents only of a message that
            // was taken.
            arguments.append(argument);
            return ok;
        });
        *got = {{"id", call.id}, {"value", arguments}, {"limit", call.limitMs}, {"want", call.wantValue}};
    } else {
        ScriptWire::HostCallAnswer answer;
        // Afterwards an outcome of 0, a returned value, is reported with the value from the
        // callback, and the others with their message text. That lets the test compare "value"
        // with what was sent for all three kinds.
        taken = ScriptWire::HostCallAnswer::read(*in, &answer, readIt);
        *got = {{"outcome", int(answer.outcome)}, {"value", answer.outcome == 0 ? value : QVariant(answer.message)}};
    }
    return taken;
}

// A batch of two scripts and three jobs, the values as the program appends them.
struct SentBatch
{
    // What holds for the batch as a whole, including the lists of names and scripts that the jobs
    // refer to by index. The constructor fills this and `jobs` first and then derives `frame` from
    // them, so the three agree.
    ScriptWire::BatchRequest head;
    struct Job
    {
        quint32 script;
        quint8 flags;
        // Each pair is an index into the head's names and the value for that name. Sending indexes
        // means a name used by several jobs is written once.
        QVector<QPair<quint32, QVariant>> globals;
    };
    QVector<Job> jobs;
    QByteArray frame;

    SentBatch()
    {
        head.limitMs = 500;
        head.budgetMs = 1500;
        head.maxStops = 3;
        head.reportEach = true;
        head.maxValueChars = 1024;
        head.charsLeft = 4096;
        // The batch has two names, two scripts and three jobs, so 7 lies past the end of each
        // list. The test still expects it back, so the reader must not check these numbers against
        // those lists.
        head.skipped = {1, 7};
        head.names = QStringList{QStringLiteral("f_title"), QStringLiteral("item_id")};
        head.scripts = QStringList{QStringLiteral("f_title.length"), QStringLiteral("item_id * 2")};
        using F = ScriptWire::BatchRequest;
        // The jobs cover different shapes: the first sets both names, "f_title" to "Stamp" and
        // "item_id" to 12, the second sets only "item_id", and the third has no globals. Two jobs
        // share script 1, so scripts and jobs cannot be paired by position.
        jobs = {{0, F::Compile | F::AsFunction, {{0, QStringLiteral("Stamp")}, {1, 12}}},
                {1, F::EndsBatchOnNaN | F::NumberOnly, {{1, 2.5}}},
                {1, 0, {}}};
        // The head ends with the number of jobs, which a writer may not know until the jobs are
        // appended. writeHead returns where that number sits in the frame, so that it can be
        // filled in afterwards.
        const int countAt = head.writeHead(&frame, 9);
        for (const Job &j : qAsConst(jobs)) {
            // The number of globals goes ahead of them, and the reader takes exactly that many
            // name and value pairs before it expects the next job. A wrong number here would shift
            // everything after it.
            ScriptWire::BatchRequest::appendJob(&frame, j.script, j.flags, quint32(j.globals.size()));
            for (const auto &g : j.globals) {
                ScriptWire::BatchRequest::appendGlobal(&frame, g.first);
                ScriptWire::appendValue(&frame, g.second);
            }
        }
        // Puts the final count, 3 here, into the place kept for it. This has to come after the
        // last job, and `countAt` stays right because the jobs were only appended behind it.
        ScriptWire::BatchRequest::setJobCount(&frame, countAt, quint32(jobs.size()));
    }
};

// Reads a batch as the script process does: its head, then each job with its globals. False at
// the first part the reader refuses; `jobs` gets the jobs read whole.
bool readBatch(const QByteArray &frame, ScriptWire::BatchRequest *head, QVector<SentBatch::Job> *jobs)
{
    QByteArray keep;
    QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
    quint32 count = 0;
    // The head must be read first: it gives the number of jobs, and its lists of scripts and names
    // are what the later calls check each job's indexes against.
    if (!ScriptWire::BatchRequest::readHead(*in, head, &count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        ScriptWire::BatchRequest::Job job;
        // Refuses a script index outside the head's list. With one script, 0 is taken and 1 is
        // not.
        if (!ScriptWire::BatchRequest::readJob(*in, *head, &job))
            return false;
        SentBatch::Job got{job.script, job.flags, {}};
        for (quint32 g = 0; g < job.globals; ++g) {
            quint32 name = 0;
            QVariant value;
            // The name index comes before its value in the stream, and the order of the two calls
            // follows that. If the name is refused, the value is not read, as the stream could
            // then no longer be relied on to stand at a value.
            if (!ScriptWire::BatchRequest::readGlobalName(*in, *head, &name)
                || !ScriptWire::readValue(*in, &value, ScriptWire::Limits()))
                return false;
            got.globals.append({name, value});
        }
        // Reached only once all the job's globals were read, so a job that breaks off halfway does
        // not show up in `jobs`. Jobs before it remain there even when the function then returns
        // false.
        jobs->append(got);
    }
    return true;
}

// A batch head of `names` empty names, one script and `jobs` jobs, followed by `tail` bytes.
QByteArray batchWithCounts(quint32 names, quint32 jobs, const QByteArray &tail)
{
    // Written field by field rather than through writeHead, so that the counts can claim more than
    // what follows. Any change to the layout of the head has to be made here too, or the row that
    // should be taken will be refused.
    QByteArray frame = ScriptWire::frameOf(ScriptWire::Batch, 3);
    {
        QDataStream o(&frame, QIODevice::Append);
        ScriptWire::prepare(o);
        // The fields in the order in which SentBatch sets them: limit, budget, stops, report flag,
        // characters for a value, characters left, and a count of 0 for the skipped list. The
        // widths matter as much as the order.
        o << qint32(500) << qint64(-1) << qint32(0) << false << qint32(100) << qint64(-1) << quint32(0);
        o << names;
        // At most 16 names are written whatever the count says. A count of 4000 is thus followed
        // by only 64 bytes of names, and a count of 0xffffffff does not make the test itself write
        // billions of them.
        for (quint32 i = 0; i < names && i < 16; ++i)
            ScriptWire::writeText(o, QString());
        // One script, so 0 is the only valid script index for the jobs that follow.
        o << quint32(1);
        ScriptWire::writeText(o, QStringLiteral("1"));
        o << jobs;
    }
    return frame + tail;
}

// One job of script `script` with one global named `name` (an undefined value).
QByteArray jobBytes(quint32 script, quint32 name)
{
    // Comes to 14 bytes: four for the script, one for the flags, four for the number of globals,
    // four for the name index and one for the undefined value. Rows below cut it or change an
    // index to spoil exactly one thing.
    QByteArray job;
    ScriptWire::BatchRequest::appendJob(&job, script, 0, 1);
    ScriptWire::BatchRequest::appendGlobal(&job, name);
    ScriptWire::appendValue(&job, QVariant());
    return job;
}

} // namespace

// Qt Test runs each private slot as a test, and one with a twin ending in _data runs once for each
// row of that twin. Several tests cut a good frame at each length from the bare header up. They
// start there because bodyOf reads a header first, and a reader that forgot to check its last
// field would let the longest cut through.
class TestScriptWire : public QObject
{
    Q_OBJECT

private slots:
    void hostDefinitionComesBackWhole()
    {
        ScriptWire::HostDefinition sent;
        sent.name = QStringLiteral("PTools");
        // The empty name at the end checks that a text of length 0 is kept as an entry and not
        // dropped or taken for the end of the list.
        sent.methods = QStringList{QStringLiteral("setTitle"), QStringLiteral("splitSize"), QString()};
        sent.properties = QStringList{QStringLiteral("ready"), QStringLiteral("country")};
        // One entry for each property, in the same order: "ready" has 0 and "country" has 2.
        sent.propertyFlags = {0, 2};
        sent.signalNames = QStringList{QStringLiteral("changed")};
        const QByteArray frame = sent.frame();
        quint8 type = 0;
        // Starts at a number the frame does not hold, so that the 0 expected below can only come
        // from headerOf having written it.
        quint32 request = 99;
        QVERIFY(ScriptWire::headerOf(frame, &type, &request));
        QCOMPARE(int(type), int(ScriptWire::DefineHost));
        QCOMPARE(request, 0u);

        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::HostDefinition read;
        QVERIFY(ScriptWire::HostDefinition::read(*in, &read));
        QCOMPARE(read.name, sent.name);
        QCOMPARE(read.methods, sent.methods);
        QCOMPARE(read.properties, sent.properties);
        QCOMPARE(read.propertyFlags, sent.propertyFlags);
        QCOMPARE(read.signalNames, sent.signalNames);

        // Every shorter message is refused.
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            // Needs its own buffer in each round, because the stream made from it reads from that
            // buffer until the end of the round.
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::HostDefinition partial;
            QVERIFY2(!ScriptWire::HostDefinition::read(*shortIn, &partial),
                     qPrintable(QStringLiteral("a message cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }

    void hostDefinitionCounts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no methods, no properties, no signals") << countOnly(0, 8) << true;
        // An empty name takes four bytes, so the names fill 16,384 bytes and the last 8 are the
        // two remaining counts. This is the largest count that is taken.
        QTest::newRow("4,096 empty names") << countOnly(4096, 4096 * 4 + 8) << true;
        // 4,000 names need at least 16,000 bytes and only 100 follow. The count is below the bound
        // of 4,096, so it is the bytes left that rule it out.
        QTest::newRow("a count above the bytes left") << countOnly(4000, 100) << false;
        // As a signed 32-bit number this is -1, which would slip through a plain "not greater
        // than" check, so the reader has to compare it unsigned or in a wider type.
        QTest::newRow("a count near 2^32") << countOnly(0xffffffffu, 64) << false;
        // One more than the row that is taken, with all the bytes it needs, so only the bound
        // itself can refuse it. Whoever changes the bound has to move both rows.
        QTest::newRow("a count above the bound, bytes enough") << countOnly(4097, 4097 * 4 + 8) << false;
    }

    void hostDefinitionCounts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, taken);
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::HostDefinition read;
        QCOMPARE(ScriptWire::HostDefinition::read(*in, &read), taken);
    }

    void functionReleaseComesBackWhole()
    {
        ScriptWire::FunctionRelease sent;
        // Four different bytes, so that a swapped byte order shows in the comparison below.
        sent.id = 0x01020304u;
        const QByteArray frame = sent.frame();
        // The id in the stream's big-endian form right after the header.
        QCOMPARE(frame.mid(ScriptWire::kHeaderBytes), QByteArray("\x01\x02\x03\x04", 4));
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::FunctionRelease read;
        QVERIFY(ScriptWire::FunctionRelease::read(*in, &read));
        QCOMPARE(read.id, sent.id);
        QByteArray keepShort;
        QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(frame.size() - 1), &keepShort));
        QVERIFY(!ScriptWire::FunctionRelease::read(*shortIn, &read));
    }

    void evaluateRequestComesBackWhole()
    {
        ScriptWire::EvaluateRequest sent;
        sent.script = QStringLiteral("f_title.length + 1");
        sent.limitMs = 2000;
        sent.wantValue = true;
        const QByteArray frame = sent.frame(7);
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::EvaluateRequest read;
        QVERIFY(ScriptWire::EvaluateRequest::read(*in, &read));
        QCOMPARE(read.script, sent.script);
        QCOMPARE(read.limitMs, sent.limitMs);
        QCOMPARE(read.wantValue, sent.wantValue);
        // The first round has no body at all and the last lacks one byte. The whole frame is left
        // out, since it was taken above.
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::EvaluateRequest partial;
            QVERIFY2(!ScriptWire::EvaluateRequest::read(*shortIn, &partial),
                     qPrintable(QStringLiteral("a request cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }

    void runResultComesBackWithinLimits_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("maxTextChars");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no value") << QVariant() << 100 << true;
        QTest::newRow("a list") << QVariant(QVariantList{1, QStringLiteral("two"), 3.5}) << 100 << true;
        QTest::newRow("a text beyond the reader's limit") << QVariant(QString(101, QLatin1Char('x'))) << 100 << false;
    }

    void runResultComesBackWithinLimits()
    {
        QFETCH(QVariant, value);
        QFETCH(int, maxTextChars);
        QFETCH(bool, taken);
        ScriptWire::RunResult sent;
        sent.isError = true;
        sent.text = QStringLiteral("TypeError: x");
        sent.number = 2.5;
        sent.cpuNs = 123456789;
        // Without a value `valueBytes` stays empty, and the reader is expected to give back an
        // invalid QVariant. That differs from writing an undefined value, which takes a byte.
        if (value.isValid()) {
            // The value is written ahead into bytes of its own, and frame() later puts them into
            // the message. This stream must be prepared like that of the message, or the reader
            // would meet two formats in one frame.
            QDataStream v(&sent.valueBytes, QIODevice::WriteOnly);
            ScriptWire::prepare(v);
            ScriptWire::writeValue(v, value);
        }
        const QByteArray frame = sent.frame(42);
        quint8 type = 0;
        quint32 request = 0;
        QVERIFY(ScriptWire::headerOf(frame, &type, &request));
        QCOMPARE(int(type), int(ScriptWire::Result));
        QCOMPARE(request, 42u);

        ScriptWire::Limits limits;
        limits.maxTextChars = maxTextChars;
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::RunResult read;
        QCOMPARE(ScriptWire::RunResult::read(*in, &read, limits), taken);
        // After a refusal `read` may be filled only in part, so there is nothing to compare, and
        // cutting a frame that is refused even when whole would prove nothing.
        if (!taken)
            return;
        QVERIFY(!read.stopped);
        QVERIFY(read.isError);
        QCOMPARE(read.text, sent.text);
        QCOMPARE(read.number, sent.number);
        QCOMPARE(read.value, value);
        QCOMPARE(read.cpuNs, sent.cpuNs);
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::RunResult partial;
            QVERIFY2(!ScriptWire::RunResult::read(*shortIn, &partial, limits),
                     qPrintable(QStringLiteral("an answer cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }
    // A host call, its answer (a value, an error, a refusal) and the program's call of a script
    // function: each comes back whole with its request number, and every shorter message, or
    // one whose value breaks the reader's limits, is refused.
    void valueMessagesComeBackWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("maxTextChars");
        QTest::addColumn<bool>("taken");
        // Holds a list within the list and an undefined value inside that, so the nested elements
        // have to come back in their places as well.
        const QVariant arguments = QVariantList{QStringLiteral("x"), 3, QVariantList{2.5, QVariant()}};
        QTest::newRow("host call") << "call" << arguments << 100 << true;
        QTest::newRow("host call, no arguments") << "call" << QVariant(QVariantList()) << 100 << true;
        QTest::newRow("host call, a text beyond the limit") << "call" << QVariant(QVariantList{QString(101, 'x')}) << 100 << false;
        QTest::newRow("answer, a value") << "answer" << QVariant(QVariantMap{{"a", 1}, {"b", QStringLiteral("two")}}) << 100 << true;
        QTest::newRow("answer, a text beyond the limit") << "answer" << QVariant(QString(101, 'x')) << 100 << false;
        QTest::newRow("answer, an error") << "thrown" << QVariant(QStringLiteral("TypeError: no such method")) << 100 << true;
        QTest::newRow("answer, a refusal") << "refused" << QVariant(QStringLiteral("The text is too long")) << 100 << true;
        QTest::newRow("function call") << "function" << arguments << 100 << true;
        QTest::newRow("function call, no arguments") << "function" << QVariant(QVariantList()) << 100 << true;
        // The first argument is fine and the second is one character too long, so the reader has
        // to heed the callback's answer for each argument and not just for the first.
        QTest::newRow("function call, a text beyond the limit") << "function" << QVariant(QVariantList{1, QString(101, 'x')}) << 100 << false;
    }

    void valueMessagesComeBackWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(int, maxTextChars);
        QFETCH(bool, taken);
        const QByteArray frame = valueMessage(kind, value);
        quint8 type = 0;
        quint32 request = 0;
        QVERIFY(ScriptWire::headerOf(frame, &type, &request));
        QCOMPARE(request, 5u);
        // A returned value, an error and a refusal all travel as the same message type; only the
        // outcome inside tells them apart.
        const int expectedType = kind == QLatin1String("call")       ? ScriptWire::HostCall
                                 : kind == QLatin1String("function") ? ScriptWire::CallFunction
                                                                     : ScriptWire::HostAnswer;
        QCOMPARE(int(type), expectedType);

        ScriptWire::Limits limits;
        limits.maxTextChars = maxTextChars;
        QVariantMap got;
        QCOMPARE(readValueMessage(kind, frame, limits, &got), taken);
        if (!taken)
            return;
        // For an error or a refusal this is the message text, which was made from the same value,
        // so one comparison serves all the kinds.
        QCOMPARE(got.value("value"), value);
        if (kind == QLatin1String("call")) {
            QCOMPARE(got.value("object").toString(), QStringLiteral("PTools"));
            QCOMPARE(got.value("method").toString(), QStringLiteral("splitSize"));
        } else if (kind == QLatin1String("function")) {
            QCOMPARE(got.value("id").toUInt(), 77u);
            QCOMPARE(got.value("limit").toInt(), 300);
            QCOMPARE(got.value("want").toBool(), true);
        } else {
            const int outcome = kind == QLatin1String("answer") ? 0 : kind == QLatin1String("thrown") ? 1 : 2;
            QCOMPARE(got.value("outcome").toInt(), outcome);
        }
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QVariantMap partial;
            QVERIFY2(!readValueMessage(kind, frame.left(size), limits, &partial),
                     qPrintable(QStringLiteral("a %1 message cut to %2 of %3 bytes was taken").arg(kind).arg(size).arg(frame.size())));
        }
    }

    // A count of arguments or list elements is checked against the bytes left before the
    // reader is asked for a single one.
    void functionCallArgumentCounts_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<int>("zeroBytes");
        QTest::addColumn<bool>("taken");
        // Each zero byte reads as one undefined argument; the limit and flags take five more.
        QTest::newRow("three undefined arguments") << 3u << 3 + 5 << true;
        // An argument takes at least one byte, so 4,000 of them cannot fit into 100.
        QTest::newRow("a count above the bytes left") << 4000u << 100 << false;
        QTest::newRow("a count near 2^32") << 0xffffffffu << 64 << false;
    }

    void functionCallArgumentCounts()
    {
        QFETCH(quint32, count);
        QFETCH(int, zeroBytes);
        QFETCH(bool, taken);
        QByteArray frame = ScriptWire::frameOf(ScriptWire::CallFunction, 5);
        // The function's id and then the number of arguments, in the order FunctionCall writes
        // them. They are appended by hand so that the count can be a false one.
        ScriptWire::appendNumber(&frame, quint32(77));
        ScriptWire::appendNumber(&frame, count);
        frame.append(QByteArray(zeroBytes, '\0'));
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::FunctionCall call;
        // Counts the calls of the callback. A refused count must leave it at 0, which shows that
        // the check comes before the loop and not out of a failed read within it; the good row
        // must end at exactly 3.
        int asked = 0;
        ScriptWire::Limits limits;
        const bool read = ScriptWire::FunctionCall::read(*in, &call, quint32(limits.maxItems), [&](QDataStream &s) {
            ++asked;
            QVariant v;
            return ScriptWire::readValue(s, &v, limits);
        });
        QCOMPARE(read, taken);
        QCOMPARE(asked, taken ? int(count) : 0);
    }
    // A batch's head and its jobs, with their flags and globals, come back whole; every
    // shorter message is refused at some part.
    void batchRequestComesBackWhole()
    {
        const SentBatch sent;
        quint8 type = 0;
        quint32 request = 0;
        QVERIFY(ScriptWire::headerOf(sent.frame, &type, &request));
        QCOMPARE(int(type), int(ScriptWire::Batch));
        QCOMPARE(request, 9u);
        ScriptWire::BatchRequest head;
        QVector<SentBatch::Job> jobs;
        QVERIFY(readBatch(sent.frame, &head, &jobs));
        QCOMPARE(head.limitMs, sent.head.limitMs);
        QCOMPARE(head.budgetMs, sent.head.budgetMs);
        QCOMPARE(head.maxStops, sent.head.maxStops);
        QCOMPARE(head.reportEach, sent.head.reportEach);
        QCOMPARE(head.maxValueChars, sent.head.maxValueChars);
        QCOMPARE(head.charsLeft, sent.head.charsLeft);
        QCOMPARE(head.skipped, sent.head.skipped);
        QCOMPARE(head.names, sent.head.names);
        QCOMPARE(head.scripts, sent.head.scripts);
        QCOMPARE(jobs.size(), sent.jobs.size());
        for (int i = 0; i < jobs.size(); ++i) {
            QCOMPARE(jobs.at(i).script, sent.jobs.at(i).script);
            QCOMPARE(jobs.at(i).flags, sent.jobs.at(i).flags);
            QCOMPARE(jobs.at(i).globals, sent.jobs.at(i).globals);
        }
        for (int size = ScriptWire::kHeaderBytes; size < sent.frame.size(); ++size) {
            ScriptWire::BatchRequest partialHead;
            QVector<SentBatch::Job> partialJobs;
            // Jobs ahead of the cut may already be in `partialJobs`, so only the returned false
            // counts. A caller must not act on the jobs of a batch that was refused.
            QVERIFY2(!readBatch(sent.frame.left(size), &partialHead, &partialJobs),
                     qPrintable(QStringLiteral("a batch cut to %1 of %2 bytes was taken").arg(size).arg(sent.frame.size())));
        }
    }

    // Counts and indexes the script process would otherwise trust: each is checked against
    // its bound, the bytes left and the batch's own lists.
    void batchRequestCounts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("taken");
        // The nine bytes kept are the script, the flags and a globals count of 1. One global needs
        // at least five more bytes, four for the name index and one for the value, and only four
        // follow.
        QTest::newRow("a globals count above the bytes left") << batchWithCounts(0, 1, jobBytes(0, 0).left(9) + QByteArray(4, '\0')) << false;
        // The sound message the others are measured against. If it were refused, the refusals in
        // the other rows would say nothing about the counts they are meant to test.
        QTest::newRow("one job with a global") << batchWithCounts(1, 1, jobBytes(0, 0)) << true;
        QTest::newRow("a names count above the bytes left") << batchWithCounts(4000, 0, QByteArray()) << false;
        QTest::newRow("a names count near 2^32") << batchWithCounts(0xffffffffu, 0, QByteArray(64, '\0')) << false;
        // Claims 1,000 jobs with the 14 bytes of a single one behind it.
        QTest::newRow("a jobs count above the bytes left") << batchWithCounts(1, 1000, jobBytes(0, 0)) << false;
        QTest::newRow("a jobs count above the bound")
            << batchWithCounts(1, ScriptWire::BatchRequest::kMaxJobs + 1, jobBytes(0, 0)) << false;
        // Indexes start at 0, so with one script the index 1 is the first that is not valid. The
        // next row does the same with the name.
        QTest::newRow("a script past the batch's") << batchWithCounts(1, 1, jobBytes(1, 0)) << false;
        QTest::newRow("a name past the batch's") << batchWithCounts(1, 1, jobBytes(0, 1)) << false;
    }
    void batchRequestCounts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, taken);
        ScriptWire::BatchRequest head;
        QVector<SentBatch::Job> jobs;
        QCOMPARE(readBatch(frame, &head, &jobs), taken);
    }

    // A batch part's results come back whole, each outcome with what it carries; an outcome
    // the reader does not know reads as not run, and a count above the bytes left is refused.
    void batchReportComesBackWhole()
    {
        using R = ScriptWire::BatchReport;
        QVector<R::JobResult> sent(4);
        sent[0].outcome = R::Ran;
        sent[0].text = QStringLiteral("42");
        sent[0].number = 42;
        sent[0].compiled = R::CompiledNow | R::Callable;
        // This result and the two after it keep the defaults in their other fields, and the
        // comparison below expects those same defaults from the reader.
        sent[1].outcome = R::Stopped;
        sent[2].outcome = R::StoppedByBudget;
        sent[3].outcome = R::NotRun;
        QByteArray frame = ScriptWire::frameOf(ScriptWire::BatchPart, 11);
        {
            QDataStream out(&frame, QIODevice::Append);
            ScriptWire::prepare(out);
            // One more than `sent` holds, to make room for the unknown outcome written last.
            // Without it the reader would not be entitled to a fifth result.
            R::writeCount(out, quint32(sent.size()) + 1);
            for (const R::JobResult &r : qAsConst(sent))
                R::writeResult(out, r);
            // Nothing follows this byte, so the reader has to take an unknown outcome as complete
            // by itself; trying to read a text or number after it would run off the end.
            out << quint8(9); // an outcome of a later version
        }
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        quint32 count = 0;
        QVERIFY(R::readCount(*in, &count));
        QCOMPARE(count, quint32(sent.size()) + 1);
        for (const R::JobResult &expected : qAsConst(sent)) {
            R::JobResult got;
            // The results follow each other without a length, so each read has to use up exactly
            // what was written for it, or the next would start in the wrong place.
            QVERIFY(R::readResult(*in, &got, 100));
            QCOMPARE(int(got.outcome), int(expected.outcome));
            QCOMPARE(got.text, expected.text);
            QCOMPARE(got.number, expected.number);
            QCOMPARE(int(got.compiled), int(expected.compiled));
        }
        R::JobResult unknown;
        QVERIFY(R::readResult(*in, &unknown, 100));
        QCOMPARE(int(unknown.outcome), int(R::NotRun));

        // A text past the reader's limit, and a count the bytes cannot hold.
        QByteArray keepLimited;
        QScopedPointer<QDataStream> limited(bodyOf(frame, &keepLimited));
        QVERIFY(R::readCount(*limited, &count));
        R::JobResult tooLong;
        // The first result's text is "42", two characters against a limit of 1.
        QVERIFY(!R::readResult(*limited, &tooLong, 1));
        QByteArray lying = ScriptWire::frameOf(ScriptWire::BatchPart, 11);
        // Even a result of a bare outcome takes a byte, so 1,000 of them cannot fit in the 10 that
        // follow. The refusal has to come from readCount itself, before a caller reserves room for
        // them.
        ScriptWire::appendNumber(&lying, quint32(1000));
        lying.append(QByteArray(10, '\0'));
        QByteArray keepLying;
        QScopedPointer<QDataStream> lyingIn(bodyOf(lying, &keepLying));
        QVERIFY(!R::readCount(*lyingIn, &count));
    }

    // Whether a value is within the limits is found as the reader would find it.
    void withinLimitsAsTheReader_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("maxTextChars");
        QTest::addColumn<int>("maxItems");
        QTest::addColumn<int>("maxDepth");
        // Ends up as the number 1 inside four lists, one within the other, so a depth limit of 4
        // just holds it and 3 does not.
        QVariant deep = 1;
        for (int i = 0; i < 4; ++i)
            deep = QVariantList{deep};
        QTest::newRow("a text at the limit") << QVariant(QString(10, 'x')) << 10 << 100 << 8;
        QTest::newRow("a text past the limit") << QVariant(QString(11, 'x')) << 10 << 100 << 8;
        QTest::newRow("a list of texts, one past") << QVariant(QStringList{"a", QString(11, 'x')}) << 10 << 100 << 8;
        QTest::newRow("a map key past") << QVariant(QVariantMap{{QString(11, 'k'), 1}}) << 10 << 100 << 8;
        // Items are counted across all levels, and a nested list counts as one besides its own
        // elements: 1, 2, the inner list and 3 make four. The next row adds one element and makes
        // five.
        QTest::newRow("items at the limit") << QVariant(QVariantList{1, 2, QVariantList{3}}) << 10 << 4 << 8;
        QTest::newRow("items past the limit") << QVariant(QVariantList{1, 2, QVariantList{3, 4}}) << 10 << 4 << 8;
        QTest::newRow("depth at the limit") << deep << 10 << 100 << 4;
        QTest::newRow("depth past the limit") << deep << 10 << 100 << 3;
        // A plain number uses up no text, items or depth, so it is tried with all three limits at
        // 0.
        QTest::newRow("a number") << QVariant(2.5) << 0 << 0 << 0;
        QTest::newRow("a byte array as its text") << QVariant(QByteArray(11, 'b')) << 10 << 100 << 8;
    }
    void withinLimitsAsTheReader()
    {
        QFETCH(QVariant, value);
        QFETCH(int, maxTextChars);
        QFETCH(int, maxItems);
        QFETCH(int, maxDepth);
        ScriptWire::Limits limits;
        limits.maxTextChars = maxTextChars;
        limits.maxItems = maxItems;
        limits.maxDepth = maxDepth;
        QByteArray bytes;
        {
            // The inner block closes the writing stream before a second one reads the same bytes.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            ScriptWire::prepare(out);
            ScriptWire::writeValue(out, value);
        }
        QDataStream in(bytes);
        ScriptWire::prepare(in);
        QVariant read;
        // The two answers are compared with each other, so the rows need no column for the
        // expected one. A change in how withinLimits counts text, items or depth has to be matched
        // in readValue, or a sender would pass values that the other side then refuses.
        QCOMPARE(ScriptWire::withinLimits(value, limits), ScriptWire::readValue(in, &read, limits));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestScriptWire)
#include "tst_scriptwire.moc"
