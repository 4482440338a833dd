/*
 * Loads the compiled-in scripts as text, making sure that this library's resources are registered
 * before they are looked up.
 */
#include "ScriptResources.h"

#include <QFile>

// Outside any namespace, as the resource's registration function is.
static void registerScriptResources()
{
    // The static's initialiser runs once, on the first call; later calls pass straight through, so
    // each getter can call this unconditionally.
    static const bool registered = [] {
        Q_INIT_RESOURCE(ScriptResources);
        return true;
    }();
    Q_UNUSED(registered);
}

QString ScriptResources::text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The built-in script %s is missing from the program", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QString ScriptResources::guards()
{
    registerScriptResources();
    return text(QStringLiteral(":/scripts/guards.js"));
}

QString ScriptResources::standIn()
{
    registerScriptResources();
    return text(QStringLiteral(":/scripts/stand-in.js"));
}
