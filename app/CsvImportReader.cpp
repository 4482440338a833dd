#include "CsvImportReader.h"

#include <QTextCodec>

namespace {

constexpr ushort kQuote = '"';
constexpr ushort kCR = 13;
constexpr ushort kLF = 10;
const QChar kTab(9);

struct ByteOrderMark
{
    const char *bytes;
    int size;
    const char *codec;
};

// UTF-32 first: its little-endian mark begins with UTF-16's.
const ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", 3, "UTF-8"},
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xFF\xFE", 2, "UTF-16LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
};

bool decodesWhole(QTextCodec *codec, const char *data, int size, bool singleByte)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(data, size, &state);
    // The single-byte tables give U+FFFD for a byte they have no character for, without
    // counting it as invalid; no byte of theirs stands for U+FFFD itself.
    return state.invalidChars == 0 && state.remainingChars == 0
           && !(singleByte && text.contains(QChar(QChar::ReplacementCharacter)));
}

} // namespace

QChar CsvImportReader::detectDelimiter(const QByteArray &bytes)
{
    int commas = 0, semicolons = 0, tabs = 0;
    const int n = qMin(bytes.size(), kDetectBytes);
    for (int i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
        else if (c == '\n')
            break;
    }
    QChar chosen(QLatin1Char(','));
    if (semicolons >= commas && semicolons >= tabs)
        chosen = QLatin1Char(';');
    if (tabs >= commas && tabs >= semicolons)
        chosen = kTab;
    return chosen;
}

QStringView CsvImportReader::unquote(QStringView raw, QString *buffer)
{
    const int n = raw.size();
    if (n >= 2 && raw.at(0).unicode() == kQuote && raw.at(n - 1).unicode() == kQuote) {
        const QStringView inner = raw.mid(1, n - 2);
        if (inner.indexOf(QLatin1Char('"')) < 0)
            return inner;
        buffer->resize(0);
        for (int i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            buffer->append(c);
            if (c.unicode() == kQuote && i + 1 < inner.size() && inner.at(i + 1).unicode() == kQuote)
                ++i;
        }
        return QStringView(*buffer);
    }
    if (raw.indexOf(QLatin1Char('"')) < 0)
        return raw;
    buffer->resize(0);
    for (int i = 0; i < n; ++i) {
        const QChar c = raw.at(i);
        if (c.unicode() != kQuote) {
            buffer->append(c);
        } else if (i + 1 < n && raw.at(i + 1).unicode() == kQuote) {
            buffer->append(c);
            ++i;
        }
    }
    return QStringView(*buffer);
}

bool CsvImportReader::fail(Problem problem, int line)
{
    m_problem = problem;
    m_problemLine = line;
    m_rows.clear();
    m_cells.clear();
    return false;
}

bool CsvImportReader::read(const QByteArray &bytes, QChar delimiter, const QString &codecName)
{
    m_problem = NoProblem;
    m_problemLine = 0;
    m_cellsFound = 0;
    m_keys.clear();
    m_rows.clear();
    m_cells.clear();
    return decode(bytes, codecName) && parse(delimiter);
}

bool CsvImportReader::decode(const QByteArray &bytes, const QString &codecName)
{
    int start = 0;
    // "UTF-16" is read as the export writes it: little-endian.
    m_codecName = codecName == QLatin1String("UTF-16") ? QStringLiteral("UTF-16LE") : codecName;
    for (const ByteOrderMark &mark : kMarks) {
        if (bytes.startsWith(QByteArray::fromRawData(mark.bytes, mark.size))) {
            m_codecName = QString::fromLatin1(mark.codec);
            start = mark.size;
            break;
        }
    }
    QTextCodec *codec = QTextCodec::codecForName(m_codecName.toLatin1());
    if (!codec)
        return fail(UnknownCodec, 0);
    const bool unicode = m_codecName.startsWith(QLatin1String("UTF-"), Qt::CaseInsensitive);
    const bool utf32 = m_codecName.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive);
    const bool utf16 = m_codecName.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive);
    const bool bigEndian = m_codecName.endsWith(QLatin1String("BE"), Qt::CaseInsensitive);

    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    m_text = codec->toUnicode(bytes.constData() + start, bytes.size() - start, &state);
    bool whole = state.invalidChars == 0 && state.remainingChars == 0;
    if (whole && !unicode)
        whole = !m_text.contains(QChar(QChar::ReplacementCharacter));
    if (whole)
        return true;
    m_text.clear();
    locateUndecodable(bytes, start, utf32 ? 4 : utf16 ? 2 : 1, bigEndian, !unicode);
    return false;
}

// Only after a failure: decodes the file line by line, each line on its own, to find the
// first one that does not decode. CR and LF never occur inside a character of any of the
// codecs offered, so a line's bytes decode alone as they do in the whole.
void CsvImportReader::locateUndecodable(const QByteArray &bytes, int start, int unit, bool bigEndian, bool singleByte)
{
    QTextCodec *codec = QTextCodec::codecForName(m_codecName.toLatin1());
    const char *data = bytes.constData();
    const int size = bytes.size();
    auto unitAt = [&](int i) -> quint32 {
        quint32 v = 0;
        for (int k = 0; k < unit; ++k) {
            const quint32 b = quint8(data[i + (bigEndian ? k : unit - 1 - k)]);
            v = (v << 8) | b;
        }
        return v;
    };
    int line = 1;
    int pieceStart = start;
    int i = start;
    while (i + unit <= size) {
        const quint32 c = unitAt(i);
        if (c != kCR && c != kLF) {
            i += unit;
            continue;
        }
        if (!decodesWhole(codec, data + pieceStart, i - pieceStart, singleByte)) {
            fail(Undecodable, line);
            return;
        }
        i += unit;
        if (c == kCR && i + unit <= size && unitAt(i) == kLF)
            i += unit;
        ++line;
        pieceStart = i;
    }
    // The last line, with any bytes too few to make a whole character.
    fail(Undecodable, line);
}

bool CsvImportReader::parse(QChar delimiter)
{
    const ushort delim = delimiter.unicode();
    const QChar *p = m_text.constData();
    const int n = m_text.size();

    bool inQuotes = false;
    bool afterLineEnd = false;
    int lineNumber = 0; // rows ended so far, blank lines not counted
    int fileLine = 1;
    int rowLine = 1;
    int cellStart = 0;
    int rowFirstCell = 0;
    int columns = 0;

    auto endCell = [&](int end) { m_cells.append(QStringView(p + cellStart, end - cellStart)); };
    // False when the row does not fit the key line.
    auto endRow = [&]() -> bool {
        const int count = m_cells.size() - rowFirstCell;
        if (lineNumber == 0) {
            // The key line's quotes only group its cells; none of them is part of a key.
            for (int k = rowFirstCell; k < m_cells.size(); ++k) {
                QString key = m_cells.at(k).toString();
                key.remove(QLatin1Char('"'));
                m_keys.append(key);
            }
            columns = count;
            m_cells.resize(rowFirstCell);
        } else if (lineNumber == 1) {
            m_cells.resize(rowFirstCell);
        } else if (count != columns) {
            m_cellsFound = count;
            return fail(CellCount, rowLine);
        } else {
            m_rows.append(Row{rowFirstCell, rowLine});
        }
        ++lineNumber;
        rowFirstCell = m_cells.size();
        return true;
    };

    for (int i = 0; i < n; ++i) {
        const ushort c = p[i].unicode();
        if (c == kQuote) {
            afterLineEnd = false;
            inQuotes = !inQuotes;
        } else if (c == delim) {
            afterLineEnd = false;
            if (!inQuotes) {
                endCell(i);
                cellStart = i + 1;
            }
        } else if (c == kCR || c == kLF) {
            if (c == kLF || i + 1 >= n || p[i + 1].unicode() != kLF)
                ++fileLine;
            if (inQuotes)
                continue;
            if (!afterLineEnd) {
                endCell(i);
                if (!endRow())
                    return false;
                afterLineEnd = true;
            }
            cellStart = i + 1;
            rowLine = fileLine;
        } else {
            afterLineEnd = false;
        }
    }
    if (inQuotes)
        return fail(UnclosedQuote, rowLine);
    if (!afterLineEnd) {
        endCell(n);
        // A key line without a line break names no columns, and a name line without one
        // has no rows after it.
        if (lineNumber > 1 && !endRow())
            return false;
    }
    m_cells.resize(lineNumber > 1 ? m_cells.size() : 0);
    return true;
}
