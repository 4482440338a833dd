#include "CCollector.h"

#include "CheckedFileWriter.h"
#include "PlatformFolders.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

// ".znt" files open with this program through a freedesktop desktop entry and a
// shared-mime-info package in the per-user data folder. Both are rewritten only when one
// of the values the association rests on differs: the type's name, the type the entry
// opens, or the command.

namespace {

const char kDesktopFile[] = "/applications/zentari.desktop";
const char kMimePackageFile[] = "/mime/packages/zentari.xml";
const char kMimeType[] = "application/x-zentari";
const char kTypeName[] = "Zentari Files";
const char kGlob[] = "*.znt";
const char kDesktopGroup[] = "[Desktop Entry]";

// The desktop tools rebuild small per-user caches; a start never waits long for them.
const int kToolWaitMs = 5000;

QString &programPathOverride()
{
    static QString path;
    return path;
}

// The program path as one quoted argument of an Exec line. Inside quotes the entry format
// escapes '"', '`', '$' and '\' with a backslash, and the value level doubles every
// backslash again; '%' starts a field code and is doubled. Empty when the path holds a
// character no Exec line can carry.
QString quotedExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1String("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QLatin1String("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QLatin1String("%%");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString execCommand(const QString &programPath)
{
    const QString arg = quotedExecArgument(QDir::toNativeSeparators(programPath));
    return arg.isEmpty() ? QString() : arg + QStringLiteral(" %f");
}

QByteArray desktopEntry(const QString &command)
{
    return QStringLiteral("%1\n"
                          "Type=Application\n"
                          "Name=Orvane Zentari\n"
                          "Comment=Collection cataloguer\n"
                          "Exec=%2\n"
                          "MimeType=%3;\n"
                          "Terminal=false\n"
                          "Categories=Office;\n")
        .arg(QLatin1String(kDesktopGroup), command, QLatin1String(kMimeType))
        .toUtf8();
}

QByteArray mimePackage()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>%2</comment>\n"
                          "    <glob pattern=\"%3\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QLatin1String(kMimeType), QLatin1String(kTypeName), QLatin1String(kGlob))
        .toUtf8();
}

QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    // Either file is a few hundred bytes; anything far larger is not ours (whatever size it
    // claims).
    QByteArray bytes;
    if (!openRegularFile(f) || !readBoundedFile(f, 64 * 1024, &bytes))
        return QByteArray();
    return bytes;
}

// The value of a key of the main group of a desktop entry; null when it is not there.
QString desktopValue(const QByteArray &entry, const QString &key)
{
    bool inMain = false;
    const QString prefix = key + QLatin1Char('=');
    for (const QString &raw : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String(kDesktopGroup);
        else if (inMain && line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// The plain comment of our type, when the package also maps our glob to it.
QString packageTypeName(const QByteArray &package)
{
    QXmlStreamReader xml(package);
    bool inType = false;
    bool hasGlob = false;
    QString comment;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("mime-type")) {
                inType = xml.attributes().value(QLatin1String("type")) == QLatin1String(kMimeType);
            } else if (inType && xml.name() == QLatin1String("glob")) {
                hasGlob |= xml.attributes().value(QLatin1String("pattern")) == QLatin1String(kGlob);
            } else if (inType && xml.name() == QLatin1String("comment")
                       && !xml.attributes().hasAttribute(QLatin1String("xml:lang"))) {
                comment = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
            if (inType)
                break;
        }
    }
    return !xml.hasError() && hasGlob ? comment : QString();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    return CheckedFileWriter::writeFile(path, bytes);
}

} // namespace

QString CCollector::programPath()
{
    const QString &overridden = programPathOverride();
    return overridden.isEmpty() ? QCoreApplication::applicationFilePath() : overridden;
}

void CCollector::setProgramPath(const QString &path)
{
    programPathOverride() = path;
}

void CCollector::writeFileAssociation()
{
    const QString dataHome = PlatformFolders::perUserDataFolder();
    const QString command = execCommand(programPath());
    if (dataHome.isEmpty() || command.isEmpty())
        return;
    const QString desktopPath = dataHome + QLatin1String(kDesktopFile);
    const QString packagePath = dataHome + QLatin1String(kMimePackageFile);

    const QByteArray entry = readSmallFile(desktopPath);
    if (packageTypeName(readSmallFile(packagePath)) == QLatin1String(kTypeName)
        && desktopValue(entry, QStringLiteral("MimeType")) == QLatin1String(kMimeType) + QLatin1Char(';')
        && desktopValue(entry, QStringLiteral("Exec")) == command)
        return;

    // Failures are not reported: the program works without the association.
    const bool written = writeWhole(packagePath, mimePackage());
    if (!writeWhole(desktopPath, desktopEntry(command)) && !written)
        return;
    runDesktopDatabaseTool(QStringLiteral("update-mime-database"), dataHome + QStringLiteral("/mime"));
    runDesktopDatabaseTool(QStringLiteral("update-desktop-database"), dataHome + QStringLiteral("/applications"));
}

void CCollector::runDesktopDatabaseTool(const QString &tool, const QString &folder)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return;
    auto *process = new QProcess(this);
    process->setProgram(exe);
    process->setArguments({folder});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    process->start();
}

void CCollector::waitForDesktopDatabaseTools()
{
    for (QProcess *process : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(kToolWaitMs))
            process->kill();
    }
}
