// libFuzzer target: every input, read as UTF-8, goes to both JSON readers of the cloud answers.
// Any crash, hang, runaway recursion or allocation is a fault; malformed text is expected to be
// refused or read leniently. The flat object's own text form is read once more, and each array
// element as an object of its own, as a folder listing's entries are.
#include "JsonParse.h"
#include "QDropboxJson.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    bool success = false;
    const QVariant value = jsonParse(text, success);
    (void)value.toMap();

    QDropboxJson json(text);
    const QString form = json.toText();
    QDropboxJson again(form);
    (void)again.isValid();
    const QStringList elements = json.readArray();
    for (const QString &element : elements) {
        QDropboxJson entry(element);
        (void)entry.readString(QStringLiteral("path_display"));
        (void)entry.readTimestamp(QStringLiteral("client_modified"), true);
        (void)entry.readUInt(QStringLiteral("size"), true);
    }
    return 0;
}
