/*
 * Gives parser scripts a narrow view of a Script object through Qt's meta-object system, so a
 * script finds members by name at run time. State is read through properties, four of which can
 * also be assigned, while requests, parsed fields and settings go out through invokable methods
 * and slots. Signals carry results and status the other way. Apart from the host pointer the class
 * declares no data of its own. Renaming a property, invokable or slot breaks the scripts that use
 * it without any compile error here.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// A forward declaration is enough because only a pointer to the host is held here; code that calls
// into the host needs the full type.
class Script;

// "PTools" in the parser host's engine: the names parser files rely on, each passed on to the
// host, and the host's signals, which the scripts see (and may emit among themselves) but cannot
// connect a function to: it would run whenever the host emits, outside any script's run
// (ScriptGuards refuses it). Nothing else of the host (its network managers, its set-up, its
// reply handlers) is within a script's reach, and neither is the deletion of this object: the
// host owns it.
class ScriptTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchName READ searchName)
    Q_PROPERTY(QString searchCode READ searchCode)
    Q_PROPERTY(QString catName READ catName)
    Q_PROPERTY(QString catNameAmazon READ catName)
    Q_PROPERTY(QString langCodeColnect READ langCode)
    Q_PROPERTY(QString langCodeAmazon READ langCode)
    Q_PROPERTY(QString langCode READ langCode)
    Q_PROPERTY(QStringList rowsData READ rowsData)
    Q_PROPERTY(QString resImage READ resImage)
    Q_PROPERTY(QString operation READ operation)
    Q_PROPERTY(QString responseGroup READ responseGroup)
    Q_PROPERTY(QString searchIndex READ searchIndex)
    Q_PROPERTY(QString service READ service)
    Q_PROPERTY(QString timestamp READ timestamp)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QString signature READ signature)
    Q_PROPERTY(QString idType READ idType)
    Q_PROPERTY(QString itemId READ itemId)
    Q_PROPERTY(QString login READ login)
    Q_PROPERTY(QString typeCollect READ typeCollect)
    Q_PROPERTY(QVariant detailData READ detailData WRITE setDetailData)
    Q_PROPERTY(QVariant listFields READ listFields WRITE setListFields)
    Q_PROPERTY(QVariant extraKeys READ extraKeys WRITE setExtraKeys)
    Q_PROPERTY(QString requestDetail READ requestDetail WRITE setRequestDetail)
public:
    explicit ScriptTools(Script *host);

    // The result goes back to the script as the call's return value, unlike the void setters
    // below.
    Q_INVOKABLE QString cryptoHMacSHA256(const QString &baseStr, const QString &keyStr) const;
    Q_INVOKABLE QString utf16ToString(const QString &text) const;
    Q_INVOKABLE void setParserLangColnect(const QVariant &firstLang, const QVariant &listLang);
    Q_INVOKABLE void setParserLangAmazon(const QVariant &langAmazon);
    // The list comes first here, while setParserLangColnect takes the first language before the
    // list. Both parameters are QVariant, so swapped arguments compile and convert without
    // complaint.
    Q_INVOKABLE void setParserLang(const QVariant &listLang, const QVariant &firstLang);
    Q_INVOKABLE void setParserLang(const QVariant &listLang);
    Q_INVOKABLE void setParserList(const QVariant &list);
    Q_INVOKABLE void setParserIndex(const QVariant &listIndex);
    Q_INVOKABLE void setParserListColnect(const QVariant &listIndex);
    Q_INVOKABLE void setParserListAmazon(const QVariant &listIndex);
    // Each overload is a separate entry in the meta-object, and the engine picks one by the
    // arguments given: a call with two strings reaches the two-string form below. Removing a
    // shorter form would break scripts that pass fewer URLs.
    Q_INVOKABLE void setRequest(const QString &url, const QString &url2, const QString &url3);
    Q_INVOKABLE void setRequest(const QString &url, const QString &url2);
    Q_INVOKABLE void setRequest(const QString &url);
    Q_INVOKABLE void setRequestAmazonCommon(const QString &url);
    Q_INVOKABLE void setRequestAmazonDetail(const QString &url);
    Q_INVOKABLE void setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2);
    Q_INVOKABLE void setSearchResult(const QVariant &images, const QVariant &names, const QVariant &ids);
    Q_INVOKABLE QString toBase64(const QString &data) const;
    Q_INVOKABLE void setParserSel(const QVariant &data);
    Q_INVOKABLE void setFieldsSetTmp(const QVariant &data);
    Q_INVOKABLE void setReg(const QString &reg, const QString &reg2);
    // This is a method and not a property, so a script has to write the parentheses to get the
    // text.
    Q_INVOKABLE QString getHtmlPage() const;
    Q_INVOKABLE void setCountry(const QVariant &country);
    Q_INVOKABLE void setTheme(const QVariant &theme);
    Q_INVOKABLE void setDescription(const QVariant &des);
    Q_INVOKABLE void setWatermark(const QVariant &wat);
    Q_INVOKABLE void setFieldsRequest(const QString &url);
    Q_INVOKABLE void scriptLog(const QVariant &str) const;

    // From here to setRequestDetail are the property accessors. They are not invokable, so scripts
    // reach them only through the property names, and several names can share one getter:
    // langCode() serves langCode, langCodeColnect and langCodeAmazon.
    QString searchName() const;
    QString searchCode() const;
    QString catName() const;
    QString langCode() const;
    QStringList rowsData() const;
    QString resImage() const;
    QString operation() const;
    QString responseGroup() const;
    QString searchIndex() const;
    QString service() const;
    QString timestamp() const;
    QString version() const;
    // Yields a null string whatever the host holds; the property stays readable, so a script that
    // joins it into a text adds nothing.
    QString signature() const { return QString(); }
    QString idType() const;
    QString itemId() const;
    QString login() const;
    QString typeCollect() const;
    QVariant detailData() const;
    // Runs when a script assigns to PTools.detailData; properties declared without WRITE have no
    // such path.
    void setDetailData(const QVariant &value);
    QVariant listFields() const;
    void setListFields(const QVariant &data);
    QVariant extraKeys() const;
    void setExtraKeys(const QVariant &data);
    QString requestDetail() const;
    void setRequestDetail(const QString &value);

public slots:
    // Being public slots, these can be called by scripts just like the invokable methods, and C++
    // code can also connect signals to them.
    void setFieldsColnect(const QString &index);
    void setTypeOperation(const QString &type);
    void setLang(const QString &lang);
    void abort();

signals:
    // The three lists have the same type and follow the order of setSearchResult: images, names,
    // ids. The compiler cannot notice two of them exchanged.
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
    // Has no initialiser here, so any constructor added must set it.
    Script *m_host;
};
