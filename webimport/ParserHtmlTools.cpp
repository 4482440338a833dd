/*
 * Stands between a parser script and the ParserHtml host, which does the actual work. Each call
 * that carries texts or a value is first put to ParserHostLimits; one that does not pass ends here
 * with an empty list, an empty text or 0, and the script sees no error. What passes is handed on
 * unchanged.
 */
#include "ParserHtmlTools.h"

#include "ParserHostLimits.h"
#include "ParserHtml.h"

// The host is parent as well as target, so it deletes this object in its own destruction and
// m_host needs no null check.
ParserHtmlTools::ParserHtmlTools(ParserHtml *host) : QObject(host), m_host(host)
{}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag, const QString &atr,
                                         const QString &atrValue)
{
    if (!ParserHostLimits::takes("getElements", tag, atr, atrValue))
        return QStringList();
    return m_host->getElements(id, subId, tag, atr, atrValue);
}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag, const QString &atr)
{
    // Only the texts this form has are checked; the host's default argument supplies the rest.
    if (!ParserHostLimits::takes("getElements", tag, atr))
        return QStringList();
    return m_host->getElements(id, subId, tag, atr);
}

QStringList ParserHtmlTools::getElements(int id, int subId, const QString &tag)
{
    if (!ParserHostLimits::takes("getElements", tag))
        return QStringList();
    return m_host->getElements(id, subId, tag);
}

QString ParserHtmlTools::getAtribute(int id, int subId, const QString &tag, const QString &atr)
{
    if (!ParserHostLimits::takes("getAtribute", tag, atr))
        return QString();
    return m_host->getAtribute(id, subId, tag, atr);
}

int ParserHtmlTools::findAllElements(const QString &tag, const QString &atr, const QString &atrValue)
{
    if (!ParserHostLimits::takes("findAllElements", tag, atr, atrValue))
        return 0;
    return m_host->findAllElements(tag, atr, atrValue);
}

int ParserHtmlTools::findAllElements(const QString &tag, const QString &atr)
{
    if (!ParserHostLimits::takes("findAllElements", tag, atr))
        return 0;
    return m_host->findAllElements(tag, atr);
}

int ParserHtmlTools::findAllElements(const QString &tag)
{
    if (!ParserHostLimits::takes("findAllElements", tag))
        return 0;
    return m_host->findAllElements(tag);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag, const QString &atr, const QString &atrValue)
{
    if (!ParserHostLimits::takes("findAllElements", tag, atr, atrValue))
        return 0;
    return m_host->findAllElements(id, subId, tag, atr, atrValue);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag, const QString &atr)
{
    if (!ParserHostLimits::takes("findAllElements", tag, atr))
        return 0;
    return m_host->findAllElements(id, subId, tag, atr);
}

int ParserHtmlTools::findAllElements(int id, int subId, const QString &tag)
{
    if (!ParserHostLimits::takes("findAllElements", tag))
        return 0;
    return m_host->findAllElements(id, subId, tag);
}

// A value that does not pass is dropped before the host counts the call. If the run makes no
// other, runScript() finds its counter unchanged and emits finishParserNone instead of an empty
// result.
void ParserHtmlTools::setRequest(const QVariant &value)
{
    if (!ParserHostLimits::keeps("setRequest", value))
        return;
    m_host->setRequest(value);
}

void ParserHtmlTools::arrRemoveLast()
{
    // Carries no argument, hence no check.
    m_host->arrRemoveLast();
}
