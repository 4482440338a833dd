#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class XmlSaxHandler;

// "PTools" in the XML host's engine: only the operations a parser script may call, passed on to
// the host, so that nothing else of the host (its parse, its signals) is within a script's reach.
class XmlSaxHandlerTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ currentData)
public:
    explicit XmlSaxHandlerTools(XmlSaxHandler *host);

    Q_INVOKABLE QString nameXml(int index) const;
    Q_INVOKABLE QString attrXmlValue(int index, const QString &attr) const;
    Q_INVOKABLE void addData(const QString &key, const QString &data);
    Q_INVOKABLE void setBlockItem(const QString &block);
    Q_INVOKABLE bool isIsbn() const;
    Q_INVOKABLE void setCurrentIsbn(const QString &isbn);
    Q_INVOKABLE void scriptLog(const QVariant &str);

    QString currentData() const;

private:
    XmlSaxHandler *m_host;
};
