#include "CloudTls.h"

namespace {

QList<QSslCertificate> &testCaCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

QSslConfiguration cloudSslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Untouched in the program: adding authorities would end the on-demand loading of the
    // system's ones for these requests.
    if (!testCaCertificates().isEmpty())
        configuration.addCaCertificates(testCaCertificates());
    return configuration;
}

void addCloudTestCaCertificates(const QList<QSslCertificate> &certificates)
{
    testCaCertificates() += certificates;
}
