#pragma once

#include "CDataFile.h"
#include "CParserItemData.h"
#include "CParserSet.h"
#include "ParserRequest.h"
#include "ParserScriptEngine.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <limits>

class CAppSettings;
class ParserToolsFacade;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEnginePage;

// The base of the two web dialogs: where a gathered item is staged value by value and then made
// a record of the open collection through its field mapping, and the text functions, link lists
// and picture downloads its parser scripts use. No interface of its own.
//
// Scripts in `engine` reach only "PTools", a facade that passes the calls of this class on
// (ParserToolsFacade): never the widget's own slots. Every evaluation runs in the engine's script
// process, which the program ends at the script's limit, and every download goes through ParserRequest (http and https only, bounded in size,
// time and pixels). GUI thread only.
class CParserTools : public QWidget
{
    Q_OBJECT
public:
    explicit CParserTools(QWidget *parent = nullptr);
    ~CParserTools() override;

    virtual QString getRecName();

    // ---- what the dialogs read and set directly ----------------------------------------

    // The record fillRecord made last; never deleted here (the dialog hands it on).
    CDataFile::slinedata *record = nullptr;
    CParserItemData itemData;
    CDataFile *dataF = nullptr;
    // Read by getPlainText; no dialog sets it.
    QWebEnginePage *page = nullptr;
    // The tools engine, in which the facade is "PTools".
    ParserScriptEngine engine;
    // The download under way in appendToAhrefpx; null otherwise.
    QNetworkReply *pxReply = nullptr;
    // The managers of getImg and getImg2, made here with this object as parent.
    QNetworkAccessManager *imageManager = nullptr;
    QNetworkAccessManager *imageManager2 = nullptr;
    QStringList ahref;
    // Picture addresses, consumed from the end by appendToAhrefpx.
    QStringList ahrefi;
    QStringList ahreftext;
    QList<QPixmap> pixmaps;
    QMap<int, QString> savedStrings;
    // getImg/getImg2 downloads not yet finished.
    int pendingImages = 0;
    QString recName;
    QString recCode;
    QString urlScr;
    // Values already added, per check key.
    QMap<QString, QStringList> checkValues;
    CParserSet parsers;

    // How long appendToAhrefpx waits, and how long a getImg download may take (milliseconds;
    // shorter only in tests).
    int pixmapTimeoutMs = 5000;
    int imageTimeoutMs = ParserRequest::kTimeoutMs;

    // ---- for the derived dialogs -------------------------------------------------------

    // Makes `record` from `itemData` through the collection's field mapping for `selection`
    // (the parser's field-selection text) and empties `itemData`. The record is not added to
    // the collection. The mapping is written back into the collection on the way.
    void fillRecord(QString selection);
    void setInputTitle(QString title);
    void setInputCode(QString code);

    // ---- the script interface ("PTools" passes these on) --------------------------------

    QString getRecCode();
    void setUrlScr(QString url);
    void appendToAhrefi(QString val);
    void appendToAhreftext(QString val);
    void appendToAhref(QString val);
    void appendToAhrefpx();
    QString getWebTagName();
    QString getAttribute(QString tag, int isLower = 1);
    QString getPlainText(int mode = 1);
    int elementIsNull(int level);
    QString getPWebTagName(int level);
    QString getPAttribute(QString tag, int level);
    bool isAddVal(QString key, QString val, int CaseSensitivity = 0);
    void addCheckVal(QString key, QString val);
    int indexOf(QString str, QString val, int m = 0);
    QString truncate(QString str, int pos);
    int strSize(QString str);
    QString strAt(QString str, int i);
    QString simplified(QString str);
    int startsWith(QString str, QString with);
    int endsWith(QString str, QString with);
    int splitSize(QString val, QString str, int mode = 1);
    QString splitAt(QString str, QString val, int i, int mode = 1);
    QString replace(QString str, QString before, QString after);
    // The length replace() would give, counted without making it; once the count passes `most`
    // it stops there (the result is then larger than `most`).
    static qint64 replacedSize(const QString &str, const QString &before, const QString &after,
                               qint64 most = std::numeric_limits<qint64>::max());
    int chrIsDigit(QString str);
    QString strLower(QString str);
    QString strLeft(QString str, int val);
    QString strRight(QString str, int val);
    QString strChop(QString str, int val);
    QString strNumOnly(QString str);
    QString strMid(QString str, int i, int len = -1);
    bool strContains(QString str, QString val, int CaseSensitivity = 0);
    void strSave(int num, QString str);
    QString strGet(int num);
    void outDebug(QString str);
    void outDebug(int number);
    void getImg(QString url);
    void getImg2(QString url);

    // The value setters: each stores its text under its value name, replacing what was there
    // (ParserToolsFacade names them); these two differ.
    void setValue(const QString &valueName, const QString &text);
    void setRating(QString rating);
    void setAddAuthor(QString author, bool checkAdd = true);

signals:
    // The last pending getImg/getImg2 download has finished.
    void loadedImage();

public slots:
    void imreplyFinished(QNetworkReply *reply);
    void imreplyFinished2(QNetworkReply *reply);

private:
    void startImage(QNetworkAccessManager *manager, const QString &url);
    void imageDone(QNetworkReply *reply);

    ParserToolsFacade *facade = nullptr;
};

// The parser file to use: the user's copy in the per-user folder, or the program's own when
// the user's is unreadable or not newer (version texts compared as text). The program's copy
// then replaces the user's file, but only when it read whole, and in one step: a failed write
// leaves the user's file as it was. Empty without the user's folder or file.
CParserSet scanParserFolders(CAppSettings *settings);

// Where the user's parser file is looked for, for messages that tell the user where to put it.
QString userParserFilePath(CAppSettings *settings);
// What a window that needs a parser says when none is installed: that, and where the file goes.
QString noParserInstalledText(CAppSettings *settings);

// Reads the parser file folder + fileName into `set`, each entry through `scratch`; `bytes`
// (when given) receives the raw file. False only when the file does not open: a file of another
// kind gives an empty set and true.
bool readParserFile(CParserSet &set, CParserEntry &scratch, QString folder, QString fileName, QByteArray *bytes);
