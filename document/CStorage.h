#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include "idNameImg.h"

// The image store of the open collection: image files named "img" + 8 hexadecimal
// digits + ".jpg" in the collection's image folder.
class CStorage : public QObject
{
    Q_OBJECT
public:
    struct sImageSettings
    {
        QString imagesPath() const { return m_imagesPath; }
        void setImagesPath(const QString &path) { m_imagesPath = path; }

        QString m_imagesPath; // ends in "/"
    };

    CStorage(QObject *parent, sImageSettings settings);

    // Stores an image file as a new image file; id -1 and an empty name when it cannot be read.
    idNameImg addImageFile(const QString &path);
    // The file of an image id, or the image folder with folderOnly.
    QString imageFilePath(int id, bool folderOnly = false) const;
    // The first free file name from `id` on; `id` receives the number taken.
    QString newImageFilePath(const QString &sourceName, int &id) const;
    // After the document is cleared: ids are sought from 1 again.
    void resetImages();

private:
    sImageSettings m_settings;
    int m_nextImageId = 1;
};
