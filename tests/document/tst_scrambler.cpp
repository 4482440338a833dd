#include <QtTest>

#include "CAppSettings.h"
#include "ZtTestEnvironment.h"

#include <array>
#include <vector>

// A second, independent writing of the scramble rule, to check the program's against.
namespace reference {

std::vector<quint8> rc4(std::vector<quint8> data, const std::vector<quint8> &key)
{
    std::array<quint8, 256> state{};
    for (int n = 0; n < 256; ++n)
        state[n] = quint8(n);
    quint8 j = 0;
    for (int n = 0; n < 256; ++n) {
        j = quint8(j + state[n] + key[n % key.size()]);
        std::swap(state[n], state[j]);
    }
    quint8 a = 0, b = 0;
    for (quint8 &byte : data) {
        a = quint8(a + 1);
        b = quint8(b + state[a]);
        std::swap(state[a], state[b]);
        byte ^= state[quint8(state[a] + state[b])];
    }
    return data;
}

// Key characters first, then 0x5C + 29 i + 7 L (mod 256) up to 16 bytes.
std::vector<quint8> keyBlock(const QByteArray &key)
{
    std::vector<quint8> block;
    const int length = key.size();
    for (int i = 0; i < 16; ++i)
        block.push_back(i < length ? quint8(key.at(i)) : quint8(0x5C + 29 * i + 7 * length));
    return block;
}

QString scramble(const QByteArray &text, const QByteArray &key, char lower, char upper)
{
    std::vector<quint8> plain(text.begin(), text.end());
    plain.push_back(quint8(lower));
    plain.insert(plain.end(), text.begin(), text.end());
    plain.push_back(quint8(upper));
    QString out;
    for (quint8 b : rc4(plain, keyBlock(key))) {
        out += QChar('a' + b % 16);
        out += QChar('A' + b / 16);
    }
    return out;
}

// The decrypted bytes of a scrambled text.
QByteArray unscrambleBytes(const QString &letters, const QByteArray &key)
{
    std::vector<quint8> data;
    for (int i = 0; i + 1 < letters.size(); i += 2)
        data.push_back(quint8((letters.at(i).unicode() - 'a') + 16 * (letters.at(i + 1).unicode() - 'A')));
    const std::vector<quint8> plain = rc4(data, keyBlock(key));
    return QByteArray(reinterpret_cast<const char *>(plain.data()), int(plain.size()));
}

} // namespace reference

class TestScrambler : public QObject
{
    Q_OBJECT

private slots:
    void rc4PublishedVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
    }
    void rc4PublishedVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipherHex);
        QByteArray data = plain;
        auto bytes = [](QByteArray &a) { return reinterpret_cast<unsigned char *>(a.data()); };
        CAppSettings::rc4Crypt(bytes(data), data.size(), reinterpret_cast<const unsigned char *>(key.constData()),
                               key.size());
        QCOMPARE(data.toHex(), cipherHex);
        CAppSettings::rc4Crypt(bytes(data), data.size(), reinterpret_cast<const unsigned char *>(key.constData()),
                               key.size());
        QCOMPARE(data, plain);
    }

    void scrambleFollowsTheRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("one character") << "x" << "x";
        QTest::newRow("password under itself") << "Stamp42" << "Stamp42";
        QTest::newRow("key of exactly 16") << "abc" << "0123456789abcdef";
        QTest::newRow("key longer than 16") << "Collection2024" << "averyveryverylongkey";
        QTest::newRow("Latin-1 text") << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F") << "k";
        QTest::newRow("longer text") << QString(300, QChar('z')) << "key";
    }
    void scrambleFollowsTheRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QString scrambled = text;
        QVERIFY(CAppSettings::scrambleText(scrambled, key));

        const QByteArray plain = text.toLatin1();
        QCOMPARE(scrambled.size(), 2 * (2 * plain.size() + 2));
        for (int i = 0; i < scrambled.size(); ++i) {
            const QChar c = scrambled.at(i);
            QVERIFY2(i % 2 == 0 ? (c >= 'a' && c <= 'p') : (c >= 'A' && c <= 'P'), qPrintable(scrambled));
        }

        // The reference must read the program's scramble back as text + l + text + u ...
        const QByteArray bytes = reference::unscrambleBytes(scrambled, key.toLatin1());
        QCOMPARE(bytes.left(plain.size()), plain);
        QCOMPARE(bytes.mid(plain.size() + 1, plain.size()), plain);
        const char lower = bytes.at(plain.size());
        const char upper = bytes.at(bytes.size() - 1);
        QVERIFY(lower >= 'a' && lower <= 'v');
        QVERIFY(upper >= 'A' && upper <= 'V');
        // ... which, with the same letters, it writes exactly as the program did.
        QCOMPARE(reference::scramble(plain, key.toLatin1(), lower, upper), scrambled);

        // And the program reads the reference's scramble back.
        QString fromReference = reference::scramble(plain, key.toLatin1(), 'v', 'A');
        QVERIFY(CAppSettings::unscrambleText(fromReference, key));
        QCOMPARE(fromReference, text);
    }

    // Scrambles written once by an outside tool with the fixed key-block rule: if the rule
    // ever changes, protected documents already saved would no longer open.
    void storedScramblesStayReadable_data()
    {
        QTest::addColumn<QString>("scrambled");
        QTest::addColumn<QString>("key");
        QTest::newRow("Stamp42") << "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgK" << "Stamp42";
        QTest::newRow("x") << "aCkLjLeG" << "x";
    }
    void storedScramblesStayReadable()
    {
        QFETCH(QString, scrambled);
        QFETCH(QString, key);
        QString text = scrambled;
        QVERIFY(CAppSettings::unscrambleText(text, key));
        QCOMPARE(text, key);
    }

    void unscrambleRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("shorter than 8: unchanged") << "aBcDeFg" << "x" << "aBcDeFg";
        QTest::newRow("empty: unchanged") << "" << "x" << "";
        QTest::newRow("wrong key: emptied") << "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgK" << "Stamp43" << "";
        QTest::newRow("key differing in case") << "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgK" << "stamp42" << "";
        QTest::newRow("letter outside a-p") << "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgZ" << "Stamp42" << "";
        QTest::newRow("digits") << "0123456789" << "k" << "";
    }
    void unscrambleRefuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, textAfter);
        QVERIFY(!CAppSettings::unscrambleText(text, key));
        QCOMPARE(text, textAfter);
    }

    void keysSharingTheirFirst16CharactersAndLength()
    {
        QString text = "secret";
        CAppSettings::scrambleText(text, "ABCDEFGHIJKLMNOPxyz");
        QString other = text;
        QVERIFY(CAppSettings::unscrambleText(other, "ABCDEFGHIJKLMNOPqrs"));
        QCOMPARE(other, QString("secret"));

        // The fill depends on the length: a shorter key with the same characters differs.
        QString shortKey = "secret";
        CAppSettings::scrambleText(shortKey, "abc");
        QVERIFY(!CAppSettings::unscrambleText(shortKey, "abcd"));
    }

    void scramblesOfOneTextDiffer()
    {
        QSet<QString> seen;
        for (int i = 0; i < 10; ++i) {
            QString text = "same";
            CAppSettings::scrambleText(text, "same");
            seen.insert(text);
        }
        QVERIFY(seen.size() > 1);
    }

    void textBeyondLatin1StillRoundTrips()
    {
        const QString text = QString::fromUtf8("\xE2\x82\xAC" "uro");
        QString scrambled = text;
        CAppSettings::scrambleText(scrambled, text);
        QString plain = scrambled;
        QVERIFY(CAppSettings::unscrambleText(plain, text));
        QCOMPARE(plain, QString::fromLatin1(text.toUtf8()));
    }
};

ZT_TEST_GUILESS_MAIN(TestScrambler)
#include "tst_scrambler.moc"
