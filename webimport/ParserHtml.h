#pragma once

#include "CParserSet.h"
#include "ParserRequest.h"

#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class CWebPage;
class CScriptOrigin;
class ParserScriptEngine;
class QNetworkReply;

// Serves the parsers that read web pages: loads a page and, once loading has ended (well or
// not), runs one script of a parser, which hands its result back through setRequest. The
// host offers no access to the page's elements.
//
// The page is fetched like every other request of the parsers (ParserRequest: the browser's
// headers, http and https only, no redirect, bounded in size and time) and then handed to the
// web page. One load at a time: a new load, or stop(), drops the one under way, whose late
// end runs nothing.
class ParserHtml : public QObject
{
    Q_OBJECT
public:
    explicit ParserHtml(QObject *parent = nullptr);
    ~ParserHtml() override;

    // The origin of the scripts' processes: the parser host's (ParserScriptEngine::setOrigin).
    void setScriptOrigin(CScriptOrigin *origin);
    // 0: a result list; any other value but -1: one item's details; -1 (the start): no loads.
    void setMode(int mode);
    // Loads url (http or https only) and, when loading has ended, runs script `script` of parser
    // `parser` of set. Another address is refused: nothing loads and finishParserNone follows.
    void loadPage(const QString &url, const CParserSet &set, int parser, int script);
    // Drops the load under way, if any: its end runs no script and reports nothing.
    void stop();
    // Why the last load gave no page (NoFailure when it gave one).
    ParserRequest::Failure lastFailure() const { return failure; }
    // Whether the script of the last load was stopped (or refused).
    bool scriptStopped() const { return stopped; }

    // What the scripts reach through "PTools".
    QStringList getElements(int id, int subId, const QString &tag, const QString &atr = QString(),
                            const QString &atrValue = QString());
    QString getAtribute(int id, int subId, const QString &tag, const QString &atr);
    int findAllElements(const QString &tag, const QString &atr = QString(), const QString &atrValue = QString());
    int findAllElements(int id, int subId, const QString &tag, const QString &atr = QString(),
                        const QString &atrValue = QString());
    void setRequest(const QVariant &value);
    void arrRemoveLast();

    // The page, once the first load has made it.
    CWebPage *webPage() const { return page; }

    // Limits, in milliseconds: one script run, and one load (after which it is dropped and the
    // script runs as after a failed load).
    int scriptLimitMs;
    int loadGuardMs = ParserRequest::kTimeoutMs;

public slots:
    void loadStart();
    void loadFinish(bool ok);

signals:
    void finishParserCommon(QList<QMap<QString, QString>> data);
    void finishParserDetail(QMap<QString, QString> data);
    // A run ended without handing over a result: the script threw, was stopped or never called
    // setRequest, there was no such script, or the address was refused.
    void finishParserNone();

private:
    void makePage();
    void pageFetched(QNetworkReply *reply);
    void refuseLater();
    void runScript();

    CWebPage *page = nullptr;
    int mode = -1;
    CParserSet parsers;
    std::unique_ptr<ParserScriptEngine> engine;
    int parserNo = 0;
    int scriptNo = 0;
    QNetworkAccessManager network;
    // The fetch under way; an answer of any other is dropped.
    QPointer<QNetworkReply> pending;
    ParserRequest::Failure failure = ParserRequest::NoFailure;
    bool stopped = false;
    // Loads started or dropped so far: a refusal reported later belongs to the load it counted.
    quint64 loads = 0;
    // setRequest calls so far; a run that leaves it unchanged handed over nothing.
    quint64 requests = 0;
};
