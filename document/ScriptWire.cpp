/*
 * Turns messages into length-prefixed byte frames, moves them over a file descriptor and reads
 * them back into structs and variants. A sender builds a payload that starts with type and request
 * number, then hands it to the frame writer; a receiver gets a payload from the descriptor or from
 * a buffer, reads the header and then calls the matching message reader on the same stream. The
 * readers check counts and text lengths against the bytes left, so they rely on a stream with a
 * device and on fields being read in exactly the order they were written. The direct append
 * functions must give the same bytes as the stream functions, since one reader serves both.
 */
#include "ScriptWire.h"

#include "CScriptCallback.h"

#include <QDateTime>
#include <QIODevice>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

// Moves `size` bytes through `io` (the system's read or write), going on after an interruption
// or a short transfer; false at the pipe's end or on an error.
template<typename Io, typename Buffer>
bool transferAll(Io io, int fd, Buffer data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = io(fd, data, size_t(size));
        // An interrupted call moved nothing, so it is repeated with the same pointer and size.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    return transferAll(::write, fd, data, size);
}

bool readAll(int fd, char *data, qint64 size)
{
    return transferAll(::read, fd, data, size);
}

// The length prefix is in the machine's own byte order, unlike the big-endian numbers inside a
// frame, so both ends must run on the same kind of machine. The copy avoids reading a number from
// an address that may not be aligned.
quint32 lengthOf(const char *p)
{
    quint32 v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

bool ScriptWire::writeFrame(int fd, const QByteArray &payload)
{
    // One write: the length and the bytes go out together.
    return writeFrames(fd, {payload});
}

bool ScriptWire::writeFrames(int fd, const QByteArrayList &payloads)
{
    QByteArray frames;
    int size = 0;
    for (const QByteArray &payload : payloads) {
        // All sizes are checked before a byte is written, so one payload over the bound sends none
        // of them and the stream is not left in the middle of a frame. Payloads of 5 and 9 bytes
        // make 4 + 5 + 4 + 9 = 22 bytes.
        if (quint32(payload.size()) > kMaxFrameBytes)
            return false;
        size += int(sizeof(quint32)) + payload.size();
    }
    frames.reserve(size);
    for (const QByteArray &payload : payloads) {
        const quint32 length = quint32(payload.size());
        frames.append(reinterpret_cast<const char *>(&length), sizeof length);
        frames.append(payload);
    }
    return writeAll(fd, frames.constData(), frames.size());
}

// Looks for a whole frame in the buffer before each read, so frames brought by an earlier read are
// handed out without a system call. The same buffer must be passed for the same descriptor each
// time, or the bytes kept in it are lost and the next length is read from the wrong place. After
// false the buffer may hold a half-filled frame, so reading cannot be resumed with it.
bool ScriptWire::readFrame(int fd, QByteArray *payload, QByteArray *buffer)
{
    constexpr int kChunk = 65536;
    for (;;) {
        if (buffer->size() >= int(sizeof(quint32))) {
            const quint32 length = lengthOf(buffer->constData());
            if (length > kMaxFrameBytes)
                return false;
            const qint64 whole = qint64(sizeof(quint32)) + length;
            if (buffer->size() == whole) {
                // The frame alone: its bytes move instead of being copied.
                *payload = std::move(*buffer);
                // A moved-from byte array may hold the payload's former bytes, which would
                // otherwise be taken for the start of the next frame.
                buffer->clear();
                payload->remove(0, int(sizeof(quint32)));
                return true;
            }
            if (buffer->size() > whole) {
                *payload = buffer->mid(int(sizeof(quint32)), int(length));
                buffer->remove(0, int(whole));
                return true;
            }
            // With 65536 bytes read of a frame of 200004, 134468 are missing, more than a chunk,
            // so the buffer grows to the full size and the rest is read into it. The loop then
            // finds the sizes equal and moves the frame out. With 100004 the missing 34468 come
            // through the chunk below.
            if (whole - buffer->size() > kChunk) {
                // A large frame: the rest is read straight into place.
                const int have = buffer->size();
                buffer->resize(int(whole));
                if (!readAll(fd, buffer->data() + have, whole - have))
                    return false;
                continue;
            }
        }
        char chunk[kChunk];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer->append(chunk, int(n));
    }
}

// Works on the bytes already in the buffer and touches no descriptor. False with `broken` unset
// means the frame is not complete yet: the buffer is left as it was, and the call can be repeated
// once more bytes are appended.
bool ScriptWire::takeFrame(QByteArray *buffer, QByteArray *payload, bool *broken)
{
    *broken = false;
    if (buffer->size() < int(sizeof(quint32)))
        return false;
    const quint32 length = lengthOf(buffer->constData());
    if (length > kMaxFrameBytes) {
        *broken = true;
        return false;
    }
    // The subtraction cannot wrap, as at least four bytes are known to be there. Ten bytes with a
    // length of 8 leave 6, so the frame is still incomplete.
    if (quint32(buffer->size()) - sizeof(quint32) < length)
        return false;
    *payload = buffer->mid(int(sizeof(quint32)), int(length));
    buffer->remove(0, int(sizeof(quint32) + length));
    return true;
}

// The number is big-endian as a QDataStream writes it, so a frame begun here can be continued by a
// stream or by direct appends. Evaluate with request 258 gives the bytes 2, 0, 0, 1, 2.
QByteArray ScriptWire::frameOf(Message type, quint32 request)
{
    QByteArray b;
    b.append(char(type));
    appendNumber(&b, request);
    return b;
}

bool ScriptWire::headerOf(const QByteArray &frame, quint8 *type, quint32 *request)
{
    if (frame.size() < kHeaderBytes)
        return false;
    *type = quint8(frame.at(0));
    quint32 big = 0;
    std::memcpy(&big, frame.constData() + 1, sizeof big);
    *request = qFromBigEndian(big);
    return true;
}

// Leaves the stream behind the five header bytes, which is where the messages' own read functions
// start.
bool ScriptWire::readHeader(QDataStream &in, quint8 *type, quint32 *request)
{
    in >> *type >> *request;
    return in.status() == QDataStream::Ok;
}

// Both sides must call this before the first field: a fixed version keeps the encoding of numbers
// the same whatever the library's default is.
void ScriptWire::prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_5_15);
}

qint64 ScriptWire::bytesLeft(QDataStream &in)
{
    QIODevice *device = in.device();
    // Without a device the answer is 0, so any count or text length above zero is then refused.
    return device ? device->bytesAvailable() : 0;
}

// The length counts UTF-16 units, not bytes, and the units go out in memory order without
// swapping: "ab" takes 4 + 4 = 8 bytes. A null text is read back as an empty one.
void ScriptWire::writeText(QDataStream &out, const QString &text)
{
    out << quint32(text.size());
    out.writeRawData(reinterpret_cast<const char *>(text.constData()), text.size() * int(sizeof(QChar)));
}

bool ScriptWire::readText(QDataStream &in, QString *text, int maxChars)
{
    quint32 n = 0;
    in >> n;
    // The doubling is done in 64 bits, since a 32-bit product could wrap to a small number and
    // pass. The check comes before the allocation, so a false length costs no memory.
    if (in.status() != QDataStream::Ok || n > quint32(maxChars) || qint64(n) * 2 > bytesLeft(in))
        return false;
    QString s(int(n), Qt::Uninitialized);
    if (in.readRawData(reinterpret_cast<char *>(s.data()), int(n) * 2) != int(n) * 2)
        return false;
    *text = s;
    return true;
}

QByteArray ScriptWire::HostDefinition::frame() const
{
    QByteArray out = frameOf(DefineHost);
    // Append mode keeps the header already in the array; the stream's fields follow it.
    QDataStream o(&out, QIODevice::Append);
    prepare(o);
    writeText(o, name);
    o << quint32(methods.size());
    for (const QString &n : methods)
        writeText(o, n);
    o << quint32(properties.size());
    for (int i = 0; i < properties.size(); ++i) {
        writeText(o, properties.at(i));
        // value() gives 0 for a property without a flags entry, so the fields stay in step with
        // the count written before them even when the flags list is shorter.
        o << propertyFlags.value(i);
    }
    o << quint32(signalNames.size());
    for (const QString &n : signalNames)
        writeText(o, n);
    return out;
}

bool ScriptWire::HostDefinition::read(QDataStream &in, HostDefinition *definition)
{
    // A list of names (the methods, the signals); a name takes at least its length's 4 bytes.
    const auto readNames = [&in](QStringList *names) {
        quint32 n = 0;
        if (!readCount(in, &n, kMaxNames, 4))
            return false;
        names->reserve(int(n));
        for (quint32 i = 0; i < n; ++i) {
            QString text;
            if (!readText(in, &text, kMaxNameChars))
                return false;
            names->append(text);
        }
        return true;
    };
    *definition = HostDefinition();
    if (!readText(in, &definition->name, kMaxNameChars) || !readNames(&definition->methods))
        return false;
    quint32 nProperties = 0;
    // A property takes its name's length and its flags.
    if (!readCount(in, &nProperties, kMaxNames, 5))
        return false;
    definition->properties.reserve(int(nProperties));
    definition->propertyFlags.reserve(int(nProperties));
    for (quint32 i = 0; i < nProperties; ++i) {
        QString p;
        quint8 flags = 0;
        // The flags read below need no check of their own: a QDataStream keeps its first error, so
        // the next text or the final status reports it.
        if (!readText(in, &p, kMaxNameChars))
            return false;
        in >> flags;
        definition->properties.append(p);
        definition->propertyFlags.append(flags);
    }
    return readNames(&definition->signalNames) && in.status() == QDataStream::Ok;
}

QByteArray ScriptWire::FunctionRelease::frame() const
{
    // Carries request number 0, as it belongs to no run.
    QByteArray out = frameOf(Release);
    appendNumber(&out, id);
    return out;
}

bool ScriptWire::FunctionRelease::read(QDataStream &in, FunctionRelease *release)
{
    in >> release->id;
    return in.status() == QDataStream::Ok;
}

QByteArray ScriptWire::EvaluateRequest::frame(quint32 request) const
{
    QByteArray out = frameOf(Evaluate, request);
    QDataStream o(&out, QIODevice::Append);
    prepare(o);
    writeText(o, script);
    o << limitMs << quint8(wantValue ? 1 : 0);
    return out;
}

bool ScriptWire::EvaluateRequest::read(QDataStream &in, EvaluateRequest *evaluate)
{
    quint8 flags = 0;
    // Each character takes two bytes, so a script of more than half the frame bound could not have
    // arrived in one frame.
    if (!readText(in, &evaluate->script, int(kMaxFrameBytes / 2)))
        return false;
    in >> evaluate->limitMs >> flags;
    // The other bits are ignored.
    evaluate->wantValue = flags & 1;
    return in.status() == QDataStream::Ok;
}

QByteArray ScriptWire::RunResult::frame(quint32 request) const
{
    QByteArray out = frameOf(Result, request);
    QDataStream o(&out, QIODevice::Append);
    prepare(o);
    o << quint8(stopped ? 1 : 0) << refused << isError;
    writeText(o, text);
    o << number << !valueBytes.isEmpty();
    // The value is already encoded, so it goes in raw; streaming it as a byte array would put a
    // length in front that readValue does not expect. The flag written before it tells the reader
    // whether a value's tag or the processor time comes next.
    if (!valueBytes.isEmpty())
        o.writeRawData(valueBytes.constData(), valueBytes.size());
    o << cpuNs;
    return out;
}

bool ScriptWire::RunResult::read(QDataStream &in, RunResult *result, const Limits &limits)
{
    quint8 outcome = 0;
    bool hasValue = false;
    in >> outcome >> result->refused >> result->isError;
    result->stopped = outcome != 0;
    bool ok = readText(in, &result->text, limits.maxTextChars);
    in >> result->number >> hasValue;
    // Read only after a good text, since a failed one leaves the stream at an unknown place. What
    // is read into the result after a failure means nothing, as the function then returns false.
    if (ok && hasValue)
        ok = readValue(in, &result->value, limits);
    in >> result->cpuNs;
    return ok && in.status() == QDataStream::Ok;
}

QByteArray ScriptWire::BatchFinish::frame(quint32 request) const
{
    QByteArray out = frameOf(BatchEnd, request);
    appendNumber(&out, cpuNs);
    return out;
}

bool ScriptWire::BatchFinish::read(QDataStream &in, BatchFinish *finish)
{
    in >> finish->cpuNs;
    return in.status() == QDataStream::Ok;
}

// Call order: writeHead, then for each job appendJob followed by its globals, then setJobCount
// with the number of jobs appended. The count stands last in the head so that the jobs follow it
// directly.
int ScriptWire::BatchRequest::writeHead(QByteArray *frame, quint32 request) const
{
    *frame = frameOf(Batch, request);
    {
        // The stream lives in its own block, so it is gone before anything is appended to the
        // frame directly.
        QDataStream o(frame, QIODevice::Append);
        prepare(o);
        o << limitMs << budgetMs << maxStops << reportEach << maxValueChars << charsLeft;
        o << quint32(skipped.size());
        for (const quint32 script : skipped)
            o << script;
        o << quint32(names.size());
        for (const QString &n : names)
            writeText(o, n);
        o << quint32(scripts.size());
        for (const QString &s : scripts)
            writeText(o, s);
    }
    // An offset rather than a pointer, because later appends may move the frame's memory.
    const int countAt = frame->size();
    appendNumber(frame, quint32(0));
    return countAt;
}

void ScriptWire::BatchRequest::setJobCount(QByteArray *frame, int countAt, quint32 count)
{
    const quint32 big = qToBigEndian(count);
    std::memcpy(frame->data() + countAt, &big, sizeof big);
}

// Exactly `globals` pairs of name index and value must follow, or the reader takes the next job
// from the wrong place. A job with two int globals takes 9 + 2 * (4 + 1 + 4) = 27 bytes.
void ScriptWire::BatchRequest::appendJob(QByteArray *frame, quint32 script, quint8 flags, quint32 globals)
{
    appendNumber(frame, script);
    frame->append(char(flags));
    appendNumber(frame, globals);
}

bool ScriptWire::BatchRequest::readHead(QDataStream &in, BatchRequest *batch, quint32 *jobs)
{
    quint32 n = 0;
    in >> batch->limitMs >> batch->budgetMs >> batch->maxStops >> batch->reportEach >> batch->maxValueChars
        >> batch->charsLeft;
    if (in.status() != QDataStream::Ok || !readCount(in, &n, kMaxSkipped, 4))
        return false;
    // Sized only now that the count is known to fit the bytes left; four bytes for each script
    // index are certain to be there.
    batch->skipped.resize(int(n));
    for (quint32 &script : batch->skipped)
        in >> script;
    if (in.status() != QDataStream::Ok || !readCount(in, &n, kMaxNames, 4))
        return false;
    // Cleared here, as are the scripts below, so that a request object used before does not keep
    // old entries and shift the indexes the jobs use.
    batch->names.clear();
    for (quint32 i = 0; i < n; ++i) {
        QString name;
        if (!readText(in, &name, kMaxNameChars))
            return false;
        batch->names.append(name);
    }
    if (!readCount(in, &n, kMaxScripts, 4))
        return false;
    batch->scripts.clear();
    for (quint32 i = 0; i < n; ++i) {
        QString script;
        if (!readText(in, &script, int(kMaxFrameBytes / 2)))
            return false;
        batch->scripts.append(script);
    }
    // A job takes at least its script's index, its flags and its count of globals.
    return readCount(in, jobs, kMaxJobs, 9);
}

// Checks the script's index here, so a caller may use it on the batch's scripts after true. The
// globals must be read before the next job, each with readGlobalName and then its value.
bool ScriptWire::BatchRequest::readJob(QDataStream &in, const BatchRequest &batch, Job *job)
{
    in >> job->script >> job->flags;
    // A global takes at least its name's index and a value's tag.
    return in.status() == QDataStream::Ok && job->script < quint32(batch.scripts.size())
           && readCount(in, &job->globals, kMaxGlobals, 5);
}

bool ScriptWire::BatchRequest::readGlobalName(QDataStream &in, const BatchRequest &batch, quint32 *name)
{
    in >> *name;
    return in.status() == QDataStream::Ok && *name < quint32(batch.names.size());
}

// A job that did not run takes a single byte; the text, number and compiled flags follow for Ran
// alone, and readResult makes the same choice.
void ScriptWire::BatchReport::writeResult(QDataStream &out, const JobResult &result)
{
    out << result.outcome;
    if (result.outcome == Ran) {
        writeText(out, result.text);
        out << result.number << result.compiled;
    }
}

bool ScriptWire::BatchReport::readCount(QDataStream &in, quint32 *count)
{
    // A result takes at least its outcome's byte.
    return ScriptWire::readCount(in, count, kMaxFrameBytes, 1);
}

bool ScriptWire::BatchReport::readResult(QDataStream &in, JobResult *result, int maxTextChars)
{
    in >> result->outcome;
    if (in.status() != QDataStream::Ok)
        return false;
    // Mapped before the test for Ran, so an unknown outcome is taken to have no further fields,
    // like the other outcomes that did not run.
    if (result->outcome > NotRun)
        result->outcome = NotRun;
    // Resets a result object that is used again, so a stopped job does not show the text or number
    // of the one before it.
    result->text.clear();
    result->number = 0;
    result->compiled = 0;
    if (result->outcome != Ran)
        return true;
    if (!readText(in, &result->text, maxTextChars))
        return false;
    in >> result->number >> result->compiled;
    return in.status() == QDataStream::Ok;
}

// When the writer refuses a value the frame already holds the header, the names and perhaps part
// of the arguments, so after false it must not be sent.
bool ScriptWire::HostCallRequest::write(QByteArray *frame, quint32 request, const ValueWriter &writeArguments) const
{
    *frame = frameOf(HostCall, request);
    QDataStream o(frame, QIODevice::Append);
    prepare(o);
    writeText(o, object);
    writeText(o, method);
    return writeArguments(o);
}

bool ScriptWire::HostCallRequest::read(QDataStream &in, HostCallRequest *call, const ValueReader &readArguments)
{
    if (!readText(in, &call->object, kMaxNameChars) || !readText(in, &call->method, kMaxNameChars))
        return false;
    return readArguments(in) && in.status() == QDataStream::Ok;
}

bool ScriptWire::HostCallAnswer::write(QByteArray *frame, quint32 request, const ValueWriter &writeResult) const
{
    *frame = frameOf(HostAnswer, request);
    QDataStream o(frame, QIODevice::Append);
    prepare(o);
    o << outcome;
    if (outcome == Returned)
        return writeResult(o);
    // Cut to the bound the reader applies; a longer message would make the whole answer count as
    // malformed.
    writeText(o, message.left(kMaxMessageChars));
    return true;
}

bool ScriptWire::HostCallAnswer::read(QDataStream &in, HostCallAnswer *answer, const ValueReader &readResult)
{
    in >> answer->outcome;
    if (in.status() != QDataStream::Ok)
        return false;
    // Only Returned carries a value. Other outcomes, unknown ones included, are read as a message,
    // and the caller finds the outcome as it was sent.
    if (answer->outcome == Returned)
        return readResult(in) && in.status() == QDataStream::Ok;
    return readText(in, &answer->message, kMaxMessageChars);
}

QByteArray ScriptWire::FunctionCall::frame(quint32 request) const
{
    QByteArray out = frameOf(CallFunction, request);
    QDataStream o(&out, QIODevice::Append);
    prepare(o);
    o << id << quint32(arguments.size());
    for (const QVariant &a : arguments)
        writeValue(o, a);
    // Limit and flags come after the arguments, so a reader has to go through all arguments to
    // reach them.
    o << limitMs << quint8(wantValue ? 1 : 0);
    return out;
}

// The arguments are not stored in `call`: `readArgument` takes each one from the stream. It must
// consume exactly one value, or the limit and flags behind the arguments are read from the wrong
// bytes.
bool ScriptWire::FunctionCall::read(QDataStream &in, FunctionCall *call, quint32 maxArguments,
                                    const ValueReader &readArgument)
{
    quint32 n = 0;
    in >> call->id;
    // An argument takes at least its tag's byte.
    if (in.status() != QDataStream::Ok || !readCount(in, &n, maxArguments, 1))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!readArgument(in))
            return false;
    }
    quint8 flags = 0;
    in >> call->limitMs >> flags;
    call->wantValue = flags & 1;
    return in.status() == QDataStream::Ok;
}

bool ScriptWire::readCount(QDataStream &in, quint32 *count, quint32 most, int minBytesEach)
{
    in >> *count;
    // The product is formed in 64 bits so that a large count cannot wrap. With 100 bytes left and
    // 5 for each element, a count of 20 passes and 21 fails.
    return in.status() == QDataStream::Ok && *count <= most && qint64(*count) * minBytesEach <= bytesLeft(in);
}

// A new type written here needs its counterpart in readValueAt and withinLimitsAt, and appendValue
// must keep giving the same bytes for the types it writes itself.
void ScriptWire::writeValue(QDataStream &out, const QVariant &value)
{
    const int type = value.userType();
    if (!value.isValid()) {
        out << quint8(Undefined);
    } else if (type == QMetaType::Nullptr) {
        out << quint8(Null);
    } else if (type == QMetaType::Bool) {
        out << quint8(Bool) << value.toBool();
    } else if (type == QMetaType::Int || type == QMetaType::Short || type == QMetaType::UShort
               || type == QMetaType::Char || type == QMetaType::SChar || type == QMetaType::UChar) {
        out << quint8(Int) << qint32(value.toInt());
    } else if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::UInt
               || type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Long
               || type == QMetaType::ULong) {
        // Integers that may not fit 32 bits travel as doubles, as a script's numbers are; whole
        // numbers beyond 2^53 may lose their last digits.
        out << quint8(Double) << value.toDouble();
    } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        const QDateTime t = value.toDateTime();
        out << quint8(Date) << (t.isValid() ? double(t.toMSecsSinceEpoch()) : qQNaN());
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        out << quint8(List) << quint32(list.size());
        for (const QVariant &v : list)
            writeValue(out, v);
    } else if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        out << quint8(Map) << quint32(map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            writeText(out, it.key());
            writeValue(out, it.value());
        }
    } else if (type == qMetaTypeId<CScriptCallback>()) {
        out << quint8(Function) << value.value<CScriptCallback>().id;
    } else {
        // Any other type goes as its text, which is empty when the type has no text form.
        out << quint8(Text);
        writeText(out, value.toString());
    }
}

void ScriptWire::appendValue(QByteArray *out, const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
        out->append(char(Int));
        appendNumber(out, qint32(value.toInt()));
        return;
    case QMetaType::Double: {
        out->append(char(Double));
        const double d = value.toDouble();
        // The double's bits are copied into an integer so that they can be put in big-endian
        // order, which is how the stream writes a double of 8 bytes.
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        appendNumber(out, bits);
        return;
    }
    case QMetaType::QString: {
        // As writeText: the length, then the UTF-16 units as they lie in memory.
        const QString text = value.toString();
        out->append(char(Text));
        appendNumber(out, quint32(text.size()));
        out->append(reinterpret_cast<const char *>(text.constData()), text.size() * int(sizeof(QChar)));
        return;
    }
    default: {
        QByteArray bytes;
        {
            QDataStream o(&bytes, QIODevice::WriteOnly);
            prepare(o);
            writeValue(o, value);
        }
        out->append(bytes);
    }
    }
}

bool ScriptWire::readValue(QDataStream &in, QVariant *value, const Limits &limits)
{
    // One counter for all levels: two lists of 600000 entries inside one value exceed a limit of
    // 1000000 though each alone would not.
    qint64 items = 0;
    if (readValueAt(in, value, limits, 0, &items))
        return true;
    *value = QVariant();
    return false;
}

bool ScriptWire::withinLimits(const QVariant &value, const Limits &limits)
{
    qint64 items = 0;
    return withinLimitsAt(value, limits, 0, &items);
}

bool ScriptWire::withinLimitsAt(const QVariant &value, const Limits &limits, int depth, qint64 *items)
{
    // As writeValue writes it and readValueAt reads it.
    if (depth > limits.maxDepth)
        return false;
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        *items += list.size();
        if (*items > limits.maxItems)
            return false;
        for (const QVariant &v : list) {
            if (!withinLimitsAt(v, limits, depth + 1, items))
                return false;
        }
        return true;
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        *items += map.size();
        if (*items > limits.maxItems)
            return false;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.key().size() > limits.maxTextChars || !withinLimitsAt(it.value(), limits, depth + 1, items))
                return false;
        }
        return true;
    }
    if (type == QMetaType::QString)
        return value.toString().size() <= limits.maxTextChars;
    if (!value.isValid() || type == QMetaType::Nullptr || type == QMetaType::Bool || type == QMetaType::Int
        || type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Char || type == QMetaType::SChar
        || type == QMetaType::UChar || type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::UInt
        || type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Long
        || type == QMetaType::ULong || type == QMetaType::QDateTime || type == QMetaType::QDate
        || type == qMetaTypeId<CScriptCallback>())
        return true;
    // The types left over are written as their text, so that text is what gets measured.
    return value.toString().size() <= limits.maxTextChars;
}

bool ScriptWire::readValueAt(QDataStream &in, QVariant *value, const Limits &limits, int depth, qint64 *items)
{
    if (depth > limits.maxDepth)
        return false;
    quint8 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok)
        return false;
    // Cases that end in break have read a number or flag whose status is still to be checked after
    // the switch; the others return directly, having checked already or having nothing more to
    // read.
    switch (tag) {
    case Undefined:
        *value = QVariant();
        return true;
    case Null:
        *value = QVariant::fromValue(nullptr);
        return true;
    case Bool: {
        bool b = false;
        in >> b;
        *value = b;
        break;
    }
    case Int: {
        qint32 i = 0;
        in >> i;
        *value = int(i);
        break;
    }
    case Double: {
        double d = 0;
        in >> d;
        *value = d;
        break;
    }
    case Date: {
        double ms = 0;
        in >> ms;
        *value = std::isfinite(ms) ? QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC) : QDateTime();
        break;
    }
    case Text: {
        QString s;
        if (!readText(in, &s, limits.maxTextChars))
            return false;
        *value = s;
        return true;
    }
    case Function: {
        CScriptCallback f;
        in >> f.id;
        *value = QVariant::fromValue(f);
        break;
    }
    case List: {
        quint32 n = 0;
        // Checked before the reserve below. With 999990 items counted and a limit of 1000000, a
        // list of 20 is refused even if its bytes are all there.
        if (!readCount(in, &n, quint32(limits.maxItems), 1) || *items + n > limits.maxItems)
            return false;
        *items += n;
        QVariantList list;
        list.reserve(int(n));
        for (quint32 i = 0; i < n; ++i) {
            QVariant v;
            if (!readValueAt(in, &v, limits, depth + 1, items))
                return false;
            list.append(v);
        }
        *value = list;
        return true;
    }
    case Map: {
        quint32 n = 0;
        // A member takes at least 5 bytes: its key's 4-byte length and its value's tag.
        if (!readCount(in, &n, quint32(limits.maxItems), 5) || *items + n > limits.maxItems)
            return false;
        *items += n;
        QVariantMap map;
        for (quint32 i = 0; i < n; ++i) {
            QString key;
            QVariant v;
            if (!readText(in, &key, limits.maxTextChars) || !readValueAt(in, &v, limits, depth + 1, items))
                return false;
            // Of two members with the same key the later one replaces the earlier, though both
            // count as items.
            map.insert(key, v);
        }
        *value = map;
        return true;
    }
    default:
        // The size of an unknown tag's data is not known, so it cannot be skipped and the whole
        // value fails.
        return false;
    }
    return in.status() == QDataStream::Ok;
}
