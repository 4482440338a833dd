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
    // The items of field `field` from the start of the block that holds `index` (blocks of
    // CInterfaceScriptDB::kBlockItems), as numbers (`kind` 0) or as texts (1); null when
    // every item of that key reads as 0 or "" that way (an unknown key or another type).
    Q_INVOKABLE QVariant block(int kind, const QString &field, int index);
    // The joined texts of a field, the value of its "f_" global, read when a script reads it.
    Q_INVOKABLE QString joined(const QString &name);

private:
    CInterfaceScriptDB *m_owner;
};
