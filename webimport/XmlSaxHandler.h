#pragma once

#include "CParserSet.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class CScriptOrigin;
class ParserScriptEngine;
class XmlSaxHandlerTools;
class QXmlStreamAttributes;

// Reads the XML answers of web services for the parser scripts: the "ParserXml" parser's
// script runs once for every piece of text and stores what it recognises through addData. In
// result-list mode each closing "Item" element ends one item.
//
// The pieces go to the script process many at a time (kPiecesAtOnce), each with the elements
// opened and closed since the one before: there "PTools" answers nameXml, attrXmlValue and
// currentData itself, and what a script stores comes back with its piece's result, which the
// host then applies in document order through the same "PTools" calls the scripts made (and
// their limits), items closing between them where the answer closes them. An answer of many
// small pieces costs a message per many pieces, not several per piece.
class XmlSaxHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentData READ getCurrentData)
public:
    explicit XmlSaxHandler(QObject *parent = nullptr);
    ~XmlSaxHandler() override;

    // The origin of the scripts' processes: the parser host's (ParserScriptEngine::setOrigin).
    void setScriptOrigin(CScriptOrigin *origin);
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

    // A piece of text waiting for its script, or an "Item" closed after the pieces before it.
    struct Step
    {
        bool closesItem = false;
        QString text;
        QVariant piece; // what the script process is handed (XmlPieces.js)
    };
    // The script the pieces run (null: none, with the mode's script missing).
    const QString *pieceScript() const;
    // Queues a piece, with the path changes since the last.
    void queuePiece(const QString &text);
    // Runs the queued pieces' scripts and applies what they stored, in order; false when the
    // answer is given up (a script stopped, a value refused, the answer's time used up).
    bool runQueued();
    // A call a piece's script made, as XmlPieces.js notes it: its letter and texts.
    struct StoredCall
    {
        char operation = 0;
        QString first;
        QString second;
    };
    // The calls of one run's pieces, piece by piece (fewer pieces than the run had when it was
    // refused); false when `text` is not what XmlPieces.js writes.
    static bool readStored(const QString &text, QVector<QVector<StoredCall>> *pieces);
    // Applies what one piece's script stored; false when a call was refused.
    bool applyPiece(const QVector<StoredCall> &calls);
    // Makes "PTools" of the script process the one XmlPieces.js makes, once in each process.
    bool preparePieces(int limitMs);

    // How many pieces go to the script process at once, and the most text they carry together;
    // and how many of them run in one run.
    static constexpr int kPiecesAtOnce = 2048;
    static constexpr int kPiecesEachRun = 64;
    static constexpr int kPieceCharsAtOnce = 2 * 1024 * 1024; // in one message to the process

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
    // Time on the clock since the answer's reading began: the answer's scripts, and the host's own
    // work between them, end at answerLimitMs of it.
    QElapsedTimer answerClock;
    XmlSaxHandlerTools *tools = nullptr;
    // The pieces and item ends not applied yet, and the text they carry.
    QVector<Step> queued;
    int queuedPieces = 0;
    qint64 queuedChars = 0;
    // The path changes since the last piece queued: elements closed, and those opened since
    // (each [name, attributes]); the next batch's first piece carries the whole path instead.
    int closedSincePiece = 0;
    QVariantList openedSincePiece;
    // The script process whose "PTools" XmlPieces.js made (0: none yet).
    quint32 preparedGeneration = 0;
    bool stopped = false;
};
