#include "CScriptDBHost.h"

#include "CInterfaceScriptDB.h"
#include "CScriptRunner.h"

void CScriptDBHost::outRes(double value)
{
    m_owner->outRes(value);
}

QVariant CScriptDBHost::block(int kind, const QString &field, int index)
{
    return m_owner->itemBlock(kind, field, index);
}

QString CScriptDBHost::joined(const QString &name)
{
    // The collection's texts joined are the global's value, however long: no script time.
    const CScriptRunner::ProgramWork making;
    return m_owner->joinedText(name);
}
