#include <QtTest>

#include "CZntStringPool.h"
#include "ZtTestEnvironment.h"

#include <QRandomGenerator>

#include <vector>

namespace {

using Pool = CZntStringPool;

// A text as it lies in a stream: big-endian UTF-16 code units.
QByteArray units(const QString &text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        out[2 * i] = char(u >> 8);
        out[2 * i + 1] = char(u & 0xFF);
    }
    return out;
}

// Each call reads from bytes of its own, as records in different places of a stream would.
QString take(Pool &pool, int slot, const QString &text)
{
    const QByteArray bytes = units(text);
    return pool.take(slot, reinterpret_cast<const uchar *>(bytes.constData()), text.size());
}

bool shared(const QString &a, const QString &b)
{
    return a.constData() == b.constData();
}

// A text of `n` units built from `seed`, different for every seed.
QString numbered(int n, int seed)
{
    QString s = QStringLiteral("t%1-").arg(seed);
    while (s.size() < n)
        s += QChar(ushort(0x41 + (s.size() * 31 + seed) % 26));
    s.truncate(n);
    return s;
}

} // namespace

class TestStringPool : public QObject
{
    Q_OBJECT
private slots:
    void equalTextsShareOneBuffer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pooled");
        QTest::newRow("one unit") << QString("x") << true;
        QTest::newRow("word") << QString("Philately") << true;
        QTest::newRow("accented") << QString::fromUtf8("Grüße aus Köln") << true;
        QTest::newRow("surrogate pairs") << QString::fromUtf8("𝄞𝄢 🎻 𠀋") << true;
        QTest::newRow("a lone high surrogate") << QString(QChar(0xD834)) << true;
        QTest::newRow("nul unit inside") << QString::fromUtf16(u"a\0b", 3) << true;
        QTest::newRow("longest pooled") << numbered(Pool::kMaxPooledUnits, 1) << true;
        QTest::newRow("a unit too long") << numbered(Pool::kMaxPooledUnits + 1, 2) << false;
        QTest::newRow("much too long") << numbered(20000, 3) << false;
    }
    void equalTextsShareOneBuffer()
    {
        QFETCH(QString, text);
        QFETCH(bool, pooled);
        Pool pool;
        const QString first = take(pool, 4, text);
        const QString second = take(pool, 4, text);
        const QString third = take(pool, 4, text);
        QCOMPARE(first, text);
        QCOMPARE(second, text);
        QCOMPARE(third, text);
        QVERIFY(!first.isNull());
        QCOMPARE(shared(first, second), pooled);
        QCOMPARE(shared(first, third), pooled);
        QCOMPARE(pool.hits(4), pooled ? 2u : 0u);
        // Texts that only begin alike are not taken for one another.
        if (text.size() > 1) {
            const QString shorter = take(pool, 4, text.left(text.size() - 1));
            QCOMPARE(shorter, text.left(text.size() - 1));
            QVERIFY(!shared(shorter, first));
        }
        // The copies stay values of their own.
        QString changed = second;
        changed[0] = QChar('#');
        QCOMPARE(first, text);
        QCOMPARE(take(pool, 4, text), text);
    }

    // A slot stands for one field: what another field repeats says nothing of this one.
    void slotsShareTextsButCountTheirOwnLookups()
    {
        // One country in two fields is held once; each field's lookups are its own.
        Pool pool;
        const QString inFirst = take(pool, 0, "Germany");
        const QString inSecond = take(pool, 1, "Germany");
        QCOMPARE(inSecond, QString("Germany"));
        QVERIFY(shared(inFirst, inSecond));
        QCOMPARE(pool.hits(0), 0u);
        QCOMPARE(pool.hits(1), 1u);
        QVERIFY(shared(inSecond, take(pool, 1, "Germany")));
        QCOMPARE(pool.hits(1), 2u);
        QCOMPARE(pool.hits(0), 0u);
    }

    // A field of unique values (titles, say) is looked up only for its trial; one that
    // repeats (a country) is looked up for good.
    void lookingUpPaysOrStops_data()
    {
        QTest::addColumn<int>("repeatEvery"); // one text in this many is a repeat; 0 for none
        QTest::addColumn<bool>("lookingUp");
        QTest::newRow("all unique") << 0 << false;
        QTest::newRow("all the same") << 1 << true;
        QTest::newRow("one in 2 repeats") << 2 << true;
        QTest::newRow("one in 7 repeats") << 7 << true;
        QTest::newRow("one in 9 repeats") << 9 << false;
        QTest::newRow("one in 30 repeats") << 30 << false;
    }
    void lookingUpPaysOrStops()
    {
        QFETCH(int, repeatEvery);
        QFETCH(bool, lookingUp);
        Pool pool;
        const int slot = 3;
        const int takes = 4 * int(Pool::kTrialLookups);
        for (int i = 0; i < takes; ++i) {
            const bool repeat = repeatEvery > 0 && i % repeatEvery == 0;
            const QString text = repeat ? QStringLiteral("Sweden") : numbered(12, i);
            QCOMPARE(take(pool, slot, text), text);
            // However it ends, the trial runs its whole length.
            if (i + 1 < int(Pool::kTrialLookups))
                QVERIFY(pool.lookingUp(slot));
        }
        QCOMPARE(pool.lookingUp(slot), lookingUp);
        // A slot no longer looked up hands out new strings, still right.
        const QString a = take(pool, slot, "Sweden");
        const QString b = take(pool, slot, "Sweden");
        QCOMPARE(a, QString("Sweden"));
        QCOMPARE(b, QString("Sweden"));
        QCOMPARE(shared(a, b), lookingUp);
        // Other slots are judged on their own.
        QVERIFY(pool.lookingUp(slot + 1));
        QVERIFY(pool.lookingUp(0));
    }

    void uniqueSlotBesideRepeatingSlot()
    {
        Pool pool;
        const QStringList countries{"Norway", "Chile", "Japan", "Kenya"};
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(take(pool, 0, numbered(20, i)), numbered(20, i));
            QCOMPARE(take(pool, 1, countries.at(i % 4)), countries.at(i % 4));
        }
        QVERIFY(!pool.lookingUp(0));
        QVERIFY(pool.lookingUp(1));
        QCOMPARE(pool.hits(1), 5000u - 4u);
        QVERIFY(shared(take(pool, 1, "Kenya"), take(pool, 1, "Kenya")));
    }

    // Long texts rarely repeat: they are neither kept nor counted against their slot.
    void longTextsAreNeverLookedUp()
    {
        Pool pool;
        const QString longOne = numbered(Pool::kMaxPooledUnits + 1, 9);
        for (int i = 0; i < 3 * int(Pool::kTrialLookups); ++i) {
            const QString text = numbered(Pool::kMaxPooledUnits + 1 + i % 50, i);
            QCOMPARE(take(pool, 2, text), text);
            QCOMPARE(take(pool, 2, longOne), longOne);
        }
        QVERIFY(pool.lookingUp(2));
        QCOMPARE(pool.hits(2), 0u);
        QVERIFY(!shared(take(pool, 2, longOne), take(pool, 2, longOne)));
    }

    // Whatever the pool does, every text comes back as it was stored.
    void randomTextsComeBackRight_data()
    {
        QTest::addColumn<int>("vocabulary"); // distinct texts the draws come from
        QTest::addColumn<int>("draws");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("few texts, many repeats") << 50 << 20000 << 4;
        QTest::newRow("table grows several times") << 6000 << 30000 << 6;
        QTest::newRow("mostly unique") << 200000 << 20000 << 3;
    }
    void randomTextsComeBackRight()
    {
        QFETCH(int, vocabulary);
        QFETCH(int, draws);
        QFETCH(int, slotCount);
        QRandomGenerator random(20240229u + uint(vocabulary));
        // Letters, accents, CJK, and characters beyond the basic plane as surrogate pairs.
        const QString alphabet = QString::fromUtf8("abcXYZ 019äöüßéñçøÅ中文字🎻𝄞😀𠀋–—");
        const auto word = [&](int n) {
            QString s;
            while (s.size() < n) {
                const int at = random.bounded(alphabet.size());
                const QChar c = alphabet.at(at);
                if (c.isHighSurrogate() && at + 1 < alphabet.size())
                    s += alphabet.mid(at, 2);
                else if (!c.isLowSurrogate())
                    s += c;
            }
            return s;
        };
        QStringList words;
        QSet<QString> seen;
        while (words.size() < qMin(vocabulary, 3000)) {
            const QString w = word(1 + random.bounded(14));
            if (!seen.contains(w)) {
                seen.insert(w);
                words.append(w);
            }
        }

        Pool pool;
        for (int i = 0; i < draws; ++i) {
            const int slot = random.bounded(slotCount);
            // Beyond the words kept, a fresh text each time.
            const int pick = random.bounded(vocabulary);
            const QString want = pick < words.size() ? words.at(pick) : word(1 + random.bounded(20));
            const QString got = take(pool, slot, want);
            if (got != want || got.size() != want.size())
                QFAIL(qPrintable(QStringLiteral("draw %1: \"%2\" instead of \"%3\"").arg(i).arg(got, want)));
        }
    }

    // A full pool keeps what it has and hands out new texts unshared.
    void fullPoolStaysRight()
    {
        Pool pool;
        const int slot = 0;
        const QString repeated = QStringLiteral("Repeated");
        const QString kept = take(pool, slot, repeated);
        // Every other take a repeat, so the slot stays looked up while the pool fills.
        for (int i = 0; i < Pool::kMaxEntries + 1000; ++i) {
            const QString text = numbered(10, i);
            if (take(pool, slot, text) != text)
                QFAIL(qPrintable(QStringLiteral("text %1 came back wrong").arg(i)));
            QVERIFY(shared(take(pool, slot, repeated), kept));
        }
        QVERIFY(pool.lookingUp(slot));
        const QString late = numbered(10, Pool::kMaxEntries + 500);
        const QString a = take(pool, slot, late);
        const QString b = take(pool, slot, late);
        QCOMPARE(a, late);
        QCOMPARE(b, late);
        QVERIFY(!shared(a, b));
        QVERIFY(shared(take(pool, slot, numbered(10, 3)), take(pool, slot, numbered(10, 3))));
    }
};

ZT_TEST_GUILESS_MAIN(TestStringPool)
#include "tst_stringpool.moc"
