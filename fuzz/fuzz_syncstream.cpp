// libFuzzer target: the reader of the "sync" stream a cloud copy comes back in. The first byte
// of an input chooses how the rest arrives: its low seven bits are the piece size (0: the whole
// stream at once) and its top bit asks for the head only, as the take-back's first look does.
// The rest is the stream. Any crash, hang or runaway allocation is a fault, and so is a file
// that appears anywhere but below the reader's target folder.
#include "SyncStreamReader.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct FuzzFolders
{
    QTemporaryDir root;
    QString target;
    FuzzFolders()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
        target = root.path() + QStringLiteral("/T");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzFolders folders;
    if (size == 0)
        return 0;
    const int piece = data[0] & 0x7F;
    const bool headerOnly = (data[0] & 0x80) != 0;
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, int(size - 1));

    QDir().mkpath(folders.target);
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(folders.target), QStringLiteral("N"));
    reader.setHeaderOnly(headerOnly);
    if (piece == 0) {
        reader.feed(stream);
    } else {
        for (int at = 0; at < stream.size(); at += piece) {
            if (reader.feed(stream.mid(at, piece)) != SyncStreamReader::Reading)
                break;
        }
    }
    (void)reader.isComplete();

    // Only T may stand in the root, whatever the stream named.
    const QStringList entries = QDir(folders.root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                    | QDir::NoDotAndDotDot);
    if (entries.size() > 1 || (entries.size() == 1 && entries.first() != QLatin1String("T")))
        abort();
    QDir(folders.target).removeRecursively();
    return 0;
}
