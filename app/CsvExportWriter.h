#pragma once

#include "CDataFile.h"
#include "CheckedFileWriter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVarLengthArray>

#include <memory>

class CStorage;

// Writes a collection's items as a CSV file: a line of field keys, a line of field names, then
// one line per item with one quoted cell per field; every line ends with CR LF. Image List
// fields name their images, and the image files are copied beside the CSV file.
//
// The file goes through CheckedFileWriter: it replaces the target only on commit(), so an export that
// fails half way leaves an older file of that name as it was, and the pictures it copied are
// removed again: a failed export leaves the folder as it found it. Nothing is ever turned into
// "?": a cell the codec cannot encode stops the writing (status CannotEncode, with its row and
// field).
class CsvExportWriter
{
public:
    struct Options
    {
        QString delimiter = QStringLiteral(",");
        QString codecName = QStringLiteral("UTF-8");
        // Ratings as one U+2605 per point where the codec has that character ("*" otherwise),
        // as the grid shows them; without it "*".
        bool starRatings = false;
    };

    enum Status { Ok, CannotCreate, CannotEncode, CannotWrite };

    // A rating writes at most this many stars, as many as the views show.
    static constexpr int kMaxRatingStars = 100;

    CsvExportWriter(CDataFile *document, CStorage *storage, const Options &options);
    ~CsvExportWriter();
    CsvExportWriter(const CsvExportWriter &) = delete;
    CsvExportWriter &operator=(const CsvExportWriter &) = delete;

    // Opens the target for writing; false (CannotCreate) when it cannot be (failureReason()
    // then says why), or when the codec is unknown.
    bool open(const QString &path);
    // The key line and the name line.
    bool writeHeadings();
    // One item's line; a null record writes nothing.
    bool writeRecord(CDataFile::slinedata *record);
    // Puts everything written so far in place of the target; false (CannotWrite) when that
    // failed, the target then being as it was.
    bool commit();
    // Drops what was written and the pictures copied; the target stays as it was.
    void discard();

    Status status() const { return m_status; }
    // Of a CannotEncode: the line's number among the file's lines (1 keys, 2 names, 3 the first
    // item), the field's name, and the item's title (its title field as the views show it;
    // empty on the two heading lines).
    int errorRow() const { return m_errorRow; }
    QString errorField() const { return m_errorField; }
    QString errorItem() const { return m_errorItem; }
    bool errorInItem() const { return m_errorInItem; }
    // Of a CannotCreate or CannotWrite: the system's words for what went wrong; empty when it said none.
    QString failureReason() const { return m_reason; }
    int linesWritten() const { return m_lines; }
    QString path() const { return m_path; }

    // The text of one cell as the file holds it, before quoting.
    QString cellText(CDataFile::slinedata *record, int index);
    // The shortest text that reads back as exactly v.
    static QString numberText(double v);

private:
    struct Cell
    {
        int start;
        int length;
        int field;
    };

    void beginLine();
    void appendCell(const QString &text, int field);
    bool endLine();
    bool flushBuffer();
    QString imageNameFor(int id);
    void removeCopiedImages();

    CDataFile *m_doc;
    CStorage *m_storage;
    Options m_options;
    QTextCodec *m_codec = nullptr;
    QTextCodec::ConverterState m_state;
    QChar m_star;
    QStringList m_dateParts;
    std::unique_ptr<CheckedFileWriter> m_file;
    QString m_path;
    QString m_folder; // the CSV file's folder, ending in "/"
    QString m_line;
    QVarLengthArray<Cell, 32> m_cells;
    QByteArray m_buffer;
    QHash<int, QString> m_imageNames; // image id -> the name it has beside the CSV file
    QStringList m_copiedImages;       // the pictures this export copied beside the CSV file
    Status m_status = Ok;
    QString m_reason;
    int m_lines = 0;
    int m_errorRow = 0;
    QString m_errorField;
    QString m_errorItem;
    bool m_errorInItem = false;
    bool m_open = false;
};
