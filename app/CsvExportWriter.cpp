#include "CsvExportWriter.h"

#include "AppLogging.h"
#include "CArithmeticFormula.h"
#include "CStorage.h"
#include "FileUtilities.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringView>

#include <cmath>


using D = CDataFile;

namespace {

const QChar kQuote(QLatin1Char('"'));
const QString kLineEnd = QStringLiteral("\r\n");
const QString kTagSeparator = QStringLiteral("; ");
const QString kLocationSeparator = QStringLiteral("; ");
const QString kAuthorSeparator = QStringLiteral("; ");
const QChar kBlackStar(0x2605);
const QChar kAsterisk(QLatin1Char('*'));
// Bytes gathered before they go to the file.
constexpr int kFlushBytes = 1 << 18;
// Copies of one image under "-1", "-2", ... beside the CSV file before giving up on a free name.
constexpr int kMaxImageNameTries = 10000;

bool sameFileContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !openRegularFile(fa) || !openRegularFile(fb))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk);
        const QByteArray y = fb.read(kChunk);
        if (x != y || x.isEmpty())
            return false;
    }
    return fb.atEnd();
}

} // namespace

CsvExportWriter::CsvExportWriter(CDataFile *document, CStorage *storage, const Options &options)
    : m_doc(document), m_storage(storage), m_options(options), m_state(QTextCodec::IgnoreHeader)
{
    // "UTF-16" means little-endian, whatever the machine's own order; no byte order mark is
    // written for any codec.
    const QString name = options.codecName == QLatin1String("UTF-16") ? QStringLiteral("UTF-16LE") : options.codecName;
    m_codec = QTextCodec::codecForName(name.toLatin1());
    m_star = options.starRatings && m_codec && m_codec->canEncode(QString(kBlackStar)) ? kBlackStar : kAsterisk;
    if (m_doc)
        m_dateParts = dateFormatParts(m_doc->doc.dateFormat.dateFormat);
}

CsvExportWriter::~CsvExportWriter()
{
    discard();
}

QString CsvExportWriter::numberText(double v)
{
    // The shortest digits that read back as the same number, written out as a spreadsheet reads
    // them: a million is "1000000", not "1e+06". "nan" and "inf" as before.
    if (!std::isfinite(v))
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    return CArithmeticFormula::numberText(v);
}

bool CsvExportWriter::open(const QString &path)
{
    m_path = path;
    if (!m_codec || !m_doc) {
        m_status = CannotCreate;
        return false;
    }
    m_file = std::make_unique<CheckedFileWriter>(path);
    if (!m_file->open()) {
        m_status = CannotCreate;
        m_reason = m_file->failure();
        return false;
    }
    m_open = true;
    m_folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    m_buffer.reserve(kFlushBytes + (1 << 12));
    return true;
}

void CsvExportWriter::beginLine()
{
    m_line.resize(0);
    m_cells.clear();
}

void CsvExportWriter::appendCell(const QString &text, int field)
{
    if (!m_cells.isEmpty())
        m_line.append(m_options.delimiter);
    const int start = m_line.size();
    m_line.append(kQuote);
    if (text.contains(kQuote)) {
        for (const QChar c : text) {
            if (c == kQuote)
                m_line.append(kQuote);
            m_line.append(c);
        }
    } else {
        m_line.append(text);
    }
    m_line.append(kQuote);
    m_cells.append(Cell{start, m_line.size() - start, field});
}

bool CsvExportWriter::endLine()
{
    if (!m_open || m_status != Ok)
        return false;
    m_line.append(kLineEnd);
    const int invalidBefore = m_state.invalidChars;
    const QByteArray bytes = m_codec->fromUnicode(m_line.constData(), m_line.size(), &m_state);
    if (m_state.invalidChars != invalidBefore) {
        m_status = CannotEncode;
        m_errorRow = m_lines + 1;
        const QStringView line(m_line);
        for (const Cell &cell : qAsConst(m_cells)) {
            if (!m_codec->canEncode(line.mid(cell.start, cell.length))) {
                m_errorField = m_doc->doc.docHeader.value(cell.field).caption;
                break;
            }
        }
        return false;
    }
    m_buffer.append(bytes);
    ++m_lines;
    return m_buffer.size() < kFlushBytes || flushBuffer();
}

bool CsvExportWriter::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    if (m_file->write(m_buffer) != m_buffer.size()) {
        m_status = CannotWrite;
        m_reason = m_file->failure();
        return false;
    }
    m_buffer.resize(0);
    return true;
}

bool CsvExportWriter::writeHeadings()
{
    const QList<D::sheaderdata> &header = m_doc->doc.docHeader;
    beginLine();
    for (int i = 0; i < header.size(); ++i) {
        qCDebug(ztApp) << "Export" << header.at(i).key;
        appendCell(header.at(i).key, i);
    }
    if (!endLine())
        return false;
    beginLine();
    for (int i = 0; i < header.size(); ++i)
        appendCell(header.at(i).caption, i);
    return endLine();
}

bool CsvExportWriter::writeRecord(D::slinedata *record)
{
    if (!record)
        return m_status == Ok;
    beginLine();
    const int n = m_doc->doc.docHeader.size();
    for (int i = 0; i < n; ++i)
        appendCell(cellText(record, i), i);
    if (endLine())
        return true;
    if (m_status == CannotEncode) {
        m_errorInItem = true;
        const int title = m_doc->doc.titleField;
        if (title >= 0 && title < n)
            m_errorItem = m_doc->fieldText(record, title, false, false);
    }
    return false;
}

QString CsvExportWriter::cellText(D::slinedata *record, int index)
{
    const D::sheaderdata &h = m_doc->doc.docHeader.at(index);
    const D::sfielddata *node = record ? record->findField(index, h.type, h.key) : nullptr;
    switch (h.type) {
    case D::FT_NUMBER:
        return numberText(node ? static_cast<const D::sfieldNumber *>(node)->value : 0.0);
    case D::FT_INTEGER:
        return QString::number(node ? static_cast<const D::sfieldInteger *>(node)->value : 0);
    case D::FT_DATE: {
        const int v = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        return formatDateText(v >> 16, (v >> 8) & 0xFF, v & 0xFF, m_dateParts);
    }
    case D::FT_STRING:
    case D::FT_TEXT:
        return node ? static_cast<const D::sfieldString *>(node)->value : QString();
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        return node ? static_cast<const D::sfieldCategory *>(node)->value : QString();
    case D::FT_IMAGELIST: {
        QString out;
        if (!node)
            return out;
        for (const idNameImg &image : static_cast<const D::sfieldImageList *>(node)->value)
            out.append(imageNameFor(image.id)).append(kLineEnd);
        return out;
    }
    case D::FT_TAGS: {
        QString out;
        if (!node)
            return out;
        for (int id : static_cast<const D::sfieldTags *>(node)->value) {
            if (id >= 0 && id < h.values.size())
                out.append(h.values.at(id)).append(kTagSeparator);
        }
        return out;
    }
    case D::FT_RATING: {
        const int v = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        return v > 0 ? QString(qMin(v, kMaxRatingStars), m_star) : QString();
    }
    case D::FT_FORMULA: {
        if (!node)
            return numberText(0.0);
        const auto *f = static_cast<const D::sfieldFormula *>(node);
        return f->resultText.isEmpty() ? numberText(f->value) : f->resultText;
    }
    case D::FT_LOCATION: {
        const auto *loc = static_cast<const D::sfieldLocation *>(node);
        return numberText(loc ? loc->latitude : 0.0) + kLocationSeparator + numberText(loc ? loc->longitude : 0.0);
    }
    case D::FT_TIME:
        return m_doc->fieldText(record, index, false, false);
    case D::FT_AUTHORS:
        // The names as the preview lists them; the import splits them there again.
        return node ? static_cast<const D::sfieldAuthors *>(node)->value.join(kAuthorSeparator) : QString();
    default:
        return QString();
    }
}

QString CsvExportWriter::imageNameFor(int id)
{
    const auto known = m_imageNames.constFind(id);
    if (known != m_imageNames.constEnd())
        return known.value();
    const QString name = CStorage::imageFileName(id);
    QString chosen = name;
    const QString source = m_storage ? m_storage->imageFilePath(id) : QString();
    // A picture missing from the store is named all the same; there is nothing to copy.
    if (m_open && !source.isEmpty() && QFileInfo::exists(source)) {
        const QFileInfo parts(name);
        for (int n = 0; n < kMaxImageNameTries; ++n) {
            const QString candidate = n == 0 ? name
                                             : parts.completeBaseName() + QLatin1Char('-') + QString::number(n)
                                                   + QLatin1Char('.') + parts.suffix();
            const QString target = m_folder + candidate;
            if (!QFileInfo::exists(target)) {
                // A failed copy still names the picture, as a missing one does. The copy never
                // goes over a file already there, so each one made is this export's own; it is
                // made beside its name and put there whole, so that a killed export leaves no
                // cut picture under a picture's name.
                if (copyFileWhole(source, target))
                    m_copiedImages.append(target);
                chosen = candidate;
                break;
            }
            // A file already there is never replaced: the same picture is taken as it is, and
            // anything else (an older export's, or the user's own) is kept.
            if (sameFileContents(source, target)) {
                chosen = candidate;
                break;
            }
        }
    }
    m_imageNames.insert(id, chosen);
    return chosen;
}

bool CsvExportWriter::commit()
{
    if (!m_open)
        return false;
    if (m_status != Ok || !flushBuffer()) {
        discard();
        return false;
    }
    m_open = false;
    if (!m_file->commit()) {
        m_status = CannotWrite;
        m_reason = m_file->failure();
        removeCopiedImages();
        return false;
    }
    m_copiedImages.clear();
    return true;
}

void CsvExportWriter::discard()
{
    if (!m_open)
        return;
    m_open = false;
    m_file->cancel();
    removeCopiedImages();
}

void CsvExportWriter::removeCopiedImages()
{
    // Only the pictures this export copied; anything that was in the folder before stays.
    for (const QString &copied : qAsConst(m_copiedImages))
        QFile::remove(copied);
    m_copiedImages.clear();
    m_imageNames.clear();
}
