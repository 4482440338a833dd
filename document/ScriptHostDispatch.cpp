/*
 * Finds and invokes a QObject's members by name through Qt's meta-object system, so that a script
 * can use them without compiled bindings. The description gathers the names a script may use; a
 * later call looks the name up afresh, applying the same filter to methods: public slots and
 * invokables declared below QObject. Overloads are scored against the arguments, and the winner is
 * invoked with converted copies of them. Nothing is kept between calls, and a call that cannot be
 * made comes back as an outcome and a message.
 */
#include "ScriptHostDispatch.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>

namespace {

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
    // The bonus outweighs the type scores, which add at most 2 per parameter. For one text
    // argument, f(QString) scores 1002, f(int) 1001 and f() 0, so f() is taken only when no
    // overload accepts the text.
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

void ScriptHostDispatch::describe(const QObject *object, QStringList *names, QStringList *properties,
                                  QVector<quint8> *flags, QStringList *signalNames)
{
    if (!object)
        return;
    const QMetaObject *mo = object->metaObject();
    // Inherited methods come first in the index, so starting at QObject's count leaves out its own
    // slots, such as deleteLater. Overloads, and the extra entries moc makes for default
    // arguments, share one name and are listed once.
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
            continue;
        const QString name = QString::fromLatin1(m.name());
        if (!names->contains(name))
            names->append(name);
    }
    // The object's own properties (read, and written where they may be: flags 1 and 2), and
    // its signals, which a script sees and may call among the scripts but not connect to.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // A method hides a property of the same name. Skipping here, before both appends, keeps
        // `properties` and `flags` parallel: entry i of one belongs to entry i of the other.
        if (!p.isReadable() || names->contains(QString::fromLatin1(p.name())))
            continue;
        properties->append(QString::fromLatin1(p.name()));
        flags->append(quint8(1 | (p.isWritable() ? 2 : 0)));
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.methodType() == QMetaMethod::Signal && m.access() == QMetaMethod::Public && !names->contains(name)
            && !signalNames->contains(name))
            signalNames->append(name);
    }
}

QVariant ScriptHostDispatch::call(QObject *object, const QString &objectName, const QString &methodName,
                                  const QVariantList &list, quint8 *outcome, QString *message)
{
    // Success does not touch `outcome`, so the caller passes it in as 0.
    QVariant result;
    const QMetaObject *mo = object ? object->metaObject() : nullptr;
    // A property of the stand-in: read ("\1" and its name) or written ("\2", the value).
    const bool isProperty = methodName.startsWith(QChar(1)) || methodName.startsWith(QChar(2));
    const int property = mo && isProperty ? mo->indexOfProperty(methodName.mid(1).toLatin1().constData()) : -1;
    if (isProperty) {
        // An unknown name gives -1 and QObject's own objectName lies below the count; both end as
        // an invalid property, neither readable nor writable, and so in the error below.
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
            *outcome = 1;
            *message = QStringLiteral("TypeError: %1.%2 cannot be used so").arg(objectName, methodName.mid(1));
        }
        return result;
    }
    int best = -1, bestFit = -1;
    for (int i = mo ? QObject::staticMetaObject.methodCount() : 0; mo && i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            || QString::fromLatin1(m.name()) != methodName)
            continue;
        const int fit = fitOf(m, list);
        // Only a strictly better score replaces the choice, so among equals the one with the
        // lowest index wins, a base class before a derived one.
        if (fit > bestFit) {
            bestFit = fit;
            best = i;
        }
    }
    // Ten is the most arguments QMetaMethod::invoke takes and the size of `a`. A null object also
    // ends here, since the search never ran.
    if (best < 0 || list.size() > 10) {
        *outcome = 1;
        *message = QStringLiteral("TypeError: %1.%2 does not take these arguments").arg(objectName, methodName);
    } else {
        const QMetaMethod m = mo->method(best);
        // Owns the values that `a` merely points to, so it must outlive the invoke and is sized
        // beforehand to keep them from moving. fitOf made sure that there is an argument for each
        // parameter.
        QVector<QVariant> converted(list.size());
        QGenericArgument a[10];
        for (int i = 0; i < m.parameterCount(); ++i) {
            const int t = m.parameterType(i);
            if (t == QMetaType::QVariant) {
                converted[i] = list.at(i);
                // A QVariant parameter wants the address of the variant itself; other types want
                // the value held inside it.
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
            // The direct connection runs the method before invoke returns, while the pointers to
            // these locals are valid. Unfilled entries of `a` are empty and end the argument list.
            invoked = m.invoke(object, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                               a[8], a[9]);
        } else if (rt == QMetaType::QVariant) {
            invoked = m.invoke(object, Qt::DirectConnection, QGenericReturnArgument("QVariant", &ret), a[0],
                               a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
        } else {
            // Holds a default value of the return type, giving the method storage to write its
            // result into.
            ret = QVariant(rt, nullptr);
            invoked = m.invoke(object, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), ret.data()),
                               a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
        }
        if (!invoked) {
            *outcome = 1;
            *message = QStringLiteral("Error: %1.%2 failed").arg(objectName, methodName);
        }
        result = ret;
    }
    return result;
}
