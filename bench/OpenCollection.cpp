// Writes the collections the start-up benchmark opens (bench/open_collection.sh), through the
// program's own structure builder, record setters and writer: the built-in stamp structure
// with three more fields (31), every item filled as a collector fills one, no pictures.
//
//   zt_bench_collection collection <file.znt> <items> [columns shown]
//   zt_bench_collection prime
//
// "prime" writes the settings file of the home the environment names (XDG_DATA_HOME), so a
// start there is not a first start: no agreement, no preferences, no sample copies.
#include "OpenCollection.h"

#include "CAppSettings.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args.at(1) == QLatin1String("prime")) {
        CAppSettings settings;
        settings.loadSettings();
        if (!settings.saveSettings()) {
            err << "cannot write the settings file in " << settings.localDataPath() << "\n";
            return 1;
        }
        return 0;
    }
    bool ok = false;
    const int items = args.value(3).toInt(&ok);
    bool columnsOk = true;
    const int columns = args.size() > 4 ? args.at(4).toInt(&columnsOk) : 0;
    if (args.size() < 4 || args.size() > 5 || args.at(1) != QLatin1String("collection") || !ok || items < 0
        || !columnsOk || columns < 0) {
        err << "usage: zt_bench_collection collection <file.znt> <items> [columns shown]\n"
               "       zt_bench_collection prime\n";
        return 2;
    }
    QString error;
    if (!OpenCollection::writeCollection(args.at(2), items, &error, columns)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
