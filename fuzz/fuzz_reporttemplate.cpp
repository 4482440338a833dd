// libFuzzer target: every input is a report template file given to CReportPE::load, against a
// collection with a few fields so that field keys find captions. Any crash, hang or runaway
// allocation is a fault; a refused file (-1) is the expected outcome for almost every input.
// An accepted one is also written back, which walks every page and element that was read.
#include "CDataFile.h"
#include "CReportPE.h"
#include "FuzzApplication.h"

#include <QApplication>
#include <QBuffer>

#include <cstdint>

namespace {

struct Context
{
    CDataFile doc{nullptr, nullptr, true};
    CReportPE view{&doc, nullptr};

    Context()
    {
        for (int i = 0; i < 4; ++i) {
            CDataFile::sheaderdata field;
            field.type = i;
            field.key = QStringLiteral("f%1").arg(i);
            field.caption = QStringLiteral("Field %1").arg(i);
            doc.doc.docHeader.append(field);
        }
        doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    }
};

Context *context()
{
    static Context *c = nullptr;
    if (!c) {
        startFuzzApplication<QApplication>("fuzz_reporttemplate");
        c = new Context;
    }
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Context *c = context();
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QDataStream in(bytes);
    if (c->view.load(in) == 0) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QDataStream s(&out);
        c->view.save(s);
    }
    return 0;
}
