#pragma once

#include "CParserFieldInfo.h"
#include "CParserItemData.h"
#include "CParserSet.h"
#include "ParserRequest.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CDataFile;
class CScriptOrigin;
class QDialog;
class QNetworkReply;
class ParserHtml;
class ParserScriptEngine;
class ScriptTools;
class XmlSaxHandler;

// The host of the web look-up parsers. A parser is a named list of scripts; the host runs one
// numbered script of one parser at a time in an engine of its own, in which the scripts see only
// "PTools" (ScriptTools, which passes their calls on to the host). Parser scripts are downloaded
// code: every evaluation runs in the engine's script process, which the program ends at the
// script's limit (its globals are then gone: the file's Init runs again in the next one before
// a later script), the scripts have no requests or files of their own, and what they log never includes their text (they carry service keys).
//
// Each web dialog makes one for its lifetime; GUI thread only.
class Script : public QObject
{
    Q_OBJECT
public:
    // The dialogs' host: the open document (only tested for null) and an HTML host for the
    // parsers that read web pages.
    explicit Script(CDataFile *owner, QObject *parent = nullptr);
    // The field-mapping dialog's host: no parent, no document, no HTML host.
    Script();
    ~Script() override;

    // Takes a parser set: runs script 0 of "Init" and hands "ParserXml" to the XML host.
    void setParsers(const CParserSet &set);
    // Runs script `script` of the parser at position `parser`. False, with nothing run or
    // logged, when either is outside the set; true once the script has run, thrown or not.
    bool runParserScript(int parser, int script);
    // The same for the parser named `name`; a name not in the set runs nothing.
    bool runParserScript(const QString &name, int script);

    QStringList languages() const { return langList; }
    CParserItemData itemData() const { return item; }
    // The field list of the parser `name` as "NEW_SCRIPT;" and each field name with ";".
    QString parserSelection(const QString &name);
    // Waits while the field list is asked for, until it is answered (or fails by its own time
    // limit) or `window` closes. A mapping built before it came falls back to the short
    // built-in list and stores "None" for the values that list cannot place, a choice that then
    // holds for every later item.
    void waitForFieldList(QDialog *window);
    // What the parser set can deliver (script 1 of "Init" lists it).
    QList<CParserFieldInfo> parserFields();

    // The roads of a look-up. A search ends in searchResult and statusMes (a message when it
    // failed), a detail in blockInterface(false) with the item ready in itemData (or statusMes
    // with a message), a field list in finishParserFieldColnect (or nothing when it failed).
    void search(const QString &text, const QString &code, const QString &parserName, const QString &category,
                const QString &language);
    void addWebId(const QString &id);
    void getDetailDataAmazon(const QString &id, const QString &type);

    // The import of a collection or wish list kept on the catalogue: the list of the login's
    // items ends in checkLinks (or error), then setCheckedLink fetches the items the dialog
    // chose, one by one, each ending in blockInterface(false) with the item ready in itemData,
    // and the run in messageSuccessful.
    void importCollection(const QString &parserName, const QString &category, const QString &language,
                          const QString &userLogin, bool wishList);
    void setCheckedLink(const QStringList &ids);
    // Items of the last setCheckedLink whose detail did not come (failed or ran out of time).
    int failedItems() const { return failedCount; }
    // How many decimals a percentage of `count` items needs: 0 up to 100, 1 up to 1,000...
    static int decimalPlacesFor(int count);
    // The catalogue's item number in a link text made by makeLink, or "" when it has none.
    QString colnectIdFromLink(const QString &link) const;
    // The time one item of an import may take, in milliseconds (shorter only in tests).
    int importItemWaitMs = 30000;

    // How an item found through the parsers is recognised later: the parser, category,
    // language and the item page's address.
    QString makeLink(const QString &id) const;
    // Reads the item page behind `address` (its one Location hop) into htmlPage and lets
    // script 6 of "Colnect" take country, themes, description and watermark from it.
    void fetchItemPage(const QString &address);
    // The review rating of the page at `address`, as text; empty, with the stop noted
    // (scriptStopped()), when the script that gives the patterns, or one of the patterns, ran
    // past the script's limit.
    QString ratingFromReviews(const QString &address);
    // One picture of the item, appended to its images when it is one.
    void fetchImage(const QString &address);
    void fetchImage2(const QString &address);

    QString currentParserName() const { return currentParser; }
    bool isAborted() const { return aborted; }
    // Inside setCheckedLink: the chosen items are being fetched, and the run ends with
    // messageSuccessful (at once after an abort).
    bool isFetchingItems() const { return fetchingItems; }
    CDataFile *document() const { return owner; }
    XmlSaxHandler *xmlHost() const { return xmlHandler.get(); }
    ParserHtml *htmlHost() const { return htmlParser.get(); }

    // What the dialogs choose; the scripts read them through "PTools".
    void setSearchIndex(const QString &index) { searchIndex = index; }
    void setLogin(const QString &name) { login = name; }
    void setTypeCollect(const QString &type) { typeCollect = type; }

    // Whether an evaluation was stopped for running too long, or not run because its script
    // was too large to compile, since the last clearScriptStopped.
    bool scriptStopped() const { return stopped; }
    void clearScriptStopped()
    {
        stopped = false;
        stopText.clear();
    }
    // What a road that ends because its script was stopped tells the user (translated): the
    // first reason since clearScriptStopped.
    QString stopMessage() const;
    static QString scriptStoppedMessage();
    // A pattern the parser gave (the rating's) that ran past the script's limit (translated).
    static QString patternStoppedMessage();
    // A script of `parser` too large to run (translated).
    static QString tooLargeMessage(const QString &parser);
    // A script of `parser` that tried to connect to a signal, and was stopped (translated).
    static QString refusedMessage(const QString &parser);
    // A script of `parser` that handed the host a value larger than it takes (translated).
    static QString oversizedMessage(const QString &parser);

    // The script time of one evaluation, in milliseconds (shorter only in tests).
    int scriptLimitMs;
    // Evaluations running inside one another (a script selecting a parser whose script selects
    // another...): deeper ones are refused, so that no parser set can exhaust the stack.
    static constexpr int kMaxNesting = 8;

    // Seams for tests: the clock of `timestamp`, and work done inside the result invokables
    // while the script's time stands still.
    std::function<QDateTime()> utcNow;
    std::function<void()> resultWorkSeam;
    // The time one request of the roads may take, in milliseconds (shorter only in tests).
    int requestTimeoutMs;

    // The script interface, reached through "PTools" (ScriptTools forwards each of these).
    QString cryptoHMacSHA256(const QString &baseStr, const QString &keyStr) const;
    QString utf16ToString(const QString &text) const;
    void setParserLangColnect(const QVariant &firstLang, const QVariant &listLang);
    void setParserLangAmazon(const QVariant &langAmazon);
    void setParserLang(const QVariant &listLang, const QVariant &firstLang = QVariant());
    void setParserList(const QVariant &list);
    void setParserIndex(const QVariant &listIndex);
    void setParserListColnect(const QVariant &listIndex);
    void setParserListAmazon(const QVariant &listIndex);
    void setRequest(const QString &url, const QString &url2 = QString(), const QString &url3 = QString());
    void setRequestAmazonCommon(const QString &url);
    void setRequestAmazonDetail(const QString &url);
    void setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2);
    void setSearchResult(const QStringList &images, const QStringList &names, const QStringList &ids);
    QString toBase64(const QString &data) const;
    void setParserSel(const QStringList &data);
    void setFieldsSetTmp(const QVariant &data);
    void setReg(const QString &reg, const QString &reg2);
    QString getHtmlPage() const { return htmlPage; }
    void setCountry(const QVariant &country);
    void setTheme(const QVariant &theme);
    void setDescription(const QVariant &des);
    void setWatermark(const QVariant &wat);
    void setFieldsRequest(const QString &url);
    void scriptLog(const QVariant &str) const;

    // Properties of "PTools" that are more than a member.
    QString catName() const { return categoryCodes.value(searchIndex); }
    QString langCode() const { return langCodes.value(lang); }
    QString readTimestamp();
    QVariant detailDataValue() const;
    void setDetailDataValue(const QVariant &value);

    // The static picture download of the dialogs and the entry form's web view.

    // The limit of one picture download, in milliseconds.
    static constexpr int imageFetchTimeoutMs = 5000;

    // Downloads the picture at address (a GET without the parsers' headers) and waits for it in
    // a local event loop, at most timeoutMs. A null pixmap when the download fails, runs out of
    // time, is larger than a picture can sensibly be, has more pixels than the program decodes,
    // or is not a picture. Only http and https addresses are fetched, and data URLs decoded: the
    // address comes from web pages and parser scripts, which must not make the program read
    // local files. Nor hosts of the local network, unless `anyHost` says the user chose the
    // page the address comes from.
    static QPixmap getImagePixmap(const QString &address, int timeoutMs = imageFetchTimeoutMs, bool anyHost = false);

    // The Colnect image host (a setting; empty: left alone). Addresses of its "/images" folder
    // are fetched from the host itself.
    static void setColnectImageHost(const QString &host);
    static QString colnectImageHost();
    // The catalogue's site (a host, with a port when it has one) whose item page addresses
    // colnectIdFromLink recognises, with either scheme. A scheme given with it is dropped.
    static void setColnectSiteHost(const QString &host);
    static QString colnectSiteHost();

public slots:
    void setFieldsColnect(const QString &index);
    void setTypeOperation(const QString &type);
    void setLang(const QString &lang);
    void abort();

    // The answers: each request's own reply, and the results of the XML and HTML hosts.
    void onFinishedSearchRec(QNetworkReply *reply);
    void parseAndAddF(QNetworkReply *reply);
    void imreplyFinished(QNetworkReply *reply);
    void imreplyFinished2(QNetworkReply *reply);
    void finishParserCommon(QList<QMap<QString, QString>> data);
    void finishParserDetail(QMap<QString, QString> data);
    void onFieldsColnect(QNetworkReply *reply);
    void onSyncColnect(QNetworkReply *reply);

signals:
    void searchResult(QStringList images, QStringList names, QStringList ids);
    void blockInterface(bool val);
    void statusMes(QString message);
    void progress(double val, QString mes);
    void decimalSpacesChanged(int val);
    void fieldsClose();
    void messageSuccessful(QString mes);
    void finishParserFieldColnect();
    void error(QString mes);
    void checkLinks(QStringList ids);

private:
    friend class ScriptTools;
    // The tests read the host's state directly.
    friend class TestScript;
    friend class TestScriptRoads;
    friend class TestScriptImport;

    void construct(bool withHtmlHost);
    // A newer list request replaces the one under way, whose answer would come late, and the
    // page host's run of an older one, whose late end would report nothing.
    void dropListRequest();

    // How a road ends when it cannot go on.
    void searchFailed(const QString &message);
    void searchEmpty();
    void importListEnded(const QString &message);
    void emitProgressFunc(double val, const QString &mes);
    // The list request of a search or an import, sent through manager.
    void sendListRequest();
    void detailFailed(const QString &message);
    void htmlRunEnded();
    // Why an XML answer was not read: its scripts were stopped (noted as the host's stop), or
    // it did not read.
    QString xmlFailure();
    // False when a pattern of the parser was stopped on the way (noted as the host's stop).
    bool finishDetailAmazon(QMap<QString, QString> map);
    void finishDetailGeneric(QMap<QString, QString> map);
    // A search or detail address a script set, sent through manager; false when it ended the
    // road (no address, refused).
    QNetworkReply *sendScriptAddress(const QUrl &url, bool search);
    void appendImage(QNetworkReply *reply);
    void fetchPicture(const QString &address, bool second);

    QMap<QString, int> parserIndex;
    CParserItemData item;
    CParserSet parsers;
    std::unique_ptr<ParserScriptEngine> engine;
    QStringList parserList;
    QStringList langList;
    QStringList categoryList;
    QList<CParserFieldInfo> fieldInfos;
    QString urlRequest;
    QString urlRequest2;
    QString urlRequest3;
    QString urlFields;
    QString reg;
    QString reg2;
    QString parserSel;
    QStringList listFields;
    QString searchName;
    QString searchCode;
    QString searchType;
    QString lang;
    QStringList rowsData;
    QString resImage;
    QString idType;
    QString itemId;
    QString operation;
    QString responseGroup;
    QString searchIndex;
    QString service;
    QString timestamp;
    QString version;
    QString login;
    QString htmlPage;
    QString country;
    QString theme;
    QString description;
    QString watermark;
    QStringList extraKeys;
    QString requestDetail;
    QString typeCollect;
    QMap<QString, QString> detailData;
    bool aborted = false;
    QMap<QString, QString> langCodes;
    QMap<QString, QString> categoryCodes;
    QNetworkAccessManager manager;
    QNetworkAccessManager managerFields;
    CDataFile *owner = nullptr;
    std::unique_ptr<XmlSaxHandler> xmlHandler;
    std::unique_ptr<ParserHtml> htmlParser;
    QString currentParser;
    bool importMode = false;
    int totalCount = 0;

    bool stopped = false;
    QString stopText;
    int nesting = 0;
    // The parser file's Init ran to its end in the script process: a later script that finds a
    // fresh process (the one before was ended) runs it there again first, for its globals.
    bool initRan = false;
    void noteStop(const QString &message);
    // Whether script `script` of `parser` is one the engines refuse to compile.
    bool tooLarge(const QString &parser, int script) const;

    // The request under way on each road: an answer of an older one is dropped.
    QPointer<QNetworkReply> searchReply;
    QPointer<QNetworkReply> detailReply;
    QPointer<QNetworkReply> fieldsReply;
    // What the HTML host is loading for.
    enum HtmlRun { HtmlIdle, HtmlSearch, HtmlDetail };
    HtmlRun htmlRun = HtmlIdle;
    // After an address script of the page road: the page host loads the address the script left
    // and runs `script` of the current parser on the page. Returns why it could not (a stopped
    // script, no address, a refused one); "" when the load started or there is no page host.
    QString loadScriptPage(const QString &address, HtmlRun run, int mode, int script);
    // An ended reply goes; true only when it is current, the request under way on its road
    // (which is then cleared). An older request's late answer counts for nothing.
    bool takeCurrentReply(QNetworkReply *reply, QPointer<QNetworkReply> &current);
    // Results the scripts reported, to tell a script that reported nothing.
    quint64 resultReports = 0;
    quint64 fieldsReports = 0;
    // The item of an import under way: whether its detail came, failed, or is still awaited.
    enum ImportItem { ItemIdle, ItemWaiting, ItemDone, ItemFailed, ItemStopped };
    ImportItem importItem = ItemIdle;
    int failedCount = 0;
    bool fetchingItems = false;
    // An abort came while the import's item was gathered: nothing more is fetched for it and it
    // is not handed on.
    bool stoppedItem() const { return importMode && aborted; }
    // The synchronous request of an item's page or picture under way, which abort() ends.
    QPointer<QNetworkReply> itemWait;
    ParserRequest::Result fetchStoppable(const QUrl &url, ParserRequest::Kind kind, bool redirectExpected);
    // The origin of the script processes of this host's engine and of its XML and HTML hosts:
    // they run this parser file's scripts and nothing else, and end with the host. Declared
    // last, so that it goes first, with them.
    std::unique_ptr<CScriptOrigin> scriptOrigin;
};
