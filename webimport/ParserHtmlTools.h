#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class ParserHtml;

// "PTools" in the HTML host's engine: only the operations a parser script may call, passed on
// to the host, so that its slots (loadFinish among them) stay out of a script's reach. The
// shorter forms pass empty texts for what they leave out.
class ParserHtmlTools : public QObject
{
    Q_OBJECT
public:
    explicit ParserHtmlTools(ParserHtml *host);

    Q_INVOKABLE QStringList getElements(int id, int subId, const QString &tag, const QString &atr,
                                        const QString &atrValue);
    Q_INVOKABLE QStringList getElements(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE QStringList getElements(int id, int subId, const QString &tag);
    Q_INVOKABLE QString getAtribute(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(const QString &tag, const QString &atr, const QString &atrValue);
    Q_INVOKABLE int findAllElements(const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(const QString &tag);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag, const QString &atr, const QString &atrValue);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag, const QString &atr);
    Q_INVOKABLE int findAllElements(int id, int subId, const QString &tag);
    Q_INVOKABLE void setRequest(const QVariant &value);
    Q_INVOKABLE void arrRemoveLast();

private:
    ParserHtml *m_host;
};
