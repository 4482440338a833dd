#pragma once

#include <QString>
#include <QStringList>

class CAppSettings;

// The parts of the program's start that come before and around the main window.
class StartUp
{
public:
    struct Arguments
    {
        QString document;       // absolute path of the document to open; empty for none
        QStringList application; // what the application object is built from
        QStringList handOff;     // what a running instance is handed
    };

    // Only the first argument after the program path can name the document, and only when it
    // ends in ".znt" exactly. It leaves the application's arguments, the rest keep their order.
    // The hand-off carries every argument as given, the document made absolute against
    // currentFolder, because the running instance does not share this start's folder.
    static Arguments parseArguments(const QStringList &raw, const QString &currentFolder);

    // True when folder + "/zntset.cfg" exists.
    static bool settingsFileExists(const QString &folder);

    // The end-user agreement, run only when no settings file exists once the controller is
    // built (it writes one at the first start, so only a failed write brings the dialog up).
    // False when the user did not accept.
    static bool agreementAccepted(CAppSettings *settings, const QString &settingsFolder);
};
