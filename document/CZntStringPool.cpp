/*
 * Hands out strings read from big-endian UTF-16 bytes, reusing one already held when the same
 * units come again. A text goes through a hash table probed linearly, and a miss builds the string
 * and adds it while there is room. Each slot counts its own lookups and hits, and both decide
 * whether the slot goes on using the table that all slots share.
 */
#include "CZntStringPool.h"

#include "CZntReader.h"

#include <QHash>
#include <QtEndian>

namespace {

// Compares against the raw bytes, so a hit needs no temporary string.
bool sameUnits(const QString &text, const uchar *data, int units)
{
    if (text.size() != units)
        return false;
    const ushort *have = text.utf16();
    for (int i = 0; i < units; ++i) {
        if (have[i] != qFromBigEndian<quint16>(data + 2 * i))
            return false;
    }
    return true;
}

constexpr int kFirstTableSize = 1024;

} // namespace

CZntStringPool::SlotStats &CZntStringPool::stats(int slot)
{
    // Negative slots share the counters of slot 0.
    const size_t i = size_t(qMax(0, slot));
    if (i >= m_slots.size())
        m_slots.resize(i + 1);
    return m_slots[i];
}

quint32 CZntStringPool::hits(int slot) const
{
    return slot >= 0 && size_t(slot) < m_slots.size() ? m_slots[size_t(slot)].hits : 0;
}

bool CZntStringPool::lookingUp(int slot) const
{
    return slot < 0 || size_t(slot) >= m_slots.size() || !m_slots[size_t(slot)].off;
}

QString CZntStringPool::take(int slot, const uchar *data, int units)
{
    if (units > kMaxPooledUnits)
        return CZntReader::stringFromUnits(data, units);
    SlotStats &s = stats(slot);
    if (s.off)
        return CZntReader::stringFromUnits(data, units);
    ++s.lookups;
    const uint hash = qHashBits(data, size_t(units) * 2, uint(units));
    // The scan ends only at an empty place, which the half-full limit in insert() guarantees.
    if (!m_table.empty()) {
        const size_t mask = m_table.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry &e = m_table[i];
            if (e.text.isNull())
                break;
            if (e.hash == hash && sameUnits(e.text, data, units)) {
                ++s.hits;
                return e.text;
            }
        }
    }
    const QString text = CZntReader::stringFromUnits(data, units);
    // A full pool still answers lookups; new texts are merely not kept.
    if (m_count < kMaxEntries)
        insert(hash, text);
    // Judged on misses only, and final for the slot: at 1024 lookups, 127 hits give 1016 and
    // switch it off, 128 keep it on.
    if (s.lookups >= kTrialLookups && quint64(s.hits) * kHitRatio < s.lookups)
        s.off = true;
    return text;
}

void CZntStringPool::insert(uint hash, const QString &text)
{
    // At most half full, so that a miss ends soon.
    if (size_t(m_count + 1) * 2 > m_table.size())
        grow();
    const size_t mask = m_table.size() - 1;
    size_t i = hash & mask;
    while (!m_table[i].text.isNull())
        i = (i + 1) & mask;
    m_table[i].hash = hash;
    m_table[i].text = text;
    ++m_count;
}

void CZntStringPool::grow()
{
    std::vector<Entry> old;
    old.swap(m_table);
    // Sizes stay powers of two, as the masks need: the 513th text takes the table from 1024 places
    // to 2048.
    m_table.resize(old.empty() ? size_t(kFirstTableSize) : old.size() * 2);
    const size_t mask = m_table.size() - 1;
    for (Entry &e : old) {
        if (e.text.isNull())
            continue;
        // The mask has changed, so each text is placed afresh from its stored hash.
        size_t i = e.hash & mask;
        while (!m_table[i].text.isNull())
            i = (i + 1) & mask;
        m_table[i].hash = e.hash;
        m_table[i].text.swap(e.text);
    }
}
