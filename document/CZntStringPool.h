#pragma once

#include <QString>

#include <vector>

// The texts of a collection being read, shared between the records that repeat them: a
// category, a country or a formula written alike in thousands of items is then held once
// (QString's implicit sharing makes the copies independent values all the same). A text
// is found whichever field handed it out first, but each kind of text (a slot: one field,
// or one member of a field) is looked up only while that pays: a field whose values seldom
// repeat soon goes straight to new strings.
class CZntStringPool
{
public:
    // Texts longer than this are never looked up: long texts rarely repeat.
    static constexpr int kMaxPooledUnits = 512;
    // A slot is looked up at least this many times, then only while one text in
    // kHitRatio or more was found.
    static constexpr quint32 kTrialLookups = 1024;
    static constexpr quint32 kHitRatio = 8;
    // Different texts the pool keeps at most.
    static constexpr int kMaxEntries = 1 << 18;

    // The text of `units` big-endian UTF-16 code units at `data` (at least one), read for `slot`.
    QString take(int slot, const uchar *data, int units);

    // How many texts a slot has had found (for tests and benchmarks).
    quint32 hits(int slot) const;
    bool lookingUp(int slot) const;

private:
    struct SlotStats
    {
        quint32 lookups = 0;
        quint32 hits = 0;
        bool off = false;
    };
    struct Entry
    {
        uint hash = 0;
        QString text; // null in an empty place
    };

    SlotStats &stats(int slot);
    void insert(uint hash, const QString &text);
    void grow();

    std::vector<SlotStats> m_slots;
    std::vector<Entry> m_table; // open addressing, a power of two in size
    int m_count = 0;
};
