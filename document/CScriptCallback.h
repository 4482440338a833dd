#pragma once

#include <QMetaType>
#include <QtGlobal>

// A script function handed to the program by a host call (a callback): the script process
// keeps the function, and the program calls it later through the runner that received it
// (CScriptRunner::call). A handle outlives neither the process that made it (a restarted
// process knows none of the old ones: calling one then gives the stopped result) nor the
// runner; CScriptRunner::release lets the process drop the function.
struct CScriptCallback
{
    quint32 id = 0;
    // The process the function lives in: the runner's count of processes started.
    quint32 generation = 0;

    bool isValid() const { return id != 0; }
    bool operator==(const CScriptCallback &o) const { return id == o.id && generation == o.generation; }
};
Q_DECLARE_METATYPE(CScriptCallback)
