#pragma once

#include "CDataFile.h"

#include <QList>
#include <QString>

// The tags dialog's choice lives only in memory (each field's inSelection and selectedValues,
// the document's categorySelectionOn); between sessions the controller keeps it in two
// document settings:
//   "tagFilterEna"     "true" or "false"
//   "filterEnaAndVal"  per field of docHeader, in header order: "true" or "false", "[|]", the
//                      chosen values joined by "[,]"; the fields joined by "#".
// Values are free text (a category may well be called "Set #2"), so each value is written
// with "%" as "%25", "#" as "%23" and "[" as "%5B": none of the separators can then occur
// inside a value. Reading undoes exactly those three; any other "%" stays as it is, so a
// setting written before values were escaped reads as it always did.
namespace TagFilterSetting {

extern const QString enabledKey; // "tagFilterEna"
extern const QString valuesKey;  // "filterEnaAndVal"

QString escapeValue(const QString &value);
QString unescapeValue(const QString &text);

// The "filterEnaAndVal" text of the header's current choice.
QString encode(const QList<CDataFile::sheaderdata> &header);

// Applies a "filterEnaAndVal" text to the header. A text whose field count differs from the
// header's belongs to another structure: nothing changes and the answer is false. A field's
// entry without "[|]" leaves that field as it was.
bool decode(const QString &text, QList<CDataFile::sheaderdata> *header);

// Writes both settings from the document's choice.
void store(CDataFile *document);

// Reads both settings back into the document when both are present; otherwise the document
// keeps what it has. "tagFilterEna" other than "true" only switches the filter off.
void restore(CDataFile *document);

} // namespace TagFilterSetting
