#include "CardImageCache.h"

#include "CStorage.h"

#include <algorithm>

CardImageCache::CardImageCache(CStorage *store, QObject *parent) : QObject(parent), store(store)
{
    if (store) {
        connect(store, &CStorage::recordThumbnailsChanged, this, &CardImageCache::forgetRecord);
        connect(store, &CStorage::cachesCleared, this, &CardImageCache::clear);
    }
}

void CardImageCache::setCapacity(int entries)
{
    limit = std::max(1, entries);
    trim();
}

namespace {

bool covers(const QSize &made, const QSize &wanted)
{
    return made.width() >= wanted.width() && made.height() >= wanted.height();
}

} // namespace

QList<QImage> CardImageCache::thumbnails(int recordIndex, const QSize &bound)
{
    const QSize wanted = bound.expandedTo(QSize(1, 1));
    auto found = thumbs.find(recordIndex);
    if (found != thumbs.end()) {
        if (found->whole || covers(found->madeFor, wanted)) {
            thumbUse.splice(thumbUse.begin(), thumbUse, found->use);
            return found->images;
        }
        thumbUse.erase(found->use);
        thumbs.erase(found);
    }
    // Read at what the card can show: thumbnails of 256 pixels for cards of 60 would make the
    // cache of a screenful of small cards hold hundreds of megabytes, and decoding them whole
    // for every page of cards would be most of a page's work.
    QList<QImage> images = store ? store->readyThumbnails(recordIndex, wanted) : QList<QImage>();
    if (images.isEmpty())
        return images;
    // Whole: none was made smaller for this bound (none reaches it), so they suit any bound.
    bool whole = true;
    for (QImage &image : images) {
        if (!covers(wanted, image.size()))
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (image.width() >= wanted.width() || image.height() >= wanted.height())
            whole = false;
    }
    thumbUse.push_front(recordIndex);
    thumbs.insert(recordIndex, Thumbs{images, wanted, whole, thumbUse.begin()});
    trim();
    return images;
}

QImage CardImageCache::picture(int imageId, const QSize &devicePixels)
{
    const QSize wanted = devicePixels.expandedTo(QSize(1, 1));
    auto found = pictures.find(imageId);
    if (found != pictures.end()) {
        if (found->whole || covers(found->madeFor, wanted)) {
            pictureUse.splice(pictureUse.begin(), pictureUse, found->use);
            return found->image;
        }
        pictureUse.erase(found->use);
        pictures.erase(found);
    }
    const QImage source = store ? store->cachedImage(imageId) : QImage();
    if (source.isNull())
        return source;
    // Kept no larger than it is drawn: a card shows a picture of a few dozen pixels, and holding
    // the full pictures of every card on screen would take hundreds of megabytes.
    const bool whole = covers(wanted, source.size());
    const QImage kept = whole ? source : source.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pictureUse.push_front(imageId);
    pictures.insert(imageId, Picture{kept, wanted, whole, pictureUse.begin()});
    trim();
    return kept;
}

void CardImageCache::forgetRecord(int recordIndex)
{
    auto found = thumbs.find(recordIndex);
    if (found == thumbs.end())
        return;
    thumbUse.erase(found->use);
    thumbs.erase(found);
}

void CardImageCache::clear()
{
    thumbs.clear();
    pictures.clear();
    thumbUse.clear();
    pictureUse.clear();
}

void CardImageCache::trim()
{
    while (thumbs.size() > limit) {
        thumbs.remove(thumbUse.back());
        thumbUse.pop_back();
    }
    while (pictures.size() > limit) {
        pictures.remove(pictureUse.back());
        pictureUse.pop_back();
    }
}
