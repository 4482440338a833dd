#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The one way the parsers reach the web. Their addresses come from downloaded scripts and
// from the pages those fetch: only http and https are asked (data URLs only where pictures
// picked in a page are decoded), TLS errors are never ignored, no redirect is followed, and
// every answer is bounded in size and time. Pictures are also bounded in pixels before they
// are decoded: a small file can claim a picture of gigabytes. Hosts of the local network
// (loopback, link-local, private) are not asked, also when a name leads there (ParserReply),
// unless one is the configured catalogue or picture host.
class ParserRequest
{
public:
    enum Kind { Text, Picture };
    enum Failure { NoFailure, Refused, Unreachable, TooLarge, Unreadable, LocalNetwork };

    // A text answer (search list, detail, field list, page) and a picture.
    static constexpr qint64 kTextBytes = 16 * 1024 * 1024;
    static constexpr qint64 kPictureBytes = 64 * 1024 * 1024;
    static constexpr int kTimeoutMs = 30000;

    // Sent with every parser request the sites see.
    static const char kUserAgent[];
    static const char kAccept[];

    // Whether `url` may be requested: http or https with a host, or with `dataToo` a data URL.
    // Where its host leads is checked when it is sent.
    static bool isAllowed(const QUrl &url, bool dataToo = false);

    // Loopback, link-local, private, unique local or unspecified (IPv4 also within IPv6).
    static bool isLocalAddress(const QHostAddress &address);
    // The configured catalogue site and picture host (as the settings give them: a host with
    // an optional port, with or without a scheme; empty: none). Only these may be of the local
    // network: the catalogue a test or a user runs on the own machine stays reachable.
    static void setConfiguredHost(int slot, const QString &address);
    enum ConfiguredSlot { CatalogueSite, PictureHost, ConfiguredSlots };
    // Whether a host (a name or an address) and port are one of those; a configured host
    // without a port takes every port.
    static bool isConfiguredHost(const QString &host, int port);
    static bool isConfiguredHost(const QHostAddress &address, int port);

    // Sends a GET through `manager`, bounded by the kind's size and `timeoutMs`; null, with
    // nothing sent, for an address that is not allowed. The reply belongs to the caller.
    // `anyHost`: the user's own choice, which may be a page of the local network.
    static QNetworkReply *send(QNetworkAccessManager *manager, const QUrl &url, Kind kind, int timeoutMs,
                               bool browserHeaders = true, bool dataToo = false, bool anyHost = false);

    // A caller keeps the one request it waits for in `current`. `dropCurrent` abandons it: it
    // no longer reaches `receiver` and goes. `takeCurrent` takes a finished `reply` away
    // (disconnected from `receiver`, deleted later) and says whether it was still the current one.
    static void dropCurrent(QPointer<QNetworkReply> &current, QObject *receiver);
    static bool takeCurrent(QNetworkReply *reply, QPointer<QNetworkReply> &current, QObject *receiver);

    // Why a finished reply gives no usable answer. A redirect counts as a failure unless
    // `redirectExpected`: the caller then reads its Location itself.
    static Failure failureOf(QNetworkReply *reply, bool redirectExpected = false);

    struct Result
    {
        Failure failure = Refused;
        QByteArray body;
        // The Location header as sent, for the one hop a caller follows itself.
        QByteArray location;
    };
    // send() and a wait in a local event loop for the answer (the kind's limits apply).
    static Result fetch(const QUrl &url, Kind kind, int timeoutMs, bool browserHeaders = true,
                        bool dataToo = false, bool redirectExpected = false, bool anyHost = false);

    // The picture in `bytes`, or a null image when it is none or has more pixels than the
    // program decodes (the size is read from its header first).
    static QImage decodePicture(const QByteArray &bytes);

    // What the user is told of a failure (translated); empty for NoFailure.
    static QString message(Failure failure);
    static QString noAddressMessage();

    // An address a script set: its UTF-8 bytes as an address already encoded.
    static QUrl scriptAddress(const QString &text);
};
