#include "CStorage.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CProgressDialog.h"
#include "CheckedFileWriter.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

void CStorage::cleanThumbnailCache(CProgressDialog *progress)
{
    const QString cache = imageSettings.cachePath();
    const QString images = imageSettings.imagesPath();
    // An unset folder would list the working directory.
    if (cache.isEmpty() || images.isEmpty())
        return;
    const QDir cacheDir(cache);
    const QDir imageDir(images);
    const QDir::Filters filter = QDir::Files | QDir::NoSymLinks;
    const QStringList cacheFiles = cacheDir.exists() ? cacheDir.entryList({QStringLiteral("*")}, filter) : QStringList();
    const QStringList imageFiles = imageDir.exists() ? imageDir.entryList({QStringLiteral("*")}, filter) : QStringList();

    // The cache file each image of the store should have, keyed by its id.
    QHash<int, QString> wanted;
    wanted.reserve(imageFiles.size());
    const int n = imageFiles.size();
    for (int i = 0; i < n; ++i) {
        const int id = imageIdFromFileName(imageFiles.at(i));
        if (id >= 0)
            wanted.insert(id, QFileInfo(thumbnailCacheFile(id)).fileName());
        if (progress) {
            progress->setValue(100.0 / n * i * 0.05);
            QCoreApplication::processEvents();
        }
    }

    QStringList stale;
    for (const QString &name : cacheFiles) {
        qulonglong id = 0;
        const bool ok = cacheFileIdDigits(name, &id);
        auto it = ok && id <= qulonglong(INT_MAX) ? wanted.find(int(id)) : wanted.end();
        if (it != wanted.end() && it.value() == name)
            wanted.erase(it); // keep the first match only
        else
            stale.append(name);
    }

    const int m = stale.size();
    for (int k = 0; k < m; ++k) {
        {
            std::lock_guard<std::mutex> lock(thumbMutex);
            QFile::remove(cacheDir.filePath(stale.at(k)));
        }
        // Never with the lock held: the events let the grid paint, and painting asks this
        // store for thumbnails on the same thread.
        if (progress) {
            progress->setValue(100.0 / m * k * 0.05 + 5);
            QCoreApplication::processEvents();
        }
    }
}

QString resaveFolderImages(const QString &folderIn, const QSize &size, CAppSettings *settings, QWidget *parent)
{
    QStringList failures;
    QString folder = folderIn;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    CProgressDialog *dialog = nullptr;
    bool canceled = false;
    if (settings) {
        dialog = new CProgressDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        dialog->setModal(true);
        if (settings->appstyle)
            dialog->setStyleSheet(settings->appstyle->dialogSheet + settings->appstyle->progressBarSheet);
        dialog->setRange(0, 101);
        dialog->hideCancelButton();
        const QString title = translateText(QStringLiteral("Updating image")) + QStringLiteral("...");
        dialog->setLabelText(title);
        dialog->setWindowTitle(title);
        QObject::connect(dialog, &CProgressDialog::canceled, [&canceled]() { canceled = true; });
        dialog->show();
        dialog->setValueWait(0, 100);
    }

    const QDir dir(folder);
    const QStringList entries = dir.entryList({QStringLiteral("img*.jpg")}, QDir::Files);
    if (dialog)
        dialog->setRange(0, entries.size());

    for (int i = 0; i < entries.size(); ++i) {
        const QString &name = entries.at(i);
        // Only the store's own files are rewritten; anything else in the folder is the user's.
        if (!CStorage::isImageFileName(name))
            continue;
        const QString path = folder + name;
        if (dialog) {
            dialog->setValue(i);
            QCoreApplication::processEvents();
        }
        const auto fits = [&size](const QSize &s) { return s.width() <= size.width() && s.height() <= size.height(); };
        // The header tells the size of most images; only those above the limit are decoded.
        QFile file(path);
        if (!openRegularFile(file))
            continue;
        QImageReader reader(&file);
        const QSize stored = reader.size();
        if (stored.isValid() && fits(stored))
            continue;
        const QImage image = reader.read();
        if (image.isNull() || fits(image.size()))
            continue;
        if (canceled)
            break;
        const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            continue;
        // The smaller picture is made beside the old one and renamed over it: the name always
        // holds a whole image. A link in the folder is the folder's own entry, replaced as the
        // file it stands for would be, never written through.
        CheckedFileWriter out(path, CheckedFileWriter::ReplaceLink);
        QImageWriter writer(&out, "jpg");
        if (!out.open() || !writer.write(scaled) || !out.commit())
            failures.append(CheckedFileWriter::describe(path, out.failure().isEmpty() ? writer.errorString() : out.failure()));
    }

    if (dialog) {
        dialog->hide();
        delete dialog;
    }
    return failures.join(QLatin1Char('\n'));
}
