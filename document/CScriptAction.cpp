#include "CScriptAction.h"

#include <QVector>

namespace {

struct ActionState
{
    CScriptAction::Handle open;
    // Scopes open on the thread, joined ones included.
    int scopes = 0;
    QVector<std::function<void()>> after;

    static ActionState &current()
    {
        thread_local ActionState state;
        return state;
    }
};

} // namespace

void CScriptAction::Budget::charge(qint64 ns)
{
    if (ns <= 0 || leftMs < 0)
        return;
    carryNs += ns;
    const qint64 wholeMs = carryNs / 1000000;
    carryNs -= wholeMs * 1000000;
    leftMs = qMax<qint64>(0, leftMs - wholeMs);
}

CScriptAction::CScriptAction(int limitMs)
{
    Handle budget = std::make_shared<Budget>();
    budget->leftMs = limitMs;
    open(std::move(budget));
}

CScriptAction::CScriptAction(Handle budget)
{
    open(budget ? std::move(budget) : std::make_shared<Budget>());
}

void CScriptAction::open(Handle budget)
{
    ActionState &state = ActionState::current();
    ++state.scopes;
    // Inside another action everything is that one's: an answer that arrives while the host
    // waits for something else is part of what is under way.
    if (state.open) {
        m_joined = true;
        return;
    }
    state.open = std::move(budget);
}

CScriptAction::~CScriptAction()
{
    ActionState &state = ActionState::current();
    --state.scopes;
    if (m_joined)
        return;
    state.open.reset();
    if (state.scopes > 0)
        return;
    // Closed for good: what waited for the action runs outside it (and may open new ones).
    const QVector<std::function<void()>> after = std::move(state.after);
    state.after.clear();
    for (const std::function<void()> &work : after)
        work();
}

CScriptAction::Handle CScriptAction::current()
{
    return ActionState::current().open;
}

void CScriptAction::afterAction(std::function<void()> work)
{
    ActionState &state = ActionState::current();
    if (state.scopes == 0)
        work();
    else
        state.after.append(std::move(work));
}
