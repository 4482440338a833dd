#pragma once

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

// Starts the application object of a fuzz target once, offscreen, with a home folder of its
// own and Qt's warnings silenced: nearly every input is refused, and each refusal would log.
template <class Application>
void startFuzzApplication(const char *name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(QDir::tempPath() + "/zt-fuzz-home"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    static int argc = 1;
    static QByteArray storedName(name);
    static char *argv[] = {storedName.data(), nullptr};
    new Application(argc, argv);
}
