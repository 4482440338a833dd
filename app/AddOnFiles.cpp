#include "AddOnFiles.h"

#include "AddOnLists.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

const char AddOnFiles::parserFileName[] = "parser.prs";

namespace {

const char kParserPattern[] = "parser*.prs";

} // namespace

QString AddOnFiles::confinedTarget(const QString &folder, const QString &name)
{
    if (!AddOnLists::isPlainName(name))
        return QString();
    const QString home = QFileInfo(folder).canonicalFilePath();
    if (home.isEmpty())
        return QString();
    const QString target = home + QLatin1Char('/') + name;
    const QFileInfo info(target);
    // An existing entry may be a link to elsewhere: what counts is where it leads. A link
    // that leads nowhere would be written through to wherever it names, so it counts as
    // outside.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty() || QFileInfo(resolved).absolutePath() != home)
            return QString();
    }
    return target;
}

bool AddOnFiles::replaceFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool AddOnFiles::installParser(const QString &folder, const QByteArray &content)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString target = confinedTarget(folder, QLatin1String(parserFileName));
    if (target.isEmpty() || QFileInfo(target).isDir() || !replaceFile(target, content))
        return false;
    bool removedAll = true;
    QDir dir(QFileInfo(target).absolutePath());
    for (const QString &name : dir.entryList({QLatin1String(kParserPattern)}, QDir::Files | QDir::System | QDir::Hidden)) {
        if (name == QLatin1String(parserFileName))
            continue;
        removedAll = dir.remove(name) && removedAll;
    }
    return removedAll;
}
