#include "AddOnFiles.h"

#include "AddOnLists.h"
#include "CheckedFileWriter.h"
#include "HtmlText.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>

const char AddOnFiles::parserFileName[] = "parser.prs";

bool AddOnFiles::isHtmlDocument(const QByteArray &content)
{
    // The head is enough to tell; a page's opening never runs this long. Read as Latin-1: only
    // the ASCII of the markup matters here.
    QByteArray bytes = content.left(64 * 1024);
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    const QString head = QString::fromLatin1(bytes).toLower();
    // Comments and the like are passed over as a browser reads them: a page whose opening
    // comment the browser ends early (at "--!>") shows what follows it.
    const int at = htmlContentStart(head);
    if (at < 0)
        return false;
    const auto opensWith = [&](const QString &tag) {
        if (!head.midRef(at).startsWith(tag))
            return false;
        const int next = at + tag.size();
        return next < head.size() && (head.at(next) == QLatin1Char('>') || head.at(next).isSpace());
    };
    return opensWith(QStringLiteral("<!doctype html")) || opensWith(QStringLiteral("<html"));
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
    return CheckedFileWriter::writeFile(path, content);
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
