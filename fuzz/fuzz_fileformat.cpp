// libFuzzer target: every input is a collection file given to CDataFile::load (full and
// light instances, records read on one thread and on several) and to readDocumentHeader.
// Any crash, hang or runaway allocation is a fault; a refused file is the expected outcome
// for almost every input.
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "FuzzApplication.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Context
{
    QTemporaryDir dir;
    CStorage store{nullptr, CStorage::sImageSettings()};
    CDataFile doc{&store, nullptr};
    CDataFile light{nullptr, nullptr, true};
};

Context *context()
{
    static Context *c = nullptr;
    if (!c) {
        startFuzzApplication<QGuiApplication>("fuzz_fileformat");
        c = new Context;
    }
    return c;
}

int loadInto(CDataFile &d, const QByteArray &bytes, const QString &folder)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    return d.load(s, folder, folder + "f.znt", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Context *c = context();
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString folder = c->dir.path() + "/";
    loadInto(c->doc, bytes, folder);
    // The same bytes with the records handed to several threads, however few they are.
    const int minRecords = CDataFile::parallelReadMinRecords;
    CDataFile::parallelReadMinRecords = 1;
    loadInto(c->doc, bytes, folder);
    CDataFile::parallelReadMinRecords = minRecords;
    loadInto(c->light, bytes, folder);
    CDocHeadInfo info;
    readDocumentHeader(folder + "f.znt", &info, QString(), &bytes);
    return 0;
}
