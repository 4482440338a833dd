#pragma once

#include <QDataStream>
#include <QtGlobal>

// The "sync" stream that carries a collection and its image folder to the cloud and back:
// the magic, the database's file name (QString), the database bytes (QByteArray), the count
// of the image folder's files, then per file its entry path (QString) and its bytes
// (QByteArray), all in a QDataStream of version 12.
namespace SyncStream {

// The ASCII text "sync".
inline constexpr quint32 kMagic = 0x73796E63;
inline constexpr QDataStream::Version kVersion = QDataStream::Qt_4_6;
// The reader refuses an element longer than this, and a buffer holding more than this
// unconsumed; the writer refuses to send a file whose element (length and bytes) would not fit.
inline constexpr qint64 kElementLimit = 200000000;
// The 32-bit length QDataStream writes for a null string or byte array.
inline constexpr quint32 kNullMarker = 0xFFFFFFFFu;
// Later chunks of an upload close as soon as they hold more than this.
inline constexpr qint64 kChunkThreshold = 10000000;
// The reader's one message; it is not translated.
inline constexpr char kCorruptedText[] = "Data is corrupted!";

} // namespace SyncStream
