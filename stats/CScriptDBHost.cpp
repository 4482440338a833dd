#include "CScriptDBHost.h"

#include "CInterfaceScriptDB.h"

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
    return m_owner->joinedText(name);
}
