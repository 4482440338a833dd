#include "ScriptGuards.h"

#include "ScriptResources.h"

#include <QJSEngine>
#include <QQmlEngine>

ScriptGuards::ScriptGuards(QJSEngine *engine)
{
    // (The ownership flag lives with Qt's QML engine class; no such engine is made.) Kept by
    // C++: the engine never deletes it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // ScriptGuards.js runs once per engine, before any script, with the engine's pristine
    // built-ins. Every built-in the replacements use is taken there and called through
    // Reflect.apply or a bound `call`, so that a script replacing a prototype's method neither
    // changes the guards nor gets hold of an unguarded built-in. Each replacement keeps its
    // original's name and length and is installed as the original was (writable, configurable,
    // not enumerable).
    QJSValue install = engine->evaluate(ScriptResources::guards());
    const QJSValue self = engine->newQObject(this);
    const QJSValue result =
        install.call({self.property(QStringLiteral("refuse")), self.property(QStringLiteral("notePromises")),
                      QJSValue(kMaxMatchedChars), QJSValue(kMaxConvertedChars), QJSValue(kMaxBuiltChars)});
    Q_ASSERT_X(!install.isError() && !result.isError(), "ScriptGuards", qPrintable(result.toString()));
}
