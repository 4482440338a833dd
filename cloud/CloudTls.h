#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The one TLS configuration of every request to the cloud service: Qt's default (the system's
// certificate authorities, full peer verification). Nothing in the cloud code ignores a TLS
// error.
QSslConfiguration cloudSslConfiguration();

// For tests only, which serve the cloud's answers from a local HTTPS server with a certificate
// authority made for the run: trusts certificates of that authority as well. The program never
// calls it.
void addCloudTestCaCertificates(const QList<QSslCertificate> &certificates);
