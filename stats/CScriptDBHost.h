#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class CInterfaceScriptDB;

// What the script process may ask of a statistic script's collection. The script sees none
// of it: its "DB" object is made in the process and reads through these calls, a block of
// items at a time, so that a loop over the items is not one message per item.
class CScriptDBHost : public QObject
{
    Q_OBJECT

public:
    explicit CScriptDBHost(CInterfaceScriptDB *owner) : m_owner(owner) {}

    // The value DB.outRes was given.
    Q_INVOKABLE void outRes(double value);
    // Items of field `field` as numbers (`kind` 0) or as texts (1): the position of the first
    // one, then the items from there on, within the block of CInterfaceScriptDB::kBlockItems
    // that holds `index`, `index` among them (long texts end a block early or start it late).
    // Null when every item of that key reads as 0 or "" that way (an unknown key, another type).
    Q_INVOKABLE QVariant block(int kind, const QString &field, int index);
    // The joined texts of a field, the value of its "f_" global, read when a script reads it.
    Q_INVOKABLE QString joined(const QString &name);

private:
    CInterfaceScriptDB *m_owner;
};
