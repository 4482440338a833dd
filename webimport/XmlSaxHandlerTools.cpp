/*
 * Forwards each script call to the host handler this object was built on and hands back the host's
 * answer. Calls that carry text or a variant ask ParserHostLimits first, and a refused argument
 * ends the call before the host is reached. Calls with no argument, or with only an index, go
 * straight through.
 */
#include "XmlSaxHandlerTools.h"

#include "ParserHostLimits.h"
#include "XmlSaxHandler.h"

// The host is also the QObject parent, so it deletes this object along with itself and m_host does
// not outlive its target while that parentage stands.
XmlSaxHandlerTools::XmlSaxHandlerTools(XmlSaxHandler *host) : QObject(host), m_host(host)
{}

QString XmlSaxHandlerTools::nameXml(int index) const
{
    return m_host->nameXml(index);
}

QString XmlSaxHandlerTools::attrXmlValue(int index, const QString &attr) const
{
    // A refused attribute name gives the script a null string; no error is raised here.
    if (!ParserHostLimits::takes("attrXmlValue", attr))
        return QString();
    return m_host->attrXmlValue(index, attr);
}

void XmlSaxHandlerTools::addData(const QString &key, const QString &data)
{
    if (!ParserHostLimits::keeps("addData", key, data))
        return;
    m_host->addData(key, data);
}

void XmlSaxHandlerTools::setBlockItem(const QString &block)
{
    if (!ParserHostLimits::keeps("setBlockItem", block))
        return;
    m_host->setBlockItem(block);
}

bool XmlSaxHandlerTools::isIsbn() const
{
    return m_host->isIsbn();
}

void XmlSaxHandlerTools::setCurrentIsbn(const QString &isbn)
{
    if (!ParserHostLimits::keeps("setCurrentIsbn", isbn))
        return;
    m_host->setCurrentIsbn(isbn);
}

void XmlSaxHandlerTools::scriptLog(const QVariant &str)
{
    if (!ParserHostLimits::takes("scriptLog", str))
        return;
    m_host->scriptLog(str);
}

QString XmlSaxHandlerTools::currentData() const
{
    return m_host->getCurrentData();
}
