#include "Translation.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// A longer line is read as several lines of at most this many characters.
constexpr qint64 kMaxLineLength = 4096;
const QString kSeparator = QStringLiteral("##");

struct TranslationState
{
    QVector<TranslationPair> translationTable;
    // Text -> index of its first pair in file order, so lookups keep the first-match
    // rule without scanning the table.
    QHash<QString, int> byEnglish;
    QHash<QString, int> byTranslation;

    void clear()
    {
        translationTable.clear();
        byEnglish.clear();
        byTranslation.clear();
    }

    void append(const QString &english, const QString &translation)
    {
        const int index = translationTable.size();
        translationTable.append({english, translation});
        if (!byEnglish.contains(english))
            byEnglish.insert(english, index);
        if (!byTranslation.contains(translation))
            byTranslation.insert(translation, index);
    }
};

TranslationState &state()
{
    static TranslationState s;
    return s;
}

// The byte-order mark decides; without one the file is little-endian whatever the host.
const char *codecFor(QFile &file)
{
    const QByteArray head = file.peek(2);
    if (head.size() == 2 && uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF)
        return "UTF-16BE";
    return "UTF-16LE";
}

} // namespace

void loadLanguageFile(const QString &path)
{
    TranslationState &s = state();
    s.clear();

    // Opened without QIODevice::Text: line ends are handled by the text stream after
    // decoding, never as bytes inside a UTF-16 code unit.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;

    QTextStream in(&file);
    in.setCodec(codecFor(file)); // the LE/BE codecs drop a leading mark of their own order
    do {
        const QString line = in.readLine(kMaxLineLength);
        if (line.isNull())
            continue;
        const QStringList parts = line.split(kSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        s.append(parts[0], parts[1]);
    } while (!in.atEnd());
    file.close();
}

QString translateText(const QString &text)
{
    const TranslationState &s = state();
    const auto it = s.byEnglish.constFind(text);
    return it == s.byEnglish.cend() ? text : s.translationTable.at(it.value()).translation;
}

QString untranslateText(const QString &text)
{
    const TranslationState &s = state();
    const auto it = s.byTranslation.constFind(text);
    return it == s.byTranslation.cend() ? text : s.translationTable.at(it.value()).english;
}

const QVector<TranslationPair> &translationTable()
{
    return state().translationTable;
}
