#pragma once

#include <QDir>
#include <QString>
#include <QWebEngineProfile>

// The web engine keeps the profile the program's pages use (the default one) in folders of its
// own, its store and its cache, and its own threads write there at times of their choosing
// (user_prefs.json may come seconds after the page that caused it). None of that is the
// program's doing: a check that nothing else under the test's home changed leaves out these
// folders, what is inside them and the folders on the way to them.
inline bool isWebEngineProfileEntry(const QString &absolutePath)
{
    const QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    const QString path = QDir::cleanPath(absolutePath);
    for (const QString &folder : {profile->persistentStoragePath(), profile->cachePath()}) {
        const QString clean = QDir::cleanPath(folder);
        if (clean.isEmpty())
            continue;
        if (path == clean || path.startsWith(clean + QLatin1Char('/')) || clean.startsWith(path + QLatin1Char('/')))
            return true;
    }
    return false;
}
