#pragma once

#include <QVector>

#include "CScriptRunner.h"

// Where the scripts of some runners come from: one parser host (the parser file's scripts with
// those of its XML and HTML hosts), or one collection (its formulas and its statistics). A
// script process serves one origin only, since code one origin's script left in it (through a
// flaw of the engine) would read what the next script handles: the runners of an origin hand
// their processes on among themselves (CScriptRunner::setOrigin), never to a runner of another
// origin or of none. end() ends every process of the origin, those its runners hold (a request
// under way ends stopped, not held against its script) and those kept for its next runner; the
// owner calls it when what the scripts came with goes (a collection closed or replaced by
// another), and the destructor does (the parser host gone). The origin then serves afresh: the
// next request of one of its runners starts a fresh process. GUI thread only.
class CScriptOrigin
{
public:
    CScriptOrigin() = default;
    ~CScriptOrigin();
    CScriptOrigin(const CScriptOrigin &) = delete;
    CScriptOrigin &operator=(const CScriptOrigin &) = delete;

    void end();

private:
    friend class CScriptRunner;

    // Processes a runner of this origin left, waiting with a fresh engine for the next one.
    static constexpr int kIdleMax = 2;
    QVector<CScriptRunner *> m_runners;
    QVector<CScriptRunner::Process> m_idle;
};
