#pragma once

#include <QObject>

class QJSEngine;

// What a script engine of the program gets before its first script, so that no single call a
// script makes can hold the program beyond the script's time limit:
// - The global "Promise" notes its first use, so that a run looks for queued reactions only
//   in an engine whose scripts can have queued any (there are no async functions in this engine).
// - Connecting a function to a signal (`connect` and `disconnect` of every function) is
//   refused with a TypeError: a connected function would run whenever the program emits the
//   signal, outside the script's run and its limit. Each attempt is counted (refusals()).
// - The built-ins whose one call runs in native code for as long as its input makes it (the
//   watchdog can only stop script code between them) are bounded: `Array.prototype.sort`,
//   `JSON.stringify` and `String.prototype.split` by a string are script code of the engine's
//   own, which the watchdog interrupts like any script; regular-expression searches over a
//   whole text (a global replace or match, a replace by a function, a split by a pattern),
//   `JSON.parse`, the URI and escape functions take texts up to a length, and `repeat`,
//   `padStart` and `padEnd` make texts up to a length. Past a length they throw a RangeError.
// The engine's own code of these guards reaches nothing a script can replace: it calls only
// the built-ins it took when it was installed.
class ScriptGuards : public QObject
{
    Q_OBJECT
public:
    // The longest text a search over all of its matches takes (one match per character is the
    // worst case, and the engine's cost grows with matches times length).
    static constexpr int kMaxMatchedChars = 256 * 1024;
    // The longest text JSON.parse, the URI and the escape functions take.
    static constexpr int kMaxConvertedChars = 1024 * 1024;
    // The longest text repeat, padStart and padEnd make.
    static constexpr int kMaxBuiltChars = 16 * 1024 * 1024;

    // Installs the guards in `engine`, which must not have run any script yet.
    explicit ScriptGuards(QJSEngine *engine);

    int refusals() const { return m_refusals; }
    // Whether a script has reached the engine's Promise (through the global of that name, the
    // one way to it): only then can reactions be queued.
    bool promisesUsed() const { return m_promisesUsed; }

    // Reached only by the guards' own code: the refusing `connect` and `disconnect`, and the
    // global "Promise".
    Q_INVOKABLE void refuse() { ++m_refusals; }
    Q_INVOKABLE void notePromises() { m_promisesUsed = true; }

private:
    int m_refusals = 0;
    bool m_promisesUsed = false;
};
