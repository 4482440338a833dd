#include "SearchFolding.h"

#include <QVector>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// The folding table: target, then the members of its class. The characters are written
// as code points so that no editor or tool can normalise them (U+09DD must stay one
// character). A character listed in several rows folds to the target of the first.
struct FoldRow
{
    char16_t target;
    const char16_t *members;
};

// clang-format off
const FoldRow kRows[] = {
    {u'\u0061', u"\u24B6\u0104\u0105\u01FB\u00E5\u24D0\u00E2\u00E3\u0101\u0391\u1EAB\u00AA"
         u"\u00C3\u2206\u0100\u1EAE\u00E4\u00E4\u00C6\u13AF\u20B3\u01FA\u03B1\u03AC"
         u"\u01E0\u1EAF\u1EB0\u1EB1\u1EB3\u1EB4\u1EB5\u00C4\u00C5\u00C0\u00C1\u00C2"
         u"\u00E0\u00E1\u15E9\u0040\u023A\u01DE\u0386\u0394\u0102\u0103\u01FC\u0430"
         u"\u01FD\u1EB6\u0410\u1EAA\u00E6\u2200"}, // 1
    {u'\u0062', u"\u03B2\u00DF\u03B4\u0412\u24B7\u0432\u0402\u24D1\u0392\u0E3F\u212C\u13F0"
         u"\u15F7\u15FD\u15FE\u15FF\u0181\u0180\u10EE\u2422\u15F8\u15F9\u16D4\u15F8"
         u"\u15F9"}, // 2
    {u'\u0063', u"\u00C7\u0108\u0109\u24D2\u0107\u03C2\u1E08\u010B\u010D\u0106\u00A2\u00E7"
         u"\u24B8\u010A\u00A9\u05DB\u010C\u263E\u212D\u2102\u1E09\u2282\u10BA\u13E8"
         u"\u20A1\u0421\u0441"}, // 3
    {u'\u0064', u"\u0110\u010E\u010F\u0111\u010E\u24D3\u010F\u0110\u0111\u0044\u0064\u2202"
         u"\u00D0\u00F0\u24B9\u00D0\u010E\u0110\u00F0\u010F\u0111\u15EB\u018A\u010E"
         u"\u010F\u0110\u0111\u00F0\u2202\u20AB\u0221\u16A6\u16A7\u0414\u010F\u0110"
         u"\u0111\u00F0\u2202\u20AB\u0221\u0414\u0434"}, // 4
    {u'\u0065', u"\u03BE\u0112\u2211\u24BA\u00C9\u24D4\u0118\u00A3\u0119\u03B5\u0415\u0435"
         u"\u03AD\u00E9\u00E8\u00C8\u00CA\u00CB\u0116\u011A\u018F\u00EA\u00EB\u0113"
         u"\u0117\u011B\u0259\u1E1C\u1EBD\u1EBB\u212E\u1EB9\u03A3\u0388\u0395\u20AC"
         u"\u0454\u0451\u0404\u1EBE\u0045\u04D8\u0065\u0639\u1EC0\u0114\u04D9\u0115"
         u"\u1EC2\u1EC4\u0401\u2130\u212F\u0EC2\u096C\u04BE\u04BF"}, // 5
    {u'\u0066', u"\u0493\u0046\u24D5\u20A3\u0192\u0066\u2131\u222E\u1E1E\u24BB\u1E1F\u10F6"
         u"\u1D82\u03C6\u16A8\u16A9\u16AA\u16AB"}, // 6
    {u'\u0067', u"\u0122\u0121\u011D\u24D6\u0047\u0123\u0067\u011C\u011E\u011F\u0120\u13E9"
         u"\u24BC\u13B6\u210A\u01E4\u01E5\u05E4\u1D83\u20B2"}, // 7
    {u'\u0068', u"\u0127\u0452\u04A3\u045B\u24D7\u24BD\u0A2E\u12D8\u12D9\u12DA\u12DB\u12DC"
         u"\u12DD\u12DE\u12DF\u210D\u210B\u210E\u210C\u210F\u12D9\u13E5\u0124\u0126"
         u"\u0389\u1E28\u04C7\u04C8\u0124\u0125\u041D\u043D\u0126\u040B\u0389\u040A"
         u"\u045A\u0068\u210D\u210B\u210E\u210C\u210F\u12D9\u13E5\u5EFE\u1E28\u04BA"
         u"\u1E29\u2644\u0A2E"}, // 8
    {u'\u0069', u"\u0129\u0623\u00EF\u1ECA\u00EE\u012C\u24D8\u0406\u03CA\u0049\u24BE\u012E"
         u"\u0407\u012F\u00CD\u0390\u0130\u03AA\u00ED\u0128\u03AF\u00CC\u03B9\u00EC"
         u"\u012A\u00CF\u00CE\u012B\u0457\u038A\u012D\u0069\u0131\u2110\u13A5"}, // 9
    {u'\u006A', u"\u0134\u012F\u0132\u24D9\u24BF\u0133\u0135\u0458\u004A\u006A\u10DF\u1D96"
         u"\u0249\u2111"}, // 10
    {u'\u004B', u"\u0136\u040C\u0137\u049C\u24C0\u24DA\u20AD\u004B\u16D5\u13E6\u006B\u045C"
         u"\u049D\u1D84\u04A0\u04A1\u03BA\u041A\u043A\u00A3\u0138"}, // 11
    {u'\u006C', u"\u0139\u013B\u013D\u013F\u24DB\u0141\u03B9\u24C1\u004C\u013E\u006C\u0140"
         u"\u0142\u013A\u03B6\u013C\u2112\u2113\u20A4\u1E3C\u1E3D\u0234\u13DD"}, // 12
    {u'\u006D', u"\u006D\u20A5\u2133\u028D\u24DC\u1D86\u1E3E\u1E3F\u24C2\u264D\u15F0\u1662"
         u"\u041C\u043C\u722A\u264F\u1320\u16D6"}, // 13
    {u'\u006E', u"\u0145\u0147\u0144\u014B\u00F1\u24DD\u03B7\u24C3\u20A6\u014A\u0143\u03AE"
         u"\u0146\u006E\u0148\u05D7\u0149\u00D1\u004E\u2115\u0235\u2135\u0E2B\u0E81"
         u"\u22D2\u04C7\u04C8"}, // 14
    {u'\u006F', u"\u00D8\u01FE\u014C\u0398\u014F\u00F8\u24DE\u24C4\u1ED1\u03C3\u014D\u00F2"
         u"\u038C\u1EDE\u014E\u00D3\u1EDC\u00D2\u1EDA\u0150\u0151\u1ED4\u1EE2\u00D4"
         u"\u01FF\u05DD\u05D8\u00F4\u1EE3\u1ED5\u1ECC\u00D6\u041E\u043E\u09E6\u2134"
         u"\u10E2\u00F3\u03CC\u00F6\u00D5\u00F5\u1EDD\u1EDB\u1ECD\u04EA\u04EB\u03BF"
         u"\u03B8\u039F\u0152\u01A0\u0153\u01A1\u0665"}, // 15
    {u'\u0070', u"\u03C1\u00DE\u24C5\u1FE5\u00FE\u2119\u2118\u24DF\u13AE\u13B5\u0420\u0440"
         u"\u5C38\u048E\u048F\u1D88\u20B1\u2627\u1598\u05E7\u20BD\u0569\u01F7\u0569"
         u"\u2119\u2118\u03C1\u13AE\u13B5\u5C38\u048E\u048F\u1D88\u20B1\u2627\u1598"
         u"\u05E7\u20BD\u01F7\u048E\u048F"}, // 16
    {u'\u0071', u"\u0071\u0051\u0152\u24C6\u0153\u00D8\u1EE2\u211A\u24E0\u1D90\u01EC\u01ED"
         u"\u10F9\u0AE7"}, // 17
    {u'\u0072', u"\u0156\u0158\u0157\u24C7\u00AE\u24E1\u0052\u0072\u0154\u0155\u0159\u211D"
         u"\u211C\u211B\u211F\u10E9\u1587\u1D89\u13D2\u5C3A\u16B1"}, // 18
    {u'\u0073', u"\u0160\uFB90\u24C8\u015F\uFB9A\uFEEF\u24E2\u00A7\u0161\u0053\u0455\u015A"
         u"\u015B\u015E\u015D\u015C\u0218\u0219\u13D5\u1E66\u1E67\u023F\u20B0\u222B"
         u"\u0024\u0586\u054F\u0C15"}, // 19
    {u'\u0074', u"\u0166\u0167\u2020\u0164\u24C9\u0054\u0074\u24E3\u03C4\u0422\u0442\u0390"
         u"\u0162\u2351\u2361\u1E6A\u20AE\u0163\u0165\u20B8\u5E72\u1E6B\u30CA\u13BF"
         u"\u13C6\u30C6"}, // 20
    {u'\u0075', u"\u00DB\u0646\u00FC\u016A\u24CA\u040F\u0055\u24E4\u1EE4\u1EE6\u1EE8\u1EEA"
         u"\u1EEC\u1EEE\u1EF0\u03CB\u03CD\u03B0\u00FA\u00D9\u00DA\u0075\u045F\u03BC"
         u"\u0418\u0438\u00F9\u00FB\u00DC\u1EED\u1EEF\u1EF1\u03C5\u00B5\u1EEB\u0168"
         u"\u0169\u016B\u016C\u016D\u0170\u0171\u016F\u016E\u01AF\u01B0\u222A\u1640"
         u"\u0531"}, // 21
    {u'\u0076', u"\u2714\u2713\u2228\u221A\u13C9\u24E5\u1E7C\u24CB\u1E7D\u1D8C\u2123"}, // 22
    {u'\u0077', u"\u0174\u1E80\u1E81\u24E6\u1E82\u1E83\u1E84\u05E9\u1E85\u24CC\u03C9\u03CE"
         u"\u0077\u0057\u0175\u20A9\u13D4\u13B3\u0E2C\u15EF\u1661\u0461\u0428\u0448"
         u"\u0C8E\u0CAD\u13CA\u13C7\u0E1C\u0E1D\u0E1E\u0E1F"}, // 23
    {u'\u0078', u"\u03C7\u04B2\u04B3\u00D7\u2717\u24CD\u2718\u24E7\u05D0\u166D\u10EF\u1E8C"
         u"\u1E8D\u1D8D\u0425\u0445"}, // 24
    {u'\u0079', u"\u00A5\u03B3\u040E\u04B1\u06F3\u1EF3\u1EF4\u24E8\u05E2\u0263\u13A9\u13BD"
         u"\u1E8E\u1E8F\u03D2\u0264\uFFE5\u0BF6\u10B8\u045E\u1EF7\u1EF5\u00FD\u03AB"
         u"\u00FF\u0423\u24CE\u0443\u038E\u0176\u0178\u00DD\u1EF2\u0177"}, // 25
    {u'\u007A', u"\u017A\u017D\u0179\u017C\u017E\u24CF\u24E9\u2124\u4E59\u1E90\u1E91\u0240"
         u"\u13C3"}, // 26
    {u'\u0433', u"\u0B6E\u250D\u213E"}, // 27
    {u'\u0431', u"\u0494\u0495\u03EC\u03ED\u099A\u09DD\u0183\u0253"}, // 28
    {u'\u0432', u"\u212C\u13F0\u03B2\u0E3F\u00DF\u15F7\u15FD\u15FE\u15FF\u0181\u13F0\u15F8"
         u"\u15F9\u16D4"}, // 29
    {u'\u0436', u"\u16E4\u2645\u0496\u0497\u04DC\u04DD\u04C1\u04C2"}, // 30
    {u'\u0437', u"\u0545\u2128\u10F3\u0417"}, // 31
    {u'\u0438', u"\u0E19\u1EF1\u04E4\u04E5"}, // 32
    {u'\u0439', u"\u0168\u0169\u016A\u016B\u016C\u016D\u00D9\u00FA\u00DA\u00F9\u048A\u048B"}, // 33
    {u'\u043B', u"\u1208\u1209\u120A\u120C\u120D\u120E\u13D7\u13C1"}, // 34
    {u'\u043F', u"\u0548\u0917\u0E81\u22D2\u04A6\u04A7\u0E81\u22D2"}, // 35
    {u'\u0444', u"\u0553\u0583\u10B4\u1241\u1242\u1243\u1244\u1245\u1246\u1247\u1248\u16C4"}, // 36
    {u'\u0446', u"\u0531\u0173\u0531\u0173\u0172"}, // 37
    {u'\u0447', u"\u053F\u056F\u0A6B\u10A1\u04F4\u04F5\u04B8\u04B9"}, // 38
    {u'\u0449', u"\u057A\u0A96"}, // 39
    {u'\u044B', u"\u04F8\u04F9"}, // 40
    {u'\u044C', u"\u0462\u0463\u042A\u044A\u09EE"}, // 41
    {u'\u044D', u"\u220B\u220C\u220D\u30E8\u04EC\u04ED\u2108"}, // 42
    {u'\u044E', u"\u0A20"}, // 43
};
// clang-format on

constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

// The letter a character is written with when it is that letter with accents, by its
// canonical decomposition (one letter followed by combining marks only: Ż, ț, ǎ, ḍ); 0 for
// any other character. The table lists the look-alikes and the letters no decomposition
// reaches (ø, æ, ß, ł, đ); this covers the accented letters it leaves out, one character for
// one, so folded texts keep their length and a hit's place in them is its place in the text.
char16_t accentedLetterBase(char16_t c)
{
    if (QChar::decompositionTag(c) != QChar::Canonical)
        return 0;
    QString parts = QChar::decomposition(c);
    // A decomposition may begin with a letter that decomposes again (ǖ is ü and a macron).
    while (!parts.isEmpty() && QChar::decompositionTag(parts.at(0).unicode()) == QChar::Canonical)
        parts.replace(0, 1, QChar::decomposition(parts.at(0).unicode()));
    if (parts.size() < 2 || !parts.at(0).isLetter() || parts.at(0).isSurrogate())
        return 0;
    for (int i = 1; i < parts.size(); ++i) {
        if (parts.at(i).category() != QChar::Mark_NonSpacing)
            return 0;
    }
    return parts.at(0).unicode();
}

// The table's target for a character, 0 when no row lists it or the row's target is the
// character itself; *listed tells whether a row lists it.
char16_t rowTarget(char16_t c, bool *listed)
{
    for (int r = 0; r < kRowCount; ++r) {
        for (const char16_t *m = kRows[r].members; *m; ++m) {
            if (*m == c) {
                *listed = true;
                return c == kRows[r].target ? char16_t(0) : kRows[r].target;
            }
        }
    }
    *listed = false;
    return 0;
}

// One entry per BMP code point: the target of the first row that lists it, or 0.
// Applying it once gives the same result as the replacements row by row, because no
// class lists the target of an earlier row (checked by the tests over every member).
// A row that lists its own target ("d" among the forms of "d") leaves that letter as it
// is, so the letter gets 0 too: plain text then has nothing to fold and is not copied.
struct FoldMap
{
    char16_t to[0x10000];

    FoldMap()
    {
        std::fill(std::begin(to), std::end(to), char16_t(0));
        std::vector<char> decided(0x10000, 0);
        for (int r = 0; r < kRowCount; ++r) {
            for (const char16_t *m = kRows[r].members; *m; ++m) {
                if (decided[*m])
                    continue;
                decided[*m] = true;
                if (*m != kRows[r].target)
                    to[*m] = kRows[r].target;
            }
        }
        // Accented letters no row lists fold as their letter does.
        for (int c = 0; c < 0x10000; ++c) {
            if (decided[size_t(c)])
                continue;
            const char16_t base = accentedLetterBase(char16_t(c));
            if (base)
                to[c] = decided[base] && to[base] ? to[base] : base;
        }
    }
};

const FoldMap &foldMap()
{
    static const FoldMap map;
    return map;
}

} // namespace

void foldSearchText(QString &text)
{
    if (text.isEmpty())
        return;
    const FoldMap &map = foldMap();
    // Look first, so that a text with nothing to fold is neither detached nor copied.
    const QChar *begin = text.constData();
    const int n = text.size();
    int i = 0;
    while (i < n && map.to[begin[i].unicode()] == 0)
        ++i;
    if (i == n)
        return;
    QChar *data = text.data();
    for (; i < n; ++i) {
        // Surrogate halves are never members, so text outside the BMP stays as it is.
        const char16_t t = map.to[data[i].unicode()];
        if (t)
            data[i] = QChar(t);
    }
}

void foldSearchTextByRows(QString &text)
{
    if (text.isEmpty())
        return;
    // Characters no row lists, folded after the rows as accented letters.
    QVector<char16_t> accented(text.size(), 0);
    for (int i = 0; i < text.size(); ++i) {
        bool listed = false;
        rowTarget(text.at(i).unicode(), &listed);
        if (!listed)
            accented[i] = accentedLetterBase(text.at(i).unicode());
    }
    for (int r = 0; r < kRowCount; ++r) {
        const QString members = QString::fromUtf16(kRows[r].members);
        const QChar target(kRows[r].target);
        for (int i = 0; i < text.size(); ++i) {
            if (members.contains(text.at(i)))
                text[i] = target;
        }
    }
    for (int i = 0; i < text.size(); ++i) {
        if (!accented.at(i))
            continue;
        bool listed = false;
        const char16_t base = accented.at(i);
        const char16_t target = rowTarget(base, &listed);
        text[i] = QChar(target ? target : base);
    }
}

int foldingRowCount()
{
    return kRowCount;
}

QChar foldingRowTarget(int row)
{
    return row >= 0 && row < kRowCount ? QChar(kRows[row].target) : QChar();
}

QString foldingRowClass(int row)
{
    return row >= 0 && row < kRowCount ? QString::fromUtf16(kRows[row].members) : QString();
}
