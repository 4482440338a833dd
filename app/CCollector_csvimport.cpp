// The CSV import: the whole file is read and checked first, then one item is built per row.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CsvImportReader.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

using D = CDataFile;

struct CCollector::CsvImportContext
{
    QVector<int> columnMap; // field index per column, -1 for a key no field has
    QString csvFolder;      // ends in "/"
    QStringList dateParts;  // the document's date format, upper case, split at "/"
    bool foldSearch = false;
    CProgressDialog *progress = nullptr;
    double value = 0;
    QElapsedTimer sinceRefresh;
    QString buffer; // a cell's value when it is not a piece of the file's text
    // Pictures named in the file that were left out, by why: told once, after the import.
    int unreadablePictures = 0;
    int unstoredPictures = 0;
    // The ids of the pictures stored for the new items.
    QList<int> storedPictures;
};

namespace {

constexpr int kCollectorCsvimportProgressWidth = 250;
constexpr int kCollectorCsvimportProgressHeight = 80;
// The window is repainted, and events let through, this often while items are built.
constexpr qint64 kCollectorCsvimportRefreshMs = 30;
// An item holds at most this many images, its template's included.
constexpr int kMaxImages = 50;
// A time that is not one: hour, minute and second -1 each.
constexpr int kNoTime = -1 - 256 - 65536;
const QString kAuto = QStringLiteral("Auto");
const QString kIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isSeparator(QChar c)
{
    return c.unicode() == '.' || c.unicode() == ',';
}

// A text that is a finite number as the C locale writes it ("-5", "1e+21", "1234567.89"),
// white space around it allowed.
bool readPlainNumber(QStringView text, double *value)
{
    text = text.trimmed();
    if (text.size() > 1 && text.at(0) == QLatin1Char('+') && text.at(1) != QLatin1Char('-'))
        text = text.mid(1);
    // Longer texts are no number the export writes; they go the long way.
    char ascii[64];
    if (text.isEmpty() || text.size() > int(sizeof ascii))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        // Digits, signs, the point and the exponent; "inf" and "nan" are not finite anyway.
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
        ascii[i] = char(c);
    }
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(ascii, ascii + text.size(), v);
    if (r.ec != std::errc() || r.ptr != ascii + text.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A number written by hand or in some locale's way ("1.234,56", "1,234.56", "EUR -12,50"):
// its digits in order, the rightmost "." or "," as the decimal point, every other character
// dropped; a minus directly before the first digit is kept. 0 when no digits are left.
double scanNumber(QStringView text)
{
    QVarLengthArray<char, 64> reversed;
    bool point = false;
    int firstDigit = -1;
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            reversed.append(char(c.unicode()));
            firstDigit = i;
        } else if (!point && isSeparator(c)) {
            reversed.append('.');
            point = true;
        }
    }
    if (firstDigit < 0)
        return 0.0;
    const QByteArray digits(reversed.constData(), reversed.size());
    QByteArray number(digits.size(), Qt::Uninitialized);
    std::reverse_copy(digits.cbegin(), digits.cend(), number.begin());
    bool ok = false;
    double v = number.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0;
    int before = firstDigit - 1;
    while (before >= 0 && text.at(before).isSpace())
        --before;
    if (before >= 0 && isSeparator(text.at(before)))
        --before;
    if (before >= 0 && text.at(before).unicode() == '-')
        v = -v;
    return v;
}

double readNumber(QStringView text)
{
    double v = 0.0;
    return readPlainNumber(text, &v) ? v : scanNumber(text);
}

int truncateToInt(double v)
{
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

// The document's date format decides which of the three parts is the year, the month and the
// day. Digits are kept, ".", ",", "/", backslash and ";" separate the parts, everything else is
// dropped; a text without exactly three parts sets nothing, and a part that is no number gives 0.
bool readDate(QStringView text, const QStringList &formatParts, int *packed)
{
    if (formatParts.size() != 3)
        return false;
    quint32 parts[3] = {0, 0, 0};
    int part = 0;
    quint64 v = 0;
    bool tooLarge = false;
    for (const QChar c : text) {
        if (isDigit(c)) {
            v = v * 10 + quint64(c.unicode() - '0');
            tooLarge = tooLarge || v > quint64(std::numeric_limits<int>::max());
        } else if (isSeparator(c) || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(';')) {
            if (part == 2)
                return false;
            parts[part++] = tooLarge ? 0 : quint32(v);
            v = 0;
            tooLarge = false;
        }
    }
    if (part != 2)
        return false;
    parts[2] = tooLarge ? 0 : quint32(v);
    // Unsigned, so that absurd parts wrap instead of overflowing.
    quint32 year = 0, month = 0, day = 0;
    for (int k = 0; k < 3; ++k) {
        const QString &token = formatParts.at(k);
        if (token == QLatin1String("YYYY"))
            year = parts[k];
        else if (token == QLatin1String("MM"))
            month = parts[k];
        else if (token == QLatin1String("DD"))
            day = parts[k];
    }
    *packed = int(month * 256u + day + year * 65536u);
    return true;
}

// A tag of the field's value list, compared without regard to case once the part is trimmed and
// its inner runs of white space are one blank each; -1 when the list has no such entry.
int tagIndex(const QStringList &values, QStringView part)
{
    QStringView tag = part.trimmed();
    QString simplified;
    for (int i = 0; i < tag.size(); ++i) {
        if (tag.at(i).isSpace() && (tag.at(i) != QLatin1Char(' ') || (i + 1 < tag.size() && tag.at(i + 1).isSpace()))) {
            simplified = tag.toString().simplified();
            tag = simplified;
            break;
        }
    }
    for (int k = 0; k < values.size(); ++k) {
        if (QStringView(values.at(k)).compare(tag, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

int readRating(QStringView text)
{
    // A decimal integer is taken as it is.
    const QStringView trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        const int sign = trimmed.at(0) == QLatin1Char('-') || trimmed.at(0) == QLatin1Char('+') ? 1 : 0;
        qint64 v = 0;
        bool digits = trimmed.size() > sign && trimmed.size() - sign <= 10;
        for (int i = sign; digits && i < trimmed.size(); ++i) {
            digits = isDigit(trimmed.at(i));
            v = v * 10 + (trimmed.at(i).unicode() - '0');
        }
        if (trimmed.at(0) == QLatin1Char('-'))
            v = -v;
        if (digits && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
    }
    int count = 0;
    for (const QChar ch : text) {
        // A character beyond the first plane counts once.
        if (!ch.isSpace() && !ch.isLowSurrogate())
            ++count;
    }
    return count;
}

// "a; b" of two plain numbers as written; otherwise every character but digits, "." and a
// minus starting a number becomes a blank, and the first two words are the coordinates.
bool readLocation(QStringView text, double *latitude, double *longitude)
{
    const int semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0 && text.indexOf(QLatin1Char(';'), semicolon + 1) < 0
        && readPlainNumber(text.left(semicolon), latitude) && readPlainNumber(text.mid(semicolon + 1), longitude))
        return true;
    QString mapped;
    mapped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const bool startsNumber = ch == QLatin1Char('-') && i + 1 < text.size()
                                  && (isDigit(text.at(i + 1)) || text.at(i + 1) == QLatin1Char('.'))
                                  && (mapped.isEmpty() || mapped.back() == QLatin1Char(' '));
        mapped.append(isDigit(ch) || ch == QLatin1Char('.') || startsNumber ? ch : QChar(QLatin1Char(' ')));
    }
    const QStringList words = mapped.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    const auto word = [](const QString &w) {
        const double v = w.toDouble();
        return std::isfinite(v) ? v : 0.0;
    };
    *latitude = word(words.at(0));
    *longitude = word(words.at(1));
    return true;
}

// "HH:mm" as the packed time; a text that is no such time gives hour, minute and second -1.
int readTime(QStringView text)
{
    // The export's own form is read directly: Qt's parser works out a date and a time zone for
    // every time it reads.
    if (text.size() == 5 && isDigit(text.at(0)) && isDigit(text.at(1)) && text.at(2) == QLatin1Char(':')
        && isDigit(text.at(3)) && isDigit(text.at(4))) {
        const int hour = (text.at(0).unicode() - '0') * 10 + text.at(1).unicode() - '0';
        const int minute = (text.at(3).unicode() - '0') * 10 + text.at(4).unicode() - '0';
        if (hour < 24 && minute < 60)
            return minute * 256 + hour * 65536;
    }
    const QTime time = QTime::fromString(text.toString(), QStringLiteral("HH:mm"));
    return time.isValid() ? time.second() + time.minute() * 256 + time.hour() * 65536 : kNoTime;
}

bool hasImageEnding(const QString &path)
{
    for (const char *ending : {"bmp", "gif", "png", "jpg", "jpeg"}) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void refreshIfDue(CCollector::CsvImportContext &context)
{
    if (context.sinceRefresh.elapsed() < kCollectorCsvimportRefreshMs)
        return;
    if (context.progress)
        context.progress->setValue(context.value);
    QCoreApplication::processEvents();
    context.sinceRefresh.start();
}

QString problemText(const CsvImportReader &reader)
{
    QString text;
    switch (reader.problem()) {
    case CsvImportReader::Undecodable:
        text = translateText(QStringLiteral("line %1: the text cannot be read as %2.")).arg(reader.problemLine())
                   .arg(reader.codecName());
        break;
    case CsvImportReader::UnclosedQuote:
        text = translateText(QStringLiteral("line %1: a quoted cell is never closed.")).arg(reader.problemLine());
        break;
    case CsvImportReader::CellCount:
        text = translateText(QStringLiteral("line %1: the number of cells (%2) differs from the first line's (%3)."))
                   .arg(reader.problemLine())
                   .arg(reader.cellsFound())
                   .arg(reader.columnCount());
        break;
    default:
        return translateText(QStringLiteral("Can't open file!"));
    }
    return text + QLatin1Char('\n') + translateText(QStringLiteral("Nothing was imported."));
}

} // namespace

void CCollector::takeBackImportedItems(int recordsBefore, int nextItemIdBefore, int nextImageIdBefore)
{
    QList<int> positions;
    for (int p = recordsBefore; p < doc->records.size(); ++p) {
        positions.append(p);
        // The new items' pictures were stored for them alone.
        const D::slinedata *record = doc->records.at(p);
        for (int f = 0; f < doc->docHeader.size() && m_pStorage; ++f) {
            if (doc->docHeader.at(f).type != D::FT_IMAGELIST)
                continue;
            for (const idNameImg &image : record->imageList(f, doc->docHeader.at(f).key))
                QFile::remove(m_pStorage->imageFilePath(image.id));
        }
    }
    datafile->removeRecords(positions);
    doc->nextItemId = nextItemIdBefore;
    // The ids of the pictures taken back are free again: the next import starts where this one did.
    if (m_pStorage)
        m_pStorage->nextImageId = nextImageIdBefore;
}

D::slinedata *CCollector::importCsvRow(const QStringView *cells, int cellCount, CsvImportContext &context)
{
    if (!datafile || cellCount <= 0 || cellCount != context.columnMap.size())
        return nullptr;
    D::slinedata *record = nullptr;
    if (doc->templateRecord) {
        record = copyOfRecord(doc->templateRecord, nullptr);
    } else {
        record = new D::slinedata;
        datafile->initRecordFields(record);
    }
    // The copy has the time now and no static id yet.
    const QList<D::sheaderdata> &header = doc->docHeader;
    for (int i = 0; i < cellCount; ++i) {
        const int index = context.columnMap.at(i);
        if (index < 0 || index >= header.size())
            continue;
        const D::sheaderdata &field = header.at(index);
        const QString &key = field.key;
        const int type = field.type;
        const QStringView text = CsvImportReader::unquote(cells[i], &context.buffer);
        if (type == D::FT_12) {
            record->setIntValue(index, -1, type, key);
            continue;
        }
        if (text.isEmpty())
            continue;
        switch (type) {
        case D::FT_STRING:
        case D::FT_TEXT: {
            const QString value = text.toString();
            record->setStringValue(index, value, type, key);
            if (context.foldSearch)
                record->setSearchTextFolded(index, value, type, key);
            else
                record->setSearchText(index, value, type, key);
            break;
        }
        case D::FT_NUMBER:
            record->setNumberValue(index, readNumber(text), key);
            break;
        case D::FT_INTEGER:
            record->setIntValue(index, truncateToInt(readNumber(text)), type, key);
            break;
        case D::FT_DATE: {
            int packed = 0;
            if (readDate(text, context.dateParts, &packed))
                record->setDateValue(index, packed, key);
            break;
        }
        case D::FT_IMAGELIST: {
            auto *node = record->findFieldAs<D::sfieldImageList>(index, type, key);
            if (!node || !m_pStorage)
                break;
            const QStringList parts = text.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (QString part : parts) {
                if (node->value.size() >= kMaxImages)
                    break;
                // Only the CR of a CR LF goes: a backslash before an "r" belongs to the name.
                part.remove(QLatin1Char('\r'));
                if (!hasImageEnding(part))
                    continue;
                const QString path = QFileInfo(part).isRelative() ? context.csvFolder + part : part;
                idNameImg stored = m_pStorage->addImageFile(path);
                if (stored.id < 0) {
                    // Counted, not shown: a box per picture would stand between the user and
                    // the rest of the import thousands of times.
                    if (m_pStorage->lastAddFailure() == CStorage::FolderNotWritable)
                        ++context.unstoredPictures;
                    else
                        ++context.unreadablePictures;
                } else {
                    stored.name = QFileInfo(path).baseName();
                    node->value.append(stored);
                    context.storedPictures.append(stored.id);
                }
                refreshIfDue(context);
            }
            break;
        }
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY:
            record->setStringValue(index, text.toString(), type, key);
            break;
        case D::FT_TAGS: {
            auto *node = record->findFieldAs<D::sfieldTags>(index, type, key);
            if (!node)
                break;
            for (int from = 0; from <= text.size();) {
                int to = text.indexOf(QLatin1Char(';'), from);
                if (to < 0)
                    to = text.size();
                const int k = tagIndex(field.values, text.mid(from, to - from));
                // A tag the template already gives is not given twice.
                if (k >= 0 && !node->value.contains(k))
                    node->value.append(k);
                from = to + 1;
            }
            break;
        }
        case D::FT_RATING:
            record->setRatingValue(index, readRating(text), key);
            break;
        case D::FT_LOCATION: {
            double latitude = 0.0, longitude = 0.0;
            if (readLocation(text, &latitude, &longitude))
                record->setLocation(index, latitude, longitude, key);
            break;
        }
        case D::FT_TIME:
            record->setTimeValue(index, readTime(text), key);
            break;
        case D::FT_AUTHORS: {
            // The names as the export writes them, "; " between two; a name is never blank.
            QStringList names;
            for (const QString &name : text.toString().split(QLatin1Char(';'))) {
                const QString trimmed = name.trimmed();
                if (!trimmed.isEmpty())
                    names << trimmed;
            }
            record->setAuthors(index, names, key);
            break;
        }
        default:
            // Icon, Formula and type 5 keep the template's value.
            break;
        }
    }
    return record;
}

namespace {

// The refusal of a file of `size` bytes (or of one that gave that many before it was stopped).
void showTooLarge(const QString &path, qint64 size, CAppSettings *settings, QWidget *parent)
{
    showInfoBox(translateText(QStringLiteral("Error")),
                translateText(QStringLiteral("This file is too large to import: %1 (at most %2)."))
                        .arg(sizeToText(size), sizeToText(CsvImportReader::kMaxFileBytes))
                    + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n')
                    + translateText(QStringLiteral("Nothing was imported.")),
                settings, parent);
}

// Opens the chosen file, or says why it is not read: anything but a regular file (a pipe would
// keep the open waiting for a writer), and a file larger than the import can hold, are refused
// before a byte is read.
bool openCsvFile(QFile &file, CAppSettings *settings, QWidget *parent)
{
    // Once open, the file no longer answers its name.
    const QString path = file.fileName();
    const QString where = QLatin1Char('\n') + QDir::toNativeSeparators(path);
    QString reason;
    if (!openRegularFile(file, &reason)) {
        showInfoBox(translateText(QStringLiteral("Error")),
                    translateText(QStringLiteral("Can't open file!")) + where + QLatin1Char('\n') + reason, settings,
                    parent);
        return false;
    }
    if (file.size() > CsvImportReader::kMaxFileBytes) {
        showTooLarge(path, file.size(), settings, parent);
        return false;
    }
    return true;
}

} // namespace

void CCollector::OnImportCSV()
{
    if (!datafile || datafile->isEmpty())
        return;
    QString delimiterText;
    QString codecName;
    {
        std::unique_ptr<CCSVTransferDlgWin> win(new CCSVTransferDlgWin(datafile, settings, this, 1));
        // The result of exec means nothing here: only Ok sets accepted.
        ModalSeam::exec(win.get(), QStringLiteral("csvTransfer"), win->windowTitle());
        if (win->body->accepted != 1)
            return;
        delimiterText = win->body->delimiter();
        codecName = win->body->codecName();
    }

    const QString filter = QStringLiteral("CSV ") + translateText(QStringLiteral("Files")) + QStringLiteral(" (*.csv);;")
                           + translateText(QStringLiteral("Text files")) + QStringLiteral("(*.txt)");
    const QString path = ModalSeam::openFileName(this, translateText(QStringLiteral("Import from file")),
                                                 settings ? settings->documentsFolder() : QString(), filter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!openCsvFile(file, settings, this))
        return;
    if (delimiterText.isEmpty())
        return;
    const QString csvFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    emit csvImportStageEnded(CsvFileChosen);

    const QChar delimiter = delimiterText == kAuto ? CsvImportReader::detectDelimiter(file.peek(CsvImportReader::kDetectBytes))
                                                   : delimiterText.at(0);
    CsvImportReader reader;
    const bool read = reader.read(&file, delimiter, codecName);
    file.close();
    if (!read) {
        // A file that claimed a small size (or none, as the system's own files do) and went on.
        if (reader.problem() == CsvImportReader::TooLarge)
            showTooLarge(path, reader.bytesRead(), settings, this);
        else
            showInfoBox(translateText(QStringLiteral("Error")), problemText(reader), settings, this);
        return;
    }
    emit csvImportStageEnded(CsvFileParsed);
    // A spreadsheet's own file starts with one line of column titles: read as keys they name
    // no field, and its first item would be taken for the names line. Nothing of it would land
    // anywhere but in blank items.
    const QStringList &keys = reader.keys();
    const bool namesAField = std::any_of(keys.cbegin(), keys.cend(),
                                         [this](const QString &key) { return datafile->headerIndexByKey(key) >= 0; });
    if (!keys.isEmpty() && !namesAField) {
        const QString why =
            translateText(QStringLiteral("No column of the file's first line names a field of this collection."));
        const QString how = translateText(
            QStringLiteral("The first line must hold the field keys and the second line the field names: export the "
                           "collection to CSV to get both, then put the items under them."));
        showInfoBox(translateText(QStringLiteral("Error")),
                    why + QLatin1Char('\n') + how + QLatin1Char('\n')
                        + translateText(QStringLiteral("Nothing was imported.")),
                    settings, this);
        return;
    }

    // An empty file, or one with its two heading lines alone: a box saying "0 items" (or none at
    // all) would leave the user wondering what went wrong.
    if (reader.rowCount() == 0) {
        showInfoBox(translateText(QStringLiteral("Import")), translateText(QStringLiteral("The file holds no items.")),
                    settings, this);
        return;
    }

    // While events are let through, a later start's collection must not replace this one, nor
    // autosave write it half imported.
    AutoSaveHold hold(this);
    // The form goes to the last new item; what fast edit shows in it is written first.
    const bool fastEditWasShown = fastEditShown();
    if (fastEditWasShown && edlg && edlg->body)
        finishPreviousFastEdit();

    std::unique_ptr<CProgressDialog> progress(
        new CProgressDialog(translateText(QStringLiteral("File load...")), translateText(QStringLiteral("Cancel")), 0,
                            100, this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
    if (settings && settings->appstyle)
        progress->setStyleSheet(settings->appstyle->progressBarSheet);
    // Cancel, or a close of the program's window, takes back the items made so far.
    addProgressCancel(progress.get());
    LongJob job(this, progress.get());
    progress->setWindowModality(Qt::WindowModal);
    centreDialog(progress.get(), this, kCollectorCsvimportProgressWidth, kCollectorCsvimportProgressHeight);
    progress->setValue(0);
    progress->show();
    QCoreApplication::processEvents();

    CsvImportContext context;
    for (const QString &key : reader.keys())
        context.columnMap.append(datafile->headerIndexByKey(key));
    context.csvFolder = csvFolder;
    context.dateParts = dateFormatParts(doc->dateFormat.dateFormat);
    context.foldSearch = !doc->props.value(kIgnoreDiaeresis).isEmpty();
    context.progress = progress.get();
    context.sinceRefresh.start();

    const int rows = reader.rowCount();
    const double step = rows > 0 ? 100.0 / rows : 0.0;
    int added = 0;
    D::slinedata *last = nullptr;
    const int recordsBefore = doc->records.size();
    const int nextItemIdBefore = doc->nextItemId;
    const PictureMark picturesBefore = pictureMark();
    QVarLengthArray<QStringView, 32> cells(reader.columnCount());
    for (int r = 0; r < rows; ++r) {
        if (progress->wasCanceled) {
            takeBackImportedItems(recordsBefore, nextItemIdBefore, picturesBefore.nextId);
            return;
        }
        reader.cells(r, cells.data());
        if (D::slinedata *record = importCsvRow(cells.constData(), cells.size(), context)) {
            doc->records.append(record);
            ++added;
            last = record;
        }
        context.value += step;
        refreshIfDue(context);
    }
    // Cancel may have come with the last row's events.
    if (progress->wasCanceled) {
        takeBackImportedItems(recordsBefore, nextItemIdBefore, picturesBefore.nextId);
        return;
    }
    if (last && edlg && edlg->body)
        edlg->body->updateLayout(datafile, last, false, doc->records.size() - 1, false, true, true);
    emit csvImportStageEnded(CsvItemsBuilt);

    // Filling the views of a large collection holds the window for seconds: the progress
    // window stays up meanwhile, so that the user sees the import is not over yet.
    progress->setLabelText(translateText(QStringLiteral("Updating")) + QStringLiteral("..."));
    progress->setValue(100);
    QCoreApplication::processEvents();
    datafile->modified = true;
    // No saved file names them yet: a collection dropped unsaved takes them back.
    if (m_pStorage)
        m_pStorage->noteUnsavedImages(context.storedPictures);
    // The grid's refill shows its own bar meanwhile and lets the window repaint as it goes; it
    // computes the new items' formulas first, all in one pass, as after a load.
    progress->hide();
    refillViews(true, true, translateText(QStringLiteral("Updating")) + QStringLiteral("..."));
    progress->show();
    if (catList)
        catList->buildCategoryMenu(datafile);
    if (cardViewShown())
        OnThumb();
    updateControlStatus(false, false);
    OnChectDBToUStaticID();
    refreshStatistics();
    emit csvImportStageEnded(CsvViewsRefreshed);
    progress->close();
    progress.reset();

    addThumbToCash(true);
    // The grid and the cards were drawn before the new items had their thumbnails.
    if (listWidget && listWidget->dataGrid)
        listWidget->dataGrid->viewport()->update();
    if (cardViewShown())
        listWidget->thumbview->viewport()->update();
    emit csvImportStageEnded(CsvIconsRebuilt);

    job.end();
    // Only now: closing the box shows a window that is filled and answers at once.
    QString done = QString::number(added) + QLatin1Char(' ')
        + translateText(added == 1 ? QStringLiteral("item successfully imported")
                                   : QStringLiteral("items successfully imported"));
    if (context.unstoredPictures > 0)
        done += QLatin1Char('\n')
                + translateText(context.unstoredPictures == 1
                                    ? QStringLiteral("%1 picture was left out: the picture folder %2 cannot be written.")
                                    : QStringLiteral("%1 pictures were left out: the picture folder %2 cannot be written."))
                      .arg(context.unstoredPictures)
                      .arg(QDir::toNativeSeparators(m_pStorage->imageSettings.imagesPath()));
    if (context.unreadablePictures > 0)
        done += QLatin1Char('\n')
                + translateText(context.unreadablePictures == 1
                                    ? QStringLiteral("%1 picture was left out: it cannot be read or is too large.")
                                    : QStringLiteral("%1 pictures were left out: they cannot be read or are too large."))
                      .arg(context.unreadablePictures);
    showInfoBox(translateText(QStringLiteral("Import")), done, settings, this);
    runFastEditCheck(fastEditWasShown);
}
