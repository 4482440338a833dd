#include "CsvImportReader.h"

#include <QTextCodec>

#include <limits>

namespace {

constexpr ushort kCsvImportReaderQuote = '"';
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

bool isBlank(ushort c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool CsvImportReader::opensWithQuote(QStringView cell)
{
    for (const QChar c : cell) {
        if (!isBlank(c.unicode()))
            return c.unicode() == kCsvImportReaderQuote;
    }
    return false;
}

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
    if (n >= 2 && raw.at(0).unicode() == kCsvImportReaderQuote && raw.at(n - 1).unicode() == kCsvImportReaderQuote) {
        const QStringView inner = raw.mid(1, n - 2);
        if (inner.indexOf(QLatin1Char('"')) < 0)
            return inner;
        buffer->resize(0);
        for (int i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            buffer->append(c);
            if (c.unicode() == kCsvImportReaderQuote && i + 1 < inner.size() && inner.at(i + 1).unicode() == kCsvImportReaderQuote)
                ++i;
        }
        return QStringView(*buffer);
    }
    // Only a cell that opens with a quote is quoted; in any other a quote is part of the text,
    // as in 37°36'37.8"N.
    if (raw.indexOf(QLatin1Char('"')) < 0 || !opensWithQuote(raw))
        return raw;
    buffer->resize(0);
    for (int i = 0; i < n; ++i) {
        const QChar c = raw.at(i);
        if (c.unicode() != kCsvImportReaderQuote) {
            buffer->append(c);
        } else if (i + 1 < n && raw.at(i + 1).unicode() == kCsvImportReaderQuote) {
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
    m_cellEnds.clear();
    m_text.clear();
    return false;
}

void CsvImportReader::cells(int rowIndex, QStringView *out) const
{
    const Row &r = m_rows.at(rowIndex);
    const QChar *text = m_text.constData();
    int start = r.start;
    for (int k = 0; k < m_keys.size(); ++k) {
        const int end = m_cellEnds.at(r.firstCell + k);
        out[k] = QStringView(text + start, end - start);
        start = end + 1;
    }
}

bool CsvImportReader::read(QIODevice *device, QChar delimiter, const QString &codecName)
{
    m_problem = NoProblem;
    m_problemLine = 0;
    m_cellsFound = 0;
    m_bytesRead = 0;
    m_keys.clear();
    m_rows.clear();
    m_cellEnds.clear();
    m_text.clear();
    return decode(device, codecName) && parse(delimiter);
}

bool CsvImportReader::decode(QIODevice *device, const QString &codecName)
{
    // Read in pieces and decoded as it comes: the bytes of a large file are never held whole
    // beside its text.
    constexpr int kChunk = 1 << 20;
    const qint64 origin = device->pos();
    // One byte past the bound is enough to know the file is too large.
    const auto readChunk = [&]() {
        const QByteArray bytes = device->read(qMin<qint64>(kChunk, kMaxFileBytes + 1 - m_bytesRead));
        m_bytesRead += bytes.size();
        return bytes;
    };
    QByteArray chunk = readChunk();
    if (chunk.isEmpty() && device->bytesAvailable() > 0)
        return fail(Unreadable, 0);

    int start = 0;
    // "UTF-16" is read as the export writes it: little-endian.
    m_codecName = codecName == QLatin1String("UTF-16") ? QStringLiteral("UTF-16LE") : codecName;
    for (const ByteOrderMark &mark : kMarks) {
        if (chunk.startsWith(QByteArray::fromRawData(mark.bytes, mark.size))) {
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
    const int unit = utf32 ? 4 : utf16 ? 2 : 1;

    // One allocation for the whole text: no more characters than bytes (UTF-32 may need two
    // for one of its units).
    const qint64 size = device->size() - origin;
    if (size > 0 && size <= kMaxFileBytes)
        m_text.reserve(int(unit == 1 ? size : size / 2));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    bool whole = true;
    while (!chunk.isEmpty()) {
        if (m_bytesRead > kMaxFileBytes) {
            m_text = QString();
            return fail(TooLarge, 0);
        }
        const QString piece = codec->toUnicode(chunk.constData() + start, chunk.size() - start, &state);
        // The single-byte tables give U+FFFD for a byte they have no character for, without
        // counting it as invalid; no byte of theirs stands for U+FFFD itself.
        if (state.invalidChars > 0 || (!unicode && piece.contains(QChar(QChar::ReplacementCharacter)))) {
            whole = false;
            break;
        }
        m_text.append(piece);
        start = 0;
        chunk = readChunk();
    }
    if (whole && state.remainingChars == 0 && device->atEnd())
        return true;
    if (whole && !device->atEnd())
        return fail(Unreadable, 0);
    m_text.clear();
    // Rare: the bytes are read again to find the line.
    if (!device->seek(origin))
        return fail(Unreadable, 0);
    // What was read before, and no more: the file may have grown since.
    const QByteArray bytes = device->read(m_bytesRead);
    int skip = 0;
    for (const ByteOrderMark &m : kMarks) {
        if (bytes.startsWith(QByteArray::fromRawData(m.bytes, m.size))) {
            skip = m.size;
            break;
        }
    }
    locateUndecodable(bytes, skip, unit, bigEndian, !unicode);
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
    // Of the cell being read: nothing but blanks so far, and whether it opened with a quote.
    bool cellFresh = true;
    bool cellQuoted = false;
    bool afterLineEnd = false;
    int lineNumber = 0; // rows ended so far, blank lines not counted
    int fileLine = 1;
    int rowLine = 1;
    int rowStart = 0;
    int rowFirstCell = 0;
    int columns = 0;

    // False when the row does not fit the key line.
    auto endRow = [&]() -> bool {
        const int count = m_cellEnds.size() - rowFirstCell;
        if (lineNumber == 0) {
            // The key line's quotes only group its cells; none of them is part of a key.
            int start = rowStart;
            for (int k = rowFirstCell; k < m_cellEnds.size(); ++k) {
                const int end = m_cellEnds.at(k);
                QString key(p + start, end - start);
                key.remove(QLatin1Char('"'));
                m_keys.append(key);
                start = end + 1;
            }
            columns = count;
            m_cellEnds.resize(rowFirstCell);
        } else if (lineNumber == 1) {
            m_cellEnds.resize(rowFirstCell);
        } else if (count != columns) {
            m_cellsFound = count;
            return fail(CellCount, rowLine);
        } else {
            m_rows.append(Row{rowStart, rowFirstCell, rowLine});
        }
        ++lineNumber;
        rowFirstCell = m_cellEnds.size();
        return true;
    };

    for (int i = 0; i < n; ++i) {
        const ushort c = p[i].unicode();
        if (c == kCsvImportReaderQuote) {
            afterLineEnd = false;
            if (cellFresh)
                cellQuoted = true;
            cellFresh = false;
            if (cellQuoted)
                inQuotes = !inQuotes;
        } else if (c == delim) {
            afterLineEnd = false;
            if (!inQuotes) {
                m_cellEnds.append(i);
                cellFresh = true;
                cellQuoted = false;
            }
        } else if (c == kCR || c == kLF) {
            if (c == kLF || i + 1 >= n || p[i + 1].unicode() != kLF)
                ++fileLine;
            if (inQuotes)
                continue;
            cellFresh = true;
            cellQuoted = false;
            if (!afterLineEnd) {
                m_cellEnds.append(i);
                if (!endRow())
                    return false;
                afterLineEnd = true;
            }
            rowStart = i + 1;
            rowLine = fileLine;
        } else {
            afterLineEnd = false;
            if (!isBlank(c))
                cellFresh = false;
        }
    }
    if (inQuotes)
        return fail(UnclosedQuote, rowLine);
    if (!afterLineEnd) {
        m_cellEnds.append(n);
        // A key line without a line break names no columns, and a name line without one
        // has no rows after it.
        if (lineNumber > 1 && !endRow())
            return false;
    }
    if (lineNumber <= 1)
        m_cellEnds.clear();
    return true;
}
