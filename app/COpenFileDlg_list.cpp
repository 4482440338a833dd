#include "COpenFileDlg.h"

#include "CAppSettings.h"
#include "CEListWidget.h"
#include "FileUtilities.h"
#include "TextHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QFutureWatcher>
#include <QIcon>
#include <QListWidgetItem>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Serialises the reading of collection heads for the list, process-wide. It covers phase A
// only: it is never held while events are processed, so a queued phase B cannot wait on it.
QMutex dbListRefreshMutex;

const QString kNoIcon = QStringLiteral("disable icon");

// One background read: its inputs, copied on the GUI thread, and what it found.
struct PreloadJob
{
    int generation = 0;
    QStringList paths;
    QString fallbackPicture;
    COpenFileDlg::ReadResult read;
};

// Jobs reach their worker, and their results come back, under this lock. The thread pool
// hands its tasks over under locks of its own, but those are inside Qt's libraries, where
// the thread checker cannot see them; this one it sees. A task carries only its job's number.
std::mutex preloadJobsMutex;
std::map<quint64, std::shared_ptr<PreloadJob>> preloadJobs;
quint64 lastPreloadJob = 0;

void runPreloadJob(quint64 id)
{
    std::shared_ptr<PreloadJob> job;
    {
        std::lock_guard<std::mutex> lock(preloadJobsMutex);
        const auto it = preloadJobs.find(id);
        if (it == preloadJobs.end())
            return;
        job = it->second;
        preloadJobs.erase(it);
    }
    COpenFileDlg::ReadResult read = COpenFileDlg::readEntries(job->generation, job->paths, job->fallbackPicture);
    std::lock_guard<std::mutex> lock(preloadJobsMutex);
    job->read = std::move(read);
}

} // namespace

COpenFileDlg::ReadResult COpenFileDlg::readEntries(int generation, const QStringList &paths,
                                                   const QString &fallbackPicture)
{
    QMutexLocker lock(&dbListRefreshMutex);
    ReadResult read;
    read.generation = generation;
    // One card per file: the recent list may name a file twice, in different spellings.
    QSet<QString> listed;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        const QString canonical = file.canonicalFilePath();
        const QString key = canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
        if (listed.contains(key)) {
            read.duplicatePaths.append(path);
            continue;
        }
        listed.insert(key);
        CDatabaseEntry entry;
        if (readDocumentHeader(path, &entry, fallbackPicture)) {
            read.entries.append(entry);
            // Walks the image folder too, which is why it is done here and not on the GUI thread.
            read.sizeTexts.append(fileSizeText(path));
        } else {
            read.unreadablePaths.append(path);
        }
    }
    return read;
}

QString COpenFileDlg::fallbackPicture() const
{
    return m_settings ? m_settings->imagesFolder + QStringLiteral("noimage.png") : QString();
}

QString COpenFileDlg::cardText(int itemCount, const QString &sizeText)
{
    return QStringLiteral("\n") + translateText(QStringLiteral("Items")) + QStringLiteral(": ")
        + QString::number(itemCount) + QStringLiteral("\n") + translateText(QStringLiteral("Size"))
        + QStringLiteral(": ") + sizeText;
}

void COpenFileDlg::reloadList()
{
    refreshList(false);
}

void COpenFileDlg::refreshList(bool focusList)
{
    const int generation = ++m_generation;
    const QStringList paths = m_settings ? m_settings->recentDocuments : QStringList();
    applyReadResult(readEntries(generation, paths, fallbackPicture()), focusList);
}

void COpenFileDlg::preloadDBPreviews()
{
    if (!m_preloadFuture.isFinished())
        return; // one background rebuild at a time; this request is dropped
    auto job = std::make_shared<PreloadJob>();
    job->generation = ++m_generation;
    // The worker gets its own copy of the list: the GUI thread may change the settings' list
    // meanwhile, and the settings have no lock.
    job->paths = m_settings ? m_settings->recentDocuments : QStringList();
    job->fallbackPicture = fallbackPicture();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        ReadResult read;
        {
            std::lock_guard<std::mutex> lock(preloadJobsMutex);
            read = job->read;
        }
        watcher->deleteLater();
        applyReadResult(read, false);
    });
    quint64 id = 0;
    {
        std::lock_guard<std::mutex> lock(preloadJobsMutex);
        id = ++lastPreloadJob;
        preloadJobs.emplace(id, job);
    }
    m_preloadFuture = QtConcurrent::run(&runPreloadJob, id);
    watcher->setFuture(m_preloadFuture);
}

void COpenFileDlg::preloadDBPreviews(QEvent *)
{
    preloadDBPreviews();
}

void COpenFileDlg::applyReadResult(const ReadResult &read, bool focusList)
{
    if (read.generation != m_generation)
        return; // a later rebuild (or change of the list) has taken its place
    if (m_settings) {
        // In memory only; the settings file follows when the settings are next saved.
        for (const QString &path : read.unreadablePaths)
            m_settings->recentDocuments.removeAll(path);
        // Another spelling of a listed file goes; the listed spelling stays.
        for (const QString &path : read.duplicatePaths) {
            const int last = m_settings->recentDocuments.lastIndexOf(path);
            if (last >= 0)
                m_settings->recentDocuments.removeAt(last);
        }
    }
    m_entries = read.entries;
    m_sizeTexts = read.sizeTexts;
    buildItems();

    if (m_list->count() > 0) {
        const int first = qMax(0, openCollectionRow());
        m_list->setCurrentRow(first);
        setIsMousePressedFalse(false);
        m_list->item(first)->setSelected(true);
        if (!focusList) {
            const QList<QListWidgetItem *> selected = m_list->selectedItems();
            if (!selected.isEmpty())
                emit m_list->itemClicked(selected.first());
        } else {
            m_list->setFocus();
            onSelectItem();
        }
    }
    m_itemsCreated = true;

    // The waits let the list lay itself out before it is shown and painted. Anything may
    // happen while events run, this body's end included.
    QPointer<COpenFileDlg> self(this);
    waitMs(1);
    if (!self)
        return;
    emit needShowColicon();
    waitMs(1);
    if (!self)
        return;
    emit needRepaintColicon();
    waitMs(1);
}

void COpenFileDlg::buildItems()
{
    // A list marked for a rebuild (after an open) starts empty: cards kept from before would
    // stand beside the new ones, the open collection twice.
    if (!m_itemsCreated) {
        m_list->clear();
        m_itemPairs.clear();
        m_itemPaths.clear();
    }
    // Items beyond the entries would show collections that are no longer listed.
    while (m_itemPairs.size() > m_entries.size()) {
        delete m_list->takeItem(m_itemPairs.size() - 1);
        m_itemPairs.removeLast();
        m_itemPaths.removeLast();
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const CDatabaseEntry &entry = m_entries.at(i);
        const QString text = cardText(entry.recordCount, m_sizeTexts.value(i));
        const bool reused = m_itemsCreated && i < m_itemPairs.size() && i < m_list->count();
        QListWidgetItem *item = nullptr;
        if (reused) {
            // The card in row i, whatever the pairs remember: the row is what the user clicks.
            item = m_list->item(i);
            m_itemPairs[i].first = item;
        } else {
            QIcon icon;
            const QPixmap pixmap = QPixmap::fromImage(entry.picture);
            icon.addPixmap(pixmap);
            icon.addPixmap(pixmap, QIcon::Selected, QIcon::Off);
            item = new QListWidgetItem(icon, text);
        }
        // Every card is written from its own entry on every rebuild: a reused card may now
        // stand for another collection (one before it left the list, or a Save as added one),
        // and any collection's figures may have changed since the last rebuild.
        const bool otherCollection = reused && m_itemPaths.at(i) != entry.filePath;
        item->setText(text);
        item->setData(NameRole, elideText(entry.docName, NameWidth, m_nameFont));
        {
            item->setSizeHint(QSize(m_itemWidth, 65));
            QFont font = item->font();
            font.setPixelSize(13);
            item->setFont(font);
            item->setData(EntryIndexRole, i);
            item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
            item->setTextAlignment(Qt::AlignLeft);
            item->setData(Qt::DecorationRole, kNoIcon);
        }
        if (!reused) {
            m_list->addItem(item);
            m_itemPairs.append(ItemPair(item, entry.docName));
            m_itemPaths.append(entry.filePath);
        } else if (otherCollection) {
            m_itemPairs[i].second = entry.docName;
            m_itemPaths[i] = entry.filePath;
        }
        item->setData(PictureRole, entry.picture);
        item->setData(NameFontRole, m_nameFont);
    }
}

void COpenFileDlg::setItemTexts(int row)
{
    const CDatabaseEntry entry = m_entries.at(row);
    QListWidgetItem *item = m_list->item(row);
    m_itemPairs[row].first = item;
    item->setData(NameRole, elideText(entry.docName, NameWidth, m_nameFont));
    item->setData(PictureRole, entry.picture);
    item->setData(EntryIndexRole, row);
    item->setText(cardText(entry.recordCount, m_sizeTexts.value(row)));
    item->setData(Qt::DecorationRole, kNoIcon);
    item->setData(NameFontRole, m_nameFont);
}

void COpenFileDlg::OnMoved()
{
    m_selectedIndex = -1;
    // A drop between cards adds a copy at the end; only a drop onto a card is a swap.
    while (m_list->count() > m_entries.size()) {
        const int last = m_list->count() - 1;
        QListWidgetItem *surplus = m_list->takeItem(last);
        if (last < m_itemPairs.size() && m_itemPairs.at(last).first == surplus) {
            m_itemPairs.removeLast();
            m_itemPaths.removeLast();
        }
        delete surplus;
    }

    int dropRow = -1;
    if (m_pressedRow >= 0 && m_pressedRow < m_list->count()) {
        const QVariant id = m_list->item(m_pressedRow)->data(EntryIndexRole);
        for (int row = 0; row < m_list->count(); ++row) {
            if (row != m_pressedRow && m_list->item(row)->data(EntryIndexRole) == id) {
                dropRow = row;
                break;
            }
        }
    }
    const int low = qMin(m_pressedRow, dropRow);
    const int high = qMax(m_pressedRow, dropRow);
    if (dropRow < 0 || high >= m_entries.size() || high >= m_itemPairs.size()) {
        update();
        return;
    }

    ++m_generation; // a background read begun before this has the old order
    const QString lowPath = m_entries.at(low).filePath;
    const QString highPath = m_entries.at(high).filePath;
    m_entries.swapItemsAt(low, high);
    m_sizeTexts.swapItemsAt(low, high);
    // The pairs keep their items in row order (later rebuilds reuse them by row); the names
    // travel with the collections.
    qSwap(m_itemPairs[low].second, m_itemPairs[high].second);
    m_itemPaths[low] = highPath;
    m_itemPaths[high] = lowPath;
    if (m_settings) {
        // Found by path: the recent list may hold paths that are not shown.
        const int a = m_settings->recentDocuments.indexOf(lowPath);
        const int b = m_settings->recentDocuments.indexOf(highPath);
        if (a >= 0 && b >= 0)
            m_settings->recentDocuments.swapItemsAt(a, b);
    }
    setItemTexts(low);
    setItemTexts(high);
    update();
}
