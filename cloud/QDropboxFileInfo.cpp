/*
 * Turns the service's JSON answer into typed metadata fields. The base class parses the text
 * first, then readFields copies the values out, so the getters never touch the JSON again. A
 * non-empty "entries" array makes the object a listing instead, each entry being built by the same
 * constructor from its own piece of text. Text that does not parse leaves the start values.
 */
#include "QDropboxFileInfo.h"

#include <limits>

namespace {

// Sizes are unsigned 64-bit texts: a file of 2 GiB or more no longer fits the signed 32-bit
// reader. Anything beyond the signed 64-bit range is no size the service sends.
qint64 readSize(const QDropboxJson &json, const QString &key)
{
    // Forced, because the reader tags a number by the first type it fits: 1200 becomes N,
    // 3000000000 U and 5000000000 F, and unforced only U would be read. A missing key gives 0.
    const quint64 value = json.readUInt(key, true);
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(value);
}

} // namespace

QDropboxFileInfo::QDropboxFileInfo(QObject *parent)
    : QDropboxJson(parent)
    , m_serverModified(QDateTime::currentDateTime())
    , m_clientModified(m_serverModified)
{
}

QDropboxFileInfo::QDropboxFileInfo(const QString &text, QObject *parent)
    : QDropboxJson(text, parent)
    , m_serverModified(QDateTime::currentDateTime())
    , m_clientModified(m_serverModified)
{
    readFields();
}

QDropboxFileInfo::QDropboxFileInfo(const QDropboxFileInfo &other)
    : QDropboxJson(other.toText(), other.parent())
    , m_serverModified(QDateTime::currentDateTime())
    , m_clientModified(m_serverModified)
{
    readFields();
}

QDropboxFileInfo::~QDropboxFileInfo() = default;

void QDropboxFileInfo::readFields()
{
    if (!isValid())
        return;
    const QStringList entries = readArray(QStringLiteral("entries"));
    if (!entries.isEmpty()) {
        // A listing: the entries only; the listing's own fields keep their start values.
        m_contents = std::make_unique<QList<QDropboxFileInfo>>();
        for (const QString &text : entries) {
            const QDropboxFileInfo entry(text);
            // Appending runs the copy constructor, which parses the entry's text again; entries
            // that are not valid are left out.
            if (entry.isValid())
                m_contents->append(entry);
        }
        return;
    }
    m_size = readSize(*this, QStringLiteral("size"));
    m_revision = readString(QStringLiteral("rev"));
    m_name = readString(QStringLiteral("name"));
    m_bytes = readSize(*this, QStringLiteral("bytes"));
    // A missing key replaces the construction time with a null QDateTime.
    m_serverModified = readTimestamp(QStringLiteral("server_modified"));
    m_clientModified = readTimestamp(QStringLiteral("client_modified"));
    m_pathLower = readString(QStringLiteral("path_lower"));
    m_pathDisplay = readString(QStringLiteral("path_display"));
    m_id = readString(QStringLiteral("id"));
    m_tag = readString(QStringLiteral(".tag"));
    m_contentHash = readString(QStringLiteral("content_hash"));
}

QList<QDropboxFileInfo> QDropboxFileInfo::contents() const
{
    return m_contents ? *m_contents : QList<QDropboxFileInfo>();
}
