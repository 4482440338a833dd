#include "Translation.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTextStream>

namespace {

QList<QPair<QString, QString>> &translationTable()
{
    static QList<QPair<QString, QString>> table;
    return table;
}

} // namespace

void loadLanguageFile(const QString &path)
{
    translationTable().clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    in.setCodec("UTF-16");
    while (!in.atEnd()) {
        const QString line = in.readLine(4096);
        if (line.isNull())
            continue;
        const QStringList parts = line.split(QStringLiteral("##"));
        if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
            translationTable().append(qMakePair(parts[0], parts[1]));
    }
}

QString translateText(const QString &text)
{
    for (const auto &pair : translationTable()) {
        if (pair.first == text)
            return pair.second;
    }
    return text;
}
