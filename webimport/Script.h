#pragma once

#include <QPixmap>
#include <QString>

// The host of the parser scripts ("PTools" to them). For now it holds the one-shot picture
// download that the dialogs and the entry form's web view use.
class Script
{
public:
    // The limit of one picture download, in milliseconds.
    static constexpr int imageFetchTimeoutMs = 5000;

    // Downloads the picture at address (a GET, no extra headers) and waits for it in a local
    // event loop, at most timeoutMs. A null pixmap when the download fails, runs out of time,
    // is larger than a picture can sensibly be, or is not a picture. Only web addresses
    // (http, https, ftp) and data URLs are fetched: the address comes from web pages and
    // parser scripts, which must not make the program read local files.
    static QPixmap getImagePixmap(const QString &address, int timeoutMs = imageFetchTimeoutMs);

    // The Colnect image host (a setting; empty: left alone). Addresses of its "/images" folder
    // are fetched from the host itself.
    static void setColnectImageHost(const QString &host);
    static QString colnectImageHost();
};
