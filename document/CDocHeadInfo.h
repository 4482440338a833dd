#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// What readDocumentHeader learns of a collection file without loading it.
struct CDocHeadInfo
{
    int docType = 0;
    QString docName;
    QString filePath;     // the path that was read
    QImage picture;
    QString cfuid;
    int accessMode = 0;
    int recordCount = 0;
    QString password;     // scrambled form
    int spare = 1;        // kept for the callers that carry it; the reader leaves it alone
    QDateTime fileTime;   // last modification of the file
};

// Reads the head of the collection file at filePath (or of `data` when given, the path then
// only naming it). When the file has no picture and defaultPicturePath is not empty, the
// picture is loaded from there. False for a file that cannot be opened, a foreign or newer
// file, or a head that is cut short or damaged; info->fileTime is set in every case.
bool readDocumentHeader(const QString &filePath, CDocHeadInfo *info, const QString &defaultPicturePath,
                        QByteArray *data = nullptr);
