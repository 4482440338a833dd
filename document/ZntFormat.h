#pragma once

#include "CDataFile.h"

class CZntReader;
class CZntStringPool;

// The ".znt" collection stream: constants shared by its writer and reader, and the
// record and filter readers that work on a bounded reader (CZntReader).
namespace ZntFormat {

// QDataStream version of every collection stream (Qt 4.6 form).
constexpr int kStreamVersion = 12;
// Written with QDataStream's C-string operator, so the stored length counts the zero byte.
constexpr char kMagic[] = "ZentariVellomanquistFile->";
constexpr int kMagicBytes = int(sizeof(kMagic)); // 27
constexpr int kVersion = 535;

// Sets version 12, big-endian, 8-byte doubles.
void prepareStream(QDataStream &stream);

// Reads the magic and the version. False (with *result set to the load result code) when
// the magic differs, the version is newer than kVersion, or the stream ends early.
bool readMagicAndVersion(CZntReader &in, int *version, int *result);

// Least number of bytes one stored record of `header` takes in a file of `version`.
qint64 minimumRecordBytes(const QList<CDataFile::sheaderdata> &header, int version);

// What reading a record needs of its document: the types and keys of the fields in
// structure order, whether Text values get a folded search copy, and the file's version.
struct RecordShape
{
    QVector<int> types;
    QVector<QString> keys;
    bool foldText = false;
    int version = 0;
    // How to pass over a stored record: a step skips `fixed` bytes, then one value of
    // variable size of `type` (none when -1).
    struct SkipStep
    {
        qint64 fixed = 0;
        int type = -1;
    };
    QVector<SkipStep> skipSteps;
};
RecordShape recordShape(const CDataFile::sdocdata &data, int version);
// The same shape with keys of its own, for reading on another thread: the nodes built from
// it then never touch the reference counts of the document's keys.
RecordShape detachedShape(const RecordShape &shape);

// Builds the nodes of the shape into a record without any, numbered `id`; changed at
// `readingTime` until its stream says when (files of version 531 on do).
void initRecord(CDataFile::slinedata *record, const RecordShape &shape, int id, const QDateTime &readingTime);
// The values of one record into a record whose nodes were just built from the shape.
// Fills nothing outside the record; thumbnails and formulas are the caller's. Texts that
// repeat from record to record come from `pool`, shared.
bool readRecordValues(CZntReader &in, const RecordShape &shape, CDataFile::slinedata *record, CZntStringPool &pool);
// Passes over one record, checking it exactly as readRecordValues does.
bool skipRecord(CZntReader &in, const RecordShape &shape);
// Reads `count` records into data.records, numbered from data.nextItemId on and changed at
// `readingTime` unless the file says when. Many records are read by several threads: this
// one passes over the stream and hands stretches of whole records to the global thread
// pool. False when the stream proves damaged; the records built so far are in data.records.
bool readRecords(CZntReader &in, CDataFile::sdocdata &data, int count, const RecordShape &shape, CZntStringPool &pool,
                 const QDateTime &readingTime);

// Appends the saved filters of the stream to data.filters (nothing on failure).
bool readFilterList(CZntReader &in, CDataFile::sdocdata &data);

// True when the document properties ask for folded texts on both sides of a comparison.
bool foldingRequested(const QMap<QString, QString> &props);

} // namespace ZntFormat
