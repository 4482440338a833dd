#pragma once

#include <QImage>
#include <QString>

class CDataFile;

// The side of the square a collection's picture is fitted into.
constexpr int kCollectionPictureSide = 96;

// Replaces whatever `doc` holds by the built-in stamp collection: its name, its picture
// (`tile` scaled down to fit 96 x 96 with its aspect kept, never enlarged; a null `tile`
// takes "ctstamp06.png" of `imagesFolder`), two forms, 28 fields and a template record
// whose new items start with Quantity 1 and Status "In collection". No records remain.
// Every call gives the collection a fresh random identity.
void buildStampCollectionStructure(CDataFile &doc, const QString &collectionName, const QImage &tile,
                                   const QString &imagesFolder);

// `image` scaled down to fit a square of `side` pixels, aspect kept; never enlarged.
QImage fitCollectionPicture(const QImage &image, int side = kCollectionPictureSide);
// The picture stretched to the collection's square tile (a null image stays null).
QImage stretchedCollectionPicture(const QImage &image);
