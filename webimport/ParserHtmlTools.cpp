#include "ParserHtmlTools.h"

#include "ParserHtml.h"

ParserHtmlTools::ParserHtmlTools(ParserHtml *host) : QObject(host), m_host(host)
{}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag, const QString &atr,
                                         const QString &atrValue)
{
    return m_host->getElements(id, subId, tag, atr, atrValue);
}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag, const QString &atr)
{
    return m_host->getElements(id, subId, tag, atr);
}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag)
{
    return m_host->getElements(id, subId, tag);
}

QString ParserHtmlTools::getAtribute(int id, int subId, const QString &tag, const QString &atr)
{
    return m_host->getAtribute(id, subId, tag, atr);
}

int ParserHtmlTools::findAllElements(const QString &tag, const QString &atr, const QString &atrValue)
{
    return m_host->findAllElements(tag, atr, atrValue);
}

int ParserHtmlTools::findAllElements(const QString &tag, const QString &atr)
{
    return m_host->findAllElements(tag, atr);
}

int ParserHtmlTools::findAllElements(const QString &tag)
{
    return m_host->findAllElements(tag);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag, const QString &atr, const QString &atrValue)
{
    return m_host->findAllElements(id, subId, tag, atr, atrValue);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag, const QString &atr)
{
    return m_host->findAllElements(id, subId, tag, atr);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag)
{
    return m_host->findAllElements(id, subId, tag);
}

void ParserHtmlTools::setRequest(const QVariant &value)
{
    m_host->setRequest(value);
}

void ParserHtmlTools::arrRemoveLast()
{
    m_host->arrRemoveLast();
}
