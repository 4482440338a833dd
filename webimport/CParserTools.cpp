#include "CParserTools.h"

#include "CAppSettings.h"
#include "CParserSettings.h"
#include "CStorage.h"
#include "CZntReader.h"
#include "CheckedFileWriter.h"
#include "ParserLogging.h"
#include "ParserToolsFacade.h"
#include "RegularFile.h"
#include "ReplyLimits.h"
#include "Translation.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

const char kParserToolsAuthorKey[] = "Author";
const char kParserToolsAuthorsValue[] = "Authors";
// Authors are joined with this and hold no commas of their own, so the record splits them again.
const char kParserToolsAuthorSeparator[] = ", ";
const char kParserToolsUserFolder[] = "/OrvaneZT/";
const char kParserToolsProgramFolder[] = "parsers/";

// Digits, commas and points: what a number or an integer is read from.
const QRegularExpression &parserToolsNonNumeric()
{
    static const QRegularExpression re(QStringLiteral("[^0-9,.]"));
    return re;
}

Qt::SplitBehavior parserToolsSplitMode(int mode)
{
    return mode == 0 ? Qt::KeepEmptyParts : Qt::SkipEmptyParts;
}

// How much of a parser file was read.
enum ParserFileRead { ParserFileUnopened, ParserFileForeign, ParserFileCut, ParserFileWhole };

ParserFileRead readParserFileParts(CParserSet &set, CParserEntry &scratch, const QString &folder,
                                   const QString &fileName, QByteArray *bytes)
{
    QFile file(folder + fileName);
    // Only a regular file: a folder of that name opens on some systems, a pipe would wait.
    if (!openRegularFile(file))
        return ParserFileUnopened;
    // Bounded as a download of one is: the file's size is not what it may give.
    if (bytes && (!readBoundedFile(file, ReplyLimits::kParserFileBytes, bytes) || !file.seek(0)))
        return ParserFileCut;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    CZntReader in(stream);
    const quint32 magic = in.readUInt32();
    const quint32 format = in.readUInt32();
    if (in.failed() || magic != CParserSet::kMagic || format != CParserSet::kFormat)
        return ParserFileForeign;
    set.version = in.readString();
    set.headerText = in.readString();
    // Stored unsigned, compared signed: from 2^31 on there are no entries.
    const qint32 count = in.readInt32();
    if (in.failed())
        return ParserFileCut;
    // Entries are appended as they are read whole: a count larger than the file holds costs
    // nothing, and the file then counts as cut.
    for (qint32 i = 0; i < count; ++i) {
        CParserEntry entry;
        entry.name = in.readString();
        entry.scripts = in.readStringList();
        if (in.failed())
            return ParserFileCut;
        scratch = entry;
        set.entries.append(scratch);
    }
    set.fileName = fileName;
    return ParserFileWhole;
}

} // namespace

CParserTools::CParserTools(QWidget *parent) : QWidget(parent)
{
    imageManager = new QNetworkAccessManager(this);
    imageManager2 = new QNetworkAccessManager(this);
    facade = new ParserToolsFacade(this);
    engine.publish(facade);
}

CParserTools::~CParserTools() = default;

QString CParserTools::getRecName()
{
    return recName;
}

QString CParserTools::getRecCode()
{
    return recCode;
}

void CParserTools::setUrlScr(QString url)
{
    urlScr = url;
}

void CParserTools::appendToAhrefi(QString val)
{
    ahrefi.append(val);
}

void CParserTools::appendToAhreftext(QString val)
{
    ahreftext.append(val);
}

void CParserTools::appendToAhref(QString val)
{
    ahref.append(val);
}

void CParserTools::appendToAhrefpx()
{
    if (ahrefi.isEmpty())
        return;
    const QUrl url(ahrefi.last(), QUrl::TolerantMode);
    {
        // A script calling this in a loop waits for every download: the waits of its action
        // have a total, and its requests a number, past which nothing more is fetched.
        const ParserScriptEngine::ChainWait wait(pixmapTimeoutMs);
        // The call's own manager: a reply still running ends with it.
        QNetworkAccessManager manager;
        pxReply = wait.refused() || !ParserScriptEngine::mayRequest()
                      ? nullptr
                      : ParserRequest::send(&manager, url, ParserRequest::Picture, wait.allowedMs());
        if (pxReply) {
            if (!pxReply->isFinished()) {
                QEventLoop loop;
                connect(pxReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                QTimer::singleShot(wait.allowedMs(), &loop, &QEventLoop::quit);
                loop.exec();
            }
            if (pxReply->isFinished() && ParserRequest::failureOf(pxReply) == ParserRequest::NoFailure)
                pixmaps.append(QPixmap::fromImage(ParserRequest::decodePicture(pxReply->readAll())));
        }
        pxReply = nullptr;
    }
    // Also after a refusal, an error or a time-out: the next call takes the next address.
    if (!ahrefi.isEmpty())
        ahrefi.removeLast();
}

QString CParserTools::getWebTagName()
{
    qCDebug(lcParser).noquote() << "qt5 not support CParserTools::getWebTagName() ";
    return QString("");
}

QString CParserTools::getAttribute(QString, int)
{
    qCDebug(lcParser).noquote() << "qt5 not support ";
    return QString("");
}

QString CParserTools::getPlainText(int)
{
    // No dialog sets a page, and a page gives its markup only after the call has returned.
    return QString("");
}

int CParserTools::elementIsNull(int)
{
    qCDebug(lcParser).noquote() << "qt5 not support CParserTools::elementIsNull(int level)";
    return 0;
}

QString CParserTools::getPWebTagName(int)
{
    qCDebug(lcParser).noquote() << "qt5 not support CParserTools::getPWebTagName(int level)";
    return QString("");
}

QString CParserTools::getPAttribute(QString, int)
{
    qCDebug(lcParser).noquote() << "qt5 not support CParserTools::getPAttribute(QString tag, int level)";
    return QString("");
}

bool CParserTools::isAddVal(QString key, QString val, int CaseSensitivity)
{
    // 0 ignores case here, unlike strContains.
    return checkValues.value(key).contains(val, CaseSensitivity == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void CParserTools::addCheckVal(QString key, QString val)
{
    checkValues[key].append(val);
}

int CParserTools::indexOf(QString str, QString val, int m)
{
    return str.indexOf(val, m == 0 ? 0 : 1, Qt::CaseSensitive);
}

QString CParserTools::truncate(QString str, int pos)
{
    str.truncate(pos);
    return str;
}

int CParserTools::strSize(QString str)
{
    return str.size();
}

QString CParserTools::strAt(QString str, int i)
{
    if (i < 0 || i >= str.size())
        return QString("");
    return QString(str.at(i));
}

QString CParserTools::simplified(QString str)
{
    return str.simplified();
}

int CParserTools::startsWith(QString str, QString with)
{
    return str.startsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

int CParserTools::endsWith(QString str, QString with)
{
    return str.endsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

namespace {

// The parts of `str` split at `sep` as QString::split makes them, one by one, without a list:
// a text of megabytes split at every character would be millions of texts at once. `part` is
// called with each part's start and length until it returns false; the number of parts seen.
template<typename Part>
int forEachPart(const QString &str, const QString &sep, Qt::SplitBehavior behavior, Part part)
{
    int start = 0, extra = 0, end = 0, count = 0;
    // One character, the usual separator, is looked for in one pass over the text: a search
    // for each of millions of parts costs the window far more than the text's length.
    if (sep.size() == 1) {
        const QChar at = sep.at(0);
        const QChar *text = str.constData();
        for (end = 0; end < str.size(); ++end) {
            if (text[end] != at)
                continue;
            if (start != end || behavior == Qt::KeepEmptyParts) {
                if (!part(count, start, end - start))
                    return count + 1;
                ++count;
            }
            start = end + 1;
        }
        end = -1;
    }
    while (sep.size() != 1 && (end = str.indexOf(sep, start + extra, Qt::CaseSensitive)) != -1) {
        if (start != end || behavior == Qt::KeepEmptyParts) {
            if (!part(count, start, end - start))
                return count + 1;
            ++count;
        }
        start = end + sep.size();
        extra = sep.isEmpty() ? 1 : 0;
    }
    if (start != str.size() || behavior == Qt::KeepEmptyParts) {
        part(count, start, str.size() - start);
        ++count;
    }
    return count;
}

} // namespace

int CParserTools::splitSize(QString val, QString str, int mode)
{
    if (mode != 0 && mode != 1)
        return 0;
    return forEachPart(str, val, parserToolsSplitMode(mode), [](int, int, int) { return true; });
}

QString CParserTools::splitAt(QString str, QString val, int i, int mode)
{
    if (mode != 0 && mode != 1)
        return QString("");
    QString found("");
    forEachPart(str, val, parserToolsSplitMode(mode), [&](int index, int start, int length) {
        if (index != i)
            return true;
        found = str.mid(start, length);
        return false;
    });
    return found;
}

QString CParserTools::replace(QString str, QString before, QString after)
{
    return str.replace(before, after, Qt::CaseInsensitive);
}

qint64 CParserTools::replacedSize(const QString &str, const QString &before, const QString &after, qint64 most)
{
    const qint64 growth = qint64(after.size()) - before.size();
    if (growth <= 0 || (str.isEmpty() && !before.isEmpty()))
        return str.size();
    // As replace finds them: each match after the one before, an empty text before every
    // character and at the end.
    qint64 size = str.size();
    for (int at = 0; at <= str.size() && size <= most; ++at) {
        at = str.indexOf(before, at, Qt::CaseInsensitive);
        if (at < 0)
            break;
        size += growth;
        if (!before.isEmpty())
            at += before.size() - 1;
    }
    return size;
}

int CParserTools::chrIsDigit(QString str)
{
    return !str.isEmpty() && str.at(0).isDigit() ? 1 : 0;
}

QString CParserTools::strLower(QString str)
{
    return str.toLower();
}

QString CParserTools::strLeft(QString str, int val)
{
    return str.left(val);
}

QString CParserTools::strRight(QString str, int val)
{
    return str.right(val);
}

QString CParserTools::strChop(QString str, int val)
{
    str.chop(val);
    return str;
}

QString CParserTools::strNumOnly(QString str)
{
    // What "[^0-9,.]" leaves, character by character: the expression's engine takes a step of
    // its own for every character removed.
    QString kept;
    kept.reserve(str.size());
    for (const QChar c : qAsConst(str)) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('.'))
            kept.append(c);
    }
    return kept;
}

QString CParserTools::strMid(QString str, int i, int len)
{
    return str.mid(i, len);
}

bool CParserTools::strContains(QString str, QString val, int CaseSensitivity)
{
    // 1 ignores case here, unlike isAddVal.
    return str.contains(val, CaseSensitivity == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void CParserTools::strSave(int num, QString str)
{
    savedStrings.insert(num, str);
}

QString CParserTools::strGet(int num)
{
    return savedStrings.take(num);
}

void CParserTools::outDebug(QString str)
{
    qCDebug(lcParser).noquote() << str;
}

void CParserTools::outDebug(int number)
{
    qCDebug(lcParser).noquote() << QString::number(number);
}

void CParserTools::getImg(QString url)
{
    startImage(imageManager, url);
}

void CParserTools::getImg2(QString url)
{
    startImage(imageManager2, url);
}

void CParserTools::startImage(QNetworkAccessManager *manager, const QString &url)
{
    ++pendingImages;
    const QUrl address(QUrl::fromPercentEncoding(url.toUtf8()), QUrl::StrictMode);
    QNetworkReply *reply = ParserScriptEngine::mayRequest()
                               ? ParserRequest::send(manager, address, ParserRequest::Picture, imageTimeoutMs)
                               : nullptr;
    if (reply) {
        // The request travels on a manager of its own: its reply, not the manager, says it ended.
        if (manager == imageManager2)
            connect(reply, &QNetworkReply::finished, this, [this, reply] { imreplyFinished2(reply); });
        else
            connect(reply, &QNetworkReply::finished, this, [this, reply] { imreplyFinished(reply); });
        return;
    }
    // Refused or not an address: it ends like a failed download, after the call has returned.
    QTimer::singleShot(0, this, [this] { imageDone(nullptr); });
}

void CParserTools::imreplyFinished(QNetworkReply *reply)
{
    imageDone(reply);
}

void CParserTools::imreplyFinished2(QNetworkReply *reply)
{
    imageDone(reply);
}

void CParserTools::imageDone(QNetworkReply *reply)
{
    if (reply) {
        reply->deleteLater();
        if (ParserRequest::failureOf(reply) == ParserRequest::NoFailure) {
            const QImage image = ParserRequest::decodePicture(reply->readAll());
            if (!image.isNull())
                itemData.images.append(image);
        }
    }
    // Each download started counts down once; loadedImage comes when the last one has.
    if (pendingImages > 0 && --pendingImages == 0)
        emit loadedImage();
}

void CParserTools::setValue(const QString &valueName, const QString &text)
{
    itemData.fields.insert(valueName, text);
}

void CParserTools::setRating(QString rating)
{
    bool ok = false;
    const int value = rating.toInt(&ok, 10);
    setValue(QStringLiteral("Rating"), ok && value > 5 ? QStringLiteral("5") : rating);
}

void CParserTools::setAddAuthor(QString author, bool checkAdd)
{
    const QString key = QLatin1String(kParserToolsAuthorKey);
    if (checkAdd && isAddVal(key, author, 0))
        return;
    author.remove(QLatin1Char(','));
    QString &authors = itemData.fields[QLatin1String(kParserToolsAuthorsValue)];
    if (!authors.isEmpty())
        authors += QLatin1String(kParserToolsAuthorSeparator);
    authors += author;
    addCheckVal(key, author);
}

void CParserTools::setInputTitle(QString title)
{
    setValue(QStringLiteral("Input Title"), title);
}

void CParserTools::setInputCode(QString code)
{
    setValue(QStringLiteral("Input Code"), code);
}

void CParserTools::fillRecord(QString selection)
{
    if (!dataF)
        return;
    auto *mapping = new CParserSettings(dataF, selection, nullptr);
    const QList<CParserFieldInfo> entries = mapping->fields;

    record = new CDataFile::slinedata;
    dataF->initRecordFields(record);
    dataF->copyRecordValues(dataF->doc.templateRecord, record, nullptr);

    const QList<CDataFile::sheaderdata> &header = dataF->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        const QString key = header.at(i).key;
        const int type = header.at(i).type;
        // An entry without a field goes nowhere, whatever a field without a key is called.
        if (key.isEmpty())
            continue;
        for (const CParserFieldInfo &entry : entries) {
            if (entry.idName != key)
                continue;
            const QString v = itemData.fields.value(entry.name);
            switch (type) {
            case CDataFile::FT_NUMBER:
                if (!v.isEmpty())
                    record->setNumberValue(i, QString(v).remove(parserToolsNonNumeric()).toDouble(), key);
                break;
            case CDataFile::FT_INTEGER:
                if (!v.isEmpty())
                    record->setIntValue(i, QString(v).remove(parserToolsNonNumeric()).toInt(nullptr, 10), type, key);
                break;
            case CDataFile::FT_DATE:
                if (!v.isEmpty()) {
                    const QString text = v.size() == 4 ? v + QStringLiteral("-01-01") : v;
                    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
                    record->setDateValue(i, date.isValid() ? date.day() + date.month() * 256 + date.year() * 65536 : 0,
                                         key);
                }
                break;
            case CDataFile::FT_STRING:
            case CDataFile::FT_TEXT:
                // With its search copy: search reads the copy, which the template's value filled.
                if (!v.isEmpty())
                    dataF->setStringWithSearchCopy(record, i, v, type, key);
                break;
            case CDataFile::FT_CATEGORY:
                if (!v.isEmpty())
                    record->setCategoryValue(i, v, key);
                break;
            case CDataFile::FT_RATING:
                if (!v.isEmpty()) {
                    // Cut towards zero; a number past what a rating can hold is held at the limit.
                    const double number = std::trunc(v.toDouble());
                    const int rating = std::isfinite(number)
                                           ? int(qBound(double(std::numeric_limits<int>::min()), number,
                                                        double(std::numeric_limits<int>::max())))
                                           : 0;
                    record->setRatingValue(i, rating, key);
                }
                break;
            case CDataFile::FT_AUTHORS:
                if (!v.isEmpty())
                    record->setAuthors(
                        i, v.split(QLatin1String(kParserToolsAuthorSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive),
                        key);
                break;
            case CDataFile::FT_IMAGELIST:
                record->clearImageList(i, key);
                for (const QImage &image : qAsConst(itemData.images)) {
                    const idNameImg stored =
                        dataF->storage ? dataF->storage->addImage(image, QString()) : idNameImg(-1, QString());
                    // A picture the store could not write is left out rather than listed as nothing.
                    if (stored.id >= 0)
                        record->appendImage(i, stored, key);
                }
                break;
            default:
                break;
            }
        }
    }
    itemData = CParserItemData();
    // Writes the mapping back into the collection.
    delete mapping;
}

QString userParserFilePath(CAppSettings *settings)
{
    if (!settings)
        return QString();
    return QDir::toNativeSeparators(settings->localDataPath() + QLatin1String(kParserToolsUserFolder)
                                    + QLatin1String(CParserSet::kFileName));
}

QString noParserInstalledText(CAppSettings *settings)
{
    return translateText(QStringLiteral("No look-up parser is installed. Place \"parser.prs\" at:")) + QLatin1Char('\n')
        + userParserFilePath(settings);
}

CParserSet scanParserFolders(CAppSettings *settings)
{
    if (!settings)
        return CParserSet();
    const QString userFolder = settings->localDataPath() + QLatin1String(kParserToolsUserFolder);
    if (!QFileInfo(userFolder).isDir())
        return CParserSet();
    qCDebug(lcParser).noquote() << "dir: " + userFolder;
    // The one name a parser file has; whatever lies under it is looked at.
    const QString fileName = QLatin1String(CParserSet::kFileName);
    if (!QFileInfo::exists(userFolder + fileName))
        return CParserSet();

    CParserSet userSet;
    CParserEntry scratch;
    const bool userOpened = readParserFile(userSet, scratch, userFolder, fileName, nullptr);
    CParserSet programSet;
    QByteArray programBytes;
    const ParserFileRead programRead =
        readParserFileParts(programSet, scratch, settings->templatesFolder + QLatin1String(kParserToolsProgramFolder),
                            fileName, &programBytes);

    // Version texts compare as text: a program "1.10" sorts before a user's "1.9".
    const bool programChosen = !userOpened || !(programSet.version < userSet.version);
    if (!programChosen)
        return userSet;
    // Only a program copy that read whole replaces the user's file, and only in one step.
    if (programRead != ParserFileWhole)
        return userSet;
    QString reason;
    if (!CheckedFileWriter::writeFile(userFolder + fileName, programBytes, &reason))
        qCDebug(lcParser).noquote() << "parser file not replaced:" << reason;
    return programSet;
}

bool readParserFile(CParserSet &set, CParserEntry &scratch, QString folder, QString fileName, QByteArray *bytes)
{
    return readParserFileParts(set, scratch, folder, fileName, bytes) != ParserFileUnopened;
}
