#include "AddOnFiles.h"

#include "AddOnLists.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

const char AddOnFiles::parserFileName[] = "parser.prs";

bool AddOnFiles::isHtmlDocument(const QByteArray &content)
{
    // The head is enough to tell; a page's opening never runs this long.
    const QByteArray head = content.left(64 * 1024).toLower();
    int at = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    for (;;) {
        while (at < head.size() && QChar::isSpace(uchar(head.at(at))))
            ++at;
        const auto skipPast = [&](const char *open, const char *close) {
            if (head.mid(at, int(qstrlen(open))) != open)
                return false;
            const int end = head.indexOf(close, at);
            at = end < 0 ? head.size() : end + int(qstrlen(close));
            return true;
        };
        if (skipPast("<?xml", "?>") || skipPast("<!--", "-->"))
            continue;
        break;
    }
    const auto opensWith = [&](const QByteArray &tag) {
        if (head.mid(at, tag.size()) != tag)
            return false;
        const int next = at + tag.size();
        return next < head.size() && (head.at(next) == '>' || QChar::isSpace(uchar(head.at(next))));
    };
    return opensWith("<!doctype html") || opensWith("<html");
}

namespace {

const char kParserPattern[] = "parser*.prs";
const quint32 kParserMagic = 0x00707273;
const quint32 kParserFormat = 2;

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

bool AddOnFiles::isParserFile(const QByteArray &content)
{
    QDataStream stream(content);
    stream.setVersion(QDataStream::Qt_4_6);
    quint32 magic = 0;
    quint32 format = 0;
    stream >> magic >> format;
    if (stream.status() != QDataStream::Ok || magic != kParserMagic || format != kParserFormat)
        return false;
    // A text's stored length is checked against what is left before it is read.
    for (int text = 0; text < 2; ++text) {
        quint32 length = 0;
        stream >> length;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (length == 0xFFFFFFFFu)
            continue;
        const qint64 left = content.size() - stream.device()->pos();
        if ((length & 1u) != 0 || qint64(length) > left)
            return false;
        stream.skipRawData(int(length));
    }
    return stream.status() == QDataStream::Ok;
}
