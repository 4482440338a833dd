#include "XmlSaxHandler.h"

#include "ParserLogging.h"
#include "ParserScriptEngine.h"
#include "XmlSaxHandlerTools.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>

namespace {

const QString kItem = QStringLiteral("Item");

} // namespace

XmlSaxHandler::XmlSaxHandler(QObject *parent)
    : QObject(parent), scriptLimitMs(ParserScriptEngine::kScriptLimitMs), engine(std::make_unique<ParserScriptEngine>())
{
    engine->publish(new XmlSaxHandlerTools(this));
}

XmlSaxHandler::~XmlSaxHandler() = default;

void XmlSaxHandler::setParsers(const CParserSet &set, int index)
{
    parsers = set;
    xmlParser = index;
}

bool XmlSaxHandler::parse(const QByteArray &data, int mode)
{
    if (xmlParser == -1)
        return false;
    items.clear();
    current.clear();
    // A record left open by an answer that broke off would shift every name of this one.
    elements.clear();
    detailMode = mode;
    answerLeftMs = answerLimitMs;
    stopped = false;
    // The scripts of one answer are one action's, or part of the one that asked for it: once
    // one of them is stopped, the answer is given up.
    const CScriptAction action;

    // The whole answer at once: an answer that ends early is an error, not a wait for more.
    QXmlStreamReader reader(data);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            // Text outside the document element (white space only) is no piece of the answer.
            if (!elements.isEmpty() && !characters(reader.text().toString())) {
                stopped = true;
                fatalError(QStringLiteral("its scripts were stopped"));
                return false;
            }
            break;
        case QXmlStreamReader::EndDocument:
            endDocument();
            return true;
        default:
            break;
        }
    }
    fatalError(reader.errorString());
    return false;
}

void XmlSaxHandler::startElement(const QString &qName, const QXmlStreamAttributes &atts)
{
    Element element;
    element.name = qName;
    for (const QXmlStreamAttribute &a : atts)
        element.attributes.insert(a.name().toString(), a.value().toString());
    elements.append(element);
}

void XmlSaxHandler::endElement(const QString &qName)
{
    if (!elements.isEmpty())
        elements.removeLast();
    // The block name a script may set is kept, but items stay closed by "Item": the scripts
    // that set one were written for that.
    if (detailMode == 0 && qName == kItem) {
        items.append(current);
        current.clear();
    }
}

bool XmlSaxHandler::characters(const QString &text)
{
    currentData = text;
    const int script = detailMode == 0 ? 0 : 1;
    if (xmlParser < 0 || xmlParser >= parsers.entries.size() || script >= parsers.entries.at(xmlParser).scripts.size())
        return true;
    if (answerLeftMs <= 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    const ParserScriptEngine::Outcome outcome =
        engine->run(parsers.entries.at(xmlParser).scripts.at(script), int(qMin<qint64>(scriptLimitMs, answerLeftMs)));
    answerLeftMs -= clock.elapsed();
    return outcome != ParserScriptEngine::Stopped && outcome != ParserScriptEngine::Refused
           && outcome != ParserScriptEngine::TooLarge && outcome != ParserScriptEngine::Oversized;
}

void XmlSaxHandler::endDocument()
{
    if (detailMode == 0)
        emit finishParserCommon(items);
    else
        emit finishParserDetail(current);
}

void XmlSaxHandler::fatalError(const QString &message)
{
    qCDebug(lcParser).noquote() << "XML answer not read:" << message;
}

const XmlSaxHandler::Element *XmlSaxHandler::elementAt(int index) const
{
    if (index < 0 || index >= elements.size())
        return nullptr;
    return &elements.at(elements.size() - 1 - index);
}

QString XmlSaxHandler::nameXml(int index) const
{
    const Element *e = elementAt(index);
    return e ? e->name : QString();
}

QString XmlSaxHandler::attrXmlValue(int index, const QString &attr) const
{
    const Element *e = elementAt(index);
    return e ? e->attributes.value(attr) : QString();
}

void XmlSaxHandler::addData(const QString &key, const QString &data)
{
    current.insert(key, data);
}

void XmlSaxHandler::setBlockItem(const QString &block)
{
    blockItem = block;
}

bool XmlSaxHandler::isIsbn() const
{
    return true;
}

void XmlSaxHandler::setCurrentIsbn(const QString &isbn)
{
    currentIsbn = isbn;
}

void XmlSaxHandler::scriptLog(const QVariant &str)
{
    qCDebug(lcParser).noquote() << "Log:" << ParserScriptEngine::plainValue(str);
}
