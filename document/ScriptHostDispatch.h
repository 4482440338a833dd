#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QObject;

// How a published object of the program appears to the scripts of the script process
// (CScriptRunner::publish), and how a script's call of it is answered: the object's public
// slots and invokable methods, chosen among overloads of a name by the count and types of the
// arguments; its own properties, read and written; its signals, which a script sees and may
// call among the scripts (nothing reaches the program) but not connect to. An undefined or
// null argument passes the parameter type's empty value, and arguments beyond a method's
// parameters are left out, as the engine does for an object of the program.
class ScriptHostDispatch
{
public:
    // The names a stand-in of `object` gets: its methods, its properties with their flags (1
    // readable, 2 writable) and its signals.
    static void describe(const QObject *object, QStringList *names, QStringList *properties, QVector<quint8> *flags,
                         QStringList *signalNames);
    // Runs `method` of `object` (`objectName` for messages) with `args`: a property read or
    // write when the name starts with "\1" or "\2". Returns the result; `outcome` is 0, or 1
    // with `message` the error the script sees.
    static QVariant call(QObject *object, const QString &objectName, const QString &methodName,
                         const QVariantList &args, quint8 *outcome, QString *message);
};
