/*
 * Builds map links from one service address shared by the whole process. A mutex covers each read
 * and write of it, so links can be made on one thread while another changes the setting.
 */
#include "MapLink.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

const char kDefaultMapService[] = "https://maps.google.com";
const char kMapQuery[] = "/maps?f=q&q=";

QMutex &addressMutex()
{
    static QMutex m;
    return m;
}

QString &addressSetting()
{
    static QString address = QString::fromLatin1(kDefaultMapService);
    return address;
}

} // namespace

QString mapServiceAddress()
{
    QMutexLocker lock(&addressMutex());
    return addressSetting();
}

void setMapServiceAddress(const QString &address)
{
    QString a = address.trimmed();
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    QMutexLocker lock(&addressMutex());
    addressSetting() = a.isEmpty() ? QString::fromLatin1(kDefaultMapService) : a;
}

QString mapQueryAddress()
{
    return mapServiceAddress() + QLatin1String(kMapQuery);
}

QString locationMapUrl(double latitude, double longitude)
{
    // QString::number ignores the locale: 48.858222 gives "48.8582", and the comma can only be the
    // separator.
    return mapQueryAddress() + QString::number(latitude, 'g', 6) + QLatin1Char(',')
        + QString::number(longitude, 'g', 6);
}
