#pragma once

#include <QString>

// The map service that Location values link to. The address is a setting: the scheme and
// host of the service, without a trailing "/"; the query path is appended to it.
QString mapServiceAddress();
// An empty address restores the default one.
void setMapServiceAddress(const QString &address);

// The service's query page, to which the latitude, ",", and the longitude are appended.
QString mapQueryAddress();

// The address of a map search for a point: the service's query page followed by the
// latitude, ",", and the longitude, each with 6 significant digits.
QString locationMapUrl(double latitude, double longitude);
