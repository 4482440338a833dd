#include "CAppSettings.h"

#include <QRandomGenerator>

#include <utility>

namespace {

constexpr int kKeyBlockSize = 16;
constexpr int kShortestScramble = 8; // a one-character text: 4 plain bytes, 8 letters
constexpr int kRandomLetterSpan = 22; // "a".."v" and "A".."V"

// The 16 key bytes: the key's first bytes, then a fill that depends on the key's
// length alone.
//
// FILL RULE - stored documents depend on it; never change it:
//     block[i] = (0x5C + 29 * i + 7 * keyLength) mod 256   for keyLength <= i < 16
// where keyLength is the number of key bytes (scrambleBytes of the key) and i counts
// from 0. A key of 16 bytes or more leaves nothing to fill.
QByteArray keyBlock(const QString &key)
{
    const QByteArray bytes = CAppSettings::scrambleBytes(key);
    const int keyLength = bytes.size();
    QByteArray block(kKeyBlockSize, '\0');
    for (int i = 0; i < kKeyBlockSize; ++i) {
        if (i < keyLength)
            block[i] = bytes.at(i);
        else
            block[i] = char((0x5C + 29 * i + 7 * keyLength) & 0xFF);
    }
    return block;
}

void cryptWithKey(QByteArray &data, const QString &key)
{
    const QByteArray block = keyBlock(key);
    CAppSettings::rc4Crypt(reinterpret_cast<unsigned char *>(data.data()), data.size(),
                           reinterpret_cast<const unsigned char *>(block.constData()), block.size());
}

} // namespace

QByteArray CAppSettings::scrambleBytes(const QString &text)
{
    // Passwords are ASCII letters and digits, so Latin-1 is the stored form. A character
    // beyond Latin-1 would otherwise turn into "?" and no entry could ever match again.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

void CAppSettings::rc4Crypt(unsigned char *data, int length, const unsigned char *key, int keyLength)
{
    if (!data || length <= 0 || !key || keyLength <= 0)
        return;
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    int i = 0;
    j = 0;
    for (int n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

bool CAppSettings::scrambleText(QString &text, const QString &key)
{
    QRandomGenerator *random = QRandomGenerator::global();
    const char lower = char('a' + random->bounded(kRandomLetterSpan));
    const char upper = char('A' + random->bounded(kRandomLetterSpan));

    const QByteArray plainText = scrambleBytes(text);
    QByteArray data = plainText;
    data.append(lower);
    data.append(plainText);
    data.append(upper);
    cryptWithKey(data, key);

    QString letters;
    letters.reserve(data.size() * 2);
    for (const char c : qAsConst(data)) {
        const int b = static_cast<unsigned char>(c);
        letters.append(QChar('a' + (b & 15)));
        letters.append(QChar('A' + ((b >> 4) & 15)));
    }
    text = letters;
    return true;
}

bool CAppSettings::unscrambleText(QString &text, const QString &key)
{
    if (text.size() < kShortestScramble)
        return false;

    const int m = text.size() / 2;
    QByteArray data(m, '\0');
    for (int i = 0; i < m; ++i) {
        const int low = text.at(2 * i).unicode() - 'a';
        const int high = text.at(2 * i + 1).unicode() - 'A';
        // No scramble writes anything else: the text is damaged, and guessing a byte from
        // it could only make a wrong key look right.
        if (low < 0 || low > 15 || high < 0 || high > 15) {
            text.clear();
            return false;
        }
        data[i] = char(low + 16 * high);
    }
    cryptWithKey(data, key);

    text.clear();
    const int h = m / 2;
    for (int i = 0; i < h - 1; ++i) {
        if (data.at(i) != data.at(h + i))
            return false;
    }
    text = QString::fromLatin1(data.constData(), h - 1);
    return true;
}
