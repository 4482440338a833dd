#include "XmlSaxHandler.h"

#include "ParserHostLimits.h"
#include "ParserLogging.h"
#include "ParserScriptEngine.h"
#include "ScriptResources.h"
#include "XmlSaxHandlerTools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include <cstring>

namespace {

const QString kItem = QStringLiteral("Item");

} // namespace

// XmlPieces.js: the script process's "PTools" for the pieces of an answer, and the function
// each piece runs (ZtXmlRun). (Outside any namespace, as the resource's registration function is.)
static QString xmlPiecesScript()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(XmlSaxHandler);
        return true;
    }();
    Q_UNUSED(registered);
    return ScriptResources::text(QStringLiteral(":/scripts/xml-pieces.js"));
}

XmlSaxHandler::XmlSaxHandler(QObject *parent)
    : QObject(parent), scriptLimitMs(ParserScriptEngine::kScriptLimitMs), engine(std::make_unique<ParserScriptEngine>())
{
    tools = new XmlSaxHandlerTools(this);
    engine->publish(tools);
}

XmlSaxHandler::~XmlSaxHandler() = default;

void XmlSaxHandler::setScriptOrigin(CScriptOrigin *origin)
{
    engine->setOrigin(origin);
}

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
    queued.clear();
    queuedPieces = 0;
    queuedChars = 0;
    closedSincePiece = 0;
    openedSincePiece.clear();
    detailMode = mode;
    // The answer's bound counts from here, the reader's and the host's work included, so that
    // however short its pieces' runs are, they add up to it.
    answerClock.start();
    stopped = false;
    // The scripts of one answer are one action's, or part of the one that asked for it: once
    // one of them is stopped, the answer is given up.
    const CScriptAction action;
    const auto giveUp = [this] {
        stopped = true;
        queued.clear();
        queuedPieces = 0;
        fatalError(QStringLiteral("its scripts were stopped"));
        return false;
    };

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
            if (!elements.isEmpty() && !characters(reader.text().toString()))
                return giveUp();
            break;
        case QXmlStreamReader::EndDocument:
            if (!runQueued())
                return giveUp();
            endDocument();
            return true;
        default:
            break;
        }
    }
    // The pieces before the error run, as they would have while it was read.
    const QString error = reader.errorString();
    if (!runQueued())
        return giveUp();
    fatalError(error);
    return false;
}

void XmlSaxHandler::startElement(const QString &qName, const QXmlStreamAttributes &atts)
{
    Element element;
    element.name = qName;
    QVariantMap attributes;
    for (const QXmlStreamAttribute &a : atts) {
        element.attributes.insert(a.name().toString(), a.value().toString());
        attributes.insert(a.name().toString(), a.value().toString());
    }
    elements.append(element);
    openedSincePiece.append(QVariant(QVariantList{qName, attributes}));
}

void XmlSaxHandler::endElement(const QString &qName)
{
    if (!elements.isEmpty())
        elements.removeLast();
    if (!openedSincePiece.isEmpty())
        openedSincePiece.removeLast();
    else
        ++closedSincePiece;
    // The block name a script may set is kept, but items stay closed by "Item": the scripts
    // that set one were written for that. It closes after the pieces before it were applied.
    if (detailMode == 0 && qName == kItem) {
        Step step;
        step.closesItem = true;
        queued.append(step);
    }
}

const QString *XmlSaxHandler::pieceScript() const
{
    const int script = detailMode == 0 ? 0 : 1;
    if (xmlParser < 0 || xmlParser >= parsers.entries.size() || script >= parsers.entries.at(xmlParser).scripts.size())
        return nullptr;
    return &parsers.entries.at(xmlParser).scripts.at(script);
}

bool XmlSaxHandler::characters(const QString &text)
{
    if (!pieceScript()) {
        currentData = text;
        return true;
    }
    queuePiece(text);
    if (queuedPieces < kPiecesAtOnce && queuedChars < kPieceCharsAtOnce)
        return true;
    return runQueued();
}

void XmlSaxHandler::queuePiece(const QString &text)
{
    const bool first = queuedPieces == 0;
    QVariantList opened;
    if (first) {
        // The first of a batch carries the whole path: the process may be a fresh one.
        for (const Element &e : qAsConst(elements)) {
            QVariantMap attributes;
            for (auto a = e.attributes.cbegin(); a != e.attributes.cend(); ++a)
                attributes.insert(a.key(), a.value());
            opened.append(QVariant(QVariantList{e.name, attributes}));
        }
    }
    Step step;
    step.text = text;
    step.piece = QVariantList{first ? -1 : closedSincePiece, first ? opened : openedSincePiece, text};
    queued.append(step);
    ++queuedPieces;
    queuedChars += text.size();
    closedSincePiece = 0;
    openedSincePiece.clear();
}

bool XmlSaxHandler::preparePieces(int limitMs)
{
    if (engine->holdsGlobals() && engine->generation() == preparedGeneration)
        return true;
    if (engine->textOf(xmlPiecesScript(), limitMs) != QLatin1String("true"))
        return false;
    preparedGeneration = engine->generation();
    return true;
}

bool XmlSaxHandler::runQueued()
{
    const QVector<Step> steps = std::move(queued);
    queued.clear();
    queuedPieces = 0;
    queuedChars = 0;
    const QString *script = pieceScript();
    CScriptRunner::Batch batch;
    if (script) {
        batch.names = QStringList{QStringLiteral("ZtXmlPieces"), QStringLiteral("ZtXmlScript"),
                                  QStringLiteral("ZtXmlRoom"), QStringLiteral("ZtXmlFirst")};
        const CScriptAction::Handle action = CScriptAction::current();
        const qint64 room = qMax<qint64>(0, qMin(ParserHostLimits::kActionKeptChars - action->hostKept,
                                                  ParserHostLimits::kActionChars - action->hostTaken));
        batch.scripts = QStringList{QStringLiteral("ZtXmlRun()")};
        QVariantList pieces;
        const auto addJob = [&] {
            CScriptRunner::Job job;
            job.compile = job.asFunction = true;
            job.globals.append({0, pieces});
            if (batch.jobs.isEmpty()) {
                job.globals.append({1, *script});
                job.globals.append({2, double(room)});
                job.globals.append({3, true});
            }
            batch.jobs.append(job);
            pieces.clear();
        };
        for (const Step &step : steps) {
            if (step.closesItem)
                continue;
            pieces.append(step.piece);
            if (pieces.size() == kPiecesEachRun)
                addJob();
        }
        if (!pieces.isEmpty())
            addJob();
    }
    QVector<CScriptRunner::JobResult> results;
    if (!batch.jobs.isEmpty()) {
        const qint64 answerLeftMs = answerLimitMs - answerClock.elapsed();
        if (answerLeftMs <= 0)
            return false;
        // A run of several pieces has the limit of one: the answer's pieces together have no
        // more (their action's time is the limit of its first run), so a piece that runs past
        // it ends the answer either way.
        const int limit = int(qMin<qint64>(scriptLimitMs, answerLeftMs));
        // A process due for retirement goes first, so that its fresh one is prepared here; from
        // then on it is kept until the pieces have run, as the set-up's own time may take it
        // past its retirement and a fresh one would have no ZtXmlRun.
        engine->retireIfDue();
        engine->holdRetirement();
        const bool prepared = preparePieces(limit);
        if (prepared) {
            batch.limitMs = limit;
            // The first stopped run ends the answer.
            batch.maxStops = 1;
            results = engine->run(batch);
        }
        engine->releaseRetirement();
        if (!prepared)
            return false;
    }
    int piece = 0;
    QVector<QVector<StoredCall>> stored;
    for (const Step &step : steps) {
        if (step.closesItem) {
            items.append(current);
            current.clear();
            continue;
        }
        currentData = step.text;
        const int inRun = piece % kPiecesEachRun;
        if (inRun == 0) {
            const CScriptRunner::JobResult &result = results.at(piece / kPiecesEachRun);
            if (result.outcome != CScriptRunner::Ran) {
                qCDebug(lcParser).noquote() << "Script error: the script ran too long and was stopped";
                return false;
            }
            // Anything else than the records XmlPieces.js writes (its function gone with a fresh
            // process, or replaced by a script) reads no piece.
            if (!readStored(result.text, &stored)) {
                qCDebug(lcParser).noquote() << "Script error: the pieces' results could not be read:"
                                            << result.text.left(200);
                return false;
            }
        }
        ++piece;
        if (inRun < stored.size() && !applyPiece(stored.at(inRun)))
            return false;
    }
    return true;
}

bool XmlSaxHandler::readStored(const QString &text, QVector<QVector<StoredCall>> *pieces)
{
    pieces->clear();
    QVector<StoredCall> piece;
    int at = 0;
    const auto readText = [&](QString *value) {
        const int colon = text.indexOf(QLatin1Char(':'), at);
        bool ok = false;
        const int length = colon < 0 ? -1 : text.midRef(at, colon - at).toInt(&ok);
        if (!ok || length < 0 || length > text.size() - colon - 1)
            return false;
        *value = text.mid(colon + 1, length);
        at = colon + 1 + length;
        return true;
    };
    while (at < text.size()) {
        StoredCall call;
        call.operation = text.at(at++).toLatin1();
        if (call.operation == '/') {
            pieces->append(piece);
            piece.clear();
            continue;
        }
        if (call.operation == 0 || !std::strchr("abilLer", call.operation) || !readText(&call.first))
            return false;
        if ((call.operation == 'a' || call.operation == 'r') && !readText(&call.second))
            return false;
        piece.append(call);
    }
    return piece.isEmpty();
}

bool XmlSaxHandler::applyPiece(const QVector<StoredCall> &calls)
{
    for (const StoredCall &call : calls) {
        switch (call.operation) {
        case 'a':
            tools->addData(call.first, call.second);
            break;
        case 'b':
            tools->setBlockItem(call.first);
            break;
        case 'i':
            tools->setCurrentIsbn(call.first);
            break;
        case 'l':
            tools->scriptLog(call.first);
            break;
        case 'L':
            tools->scriptLog(QJsonDocument::fromJson(QByteArray("[") + call.first.toUtf8() + "]").array().at(0).toVariant());
            break;
        case 'e':
            qCDebug(lcParser).noquote() << "Script error:" << call.first;
            break;
        case 'r':
            ParserHostLimits::refuse(call.first.toLatin1().constData(), call.second);
            break;
        default:
            break;
        }
        if (ParserHostLimits::refused()) {
            // No further script of the action runs.
            const CScriptAction::Handle action = CScriptAction::current();
            action->stopped = true;
            qCDebug(lcParser).noquote() << "Script error: the host refused a value:" << action->hostRefusal;
            return false;
        }
    }
    return true;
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
