/*
 * Builds record ids from the clock and random draws, and hands them out without repeats. Both
 * assigning functions take candidates from the caller's `next` and draw again until one is nonzero
 * and free. Uniqueness thus rests on the check against the given list, not on the formula.
 */
#include "StaticIds.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <cstdint>

namespace {

// The draws stand in for a generator whose values run from 0 to 2^31 - 1.
constexpr quint32 kRandomBound = 0x80000000u;

} // namespace

qint64 staticIdValue(qint64 msecs, int n, quint32 r1, quint32 r2, quint32 r3)
{
    const uint32_t factor = n <= 0 ? 2u : uint32_t(n);
    // Example: draws 65536, 32768 and 1 with n = 1 give 2^31, which reads back as -2^31, so an id
    // can lie below `msecs`.
    const uint32_t p = (uint32_t(r1) * uint32_t(r2)) * (uint32_t(r3) * factor);
    // Two's complement reading of the wrapped product, sign-extended.
    return msecs + qint64(int32_t(p));
}

qint64 generateStaticId(int n, const StaticIdRandom &random)
{
    const auto draw = [&random]() -> quint32 {
        if (random)
            return random();
        return QRandomGenerator::global()->bounded(kRandomBound);
    };
    const quint32 r1 = draw();
    const quint32 r2 = draw();
    const quint32 r3 = draw();
    return staticIdValue(QDateTime::currentMSecsSinceEpoch(), n, r1, r2, r3);
}

int assignMissingStaticIds(const QList<CDataFile::slinedata *> &records, const std::function<qint64()> &next)
{
    QSet<quint64> used;
    for (const CDataFile::slinedata *r : records) {
        if (r && r->uid != 0)
            used.insert(r->uid);
    }
    int assigned = 0;
    for (int i = records.size() - 1; i >= 0; --i) {
        CDataFile::slinedata *r = records.at(i);
        if (!r || r->uid != 0)
            continue;
        quint64 id = 0;
        // Ends only once `next` yields a free value, so a `next` that returns a constant would
        // loop forever on the second record.
        do {
            id = quint64(next());
        } while (id == 0 || used.contains(id));
        r->uid = id;
        // Keeps later records of this same pass from getting this id.
        used.insert(id);
        ++assigned;
    }
    return assigned;
}

void assignStaticId(const QList<CDataFile::slinedata *> &records, CDataFile::slinedata *record,
                    const std::function<qint64()> &next)
{
    if (!record)
        return;
    const auto taken = [&records, record](quint64 id) {
        for (const CDataFile::slinedata *r : records) {
            // The record's own old id does not count as taken, so it may be drawn again.
            if (r && r != record && r->uid == id)
                return true;
        }
        return false;
    };
    quint64 id = 0;
    do {
        id = quint64(next());
    } while (id == 0 || taken(id));
    record->uid = id;
}
