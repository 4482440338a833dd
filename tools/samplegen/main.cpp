/*
 * Clears any earlier output folder, then hands both command-line folders to writeStampSample and
 * reports through the exit code: 2 for wrong arguments, 1 for a failed removal or write.
 */
#include "StampSample.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The program's own name counts as the first argument.
    if (args.size() != 3) {
        err << "usage: zt_make_sample <program image folder> <samples folder>\n";
        return 2;
    }
    // A rerun starts from nothing, so the image ids are the same every time.
    QDir target(args.at(2) + QLatin1Char('/') + QLatin1String(kStampSampleName) + QStringLiteral(".znt"));
    if (target.exists() && !target.removeRecursively()) {
        err << "cannot remove " << target.path() << "\n";
        return 1;
    }
    QString error;
    if (!writeStampSample(args.at(1), args.at(2), &error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
