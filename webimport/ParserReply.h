#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>

class QHostInfo;
class QNetworkAccessManager;

// A parser request whose address is checked before anything is sent. Downloaded parser
// scripts choose the addresses, and a page of the user's own network must not be read and sent
// on: a host that is, or whose name resolves to, a loopback, link-local or private address is
// refused (unless it is the configured catalogue or picture host). A name is resolved first and
// the request then goes to the address that was checked, with the name in its Host header and
// for the certificate, so a second answer of the name server cannot send it elsewhere.
//
// To its receivers it is the request's reply: the answer's status, headers, body, progress and
// end are passed on as they come.
class ParserReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Starts `request` on `manager` once its host has passed; the reply is the manager's child.
    ParserReply(QNetworkAccessManager *manager, const QNetworkRequest &request);
    ~ParserReply() override;

    // Whether it ended because its address was refused.
    bool refusedLocal() const { return m_refusedLocal; }

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // Names resolved by this instead of the name server (tests); null: the name server.
    static std::function<QList<QHostAddress>(const QString &)> resolverForTests;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void lookedUp(const QList<QHostAddress> &addresses, bool found);
    void startTo(const QHostAddress &address);
    void copyMetaData();
    void innerFinished();
    void end(QNetworkReply::NetworkError error, const QString &text);

    QNetworkAccessManager *m_manager;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_inner;
    int m_lookupId = -1;
    QByteArray m_buffer;
    bool m_refusedLocal = false;
};
