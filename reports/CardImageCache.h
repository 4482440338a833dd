#pragma once

#include "CardPictureSource.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>

#include <list>

class CStorage;

// The pictures the card view draws, kept between paints so that scrolling back and forth reads
// no file and decodes no picture again: each record's thumbnails, and each picture scaled down
// to the size it was drawn at. Both lists are bounded, the least recently used going first; the
// card view sizes them to about twice the cards on screen. Entries follow the store: a record's
// thumbnails go when the store rebuilds them, everything when the store clears its caches.
class CardImageCache : public QObject, public CardPictureSource
{
    Q_OBJECT

public:
    explicit CardImageCache(CStorage *store, QObject *parent = nullptr);

    // Entries kept in each of the two lists; at least 1.
    void setCapacity(int entries);
    int capacity() const { return limit; }

    // The record's thumbnails, each no larger than `bound` (a thumbnail on a card is never
    // shown larger than the card); asked of the store on a miss. An empty answer is not kept:
    // the record's thumbnails may still be under way.
    QList<QImage> thumbnails(int recordIndex, const QSize &bound);
    QImage picture(int imageId, const QSize &devicePixels) override;

    void forgetRecord(int recordIndex);
    void clear();
    int thumbnailEntries() const { return thumbs.size(); }
    int pictureEntries() const { return pictures.size(); }

private:
    struct Thumbs
    {
        QList<QImage> images;
        QSize madeFor; // the bound they were scaled down to
        bool whole;    // none needed scaling: they suit any bound
        std::list<int>::iterator use;
    };
    struct Picture
    {
        QImage image;
        QSize madeFor; // the drawing size it was scaled for
        bool whole;    // the picture at its own size: it fits any drawing size
        std::list<int>::iterator use;
    };

    void trim();

    CStorage *store;
    int limit = 64;
    QHash<int, Thumbs> thumbs;    // by record index
    QHash<int, Picture> pictures; // by image id
    std::list<int> thumbUse;      // most recently used first
    std::list<int> pictureUse;
};
