/*
 * Puts the missing-pictures warning to the user as a question and takes only answer 0 as consent;
 * a zero or negative count passes without asking.
 */
#include "BackupWithoutPictures.h"

#include "CDataFile.h"
#include "InfoBoxes.h"
#include "Translation.h"

#include <QString>

bool confirmBackupWithoutPictures(int items, const QString &folder, CAppSettings *settings, QWidget *parent)
{
    if (items <= 0)
        return true;
    const QString text = CDataFile::missingPicturesText(folder, items) + QLatin1Char('\n')
        + translateText(QStringLiteral("Would you like to back up the collection without its pictures?"));
    return askQuestion(translateText(QStringLiteral("Warning")), text, settings, parent) == 0;
}
