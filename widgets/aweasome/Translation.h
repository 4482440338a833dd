#pragma once

#include <QString>
#include <QVector>

// The process-wide translation table: every text the program shows is written in
// English and passed through translateText when it is built. GUI thread only.

struct TranslationPair
{
    QString english;     // never empty
    QString translation; // never empty
};

// Replaces the table with the pairs of a UTF-16 language file (a byte-order mark
// picks the byte order, little-endian without one). Lines are "english##translation";
// any other line is skipped. A file that cannot be opened leaves the table empty.
void loadLanguageFile(const QString &path);

// The translation of the first pair whose English text equals text exactly,
// otherwise text itself.
QString translateText(const QString &text);

// translateText of a fixed Latin-1 text, the short form the dialogs use.
inline QString tr_(const char *english)
{
    return translateText(QString::fromLatin1(english));
}

// The English text of the first pair whose translation equals text exactly,
// otherwise text itself.
QString untranslateText(const QString &text);

// The pairs in file order, as loaded by the last loadLanguageFile.
const QVector<TranslationPair> &translationTable();
