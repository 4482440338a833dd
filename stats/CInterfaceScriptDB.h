#pragma once

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

#include "CScriptWatchdog.h"

class CDataFile;

// Runs a statistic script over the whole open collection. Scripts arrive with collection
// files and run by themselves whenever statistics are recomputed, so they must never hang,
// crash or reach beyond the collection: they read it and hand back one number, nothing else.
//
// Each object has a plain script engine of its own (no extensions: no console, print, Qt
// object, modules, files or network; `import(...)` does not even parse). A run publishes the
// globals "f_" + field key (each field aggregated over all items), "db_total" (the item count)
// and "DB", this object, with outRes, getItemNumber and getItemString; nothing else of it is
// reachable (its C++ owner keeps it: `DB.destroy()` is a script error).
//
// A run starts clean: the result is 0, the key table and the globals above are set anew, and
// "f_" globals of fields that no longer exist are removed. Globals a script defines itself stay
// for later runs of the same object, except after a stopped run (see below).
//
// Every run is limited to timeLimitMs of script time, setters and conversions an earlier script
// left behind and the promise reactions it leaves queued included: a script still running then
// is stopped, the run reports stoppedText() as an error, and this object never runs that text
// again (a fresh object does). A stopped run also gives the object a fresh engine, since the one
// it stopped may hold a trap that would stop every later run too. Within an action (a statistic
// drawn, CScriptAction) a run gets no more than the action has left and none once another of its
// scripts was stopped; a script cut short that way is not held against it. The built-ins that
// could outlast the limit in one call are guarded (ScriptGuards); nothing bounds the memory a
// script allocates within its time.
//
// An item whose node at a field's position is missing, or of another type than the field,
// counts as holding no value there.
class CInterfaceScriptDB : public QObject
{
    Q_OBJECT

public:
    // `datafile` is not owned and must outlive every run; the object may be deleted by its
    // parent or by whoever made it, never by a script.
    explicit CInterfaceScriptDB(CDataFile *datafile, QObject *parent = nullptr);
    ~CInterfaceScriptDB() override;

    // Sets the globals, evaluates `script` (file name "", line 1) and returns the value last
    // passed to DB.outRes in this run (0 when none), also after an error. isError (required):
    // the script failed to parse, threw an error object or was stopped. outText (may be null):
    // the text of the script's last value, emptied when it reads as a C-locale number or is
    // "undefined", so that it carries an error message or a non-numeric result.
    double runScript(const QString &script, bool *isError, QString *outText);

    // The text of the last run's value, unabridged (its error message after an error), read
    // within the time limit: a value's own toString is script code, so callers take this
    // instead of converting the value again.
    const QString &lastValueText() const { return m_lastValueText; }
    // True when `script` was stopped by this object and will not be run by it again.
    bool isScriptStopped(const QString &script) const { return m_stoppedScripts.contains(script); }

    static constexpr int kDefaultTimeLimitMs = 2000;
    // Script time allowed to one run, in milliseconds.
    int timeLimitMs = kDefaultTimeLimitMs;
    // The error text of a stopped run.
    static const QString &stoppedText();

    // Reached by scripts as DB.outRes, DB.getItemNumber and DB.getItemString; in this order,
    // and no other signal, slot, property or invokable may be added: scripts see them all.

    // The number the run returns.
    Q_INVOKABLE void outRes(double output);
    // Item `index` (document order) of the field with key `field` as a number: Number, Integer,
    // a Formula's number, a Time as seconds since midnight (0 when no valid time of day); 0 for
    // any other type, an unknown key or an index outside the items.
    Q_INVOKABLE double getItemNumber(const QString &field, int index);
    // The display text of item `index` of a String, Category or Fixed Category field; empty for
    // any other type, an unknown key or an index outside the items.
    Q_INVOKABLE QString getItemString(const QString &field, int index);

private:
    // The field of `key` as the last run saw it, or -1 when the key is unknown or the field is
    // no longer at that position (the structure changed since).
    int fieldPosition(const QString &key) const;
    // Builds the engine with this object wrapped as "DB", and the watchdog on it.
    void makeEngine();

    CDataFile *datafile; // not owned
    // Field key -> position in the document's field list, as of the last run.
    QHash<QString, int> keyIndex;
    double result = 0.0;

    std::unique_ptr<QJSEngine> engine;
    // Values of the engine: declared after it, so that they go first.
    QJSValue self;
    QJSValue lastValue;
    // Declared after the engine, so that it stops before the engine goes.
    std::unique_ptr<CScriptWatchdog> watchdog;

    QString m_lastValueText;
    QSet<QString> m_stoppedScripts;
    // The "f_" globals the last run set, so that those of removed fields can be deleted.
    QSet<QString> m_fieldGlobals;
};
