#pragma once

#include <QByteArray>
#include <QStringList>

// What a second start hands to the running instance: one QDataStream (version 12, big-endian)
// holding one string list, the program path first, then the arguments as given, with the
// document argument made absolute. Nothing else: no magic, no version, no length prefix.
class HandOffPayload
{
public:
    static QByteArray encode(const QStringList &strings);

    // False for anything but exactly one well-formed string list: a count that the bytes
    // cannot hold, a string running past the end or of odd length, a cut stream, or bytes
    // left over. The count is checked against the size before anything is allocated, so
    // a forged count costs nothing. *strings is set only on success.
    static bool decode(const QByteArray &bytes, QStringList *strings);
};
