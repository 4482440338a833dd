#pragma once

#include "QDropboxJson.h"

#include <QDateTime>
#include <QList>

#include <memory>

// The metadata of one cloud file or folder, or, for a folder listing (an answer with a
// non-empty "entries" array), the entries in answer order in contents.
class QDropboxFileInfo : public QDropboxJson
{
    Q_OBJECT
public:
    explicit QDropboxFileInfo(QObject *parent = nullptr);
    explicit QDropboxFileInfo(const QString &text, QObject *parent = nullptr);
    // Reads the other's text form anew and takes its Qt parent, so contents survives.
    QDropboxFileInfo(const QDropboxFileInfo &other);
    ~QDropboxFileInfo() override;

    qint64 size() const { return m_size; }
    QString revision() const { return m_revision; }
    QString name() const { return m_name; }
    qint64 bytes() const { return m_bytes; }
    QDateTime serverModified() const { return m_serverModified; }
    QDateTime clientModified() const { return m_clientModified; }
    QString pathLower() const { return m_pathLower; }
    QString pathDisplay() const { return m_pathDisplay; }
    QString id() const { return m_id; }
    QString tag() const { return m_tag; }
    QString contentHash() const { return m_contentHash; }
    // A copy of the entries; empty for no listing.
    QList<QDropboxFileInfo> contents() const;

private:
    void readFields();

    qint64 m_size = 0;
    QString m_revision;
    QString m_name;
    qint64 m_bytes = 0;
    QDateTime m_serverModified;
    QDateTime m_clientModified;
    QString m_pathLower;
    QString m_pathDisplay;
    QString m_id;
    QString m_tag;
    QString m_contentHash;
    std::unique_ptr<QList<QDropboxFileInfo>> m_contents;
};
