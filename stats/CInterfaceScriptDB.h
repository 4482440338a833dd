#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

#include "CScriptCallback.h"
#include "CScriptRunner.h"

class CDataFile;
class CScriptDBHost;

// Runs a statistic script over the whole open collection. Scripts arrive with collection
// files and run by themselves whenever statistics are recomputed, so they must never hang,
// crash or reach beyond the collection: they read it and hand back one number, nothing else.
//
// The script runs in a script process of this object's own (CScriptRunner), one of the
// collection's (CDataFile::scriptOrigin: it serves no other origin and ends when the collection
// is closed), which the program ends when a script outlasts its limit, crashes it or runs out
// of memory there: no built-in can hold the window or take the program down. The process's
// engine is a plain one (no console, print, Qt object, modules, files or network; `import(...)`
// does not even parse). A run publishes the globals "f_" + field key (each field aggregated over
// all items), "db_total" (the item count) and "DB", an object made in the process with outRes,
// getItemNumber and getItemString and nothing else (`DB.destroy()` is a script error). It reads
// the items a block at a time through CScriptDBHost and hands the result here at once. A text
// too long to hand over ends the run with an error naming the field (and item) it was read from.
//
// A run starts clean: the result is 0, the key table and the globals above are set anew, and
// "f_" globals of fields that no longer exist are removed. Globals a script defines itself stay
// for later runs of the same object, except after a stopped run (see below).
//
// Setting the globals and running the script each have timeLimitMs of script time (setters an
// earlier script left behind and the promise reactions it leaves queued count as script time):
// a script still running then is stopped, the run reports stoppedText() as an error, and this
// object never runs that text again (a fresh object does), unless what stopped it was not the
// script: the clock's backstop on a busy machine, the program's own work on its calls, or a
// failed preparation of the process (its "DB" and the function that sets the globals). A stopped run also gives the object
// a fresh process, since the engine it stopped may hold a trap that would stop every later run
// too. Within an action (a statistic drawn, CScriptAction) a run gets no more than the action
// has left and none once another of its scripts was stopped; a script cut short that way is
// not held against it. A value too large to hand over (a text past the process's limits) ends
// the run as an error with the refusal's text.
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

    // Items a block the process reads at once.
    static constexpr int kBlockItems = 8192;

private:
    friend class CScriptDBHost;

    // The field of `key` as the last run saw it, or -1 when the key is unknown or the field is
    // no longer at that position (the structure changed since).
    int fieldPosition(const QString &key) const;
    // The block of items holding `index` (CScriptDBHost::block).
    QVariant itemBlock(int kind, const QString &field, int index);
    // The joined texts of the run's text field named `name` ("f_" and its key), made when the
    // script reads them (CScriptDBHost::joined); empty for another name.
    QString joinedText(const QString &name) const;
    // Makes "DB" in the process (again, after the process was replaced): true when it is there.
    bool prepareProcess();

    CDataFile *datafile; // not owned
    // Field key -> position in the document's field list, as of the last run.
    QHash<QString, int> keyIndex;
    double result = 0.0;

    std::unique_ptr<CScriptDBHost> m_host;
    CScriptRunner m_runner;
    // The process's function that sets the globals of a run.
    CScriptCallback m_begin;
    // The run's text fields with texts, by global name, while it runs: their joined texts can
    // run to megabytes, and are made only for a script that reads them.
    QHash<QString, int> m_joinedFields;

    QString m_lastValueText;
    QSet<QString> m_stoppedScripts;
    // The "f_" globals the last run set, so that those of removed fields can be deleted.
    QSet<QString> m_fieldGlobals;
};
