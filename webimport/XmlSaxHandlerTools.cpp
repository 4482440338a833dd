#include "XmlSaxHandlerTools.h"

#include "XmlSaxHandler.h"

XmlSaxHandlerTools::XmlSaxHandlerTools(XmlSaxHandler *host) : QObject(host), m_host(host)
{}

QString XmlSaxHandlerTools::nameXml(int index) const
{
    return m_host->nameXml(index);
}

QString XmlSaxHandlerTools::attrXmlValue(int index, const QString &attr) const
{
    return m_host->attrXmlValue(index, attr);
}

void XmlSaxHandlerTools::addData(const QString &key, const QString &data)
{
    m_host->addData(key, data);
}

void XmlSaxHandlerTools::setBlockItem(const QString &block)
{
    m_host->setBlockItem(block);
}

bool XmlSaxHandlerTools::isIsbn() const
{
    return m_host->isIsbn();
}

void XmlSaxHandlerTools::setCurrentIsbn(const QString &isbn)
{
    m_host->setCurrentIsbn(isbn);
}

void XmlSaxHandlerTools::scriptLog(const QVariant &str)
{
    m_host->scriptLog(str);
}

QString XmlSaxHandlerTools::currentData() const
{
    return m_host->getCurrentData();
}
