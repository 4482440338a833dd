#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

#include "CDataFile.h"

// Static ids: the 64-bit `uid` that identifies a record for good (0 = none yet).

// Draws one number in 0 .. 2^31 - 1.
using StaticIdRandom = std::function<quint32()>;

// The id made of the time `msecs` and three draws r1..r3 mixed with `n` (values of 0 or
// below count as 2): msecs plus r1 * r2 * r3 * n taken modulo 2^32 and read back as a signed
// 32-bit number. The wrap is done in unsigned arithmetic, where it is defined.
qint64 staticIdValue(qint64 msecs, int n, quint32 r1, quint32 r2, quint32 r3);

// staticIdValue for the current time and three draws of `random` (the process's generator,
// bounded to 0 .. 2^31 - 1, when none is given).
qint64 generateStaticId(int n, const StaticIdRandom &random = StaticIdRandom());

// Gives every record whose uid is 0 a fresh id from `next`, from the last record to the
// first: an id already in use, or 0, is drawn again. Records that have an id keep it.
// Returns how many records got one.
int assignMissingStaticIds(const QList<CDataFile::slinedata *> &records, const std::function<qint64()> &next);

// Gives `record` a fresh id from `next` that no other record of `records` has (0 is drawn
// again too), whatever id it had.
void assignStaticId(const QList<CDataFile::slinedata *> &records, CDataFile::slinedata *record,
                    const std::function<qint64()> &next);
