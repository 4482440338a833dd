// The zentari-settings command: reads and changes the settings of zntset.cfg that have no field
// in the preferences (the address settings, the program's registration at the cloud service
// among them), through the program's own settings code, so that the file keeps its layout and
// the cloud token stays encrypted.

#include "CAppSettings.h"
#include "SingleInstance.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

const char kUsage[] =
    "Usage:\n"
    "  zentari-settings get NAME        prints the setting's value (nothing when it is empty)\n"
    "  zentari-settings set NAME VALUE  stores VALUE\n"
    "  zentari-settings set NAME -      stores the first line of standard input, which keeps a\n"
    "                                   secret out of the shell's history\n"
    "  zentari-settings unset NAME      back to the setting's default\n"
    "NAME is an address setting as the README names it, for example address.cloud.appKey\n"
    "(\"address.\" may be left out). Zentari must be closed: it writes zntset.cfg when it ends.\n";

// How long a running instance takes to accept a connection on the local machine.
constexpr int kInstanceProbeMs = 1000;

void say(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

bool zentariRuns()
{
    const QString path = SingleInstance().socketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool runs = probe.waitForConnected(kInstanceProbeMs);
    probe.abort();
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing is shown, but the settings load the style's pictures, which need a GUI
    // application; it must start without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    const bool get = command == QLatin1String("get");
    const bool set = command == QLatin1String("set");
    const bool unset = command == QLatin1String("unset");
    if ((!get && !set && !unset) || args.size() != (set ? 2 : 1))
        return usage();
    QString name = args.takeFirst();
    const QString prefix = QLatin1String(CAppSettings::kAddressKeyPrefix);
    if (name.startsWith(prefix))
        name = name.mid(prefix.size());
    if (name.isEmpty())
        return usage();

    CAppSettings settings;
    const QString file = settings.localDataPath() + QStringLiteral("/zntset.cfg");
    if (!QFile::exists(file)) {
        say(stderr, QStringLiteral("There is no %1 yet: start Zentari once first.").arg(file));
        return 1;
    }
    settings.loadSettings();
    if (get) {
        const QString value = settings.address(name);
        if (!value.isEmpty())
            say(stdout, value);
        return 0;
    }

    QString value;
    if (set) {
        value = args.takeFirst();
        if (value == QLatin1String("-")) {
            QTextStream in(stdin);
            value = in.readLine();
        }
        value = value.trimmed();
    }
    if (zentariRuns()) {
        say(stderr, QStringLiteral("Zentari is running: close it first, or it writes its own settings over the "
                                   "change when it ends."));
        return 1;
    }
    settings.setAddress(name, unset ? CAppSettings::defaultAddress(name) : value);
    if (!settings.saveSettings()) {
        say(stderr, QStringLiteral("%1 could not be written.").arg(file));
        return 1;
    }
    return 0;
}
