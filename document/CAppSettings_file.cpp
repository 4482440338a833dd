#include "CAppSettings.h"

#include "CAppStyle.h"
#include "CheckedFileWriter.h"
#include "DataProtection.h"
#include "DocumentLogging.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <climits>

#include <sys/stat.h>

namespace {

const char kSettingsFileName[] = "/zntset.cfg";
const char kSettingsMagic[] = "ZTSET";
const int kStreamVersion = 12; // QDataStream::Qt_4_6 .. Qt_4_8

// The protected items are bound to their place, so one cannot be passed off as another.
const char kTokenContext[] = "zntset.cfg:cloudToken";
const char kTokenSecretContext[] = "zntset.cfg:cloudTokenSecret";
const char kAppSecretContext[] = "zntset.cfg:cloudAppSecret";

QString protectedText(const QString &clear, const char *context)
{
    if (clear.isEmpty())
        return QLatin1String("");
    const QByteArray blob = DataProtection::protect(clear.toUtf8(), QByteArray(context));
    if (blob.isEmpty()) {
        // Better an account to sign in to again, or a secret to enter again, than either in
        // the clear.
        qCWarning(ztDocument) << "settings: no data-protection key; a cloud secret is not saved";
        return QLatin1String("");
    }
    return QString::fromLatin1(blob.toBase64());
}

QString unprotectedText(const QString &stored, const char *context)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray blob = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QByteArray clear;
    if (blob.isEmpty() || !DataProtection::unprotect(blob, QByteArray(context), &clear)) {
        qCWarning(ztDocument) << "settings: a stored cloud secret could not be unprotected and is dropped";
        return QString();
    }
    return QString::fromUtf8(clear);
}

// Numbers that parse but make no sense (a negative period, a backup count of minus two
// thousand million, a window narrower than the main window can be) are taken back to the
// member's default (named in CAppSettings.h) as the preferences dialog would have limited them.
// The window's left and top stay as stored: negative on screens left of or above the
// primary one.
constexpr int kMaximisedWidth = -5; // the window was maximised when the program last ended
constexpr int kMinimumWindowWidth = 900;
constexpr int kMinimumWindowHeight = 600;
constexpr int kLongestAutosaveMinutes = 120; // the longest period the preferences offer
constexpr int kMostBackupsKept = 10;         // the largest count the preferences offer
constexpr int kLastLayoutIndex = 3;          // "Vertical Split", "Combined layout", "Vertical", "Horizontal"
constexpr int kLastUpdateInterval = 3;
constexpr quint8 kLastImageCopyMode = 2;
constexpr double kLargestUiScale = 2.0;      // "Big"
constexpr double kWidestMarginMm = 200.0;    // wider than half of any page the reports print on

template <typename T>
void keepWithin(T &value, T low, T high, T fallback)
{
    // Written so that a NaN fails both tests.
    if (!(value >= low && value <= high))
        value = fallback;
}

void keepSaneNumbers(CAppSettings &s)
{
    using D = CAppSettings;
    keepWithin(s.autosaveMinutes, 0, kLongestAutosaveMinutes, D::defaultAutosaveMinutes);
    keepWithin(s.backupsKept, 0, kMostBackupsKept, D::defaultBackupsKept);
    if (s.windowWidth != kMaximisedWidth && s.windowWidth < kMinimumWindowWidth)
        s.windowWidth = D::defaultWindowWidth;
    if (s.windowHeight < kMinimumWindowHeight)
        s.windowHeight = D::defaultWindowHeight;
    keepWithin(s.layoutIndex, 0, kLastLayoutIndex, D::defaultLayoutIndex);
    keepWithin(s.splitter1First, 0, INT_MAX, D::defaultSplitter1First);
    keepWithin(s.splitter1Second, 0, INT_MAX, D::defaultSplitter1Second);
    keepWithin(s.splitter2First, 0, INT_MAX, D::defaultSplitter2Size);
    keepWithin(s.splitter2Second, 0, INT_MAX, D::defaultSplitter2Size);
    keepWithin(s.updateInterval, 0, kLastUpdateInterval, D::defaultUpdateInterval);
    keepWithin(s.uiScale, 1.0, kLargestUiScale, D::defaultUiScale);
    keepWithin(s.imageCopyMode, quint8(0), kLastImageCopyMode, D::defaultImageCopyMode);
    for (double *margin : {&s.reportMarginLeft, &s.reportMarginRight, &s.reportMarginTop, &s.reportMarginBottom})
        keepWithin(*margin, 0.0, kWidestMarginMm, D::defaultReportMargin);
}

// Reads items one at a time, each into a temporary that reaches its member only when the
// stream read it whole. After the first failure nothing more is read. Counts and lengths
// are checked against the bytes left before anything is allocated for them.
class ItemReader
{
public:
    explicit ItemReader(QIODevice *device) : m_dev(device), m_in(device)
    {
        m_in.setVersion(kStreamVersion);
    }

    bool failed() const { return m_failed; }
    // True while the file holds bytes for one more optional item.
    bool more() const { return !m_failed && !m_dev->atEnd(); }

    template <typename T>
    bool read(T &member)
    {
        if (m_failed)
            return false;
        T value;
        m_in >> value;
        return take(value, member);
    }

    bool read(QString &member)
    {
        if (!lengthFits())
            return false;
        QString value;
        m_in >> value;
        return take(value, member);
    }

    bool read(QByteArray &member)
    {
        if (!lengthFits())
            return false;
        QByteArray value;
        m_in >> value;
        return take(value, member);
    }

    bool read(QStringList &member)
    {
        QStringList value;
        return readList(value, 4) && take(value, member);
    }

    bool read(QList<QByteArray> &member)
    {
        QList<QByteArray> value;
        return readList(value, 4) && take(value, member);
    }

    bool read(QMap<QString, QString> &member)
    {
        quint32 n = 0;
        if (!readCount(n, 8))
            return false;
        QMap<QString, QString> value;
        for (quint32 i = 0; i < n; ++i) {
            QString k, v;
            if (!read(k) || !read(v))
                return false;
            value.insert(k, v);
        }
        return take(value, member);
    }

private:
    template <typename T>
    bool take(const T &value, T &member)
    {
        if (m_in.status() != QDataStream::Ok) {
            m_failed = true;
            return false;
        }
        member = value;
        return true;
    }

    qint64 left() const { return m_dev->bytesAvailable(); }

    bool fail()
    {
        m_failed = true;
        return false;
    }

    // A string or byte array begins with its byte count (all ones for a null value).
    bool lengthFits()
    {
        if (m_failed)
            return false;
        const QByteArray head = m_dev->peek(4);
        if (head.size() != 4)
            return fail();
        const quint32 bytes = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(head.constData()));
        if (bytes != 0xFFFFFFFFu && qint64(bytes) > left() - 4)
            return fail();
        return true;
    }

    // Each element takes at least `minElementSize` bytes, so a count that could not
    // fit in what is left is damage, not a reason to reserve memory.
    bool readCount(quint32 &n, int minElementSize)
    {
        if (m_failed)
            return false;
        m_in >> n;
        if (m_in.status() != QDataStream::Ok || qint64(n) * minElementSize > left())
            return fail();
        return true;
    }

    template <typename List>
    bool readList(List &out, int minElementSize)
    {
        quint32 n = 0;
        if (!readCount(n, minElementSize))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            typename List::value_type element;
            if (!read(element))
                return false;
            out.append(element);
        }
        return true;
    }

    QIODevice *m_dev;
    QDataStream m_in;
    bool m_failed = false;
};

} // namespace

bool CAppSettings::saveSettings()
{
    const QString folder = localDataPath();
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        firstStart = true;
    }
    const QString path = folder + QLatin1String(kSettingsFileName);
    const bool exists = QFile::exists(path);
    qCDebug(ztDocument) << "f.exists()  " << exists;
    if (!exists)
        firstStart = true;

    CheckedFileWriter f(path);
    // The file holds the user's folders, documents and (protected) cloud secrets.
    f.setPrivate();
    if (!f.open()) {
        m_saveFailure = f.failureText();
        return false;
    }

    QDataStream out(&f);
    out.setVersion(kStreamVersion);
    out << QString(QLatin1String(kSettingsMagic));
    out << QString(QLatin1String("")); // reserved
    out << backupFolder << language;
    out << qint32(appstyle ? appstyle->schemeIndex : 0);
    out << savePosition;
    out << qint32(windowX) << qint32(windowY) << qint32(windowWidth) << qint32(windowHeight);
    out << qint32(autosaveMinutes) << qint32(backupsKept);
    out << qint32(layoutIndex) << qint32(splitter1First) << qint32(splitter1Second)
        << qint32(splitter2First) << qint32(splitter2Second);
    out << qint32(startupMode);
    out << recentDocuments << lastUpdateCheck;
    // Items from here on are optional for the reader.
    out << qint32(updateInterval);
    out << spareStringList << spareByteArrays << spareByteArray << storedAnswers;
    out << hideDatabasePath;
    out << protectedText(cloudToken, kTokenContext);
    out << protectedText(cloudTokenSecret, kTokenSecretContext);
    out << uiScale << imageCopyMode;
    out << reportMarginLeft << reportMarginRight << reportMarginTop << reportMarginBottom;
    out << spareText << qint32(spareInt);
    out << qint32(0); // reserved
    out << installLayoutTemplates;
    out << protectedText(cloudAppSecret, kAppSecretContext);

    if (out.status() != QDataStream::Ok || !f.commit()) {
        m_saveFailure = f.failureText();
        return false;
    }
    m_saveFailure.clear();
    return true;
}

void CAppSettings::loadSettings()
{
    QStringList storedRecent;
    QFile f(localDataPath() + QLatin1String(kSettingsFileName));
    if (openRegularFile(f)) {
        // An opened file counts as an earlier run, whatever it holds.
        firstStart = false;
        ItemReader in(&f);
        QString magic;
        if (in.read(magic) && magic == QLatin1String(kSettingsMagic)) {
            recentDocuments.clear();
            spareStringList.clear();

            QString reserved;
            int scheme = 0;
            int reservedInt = 0;
            QString token, tokenSecret, appSecret;

            in.read(reserved);
            in.read(backupFolder);
            in.read(language);
            if (in.read(scheme) && appstyle)
                appstyle->schemeIndex = scheme;
            in.read(savePosition);
            in.read(windowX);
            in.read(windowY);
            in.read(windowWidth);
            in.read(windowHeight);
            in.read(autosaveMinutes);
            in.read(backupsKept);
            in.read(layoutIndex);
            in.read(splitter1First);
            in.read(splitter1Second);
            in.read(splitter2First);
            in.read(splitter2Second);
            in.read(startupMode);
            in.read(storedRecent);
            in.read(lastUpdateCheck);

            if (in.more()) in.read(updateInterval);
            if (in.more()) in.read(spareStringList);
            if (in.more()) in.read(spareByteArrays);
            if (in.more()) in.read(spareByteArray);
            if (in.more()) in.read(storedAnswers);
            if (in.more()) in.read(hideDatabasePath);
            if (in.more() && in.read(token))
                cloudToken = unprotectedText(token, kTokenContext);
            if (in.more() && in.read(tokenSecret))
                cloudTokenSecret = unprotectedText(tokenSecret, kTokenSecretContext);
            if (in.more()) in.read(uiScale);
            if (in.more()) in.read(imageCopyMode);
            if (in.more()) in.read(reportMarginLeft);
            if (in.more()) in.read(reportMarginRight);
            if (in.more()) in.read(reportMarginTop);
            if (in.more()) in.read(reportMarginBottom);
            if (in.more()) in.read(spareText);
            if (in.more()) in.read(spareInt);
            if (in.more()) in.read(reservedInt);
            if (in.more()) in.read(installLayoutTemplates);
            if (in.more() && in.read(appSecret))
                cloudAppSecret = unprotectedText(appSecret, kAppSecretContext);

            if (in.failed())
                qCWarning(ztDocument) << "settings: the settings file is damaged; only its readable part was taken";
            keepSaneNumbers(*this);
        }
        f.close();
    }

    backupFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!backupFolder.endsWith(QLatin1Char('/')))
        backupFolder += QLatin1Char('/');

    // The program always starts in the first scheme; an opened collection brings its own.
    if (appstyle)
        appstyle->setScheme(0);

    for (int i = 0; i < languageNames.size() && i < languageFiles.size(); ++i) {
        if (languageNames[i] == language)
            loadLanguageFile(languageFiles[i]);
    }

    recentDocuments.clear();
    for (QString p : qAsConst(storedRecent)) {
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!recentDocuments.contains(p, Qt::CaseSensitive))
            recentDocuments.append(p);
    }
}
