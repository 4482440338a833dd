#pragma once

#include "CDataFile.h"

class CZntReader;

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

// The values of one record into a record whose nodes were just built from data's header.
// Fills nothing outside the record; thumbnails and formulas are the caller's.
bool readRecordValues(CZntReader &in, const CDataFile::sdocdata &data, CDataFile::slinedata *record, int version);

// Appends the saved filters of the stream to data.filters (nothing on failure).
bool readFilterList(CZntReader &in, CDataFile::sdocdata &data);

// True when the document properties ask for folded texts on both sides of a comparison.
bool foldingRequested(const QMap<QString, QString> &props);

} // namespace ZntFormat
