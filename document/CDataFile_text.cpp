#include "CDataFile.h"

#include "CArithmeticFormula.h"
#include "DocumentLogging.h"
#include "HtmlText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

using D = CDataFile;

namespace {

const QChar kStar(0x2605);
// Ratings are 0 to 5; a damaged file may hold any int, which would otherwise ask for
// gigabytes of stars in every cell.
constexpr int kMaxRatingStars = 100;

const QString kTagSeparator = QStringLiteral("; ");
const QString kAuthorSeparator = QStringLiteral("; ");
const QString kLocationSeparator = QStringLiteral("; ");

void appendTwoDigits(QString &out, int v)
{
    out.append(QChar('0' + (v / 10) % 10));
    out.append(QChar('0' + v % 10));
}

void appendDigits(QString &out, int v, int width)
{
    char buf[16];
    int n = 0;
    unsigned u = unsigned(v < 0 ? -v : v);
    do {
        buf[n++] = char('0' + u % 10);
        u /= 10;
    } while (u && n < 15);
    if (v < 0)
        out.append(QChar('-'));
    for (int i = n; i < width; ++i)
        out.append(QChar('0'));
    while (n)
        out.append(QChar(buf[--n]));
}

// A valid date written with one of the document's patterns ("yyyy", "MM", "dd" and
// separators) straight into one string; any other pattern goes through QLocale::c().
QString formatDate(const QDate &date, const QString &pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    const int n = pattern.size();
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        int run = 1;
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('y') && run == 4)
            appendDigits(out, date.year(), 4);
        else if (c == QLatin1Char('M') && run == 2)
            appendTwoDigits(out, date.month());
        else if (c == QLatin1Char('d') && run == 2)
            appendTwoDigits(out, date.day());
        else if (c.isLetter() || c == QLatin1Char('\''))
            return QLocale::c().toString(date, pattern);
        else
            out.append(QStringRef(&pattern, i, run));
        i += run;
    }
    return out;
}

// 2^53: below it every whole number has a double of its own.
constexpr double kExactWholeLimit = 9007199254740992.0;

QString shownNumber(double v, bool fixed)
{
    return fixed ? QString::number(v, 'f', 2) : D::numberText(v);
}

QString currencyForm(QString number, const D::sDateFormat &f)
{
    if (f.currencyPosition == 1)
        number.prepend(f.currencySymbol);
    else if (f.currencyPosition == 2)
        number.append(f.currencySymbol);
    return number;
}

// Appends `name` surname first: of its blank-separated words, three or more give
// "3 1 2" (further words dropped), two give "2 1", fewer the name unchanged.
void appendRewrittenName(QString &out, const QString &name)
{
    QStringRef words[3];
    int count = 0;
    const int n = name.size();
    int i = 0;
    while (i < n && count < 3) {
        while (i < n && name.at(i).isSpace())
            ++i;
        const int start = i;
        while (i < n && !name.at(i).isSpace())
            ++i;
        if (i > start)
            words[count++] = QStringRef(&name, start, i - start);
    }
    const QChar blank(' ');
    if (count == 3) {
        out.append(words[2]).append(blank).append(words[0]).append(blank).append(words[1]);
    } else if (count == 2) {
        out.append(words[1]).append(blank).append(words[0]);
    } else {
        out.append(name);
    }
}

} // namespace

QString CDataFile::numberText(double value)
{
    // "nan" and "inf" as the document always wrote them.
    if (!std::isfinite(value))
        return QString::number(value);
    // A whole number a double holds exactly is what was typed or counted: every digit of it.
    if (std::fabs(value) < kExactWholeLimit && value == std::trunc(value))
        return CArithmeticFormula::numberText(value);
    bool readBack = false;
    const double rounded = QLocale::c().toString(value, 'g', 15).toDouble(&readBack);
    return CArithmeticFormula::numberText(readBack ? rounded : value);
}

namespace {

// Whether `text`, which numberText made from some number, is the text of `v`. numberText
// writes the shortest digits that read back as the number it took to fifteen significant
// digits, and a number so taken stays as it is when taken again: its text reads back as
// exactly `v` only when `v` has that very text. Not for texts made otherwise ("1.50" reads
// back as 1.5 as well).
bool numberTextStill(double v, QStringView text)
{
    if (!std::isfinite(v))
        return text == D::numberText(v);
    char digits[48];
    if (text.isEmpty() || text.size() >= int(sizeof digits))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (u > 0x7f)
            return false;
        digits[i] = char(u);
    }
    double read = 0.0;
    const char *end = digits + text.size();
    const std::from_chars_result result = std::from_chars(digits, end, read);
    return result.ec == std::errc() && result.ptr == end && std::memcmp(&read, &v, sizeof v) == 0;
}

// Compares a text with what QString::simplified() makes of pieces joined, as they come.
class SimplifiedJoin
{
public:
    explicit SimplifiedJoin(const QString &text) : m_text(text) {}
    void add(QStringView piece)
    {
        for (const QChar c : piece) {
            if (!m_same)
                return;
            if (c.isSpace()) {
                m_gap = m_at > 0;
                continue;
            }
            if (m_gap && !next(QChar(' ')))
                return;
            m_gap = false;
            next(c);
        }
    }
    bool same() const { return m_same && m_at == m_text.size(); }

private:
    bool next(QChar c)
    {
        m_same = m_at < m_text.size() && m_text.at(m_at) == c;
        ++m_at;
        return m_same;
    }
    const QString &m_text;
    int m_at = 0;
    bool m_gap = false;
    bool m_same = true;
};

} // namespace

bool CDataFile::fieldTextStill(slinedata *record, int index, const QString &made) const
{
    if (!record || index < 0 || index >= record->fieldCount() || record->isFieldNull(index)
        || index >= doc.docHeader.size())
        return made == fieldText(record, index, true, false);
    const sheaderdata &h = doc.docHeader.at(index);
    const sfielddata *node = record->findField(index, h.type, h.key);
    switch (h.type) {
    case FT_TAGS: {
        if (!node)
            break;
        int at = 0;
        for (const int id : static_cast<const sfieldTags *>(node)->value) {
            if (id < 0 || id >= h.values.size())
                continue;
            for (const QString *part : {&h.values.at(id), &kTagSeparator}) {
                if (made.midRef(at, part->size()) != *part)
                    return false;
                at += part->size();
            }
        }
        return at == made.size();
    }
    case FT_AUTHORS: {
        const auto rew = doc.props.constFind(QStringLiteral("rew_author_name"));
        if (!node || (rew != doc.props.constEnd() && rew.value() == QLatin1String("true")))
            break;
        SimplifiedJoin joined(made);
        const QStringList &names = static_cast<const sfieldAuthors *>(node)->value;
        for (int i = 0; i < names.size(); ++i) {
            if (i)
                joined.add(kAuthorSeparator);
            joined.add(names.at(i));
        }
        return joined.same();
    }
    case FT_LOCATION: {
        const auto *loc = static_cast<const sfieldLocation *>(node);
        const int split = made.indexOf(kLocationSeparator);
        if (!loc || split < 0)
            break;
        const QStringView text(made);
        return numberTextStill(loc->latitude, text.left(split))
               && numberTextStill(loc->longitude, text.mid(split + kLocationSeparator.size()));
    }
    default:
        break;
    }
    return made == fieldText(record, index, true, false);
}

const QString *CDataFile::storedText(const sfielddata *node, int type, bool searchFolded)
{
    if (!node)
        return nullptr;
    switch (type) {
    case FT_STRING:
    case FT_TEXT: {
        auto *s = static_cast<sfieldString *>(const_cast<sfielddata *>(node));
        if (searchFolded) {
            // A copy stored unfolded is folded from now on; folding an already folded copy
            // neither changes nor reallocates it.
            s->setFoldedSearchText(s->searchText);
            return &s->searchText;
        }
        return &s->value;
    }
    case FT_CATEGORY:
    case FT_FIXEDCATEGORY:
        return &static_cast<const sfieldCategory *>(node)->value;
    default:
        return nullptr;
    }
}

QString CDataFile::fieldText(slinedata *record, int index, bool withCurrency, bool forSearch) const
{
    if (!record) {
        qCDebug(ztDocument) << "ERR 132165132321 ld == NULL";
        return QString();
    }
    if (index < 0)
        return QString();
    if (index >= record->fieldCount())
        return QString("");
    if (record->isFieldNull(index)) {
        qCDebug(ztDocument) << "ERR 9879877676 ld->isFieldNull(idx) ";
        return QString("");
    }
    if (index >= doc.docHeader.size()) {
        qCDebug(ztDocument) << "ERR 95144 doc.docHeader.size() <= idx";
        return QString("");
    }

    const sheaderdata &h = doc.docHeader.at(index);
    const QString &key = h.key;
    const sDateFormat &nf = doc.dateFormat;
    const bool currency = withCurrency && (h.flags & sheaderdata::FLAG_CURRENCY);
    // Nodes are read in place: copying a node would copy its strings' headers and, for
    // Formula, five of them.
    const sfielddata *node = record->findField(index, h.type, key);

    switch (h.type) {
    case FT_NUMBER: {
        const double v = node ? static_cast<const sfieldNumber *>(node)->value : 0.0;
        return currency ? currencyForm(shownNumber(v, nf.numberMode == 1), nf) : shownNumber(v, false);
    }
    case FT_INTEGER: {
        const QString digits = QString::number(node ? static_cast<const sfieldInteger *>(node)->value : 0);
        return currency ? currencyForm(digits, nf) : digits;
    }
    case FT_DATE: {
        const QDate d = sfieldDate::unpack(node ? static_cast<const sfieldInteger *>(node)->value : 0);
        return d.isValid() ? formatDate(d, nf.dateFormat) : QString("");
    }
    case FT_STRING:
    case FT_TEXT:
    case FT_CATEGORY:
    case FT_FIXEDCATEGORY: {
        const QString *stored = storedText(node, h.type, forSearch && searchFoldingApplies());
        return stored ? *stored : QString("");
    }
    case FT_TAGS: {
        QString out;
        if (!node)
            return out;
        const QStringList &names = h.values;
        const QList<int> &ids = static_cast<const sfieldTags *>(node)->value;
        int size = 0;
        for (int id : ids) {
            if (id >= 0 && id < names.size())
                size += names.at(id).size() + kTagSeparator.size();
        }
        out.reserve(size);
        for (int id : ids) {
            if (id >= 0 && id < names.size())
                out.append(names.at(id)).append(kTagSeparator);
        }
        return out;
    }
    case FT_RATING: {
        const int v = node ? static_cast<const sfieldInteger *>(node)->value : 0;
        return v > 0 ? QString(qMin(v, kMaxRatingStars), kStar) : QString("");
    }
    case FT_AUTHORS: {
        if (!node)
            return QString("");
        const QStringList &names = static_cast<const sfieldAuthors *>(node)->value;
        const auto rew = doc.props.constFind(QStringLiteral("rew_author_name"));
        const bool surnameFirst = rew != doc.props.constEnd() && rew.value() == QLatin1String("true");
        // Rewriting keeps a name's length or shortens it: one reservation holds the whole text.
        int size = 0;
        for (const QString &name : names)
            size += name.size() + kAuthorSeparator.size();
        QString out;
        out.reserve(size);
        for (int i = 0; i < names.size(); ++i) {
            if (i)
                out.append(kAuthorSeparator);
            if (surnameFirst)
                appendRewrittenName(out, names.at(i));
            else
                out.append(names.at(i));
        }
        return std::move(out).simplified();
    }
    case FT_FORMULA: {
        if (!node)
            return currency ? currencyForm(shownNumber(0.0, nf.numberMode == 1), nf) : shownNumber(0.0, false);
        const auto *f = static_cast<const sfieldFormula *>(node);
        if (currency)
            return currencyForm(shownNumber(f->value, nf.numberMode == 1), nf);
        return f->resultText.isEmpty() ? shownNumber(f->value, false) : f->resultText;
    }
    case FT_LOCATION: {
        const auto *loc = static_cast<const sfieldLocation *>(node);
        QString out = shownNumber(loc ? loc->latitude : 0.0, false);
        out.append(kLocationSeparator).append(shownNumber(loc ? loc->longitude : 0.0, false));
        return out;
    }
    case FT_TIME: {
        const int v = node ? static_cast<const sfieldInteger *>(node)->value : 0;
        const int hour = v >> 16, minute = (v >> 8) & 0xFF, second = v & 0xFF;
        if (!QTime::isValid(hour, minute, second))
            return QString("");
        QString out;
        out.reserve(5);
        appendTwoDigits(out, hour);
        out.append(QChar(':'));
        appendTwoDigits(out, minute);
        return out;
    }
    default:
        return QString("");
    }
}

QString CDataFile::addSelectBackground(CDataFile *df, QString text, QString textNoModified, QString selWord,
                                       QString hexFormatColor)
{
    qCDebug(ztDocument) << "CDataFile::addSelectBackground( CDataFile *df, QString text, QString textNoModified, "
                           "QString selWord, QString hexFormatColor)";
    if (!df) {
        qCDebug(ztDocument) << "ERR 985235184138 df == NULL";
        return convertBBCodeToHtml(text);
    }
    // The word is plain text while `text` is HTML: compare it in its escaped form.
    const QString word = escapeHtmlText(selWord);
    if (word.isEmpty())
        return convertBBCodeToHtml(text);

    const QString open = QStringLiteral("<span style=\"background-color: ") + hexFormatColor + QStringLiteral("\">");
    const QString close = QStringLiteral("</span>");
    const bool fold = df->searchFoldingApplies();
    const QString &probe = fold ? textNoModified : text;
    static const QLatin1String kTagStarts[] = {QLatin1String("<a href="), QLatin1String("<img "),
                                               QLatin1String("</a"), QLatin1String("<br"), QLatin1String("</br")};

    // Both texts receive the same insertions at every hit, so positions in the original
    // texts stay aligned; the result is built by appending instead of replacing in place.
    QString out;
    out.reserve(text.size() + 64);
    const int n = text.size();
    const int len = word.size();
    bool inTag = false;
    int p = 0;
    while (p < n) {
        const QChar c = text.at(p);
        if (c == QLatin1Char('<')) {
            const QStringRef head = text.midRef(p, 8);
            for (const QLatin1String &start : kTagStarts) {
                if (head.startsWith(start)) {
                    inTag = true;
                    break;
                }
            }
        }
        if (inTag && c == QLatin1Char('>'))
            inTag = false;
        if (!inTag) {
            if (p + len <= n && probe.midRef(p, len).compare(word, Qt::CaseInsensitive) == 0) {
                out.append(open).append(text.midRef(p, len)).append(close);
                p += len;
                continue;
            }
            // A character entity is one character of the shown text: a hit may start at its
            // "&" but never inside it, where a span would break the entity.
            const int entity = c == QLatin1Char('&') ? htmlEntityLength(text, p) : 0;
            if (entity > 0) {
                out.append(text.midRef(p, entity));
                p += entity;
                continue;
            }
        }
        out.append(c);
        ++p;
    }
    return convertBBCodeToHtml(out);
}
