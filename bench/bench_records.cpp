// Builds, copies, looks up and clears a large collection and prints the time of each step.
#include "CDataFile.h"
#include "ZtTestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using D = CDataFile;

int main(int argc, char **argv)
{
    // Each time printed below covers just the step before it, since restart() returns the elapsed
    // time and starts again from zero.
    ZtTestEnvironment env;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = 100000;

    D d(nullptr, nullptr);
    const QList<int> types{D::FT_STRING, D::FT_NUMBER, D::FT_DATE, D::FT_TAGS, D::FT_TEXT,
                           D::FT_CATEGORY, D::FT_RATING, D::FT_FORMULA, D::FT_LOCATION, D::FT_ICON};
    for (int i = 0; i < types.size(); ++i) {
        D::sheaderdata h;
        h.type = types.at(i);
        h.key = QStringLiteral("f%1").arg(i);
        d.doc.docHeader.append(h);
    }

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        // Field 0 alone gets a text of its own; the other nine stay as initRecordFields left them.
        r->setStringValue(0, QStringLiteral("Item %1").arg(i), D::FT_STRING);
        d.doc.records.append(r);
    }
    out << "build " << count << " records of " << types.size() << " fields: " << t.restart() << " ms\n";

    // The copies go into the list they are read from, so the bound has to be the fixed count and
    // not the list's size, which grows with each turn. Record i's copy lands at i + count, and the
    // list ends at 200000.
    for (int i = 0; i < count; ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        d.copyRecordValues(d.doc.records.at(i), r, nullptr);
        d.doc.records.append(r);
    }
    out << "copy " << count << " records: " << t.restart() << " ms\n";

    d.updateDocumentState();
    out << "rebuild lookup indexes: " << t.restart() << " ms\n";

    // Printing the sum keeps the lookups from being optimised away. If each lookup gives back its
    // own i, it is 19999900000, too large for 32 bits.
    qint64 sum = 0;
    for (int i = 0; i < 2 * count; ++i)
        sum += d.recordIndexById(d.doc.records.at(i)->id);
    out << "look up all " << 2 * count << " item ids: " << t.restart() << " ms (" << sum << ")\n";

    d.clear();
    out << "clear: " << t.restart() << " ms\n";
    return 0;
}
