#pragma once

#include "CParserSet.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class ParserScriptEngine;
class QXmlStreamAttributes;

// Reads the XML answers of web services for the parser scripts: the "ParserXml" parser's
// script runs once for every piece of text and stores what it recognises through addData. In
// result-list mode each closing "Item" element ends one item.
class XmlSaxHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ getCurrentData)
public:
    explicit XmlSaxHandler(QObject *parent = nullptr);
    ~XmlSaxHandler() override;

    // A copy of the set and the position of "ParserXml" in it (-1: none).
    void setParsers(const CParserSet &set, int index);
    // Reads one answer; detailMode 0 for a result list, 1 for one item's details. The result
    // arrives as a signal before this returns. False, with nothing emitted, when the answer was
    // not read to its end: not well formed, too many entity expansions, no "ParserXml" parser
    // to read it with, or its scripts stopped (scriptStopped()). The scripts of one answer are
    // one action, or part of the action that asked for the answer: together they have the
    // script time of one script, and once one of them is stopped (or was refused) the answer
    // is given up.
    bool parse(const QByteArray &data, int detailMode);
    // Whether the last parse was given up because its scripts were stopped or ran out of time.
    bool scriptStopped() const { return stopped; }

    // What the scripts reach through "PTools".
    QString nameXml(int index) const;
    QString attrXmlValue(int index, const QString &attr) const;
    void addData(const QString &key, const QString &data);
    void setBlockItem(const QString &block);
    bool isIsbn() const;
    void setCurrentIsbn(const QString &isbn);
    void scriptLog(const QVariant &str);
    QString getCurrentData() const { return currentData; }

    // Limits, in milliseconds, of one script run, and of the time on the clock the runs of one
    // answer may take together.
    int scriptLimitMs; // ParserScriptEngine::kScriptLimitMs unless a test shortens it
    int answerLimitMs = 10000;
    // The most characters one entity may expand to: a document that expands further (the
    // "billion laughs") is not read.
    static const int kEntityExpansionLimit = 4096;

signals:
    void finishParserCommon(QList<QMap<QString, QString>> data);
    void finishParserDetail(QMap<QString, QString> data);

private:
    struct Element
    {
        QString name;                      // qualified, as written
        QMap<QString, QString> attributes; // local name to value
    };

    // The reader's events; false stops the reading.
    void startElement(const QString &qName, const QXmlStreamAttributes &atts);
    void endElement(const QString &qName);
    bool characters(const QString &text);
    void endDocument();
    void fatalError(const QString &message);

    // The element `index` steps out from the innermost one, or null.
    const Element *elementAt(int index) const;

    QList<Element> elements;
    int detailMode = 0;
    std::unique_ptr<ParserScriptEngine> engine;
    CParserSet parsers;
    int xmlParser = -1;
    QList<QMap<QString, QString>> items;
    QMap<QString, QString> current;
    QString blockItem;
    QString currentData;
    QString currentIsbn;
    // Time on the clock left for the answer's scripts, the host's own work between them included.
    qint64 answerLeftMs = 0;
    bool stopped = false;
};
