#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// Reads a whole CSV file before anything is built from it: line 1 the field keys, line 2 the
// field names (dropped), then one row per item. The text is decoded with the chosen codec, or
// with the Unicode encoding a byte order mark names. Runs of CR and LF end a row and make no
// rows of their own; a delimiter, CR or LF between quotes belongs to the cell. Only a cell that
// opens with a quote (blanks before it allowed) is quoted: in any other cell a quote is a
// character like the rest, as other programs write inch marks and seconds of arc unquoted.
//
// A file is taken whole or not at all: bytes the codec cannot decode, a quoted cell that is
// never closed, or a data row whose cell count differs from the key line's stop the reading,
// with the file line where it happened (counted as an editor counts them: CR LF, a lone CR and
// a lone LF each end a line, blank lines included).
//
// The cells of the data rows are pieces of the decoded text, quotes and all, as the file has
// them; unquote() gives their values. Only where each cell ends is kept: the cells of a row lie
// one after the other, one delimiter apart.
class CsvImportReader
{
public:
    enum Problem { NoProblem, Unreadable, UnknownCodec, Undecodable, UnclosedQuote, CellCount, TooLarge };

    struct Row
    {
        int start;     // where its first cell begins in the text
        int firstCell; // into the list of cell ends
        int line;      // the file line the row starts on
    };

    // The delimiter "Auto" picks: counted in the raw bytes of the first line (up to its line
    // feed, at most kDetectBytes bytes), ties going to tab before ";" and to ";" before ",";
    // tab when none of the three is there.
    static QChar detectDelimiter(const QByteArray &bytes);
    static constexpr int kDetectBytes = 16375;

    // The largest file the import takes. Its whole text is held as UTF-16 (two bytes for each
    // byte of a single-byte encoding) beside four bytes for every cell; one text holds at most
    // 2^30 characters, so a file of 1 GiB could not be held at all, and this leaves room for
    // the items built from it. Far above any real collection: 100,000 items of twelve fields
    // make about 15 MB.
    // What is read is bounded too, not only the size the file claims: a file that grows while
    // it is read, or one of the system's that says 0 and never ends, stops at the bound with
    // TooLarge.
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;

    CsvImportReader() = default;
    CsvImportReader(const CsvImportReader &) = delete;
    CsvImportReader &operator=(const CsvImportReader &) = delete;

    // The value of a cell as the file has it. A cell that begins and ends with a double quote
    // loses those two and has each inner pair of quotes halved; in any other cell that opens
    // with a quote a pair of quotes gives one and a lone quote is dropped; a cell that does not
    // open with a quote is taken as it stands. The result lies in `raw` or in `*buffer`.
    static QStringView unquote(QStringView raw, QString *buffer);
    // Whether the first character of `cell` that is not a blank is a double quote.
    static bool opensWithQuote(QStringView cell);

    // Reads the device from where it stands to its end. False when the text is not taken;
    // problem() and problemLine() tell why.
    bool read(QIODevice *device, QChar delimiter, const QString &codecName);

    Problem problem() const { return m_problem; }
    int problemLine() const { return m_problemLine; }
    // Of a CellCount: the cells the row has.
    int cellsFound() const { return m_cellsFound; }
    // The bytes read from the device (of a TooLarge, one more than the bound).
    qint64 bytesRead() const { return m_bytesRead; }
    // The codec the text was read with (a byte order mark's, when there was one).
    QString codecName() const { return m_codecName; }

    // The cells of line 1, quotes removed.
    const QStringList &keys() const { return m_keys; }
    int columnCount() const { return m_keys.size(); }
    int rowCount() const { return m_rows.size(); }
    const Row &row(int index) const { return m_rows.at(index); }
    // The columnCount() cells of a row into `out`, views into the reader's text.
    void cells(int rowIndex, QStringView *out) const;

private:
    bool decode(QIODevice *device, const QString &codecName);
    void locateUndecodable(const QByteArray &bytes, int start, int unit, bool bigEndian, bool singleByte);
    bool parse(QChar delimiter);
    bool fail(Problem problem, int line);

    QString m_text;
    QString m_codecName;
    QStringList m_keys;
    QVector<int> m_cellEnds;
    QVector<Row> m_rows;
    Problem m_problem = NoProblem;
    int m_problemLine = 0;
    int m_cellsFound = 0;
    qint64 m_bytesRead = 0;
};
