#include "CScriptRunner.h"

#include "CScriptAction.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Under the data layer's category, which start-up rules switch as one.
Q_LOGGING_CATEGORY(ztScriptProcess, "zt.document")

namespace {

const char *const kProgramName = "zentari-script";
// How long a process may take to start (loading its libraries on a busy machine).
constexpr int kStartMs = 15000;
// A process that has used this much processor time is replaced at the next request, well
// before its own backstop ends it.
constexpr qint64 kRetireCpuMs = 600 * 1000;
// While waiting, the process's processor time is looked at this often.
constexpr int kPollSliceMs = 20;

// Processes of runners that are gone, handed a fresh engine and waiting for the next runner:
// starting a process (loading its libraries) costs far more than a fresh engine.
struct IdleProcess
{
    qint64 pid;
    int toChild;
    int fromChild;
};
QVector<IdleProcess> &idleProcesses()
{
    static QVector<IdleProcess> idle;
    return idle;
}
constexpr int kIdleMax = 2;

// Callbacks arrive with the process's number only; the runner adds which process made them.
void stampCallbacks(QVariant *value, quint32 generation)
{
    const int type = value->userType();
    if (type == qMetaTypeId<CScriptCallback>()) {
        CScriptCallback f = value->value<CScriptCallback>();
        f.generation = generation;
        *value = QVariant::fromValue(f);
    } else if (type == QMetaType::QVariantList) {
        QVariantList list = value->toList();
        for (QVariant &v : list)
            stampCallbacks(&v, generation);
        *value = list;
    } else if (type == QMetaType::QVariantMap) {
        QVariantMap map = value->toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            stampCallbacks(&it.value(), generation);
        *value = map;
    }
}

// Whether a script's undefined or null stands for a parameter: the engine passes the type's
// empty value then (an empty text, 0, false), as it does for an object of the program.
bool isNothing(const QVariant &a)
{
    return !a.isValid() || a.userType() == QMetaType::Nullptr;
}

// How well `args` fit `method`: -1 when they do not. Arguments beyond the method's parameters
// are left out, as the engine leaves them out, but a method that takes them all fits better.
int fitOf(const QMetaMethod &method, const QVariantList &args)
{
    if (method.parameterCount() > args.size())
        return -1;
    int fit = method.parameterCount() == args.size() ? 1000 : 0;
    for (int i = 0; i < method.parameterCount(); ++i) {
        const int t = method.parameterType(i);
        const QVariant &a = args.at(i);
        if (t == QMetaType::QVariant || a.userType() == t)
            fit += 2;
        else if (isNothing(a) || a.canConvert(t))
            fit += 1;
        else
            return -1;
    }
    return fit;
}

} // namespace

CScriptRunner::CScriptRunner() = default;

CScriptRunner::~CScriptRunner()
{
    QVector<IdleProcess> &idle = idleProcesses();
    if (m_pid > 0 && m_depth == 0 && m_inBuffer.isEmpty() && idle.size() < kIdleMax
        && processCpuMs() < kRetireCpuMs / 2 && sendFrame(ScriptWire::frameOf(ScriptWire::Reset), kStartMs)) {
        idle.append({m_pid, m_toChild, m_fromChild});
        m_pid = 0;
        m_toChild = m_fromChild = -1;
        return;
    }
    kill();
}

const QString &CScriptRunner::connectRefusedText()
{
    static const QString text = QStringLiteral("A script may not connect to the signals of the program");
    return text;
}

const QString &CScriptRunner::stoppedText()
{
    static const QString text = QStringLiteral("The script was stopped");
    return text;
}

QString CScriptRunner::programPath()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName);
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    const QString named = qEnvironmentVariable("ZT_SCRIPT_PROGRAM");
    if (!named.isEmpty() && QFileInfo(named).isExecutable())
        return named;
    return QString();
}

void CScriptRunner::publish(const QString &name, QObject *host)
{
    for (Host &h : m_hosts) {
        if (h.name == name) {
            h.object = host;
            return;
        }
    }
    m_hosts.append({name, host});
    if (isRunning())
        defineHost(m_hosts.last());
}

void CScriptRunner::defineHost(const Host &host)
{
    QStringList names;
    if (host.object) {
        const QMetaObject *mo = host.object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.access() != QMetaMethod::Public
                || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
                continue;
            const QString name = QString::fromLatin1(m.name());
            if (!names.contains(name))
                names.append(name);
        }
    }
    // The object's own properties (read, and written where they may be: flags 1 and 2), and
    // its signals, which a script sees and may call among the scripts but not connect to.
    QStringList properties, signalNames;
    QVector<quint8> flags;
    if (host.object) {
        const QMetaObject *mo = host.object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (!p.isReadable() || names.contains(QString::fromLatin1(p.name())))
                continue;
            properties.append(QString::fromLatin1(p.name()));
            flags.append(quint8(1 | (p.isWritable() ? 2 : 0)));
        }
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            const QString name = QString::fromLatin1(m.name());
            if (m.methodType() == QMetaMethod::Signal && m.access() == QMetaMethod::Public && !names.contains(name)
                && !signalNames.contains(name))
                signalNames.append(name);
        }
    }
    QByteArray out = ScriptWire::frameOf(ScriptWire::DefineHost);
    QDataStream o(&out, QIODevice::Append);
    ScriptWire::prepare(o);
    ScriptWire::writeText(o, host.name);
    o << quint32(names.size());
    for (const QString &n : qAsConst(names))
        ScriptWire::writeText(o, n);
    o << quint32(properties.size());
    for (int i = 0; i < properties.size(); ++i) {
        ScriptWire::writeText(o, properties.at(i));
        o << flags.at(i);
    }
    o << quint32(signalNames.size());
    for (const QString &n : qAsConst(signalNames))
        ScriptWire::writeText(o, n);
    sendFrame(out, kStartMs);
}

bool CScriptRunner::ensureStarted()
{
    if (m_pid > 0 && processCpuMs() > kRetireCpuMs)
        kill();
    if (m_pid > 0)
        return true;
    QVector<IdleProcess> &idle = idleProcesses();
    while (!idle.isEmpty()) {
        const IdleProcess p = idle.takeLast();
        m_pid = p.pid;
        m_toChild = p.toChild;
        m_fromChild = p.fromChild;
        if (awaitReady())
            return true;
    }
    const QString path = programPath();
    if (path.isEmpty()) {
        qCWarning(ztScriptProcess) << "The script process" << kProgramName << "was not found";
        return false;
    }
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char *argv[] = {const_cast<char *>(file.constData()), const_cast<char *>(parent.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, file.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        qCWarning(ztScriptProcess) << "The script process could not be started:" << strerror(spawned);
        return false;
    }
    m_pid = pid;
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    ::fcntl(m_toChild, F_SETFL, ::fcntl(m_toChild, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fromChild, F_SETFL, ::fcntl(m_fromChild, F_GETFL) | O_NONBLOCK);
    return awaitReady();
}

bool CScriptRunner::awaitReady()
{
    m_inBuffer.clear();
    ++m_generation;
    m_hasCpuClock = ::clock_getcpuclockid(pid_t(m_pid), &m_cpuClock) == 0;
    // The process says when it is ready; its start does not count against any script.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QByteArray frame;
        bool broken = false;
        if (ScriptWire::takeFrame(&m_inBuffer, &frame, &broken)) {
            if (!frame.isEmpty() && quint8(frame.at(0)) == ScriptWire::Ready)
                break;
            continue;
        }
        const qint64 left = kStartMs - clock.elapsed();
        if (broken || left <= 0) {
            kill();
            return false;
        }
        pollfd wait{m_fromChild, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        char chunk[4096];
        const ssize_t n = ready > 0 ? ::read(m_fromChild, chunk, sizeof chunk) : -1;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            kill();
            return false;
        }
        m_inBuffer.append(chunk, int(n));
    }
    for (const Host &h : qAsConst(m_hosts))
        defineHost(h);
    return m_pid > 0;
}

void CScriptRunner::restart()
{
    kill();
}

void CScriptRunner::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    while (::waitpid(pid_t(m_pid), nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(m_toChild);
    ::close(m_fromChild);
    m_toChild = m_fromChild = -1;
    m_pid = 0;
    m_hasCpuClock = false;
    m_inBuffer.clear();
    m_died = true;
}

bool CScriptRunner::sendFrame(const QByteArray &payload, int limitMs)
{
    if (m_pid <= 0)
        return false;
    QByteArray frame;
    const quint32 length = quint32(payload.size());
    frame.append(reinterpret_cast<const char *>(&length), sizeof length);
    frame.append(payload);

    // A process that died leaves a pipe whose write would end the program with SIGPIPE: the
    // signal is held back for this thread while it writes, and taken away if it came.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    const char *data = frame.constData();
    qint64 left = frame.size();
    QElapsedTimer clock;
    clock.start();
    while (left > 0) {
        const ssize_t n = ::write(m_toChild, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            const qint64 wait = limitMs + kWallMarginMs - clock.elapsed();
            pollfd out{m_toChild, POLLOUT, 0};
            if (wait > 0 && ::poll(&out, 1, int(qMin<qint64>(wait, kPollSliceMs))) >= 0)
                continue;
            if (wait > 0)
                continue;
        }
        ok = false;
        break;
    }
    if (!ok) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!ok)
        kill();
    return ok;
}

qint64 CScriptRunner::processCpuMs() const
{
    if (m_pid <= 0)
        return 0;
    // The process's own clock, where the system has one for a child: a call, where reading the
    // process's statistics is a file to open for every host call.
    timespec t{};
    if (m_hasCpuClock && ::clock_gettime(m_cpuClock, &t) == 0)
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(1024);
    // The fields after the name (which may hold blanks) in brackets: state is the 3rd field,
    // user and system time the 14th and 15th.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    const qint64 used = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks > 0 ? used * 1000 / ticks : 0;
}

bool CScriptRunner::awaitReply(int limitMs, QByteArray *reply, const std::function<void(QDataStream &)> &onPart)
{
    qint64 cpuMark = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    for (;;) {
        QByteArray frame;
        bool broken = false;
        bool progressed = false;
        while (!m_died && ScriptWire::takeFrame(&m_inBuffer, &frame, &broken)) {
            const quint8 type = frame.isEmpty() ? 0 : quint8(frame.at(0));
            if (type == ScriptWire::HostCall) {
                answerHostCall(frame);
            } else if (type == ScriptWire::BatchPart && onPart) {
                QDataStream in(frame);
                ScriptWire::prepare(in);
                quint8 t = 0;
                in >> t;
                onPart(in);
            } else if (type == ScriptWire::Result || type == ScriptWire::BatchEnd) {
                *reply = frame;
                return true;
            } else {
                continue;
            }
            progressed = true;
        }
        // Progress: the bounds count from after the last frame taken (not from each frame when
        // several came together, nor when the reply was among them).
        if (progressed && !m_died) {
            cpuMark = processCpuMs();
            wall.restart();
        }
        if (m_died)
            return false;
        if (broken) {
            kill();
            return false;
        }
        const qint64 wallLeft = limitMs + kWallMarginMs - wall.elapsed();
        if (wallLeft <= 0) {
            qCWarning(ztScriptProcess) << "The script process was ended: no answer within" << limitMs + kWallMarginMs
                                       << "ms";
            kill();
            return false;
        }
        pollfd wait{m_fromChild, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(qMin<qint64>(wallLeft, kPollSliceMs)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char chunk[65536];
            const ssize_t n = ::read(m_fromChild, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                // The process ended: killed by its limits, crashed or out of memory.
                qCWarning(ztScriptProcess) << "The script process ended under a script";
                kill();
                return false;
            }
            m_inBuffer.append(chunk, int(n));
            continue;
        }
        if (processCpuMs() - cpuMark > limitMs + kCpuMarginMs) {
            qCWarning(ztScriptProcess) << "The script process was ended: it ran past" << limitMs << "ms";
            kill();
            return false;
        }
    }
}

void CScriptRunner::answerHostCall(const QByteArray &frame)
{
    QDataStream in(frame);
    ScriptWire::prepare(in);
    quint8 type = 0;
    in >> type;
    QString objectName, methodName;
    QVariant args;
    quint8 outcome = 0;
    QString message;
    QVariant result;
    if (!ScriptWire::readText(in, &objectName, 1024) || !ScriptWire::readText(in, &methodName, 1024)) {
        outcome = 2;
        message = QStringLiteral("The program refused a malformed call");
    } else if (!ScriptWire::readValue(in, &args, limits) || args.userType() != QMetaType::QVariantList) {
        outcome = 2;
        message = QStringLiteral("The program refused a value too large for it in %1.%2").arg(objectName, methodName);
    } else {
        stampCallbacks(&args, m_generation);
        const QVariantList list = args.toList();
        QObject *object = nullptr;
        for (const Host &h : qAsConst(m_hosts)) {
            if (h.name == objectName)
                object = h.object;
        }
        const QMetaObject *mo = object ? object->metaObject() : nullptr;
        // A property of the stand-in: read ("\1" and its name) or written ("\2", the value).
        const bool isProperty = methodName.startsWith(QChar(1)) || methodName.startsWith(QChar(2));
        const int property = mo && isProperty ? mo->indexOfProperty(methodName.mid(1).toLatin1().constData()) : -1;
        if (isProperty) {
            const QMetaProperty p = property >= QObject::staticMetaObject.propertyCount() ? mo->property(property)
                                                                                         : QMetaProperty();
            if (methodName.startsWith(QChar(1)) && p.isReadable()) {
                result = p.read(object);
            } else if (methodName.startsWith(QChar(2)) && p.isWritable() && !list.isEmpty()) {
                QVariant v = list.first();
                if (p.userType() != QMetaType::QVariant) {
                    if (isNothing(v))
                        v = QVariant(p.userType(), nullptr);
                    v.convert(p.userType());
                }
                p.write(object, v);
            } else {
                outcome = 1;
                message = QStringLiteral("TypeError: %1.%2 cannot be used so").arg(objectName, methodName.mid(1));
            }
            mo = nullptr;
        }
        int best = isProperty ? 0 : -1, bestFit = -1;
        for (int i = mo ? QObject::staticMetaObject.methodCount() : 0; mo && i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.access() != QMetaMethod::Public
                || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
                || QString::fromLatin1(m.name()) != methodName)
                continue;
            const int fit = fitOf(m, list);
            if (fit > bestFit) {
                bestFit = fit;
                best = i;
            }
        }
        if (isProperty) {
        } else if (best < 0 || list.size() > 10) {
            outcome = 1;
            message = QStringLiteral("TypeError: %1.%2 does not take these arguments").arg(objectName, methodName);
        } else {
            const QMetaMethod m = mo->method(best);
            QVector<QVariant> converted(list.size());
            QGenericArgument a[10];
            for (int i = 0; i < m.parameterCount(); ++i) {
                const int t = m.parameterType(i);
                if (t == QMetaType::QVariant) {
                    converted[i] = list.at(i);
                    a[i] = QGenericArgument("QVariant", &converted[i]);
                } else {
                    converted[i] = isNothing(list.at(i)) ? QVariant(t, nullptr) : list.at(i);
                    converted[i].convert(t);
                    a[i] = QGenericArgument(QMetaType::typeName(t), converted[i].constData());
                }
            }
            const int rt = m.returnType();
            QVariant ret;
            bool invoked = false;
            if (rt == QMetaType::Void) {
                invoked = m.invoke(object, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                   a[8], a[9]);
            } else if (rt == QMetaType::QVariant) {
                invoked = m.invoke(object, Qt::DirectConnection, QGenericReturnArgument("QVariant", &ret), a[0],
                                   a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
            } else {
                ret = QVariant(rt, nullptr);
                invoked = m.invoke(object, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), ret.data()),
                                   a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
            }
            if (!invoked) {
                outcome = 1;
                message = QStringLiteral("Error: %1.%2 failed").arg(objectName, methodName);
            }
            result = ret;
        }
    }
    // A host object that refused the call (CScriptAction::Budget::hostRefusal) ends the run.
    const CScriptAction::Handle action = CScriptAction::current();
    if (outcome == 0 && action && !action->hostRefusal.isEmpty()) {
        outcome = 2;
        message = action->hostRefusal;
        result = QVariant();
    }
    if (m_died)
        return;
    QByteArray out = ScriptWire::frameOf(ScriptWire::HostAnswer);
    {
        QDataStream o(&out, QIODevice::Append);
        ScriptWire::prepare(o);
        o << outcome;
        if (outcome == 0)
            ScriptWire::writeValue(o, result);
        else
            ScriptWire::writeText(o, message);
    }
    sendFrame(out, kStartMs);
}

int CScriptRunner::actionLimit(int limitMs) const
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return limitMs;
    // The first run of an action sets its time; a stopped action runs nothing more.
    if (action->leftMs < 0)
        action->leftMs = qMax(0, limitMs);
    if (action->stopped || action->leftMs <= 0) {
        action->stopped = true;
        return -1;
    }
    return int(qMin<qint64>(limitMs, action->leftMs));
}

void CScriptRunner::chargeAction(qint64 cpuNs, bool stopped) const
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return;
    action->leftMs = qMax<qint64>(0, action->leftMs - cpuNs / 1000000);
    if (stopped)
        action->stopped = true;
}

CScriptRunner::Result CScriptRunner::resultFrom(const QByteArray &reply, quint32 generation)
{
    Result r;
    QDataStream in(reply);
    ScriptWire::prepare(in);
    quint8 type = 0, outcome = 0;
    bool hasValue = false;
    qint64 cpuNs = 0;
    in >> type >> outcome >> r.refused >> r.isError;
    bool ok = ScriptWire::readText(in, &r.text, limits.maxTextChars);
    in >> r.number >> hasValue;
    if (ok && hasValue) {
        ok = ScriptWire::readValue(in, &r.value, limits);
        stampCallbacks(&r.value, generation);
    }
    in >> cpuNs;
    r.stopped = outcome != 0 || !ok || in.status() != QDataStream::Ok;
    chargeAction(cpuNs, r.stopped);
    if (r.stopped) {
        r.isError = false;
        r.text = stoppedText();
        r.number = qQNaN();
        r.value = QVariant();
    }
    return r;
}

CScriptRunner::Result CScriptRunner::evaluate(const QString &script, int limitMs, bool wantValue)
{
    QByteArray out = ScriptWire::frameOf(ScriptWire::Evaluate);
    {
        QDataStream o(&out, QIODevice::Append);
        ScriptWire::prepare(o);
        ScriptWire::writeText(o, script);
    }
    return request(out, limitMs, wantValue);
}

CScriptRunner::Result CScriptRunner::call(const CScriptCallback &function, const QVariantList &args, int limitMs,
                                          bool wantValue)
{
    if (!function.isValid() || function.generation != m_generation || !isRunning()) {
        Result r;
        r.stopped = true;
        r.text = stoppedText();
        return r;
    }
    QByteArray out = ScriptWire::frameOf(ScriptWire::CallFunction);
    {
        QDataStream o(&out, QIODevice::Append);
        ScriptWire::prepare(o);
        o << function.id << quint32(args.size());
        for (const QVariant &a : args)
            ScriptWire::writeValue(o, a);
    }
    return request(out, limitMs, wantValue);
}

CScriptRunner::Result CScriptRunner::request(QByteArray frame, int limitMs, bool wantValue)
{
    Result r;
    r.stopped = true;
    r.text = stoppedText();
    const int limit = actionLimit(limitMs);
    if (limit < 0)
        return r;
    if (m_depth == 0)
        m_died = false;
    if (!ensureStarted()) {
        chargeAction(0, true);
        return r;
    }
    {
        QDataStream o(&frame, QIODevice::Append);
        ScriptWire::prepare(o);
        o << qint32(limit) << quint8(wantValue ? 1 : 0);
    }
    const quint32 generation = m_generation;
    ++m_depth;
    QByteArray reply;
    const bool answered = sendFrame(frame, limit) && awaitReply(limit, &reply, {});
    --m_depth;
    if (!answered || reply.isEmpty() || quint8(reply.at(0)) != ScriptWire::Result) {
        chargeAction(qint64(limit) * 1000000, true);
        return r;
    }
    return resultFrom(reply, generation);
}

void CScriptRunner::release(const CScriptCallback &function)
{
    if (!function.isValid() || function.generation != m_generation || !isRunning())
        return;
    QByteArray out = ScriptWire::frameOf(ScriptWire::Release);
    {
        QDataStream o(&out, QIODevice::Append);
        ScriptWire::prepare(o);
        o << function.id;
    }
    sendFrame(out, kStartMs);
}

QVector<CScriptRunner::JobResult> CScriptRunner::run(const Batch &batch)
{
    QVector<JobResult> results(batch.jobs.size());
    if (batch.jobs.isEmpty())
        return results;
    if (actionLimit(batch.limitMs) < 0)
        return results;
    // The process reports results in bunches. When it dies, the jobs since its last report are
    // run again in a fresh process that reports each one, so that the job it died on is known;
    // that job counts as stopped, as if the process had stopped it itself, and the batch goes
    // on after it in a fresh process, which skips the jobs of the same script.
    QSet<int> stoppedScripts;
    int from = 0, stops = 0;
    bool careful = false;
    while (from < results.size()) {
        const int maxStops = batch.maxStops > 0 ? batch.maxStops - stops : 0;
        const int diedAt = runPart(batch, from, careful, maxStops, stoppedScripts, &results);
        for (int i = from; i < results.size() && (diedAt < 0 || i < diedAt); ++i) {
            if (results.at(i).outcome == Stopped || results.at(i).outcome == StoppedByBudget)
                ++stops;
        }
        if (diedAt < 0)
            break;
        if (CScriptAction::current()) {
            // The action is spent: nothing more of it runs.
            results[diedAt].outcome = Stopped;
            break;
        }
        if (!careful) {
            careful = true;
            from = diedAt;
            continue;
        }
        results[diedAt].outcome = Stopped;
        ++stops;
        stoppedScripts.insert(batch.jobs.at(diedAt).script);
        if (batch.maxStops > 0 && stops >= batch.maxStops)
            break;
        from = diedAt + 1;
        careful = false;
    }
    return results;
}

int CScriptRunner::runPart(const Batch &batch, int first, bool reportEach, int maxStops, const QSet<int> &stoppedScripts,
                           QVector<JobResult> *results)
{
    const CScriptAction::Handle action = CScriptAction::current();
    const int limit = actionLimit(batch.limitMs);
    if (limit < 0)
        return -1;
    if (m_depth == 0)
        m_died = false;
    if (!ensureStarted()) {
        chargeAction(0, true);
        for (int i = first; i < results->size(); ++i)
            (*results)[i].outcome = Stopped;
        return -1;
    }
    QByteArray out = ScriptWire::frameOf(ScriptWire::Batch);
    {
        QDataStream o(&out, QIODevice::Append);
        ScriptWire::prepare(o);
        o << qint32(batch.limitMs) << qint64(action ? action->leftMs : -1) << qint32(maxStops) << reportEach;
        o << quint32(stoppedScripts.size());
        for (int script : stoppedScripts)
            o << quint32(script);
        o << quint32(batch.names.size());
        for (const QString &n : batch.names)
            ScriptWire::writeText(o, n);
        o << quint32(batch.scripts.size());
        for (const QString &s : batch.scripts)
            ScriptWire::writeText(o, s);
        o << quint32(batch.jobs.size() - first);
    }
    // The jobs, most of the frame, in the stream's form written straight into it.
    out.reserve(out.size() + (batch.jobs.size() - first) * 48);
    for (int k = first; k < batch.jobs.size(); ++k) {
        const Job &j = batch.jobs.at(k);
        ScriptWire::appendNumber(&out, quint32(j.script));
        out.append(char((j.compile ? 1 : 0) | (j.asFunction ? 2 : 0) | (j.endsBatchOnNaN ? 4 : 0)
                        | (j.numberOnly ? 8 : 0)));
        ScriptWire::appendNumber(&out, quint32(j.globals.size()));
        for (const auto &g : j.globals) {
            ScriptWire::appendNumber(&out, quint32(g.first));
            ScriptWire::appendValue(&out, g.second);
        }
    }
    int done = first;
    bool anyStopped = false;
    auto onPart = [&](QDataStream &in) {
        quint32 n = 0;
        in >> n;
        for (quint32 i = 0; i < n && done < results->size() && in.status() == QDataStream::Ok; ++i) {
            JobResult &j = (*results)[done];
            quint8 outcome = 0;
            in >> outcome;
            j.outcome = outcome <= NotRun ? Outcome(outcome) : NotRun;
            if (j.outcome == Ran) {
                quint8 compiled = 0;
                if (!ScriptWire::readText(in, &j.text, limits.maxTextChars))
                    break;
                in >> j.number >> compiled;
                j.compiledNow = compiled & 1;
                j.callable = compiled & 2;
            }
            anyStopped = anyStopped || j.outcome == Stopped || j.outcome == StoppedByBudget;
            ++done;
        }
    };
    ++m_depth;
    QByteArray reply;
    const bool answered = sendFrame(out, limit) && awaitReply(limit, &reply, onPart);
    --m_depth;
    if (!answered || reply.isEmpty() || quint8(reply.at(0)) != ScriptWire::BatchEnd) {
        chargeAction(qint64(limit) * 1000000, true);
        return done < results->size() ? done : -1;
    }
    QDataStream in(reply);
    ScriptWire::prepare(in);
    quint8 type = 0;
    qint64 cpuNs = 0;
    in >> type >> cpuNs;
    chargeAction(cpuNs, anyStopped);
    return -1;
}
