/*
 * Derives the paths of a new collection and finds the first obstacle to creating it. The
 * constructor does all the checking, including a brief write to the disk, and stores the outcome
 * for the getters. The static functions need no object: one proposes a free name beforehand,
 * another turns a problem into text afterwards.
 */
#include "NewCollectionCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A dangling link counts as taken too: writing through it would create its target.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const QString kSuffix = QStringLiteral(".znt");

} // namespace

QString NewCollectionCheck::asFolder(const QString &folder)
{
    // An empty folder becomes "/", the root.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString NewCollectionCheck::proposeFileName(const QString &folder, const QString &base)
{
    const QString f = asFolder(folder);
    if (!taken(f + base + kSuffix))
        return base;
    const int limit = 1000000;
    // If "Coins.znt" and "Coins1" are taken, the answer is "Coins2".
    for (int n = 1; n < limit; ++n) {
        const QString name = base + QString::number(n);
        if (!taken(f + name + kSuffix) && !taken(f + name))
            return name;
    }
    // Returned untested once 999999 numbers are taken; the constructor checks the place again
    // anyway.
    return base + QString::number(limit);
}

NewCollectionCheck::NewCollectionCheck(const QString &folder, const QString &fileName,
                                       const QString &collectionName)
{
    // Word characters of any script (letters, digits, marks, "_"), nothing else.
    static const QRegularExpression nonWord(QStringLiteral("[^\\w]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // The name must survive the cleaning unchanged: "My-Coins" would become "MyCoins" and is
    // refused. This also keeps "/" and "." out of the paths built below.
    if (fileName.isEmpty() || QString(fileName).remove(nonWord) != fileName) {
        m_problem = BadFileName;
        return;
    }
    const QString c = asFolder(folder) + fileName + kSuffix;
    const QString p = c + QLatin1Char('/') + fileName + kSuffix;
    const QString i = c + QLatin1Char('/') + fileName;

    // Only spaces are discounted, so a name made of them alone is refused.
    if (QString(collectionName).remove(QLatin1Char(' ')).isEmpty()) {
        m_problem = BadCollectionName;
        return;
    }
    if (taken(c) || taken(p) || taken(i)) {
        m_problem = AlreadyExists;
        return;
    }
    // NewOnly: never truncate something that appeared since the check above.
    QFile probe(c);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_problem = NotWritable;
        return;
    }
    probe.close();
    // The probe has the path the collection folder needs, so it must go.
    if (!probe.remove()) {
        m_problem = NotWritable;
        return;
    }
    m_documentPath = p;
    m_collectionFolder = c + QLatin1Char('/');
}

// None gives an empty list.
QStringList NewCollectionCheck::messageLines(Problem problem)
{
    const QString another = QStringLiteral("Use another file name!");
    switch (problem) {
    case BadFileName:
        return {QStringLiteral("Wrong database file name!")};
    case BadCollectionName:
        return {QStringLiteral("Wrong collection name!")};
    case AlreadyExists:
        return {QStringLiteral("Files or folders for new collection already exists!"), another};
    case NotWritable:
        return {QStringLiteral("Bad DB name or destination folder is write-protected!"), another};
    case None:
        break;
    }
    return {};
}
