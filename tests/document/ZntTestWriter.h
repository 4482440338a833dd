/*
 * Puts a collection file together in memory, piece by piece, through one big-endian QDataStream.
 * The version given at construction decides which optional parts the methods write, so the same
 * calls can give an older or a newer layout. Bytes come out in the order of the calls: the caller
 * has to follow the file's order and keep the counts it passes in step with what it then writes,
 * as nothing here checks either. The nested structs only carry values, with defaults for what a
 * test leaves unset.
 */
#pragma once

// A small writer of collection files of any version, written from the file layout alone
// (not from the program's writer), so that reading old files is checked against an
// independent description of them.

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

class ZntTestWriter
{
public:
    struct Head
    {
        QString name = QStringLiteral("Old stamps");
        QString cfuid = QStringLiteral("cf-1");
        int accessMode = 0;
        QString password;
        int docType = 3;
        // Written as given, like fieldCount: neither is worked out from the records or fields that
        // follow.
        int recordCount = 0;
        QImage picture;
        int fieldCount = 0;
        QStringList statSettings;
        QStringList cardSettings;
        QList<QByteArray> cardTemplates;
        QMap<QString, QString> props;
        QStringList layouts;
        quint32 currentLayout = 0;
        quint8 thumbSize = 1;
        QString statVersion;
        QSize imageSize;
        bool flag = false;
    };

    struct Field
    {
        int type = 3;
        QString caption;
        QString key;
        QString label;
        QStringList values;
        // ints[i] holds slot i + 5: the 80 at index 11 is slot [16], and the second 100, at index
        // 13, is slot [18].
        int ints[17] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 100, 0, 0, 0}; // [5]..[21]
        QString extraText;
        QMap<QString, QString> props;
        qint8 align = 0;
    };

    struct Condition
    {
        int logic = 0;
        int op = 0;
        int field = 0;
        bool caseSensitive = false;
        QString value;
        // Only one level reaches the file: filters() leaves out the subs of a sub-condition.
        QList<Condition> subs;
    };

    explicit ZntTestWriter(int version) : m_version(version), m_s(&m_bytes, QIODevice::WriteOnly)
    {
        // Version 12 is Qt_4_6. It has to be set before the first write, because the encoding of
        // dates, images and icons depends on it.
        m_s.setVersion(12);
        m_s.setByteOrder(QDataStream::BigEndian);
    }

    QByteArray bytes() const { return m_bytes; }
    QDataStream &raw() { return m_s; }
    int version() const { return m_version; }

    // The magic as a C string: 32-bit length counting the zero byte, the bytes, the zero.
    void magic(const QByteArray &text = QByteArrayLiteral("ZentariVellomanquistFile->"))
    {
        // The default text has 26 bytes, so the length written is 27 and the whole magic takes 31
        // bytes.
        m_s << quint32(text.size() + 1);
        m_s.writeRawData(text.constData(), text.size());
        m_s << quint8(0);
    }

    void versionNumber() { m_s << qint32(m_version); }

    void head(const Head &h)
    {
        magic();
        versionNumber();
        m_s << h.name << h.cfuid << qint32(h.accessMode) << h.password << qint32(h.docType)
            << qint32(h.recordCount) << h.picture << qint32(h.fieldCount);
        // From here on each part exists only from its version up: a version 530 head ends with
        // currentLayout.
        if (m_version >= 520)
            strings(h.statSettings);
        if (m_version >= 521)
            strings(h.cardSettings);
        if (m_version >= 528) {
            m_s << quint32(h.cardTemplates.size());
            for (const QByteArray &b : h.cardTemplates)
                m_s << b;
        }
        if (m_version >= 529)
            map(h.props);
        if (m_version >= 530) {
            strings(h.layouts);
            m_s << h.currentLayout;
        }
        if (m_version >= 531)
            m_s << h.thumbSize;
        if (m_version >= 533)
            m_s << h.statVersion;
        // A QSize left unset is -1 by -1 and is written as those two numbers.
        if (m_version >= 535)
            m_s << qint32(h.imageSize.width()) << qint32(h.imageSize.height()) << quint8(h.flag ? 1 : 0);
    }

    void field(const Field &f)
    {
        m_s << qint32(f.type) << f.caption << f.key << f.label;
        strings(f.values);
        // These 13 numbers are in every version; version 515 adds the next two and so writes 15 of
        // the 17.
        for (int i = 0; i < 13; ++i) // [5]..[17]
            m_s << qint32(f.ints[i]);
        if (m_version >= 514)
            m_s << qint32(f.ints[13]) << qint32(f.ints[14]);
        if (m_version >= 516)
            m_s << qint32(f.ints[15]);
        if (m_version >= 518)
            m_s << qint32(f.ints[16]) << f.extraText;
        if (m_version >= 534)
            map(f.props);
        if (m_version >= 535)
            m_s << f.align;
    }

    void forms(const QList<QPair<QString, QIcon>> &pages)
    {
        m_s << qint32(pages.size());
        for (const auto &p : pages)
            m_s << p.first << p.second;
    }

    // The two numbers are independent and may differ; neither is compared with Head::recordCount.
    void recordCount(int count, int slotCount)
    {
        m_s << qint32(count) << qint32(slotCount);
    }

    // Values of one record, in field order.
    void recordHead(const QDateTime &when, quint64 uid)
    {
        // Before 531 a record has no head: the call writes nothing and the record begins with its
        // first value.
        if (m_version >= 531)
            m_s << when << uid;
    }
    void number(double v) { m_s << v; }
    void integer(int v) { m_s << qint32(v); }
    void text(const QString &v) { m_s << v; }
    void images(const QList<QPair<int, QString>> &list)
    {
        m_s << qint32(list.size());
        for (const auto &img : list) {
            m_s << qint32(img.first);
            // Before 534 only the number is written and the string of the pair is dropped.
            if (m_version >= 534)
                m_s << img.second;
        }
    }
    void tags(const QList<int> &ids)
    {
        m_s << qint32(ids.size());
        for (int id : ids)
            m_s << qint32(id);
    }
    void icon(int value, qint64 uid) { m_s << qint32(value) << uid; }
    void authors(const QStringList &names)
    {
        m_s << qint32(names.size());
        for (const QString &n : names)
            m_s << n;
    }
    void formula(double value, const QString &text, const QString &script, int aux, const QString &auxText)
    {
        m_s << value << text << script << qint32(aux) << auxText;
    }
    void location(double latitude, double longitude) { m_s << latitude << longitude; }

    void filters(const QList<QPair<QString, QList<Condition>>> &list)
    {
        // Older files have no filter section at all, not even a count of zero.
        if (m_version < 512)
            return;
        m_s << qint32(list.size());
        for (const auto &f : list) {
            m_s << f.first << qint32(f.second.size());
            for (const Condition &c : f.second) {
                condition(c);
                // One condition with two subs gives: condition, 2, sub, 0, sub, 0. The closing
                // zeros give the subs the same form as their parent, a condition followed by a
                // count.
                m_s << qint32(c.subs.size());
                for (const Condition &s : c.subs) {
                    condition(s);
                    m_s << qint32(0);
                }
            }
        }
    }

    void tail(int rowHeight, const QString &curTempl, int numberMode, int currencyPosition,
              const QString &currencySymbol, const QString &dateFormat, int sortState, int viewAction)
    {
        if (m_version >= 513)
            m_s << qint32(rowHeight) << curTempl;
        if (m_version >= 515)
            m_s << qint32(numberMode) << qint32(currencyPosition) << currencySymbol;
        // The parts don't follow the order of their versions: dateFormat (519) stands before the
        // two numbers of 516, so a version 517 file goes from currencySymbol straight to
        // sortState.
        if (m_version >= 519)
            m_s << dateFormat;
        if (m_version >= 516)
            m_s << qint32(sortState) << qint32(viewAction);
    }

private:
    void strings(const QStringList &list)
    {
        m_s << quint32(list.size());
        for (const QString &s : list)
            m_s << s;
    }
    // Entries from the last key to the first.
    void map(const QMap<QString, QString> &m)
    {
        m_s << quint32(m.size());
        // Steps back before reading, so the end itself is never read. Keys "a" and "b" give 2,
        // "b", "a"; an empty map gives just the count 0.
        for (auto it = m.constEnd(); it != m.constBegin();) {
            --it;
            m_s << it.key() << it.value();
        }
    }
    void condition(const Condition &c)
    {
        // The case flag is stored inverted: 0 for a case-sensitive condition, 1 for one that
        // ignores case.
        m_s << qint32(c.logic) << qint32(c.op) << qint32(c.field) << qint32(c.caseSensitive ? 0 : 1) << c.value;
    }

    int m_version;
    // Has to stay declared before m_s, which is built on its address and writes into it.
    QByteArray m_bytes;
    QDataStream m_s;
};
