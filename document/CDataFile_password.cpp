#include "CDataFile.h"

#include "CAppSettings.h"

namespace {

// The password is stored scrambled under itself, so unscrambling with the entered text
// gives the entered text back exactly when it is the password.
bool matchesScrambled(const QString &entered, const QString &scrambled)
{
    QString plain = scrambled;
    CAppSettings::unscrambleText(plain, entered);
    return !plain.isEmpty() && plain == QString::fromLatin1(CAppSettings::scrambleBytes(entered));
}

} // namespace

void CDataFile::setPassword(const QString &text)
{
    if (isEmpty())
        return;
    if (text.isEmpty()) {
        doc.accessMode = 0;
        doc.password = QString("");
        return;
    }
    QString scrambled = text;
    CAppSettings::scrambleText(scrambled, text);
    doc.accessMode = 1;
    doc.password = scrambled;
}

bool CDataFile::checkPassword(const QString &entered, const QString &stored) const
{
    if (stored.isEmpty()) {
        if (doc.accessMode == 0 || doc.password.isEmpty())
            return true;
        if (entered.isEmpty())
            return false;
        return matchesScrambled(entered, doc.password);
    }
    if (entered.isEmpty())
        return false;
    return matchesScrambled(entered, stored);
}
