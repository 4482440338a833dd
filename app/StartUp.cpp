/*
 * Prepares the start: splits the command line between document, application and running instance,
 * and shows the agreement only when the settings file is absent.
 */
#include "StartUp.h"

#include "CEulaDlg.h"
#include "ModalSeam.h"

#include <QDir>
#include <QFileInfo>

namespace {
const char kStartUpDocumentSuffix[] = ".znt";
const char kSettingsFileName[] = "/zntset.cfg";
} // namespace

StartUp::Arguments StartUp::parseArguments(const QStringList &raw, const QString &currentFolder)
{
    Arguments a;
    a.application = raw;
    a.handOff = raw;
    if (raw.size() >= 2 && raw.at(1).endsWith(QLatin1String(kStartUpDocumentSuffix), Qt::CaseSensitive)) {
        // Started in /work, "notes/../a.znt" becomes "/work/a.znt"; an absolute path ignores the
        // folder.
        a.document = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(raw.at(1)));
        a.application.removeAt(1);
        a.handOff[1] = a.document;
    }
    return a;
}

bool StartUp::settingsFileExists(const QString &folder)
{
    return QFileInfo::exists(folder + QLatin1String(kSettingsFileName));
}

bool StartUp::agreementAccepted(CAppSettings *settings, const QString &settingsFolder)
{
    if (settingsFileExists(settingsFolder))
        return true;
    CEulaDlg dialog(settings, nullptr);
    ModalSeam::exec(&dialog, QStringLiteral("eula"), dialog.windowTitle());
    // The answer comes from the dialog's own result field, 0 for accepted, not from the value exec
    // returns.
    return dialog.result == 0;
}
