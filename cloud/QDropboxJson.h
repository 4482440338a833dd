#pragma once

#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// One answer of the cloud service read as a flat table: one entry per key of the top level,
// each keeping its value's raw text (escapes as they stand, nothing unescaped) with a type
// tag, except a nested object, which becomes a nested QDropboxJson. An array text is read as
// the object {"_anonArray": <array>}.
//
// Type tags: J nested object, S string (quotes kept), N number that fits a signed 32-bit
// integer, U one that fits an unsigned 32-bit integer only, B true or false, A array (the text
// from "[" to its first "]" outside a string: arrays do not nest), F any other number, ? the
// rest (null, an empty value).
//
// The reader is lenient and does not validate, but between a quotation mark and the next one
// (a backslash taking the character after it along) everything is text, in keys and values,
// so names holding braces, brackets, commas or colons read whole. Objects nested deeper than
// kMaxDepth make the answer not valid.
class QDropboxJson : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxDepth = 512;

    struct Entry
    {
        QChar type;
        QString value;                       // every tag but J
        std::unique_ptr<QDropboxJson> object; // tag J
    };

    explicit QDropboxJson(QObject *parent = nullptr);
    explicit QDropboxJson(const QString &text, QObject *parent = nullptr);
    ~QDropboxJson() override;

    // Clears, then reads text; sets the validity.
    void parse(const QString &text);
    // Releases every entry; validity and arrayWrapped stay as they are.
    void clear();
    bool isValid() const { return valid; }

    // Each reader gives its default for a missing key, and without force for an entry of
    // another tag than its own; with force it converts the entry's text whatever its tag.
    qint64 readInt(const QString &key, bool force = false) const;        // N; signed 32-bit; 0
    quint64 readUInt(const QString &key, bool force = false) const;      // U; unsigned 64-bit; 0
    QString readString(const QString &key, bool force = false) const;    // S; without quotes; ""
    bool readBool(const QString &key, bool force = false) const;         // B; not "false"; false
    QDateTime readTimestamp(const QString &key, bool force = false) const; // S; no zone; null
    QStringList readArray(const QString &key, bool force = false) const; // A; element texts
    // The elements of a wrapped array, or an empty list.
    QStringList readArray() const;

    // The table as JSON text in key order, stored texts as read; empty without entries.
    QString toText() const;

    // The tag of the entry under key, or a null QChar when there is none.
    QChar entryType(const QString &key) const;

private:
    struct Scan;
    void read(const QString &text, const Scan &scan, int begin, int end, int depth);
    void appendText(QString &out) const;
    void store(const QString &key, const QString &value);
    const Entry *find(const QString &key, QChar wanted, bool force) const;

    bool valid = false;
    // std::map orders QString keys by their UTF-16 units, as the text form wants.
    std::map<QString, Entry> entries;
    bool arrayWrapped = false;
};
