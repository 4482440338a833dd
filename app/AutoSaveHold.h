#pragma once

#include "CCollector.h"

// Holds the controller's autosave off for as long as it lives, so a command ends its
// suspension on every way out.
class AutoSaveHold
{
public:
    explicit AutoSaveHold(CCollector *collector) : m_collector(collector) { m_collector->stopAutoSave(); }
    ~AutoSaveHold() { m_collector->restartAutoSave(); }
    AutoSaveHold(const AutoSaveHold &) = delete;
    AutoSaveHold &operator=(const AutoSaveHold &) = delete;

private:
    CCollector *m_collector;
};
