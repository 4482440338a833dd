// Writes the picture collection of the thumbnail benchmark (bench/open_pictures.sh): the
// start-up benchmark's stamp collection whose items each hold generated JPEG pictures, shown in
// the card view at the open, its thumbnail cache empty.
//
//   zt_bench_pictures <file.znt> <items> [pictures per item = 2] [width = 600] [height = 400]
#include "PictureCollection.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The document's reader writes a line a record to the debug stream.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false"));
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool ok = args.size() >= 3 && args.size() <= 6;
    const auto number = [&](int at, int fallback) {
        if (at >= args.size())
            return fallback;
        bool isNumber = false;
        const int n = args.at(at).toInt(&isNumber);
        ok = ok && isNumber && n > 0;
        return n;
    };
    const int items = number(2, 0);
    const int perItem = number(3, 2);
    const QSize size(number(4, 600), number(5, 400));
    if (!ok) {
        err << "usage: zt_bench_pictures <file.znt> <items> [pictures per item] [width] [height]\n";
        return 2;
    }
    QString error;
    if (!PictureCollection::writeCollection(QFileInfo(args.at(1)).absoluteFilePath(), items, perItem, size, true,
                                            &error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
