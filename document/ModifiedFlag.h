#pragma once

#include "ItemChangeMark.h"

#include <functional>
#include <utility>

// A collection's "has unsaved changes" flag. It is read and written as a bool by every command
// that changes or saves the collection; what shows it (the window title's "*") is told when
// it changes instead of asking again and again.
class ModifiedFlag
{
public:
    ModifiedFlag() = default;
    ModifiedFlag(const ModifiedFlag &) = delete;
    ModifiedFlag &operator=(const ModifiedFlag &) = delete;

    ModifiedFlag &operator=(bool value)
    {
        // Every write, the same value again included, follows a command that may have changed
        // items (a save, an open or a take-back writes false after replacing them).
        ItemChangeMark::advance();
        write(value);
        return *this;
    }
    operator bool() const { return m_value; }
    // Marks the collection changed by a command that left every item it kept as it was (items
    // deleted, a new order of the rows, a setting no item's text follows from): the item change
    // mark stays.
    void setKeepingItems() { write(true); }

    // Called with the new value at every change, not when the same value is written again.
    // One observer; a later call replaces it.
    void onChange(std::function<void(bool)> changed) { m_changed = std::move(changed); }

private:
    void write(bool value)
    {
        if (value != m_value) {
            m_value = value;
            if (m_changed)
                m_changed(value);
        }
    }

    bool m_value = false;
    std::function<void(bool)> m_changed;
};
