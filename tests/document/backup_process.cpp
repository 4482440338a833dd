// Another running copy of the program, as far as backups go: it backs up a collection file into
// a folder and ends. The backup tests start it while a backup of their own is under way.
// Arguments: the collection file and the folder. Exit code 0 when the backup was made without a
// message; a message goes to standard error and gives exit code 1.
#include "CDataFile.h"
#include "ModalSeam.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    bool told = false;
    ModalSeam::install([&told](const ModalSeam::Request &r) {
        told = true;
        std::fprintf(stderr, "%s|%s\n", qPrintable(r.title), qPrintable(r.text));
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        return a;
    });
    CDataFile doc(nullptr, nullptr);
    const bool made = doc.backupToFolder(arguments.at(1), arguments.at(2));
    return made && !told ? 0 : 1;
}
