#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CAppStyle;
class CCamCapture;

// Everything the program remembers between runs apart from the collections: folders,
// language and scale, window geometry, autosave and backup policy, recent documents,
// remembered answers, the cloud account's token, the program's registration at the cloud
// service, and the style object every widget uses.
//
// Kept in "zntset.cfg" directly in the local data folder: a QDataStream (version 12) of
// 39 items beginning with the QString "ZTSET". Items from the 21st on are read only while
// the file has bytes left, so files written by older versions stay readable.
class CAppSettings : public QObject
{
    Q_OBJECT

public:
    explicit CAppSettings(QObject *parent = nullptr);
    ~CAppSettings() override;

    // Reads the settings file. A missing, foreign or damaged file never fails visibly:
    // whatever could be read is taken and the rest keeps its current value.
    void loadSettings();
    // Writes the settings file in one piece (the old file stays whole until the new one
    // is complete), readable by the user alone. False when it could not be written; the
    // old file is then kept and saveFailure() names the file and the system's reason.
    bool saveSettings();
    QString saveFailure() const { return m_saveFailure; }

    QString localDataPath();
    void setLocalDataDir();
    // The user's documents location + "/Orvane Zentari Docs/".
    QString documentsFolder() const;

    void addRecentDocument(const QString &path, bool save);
    void removeRecentDocument(const QString &path);
    // Adds, for every "*.znt" entry n of the folder, folder/n/n and folder/n (nothing saved).
    void addDocumentsFromFolder(const QString &folder);

    void loadLanguageList();

    // ---- Addresses of outside pages and of the maker's servers -------------------------
    // Kept in storedAnswers under "address." + name, so the settings file keeps its layout.
    // The maker's servers and pages are empty unless set, and an empty address keeps its
    // feature quiet. The search sites default to their public pages; they are settings only
    // so that a test can point them at a local server, and are stored only when changed.
    static const char kAddressKeyPrefix[];
    // The maker's servers and pages.
    static const char kUpdateCheckAddress[];
    static const char kInstallerAddress[];
    // The page the update offer's "Manual Download" opens.
    static const char kManualDownloadAddress[];
    static const char kWhatsNewAddress[];
    static const char kServerMessagesAddress[];
    static const char kAddOnsAddress[];
    static const char kOnlineTemplatesAddress[];
    static const char kManualAddress[];
    // The maker's home page, which the About box's "Visit" opens.
    static const char kHomePageAddress[];
    // The page a first start opens in the browser.
    static const char kSetupPageAddress[];
    static const char kSupportMailAddress[];
    static const char kImageSearchPageAddress[];
    // Search sites; the eBay ones are complete search addresses ending in "?_nkw=".
    static const char kBidStartAddress[];
    static const char kEBayComAddress[];
    static const char kEBayCoUkAddress[];
    static const char kEBayFrAddress[];
    static const char kEBayDeAddress[];
    static const char kEBayEsAddress[];
    static const char kEBayItAddress[];
    static const char kDelcampeAddress[];
    // The entry form's web-search page: the three sites (scheme and host only, the form adds
    // path and query), and the search engine that the address line shows and an empty
    // "Open URL" opens.
    static const char kFormEBayAddress[];
    static const char kFormAmazonAddress[];
    static const char kFormDelcampeAddress[];
    static const char kSearchEngineHomeAddress[];
    // The cloud service: its web host (the authorize page), API host and content host (file
    // transfers), each a host with an optional port, spoken to over https only. They default
    // to the service's public hosts; they are settings so that a test can name a local server.
    static const char kCloudWebAddress[];
    static const char kCloudApiAddress[];
    static const char kCloudContentAddress[];
    // The app key of the program's registration at the cloud service (the secret is
    // cloudAppSecret below). Empty by default: without key and secret the cloud commands send
    // nothing.
    static const char kCloudAppKey[];
    // The on-line stamp catalogue the parsers import from: its site (a host with an optional
    // port, whose item pages both schemes reach) and its picture host (scheme and host). They
    // default to the catalogue's public hosts.
    static const char kColnectSiteAddress[];
    static const char kColnectImageAddress[];

    // The stored address, or the default when none is stored.
    QString address(const QString &name) const;
    // Stores the address; one equal to the default removes the stored entry instead.
    void setAddress(const QString &name, const QString &value);
    // The built-in address: a search site's public page, the cloud service's public host,
    // empty for everything else.
    static QString defaultAddress(const QString &name);

    QString updateCheckUrl() const;
    QString installerUrl() const;
    // The page the update offer's "What's New?" opens.
    QString whatsNewUrl() const;
    // What User Guide and the tool bar's Help open: the manual address when one is set, else
    // the guide shipped in the program data folder (a file address).
    QString userGuideUrl() const;
    // The shipped guide, relative to the program data folder.
    static const char kUserGuideFile[];

    // ---- Text scrambler (document passwords) ----------------------------------------
    // A text scrambled under a key: RC4 over text + letter + text + letter, written as
    // letters "a".."p" / "A".."P", two per byte. Unscrambling with a wrong key fails the
    // comparison of the two halves.
    // Replaces text by its scrambled form; the two random letters make every call differ.
    static bool scrambleText(QString &text, const QString &key);
    // Replaces text by the plain text. False when text is shorter than 8 letters (text
    // unchanged), holds characters no scramble produces, or the key does not fit (text empty).
    static bool unscrambleText(QString &text, const QString &key);
    // RC4 in place; the same call encrypts and decrypts.
    static void rc4Crypt(unsigned char *data, int length, const unsigned char *key, int keyLength);
    // The bytes a text or key is scrambled as: Latin-1, or UTF-8 for a text Latin-1 cannot hold.
    static QByteArray scrambleBytes(const QString &text);

    // The defaults of the numbers a settings file may carry out of range; reading falls back to them.
    static constexpr double defaultReportMargin = 5.0; // millimetres
    static constexpr int defaultBackupsKept = 0;
    static constexpr int defaultWindowWidth = 1024;
    static constexpr int defaultWindowHeight = 650;
    static constexpr int defaultLayoutIndex = 2;
    static constexpr int defaultSplitter1First = 100;
    static constexpr int defaultSplitter1Second = 600;
    static constexpr int defaultSplitter2Size = 300;
    static constexpr int defaultAutosaveMinutes = 3;
    static constexpr int defaultUpdateInterval = 1;
    static constexpr double defaultUiScale = 1.0;
    static constexpr quint8 defaultImageCopyMode = 0;

    QString localDataDir;
    double reportMarginLeft = defaultReportMargin; // millimetres, as are the other three
    double reportMarginRight = defaultReportMargin;
    double reportMarginTop = defaultReportMargin;
    double reportMarginBottom = defaultReportMargin;
    int spareInt = 0;
    bool installLayoutTemplates = true;
    bool firstStart = true;
    int backupsKept = defaultBackupsKept; // 0: automatic backups off
    QString backupFolder;
    // The backup folder, made first when it is missing: a folder chooser given a folder that
    // is not there starts somewhere else, and a backup made there is one the backup manager,
    // which lists the backup folder, never finds. It is made its user's alone (0700).
    QString preparedBackupFolder() const;
    int windowX = 10;
    int windowY = 20;
    int windowWidth = defaultWindowWidth;
    int windowHeight = defaultWindowHeight;
    int layoutIndex = defaultLayoutIndex;
    int splitter1First = defaultSplitter1First;
    int splitter1Second = defaultSplitter1Second;
    int splitter2First = defaultSplitter2Size;
    int splitter2Second = defaultSplitter2Size;
    bool savePosition = false;
    bool hideDatabasePath = false;
    int startupMode = 2;
    int autosaveMinutes = defaultAutosaveMinutes; // 0: off
    // The preferences' codes, not a number of days: 0 Everyday, 1 Don't check, 2 Once a month,
    // 3 Once a week.
    int updateInterval = defaultUpdateInterval;
    QString language;        // empty: the built-in English texts
    QStringList recentDocuments;
    QDateTime lastUpdateCheck;
    QStringList spareStringList;
    QList<QByteArray> spareByteArrays;
    QByteArray spareByteArray;
    QMap<QString, QString> storedAnswers;
    double uiScale = defaultUiScale;
    quint8 imageCopyMode = defaultImageCopyMode; // 0 ask, 1 copy, 2 shortcut
    QString cloudToken;
    QString cloudTokenSecret;
    // The app secret of the program's registration at the cloud service, which the user
    // enters when a cloud command first needs it; stored protected as the token is.
    QString cloudAppSecret;
    CAppStyle *appstyle = nullptr; // owned
    QString dataFolder;
    QString templatesFolder;
    QString imagesFolder;
    QStringList languageNames;
    QStringList languageFiles; // same index as languageNames
    QString spareText;
    int cameraIndex = 0;    // not stored
    // The camera a closed camera widget left open, for the next one to continue with; not
    // stored, and released with the settings at exit.
    std::unique_ptr<CCamCapture> cameraCapture;
    int screenNumber = -1;  // not stored

private:
    QString m_saveFailure;
};
