#include "CBackupManagerDlg.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <cstring>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 500;
// The list's style role has no name of its own in the style object; it gets the panel sheet.
constexpr int kListRole = 12;
const char kStyleName[] = "CBackupManagerDlg";
// The file magic as the writer stores it: 26 characters and the terminating zero, all of
// which must match. A head without the zero is not ours, however it goes on.
const char kMagic[] = "ZentariVellomanquistFile->";
constexpr int kMagicBytes = sizeof(kMagic);
// The newest format this program reads; a newer file's head may mean something else.
constexpr qint32 kNewestVersion = 535;
constexpr int kStreamVersion = 12;

// Linux keeps a birth time only on some file systems; the inode's change time is the nearest
// stand-in, and for a backup folder's copy it is the time the copy was made.
QDateTime creationTime(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.metadataChangeTime();
}

} // namespace

CBackupManagerDlg::CBackupManagerDlg(CDataFile *datafile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
    , datafile(datafile)
{
    restoreButton = new QPushButton(tr_("Restore DB"), this);
    restoreButton->resize(185, 20);
    connect(restoreButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestore);
    pathButton = new QPushButton(tr_("Restore from custom path"), this);
    pathButton->resize(185, 20);
    connect(pathButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestoreFromPath);

    list = new AweasomeListWidget(settings, QLatin1String(kStyleName), this);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->resize(380, 415);

    combo = new AweasomeComboBox(false, QLatin1String(kStyleName), settings, this);
    combo->resize(380, 22);
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CBackupManagerDlg::OnCurrentIndexChanged);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(restoreButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(pathButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(combo, CAppStyle::choiceListRole);
        style->applyStyleSheet(list, kListRole);
    }
    combo->updateStyleSheet();

    if (QWidget *win = parentWidget()) {
        win->setWindowTitle(tr_("Backup Manager"));
        win->setMinimumSize(kWidth, kHeight);
        win->setFixedSize(kWidth, kHeight);
        win->resize(kWidth, kHeight);
        win->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    }
    resize(kWidth, kHeight);
    if (QWidget *win = parentWidget()) {
        // Centred on the window of the opener's parent when there is one, else on the screen.
        QWidget *opener = win->parentWidget();
        centreDialog(win, opener ? opener->parentWidget() : nullptr, width(), height());
    }

    const int h = height();
    combo->move(10, 10);
    list->move(10, 40);
    restoreButton->move(10, h - 30);
    pathButton->move(205, h - 30);
}

bool CBackupManagerDlg::readBackupHead(const QString &path, sBackupInfo &info)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    QDataStream s(&file);
    s.setVersion(kStreamVersion);

    quint32 magicLength = 0;
    s >> magicLength; // the writer's own count; the magic's length is fixed
    char magic[kMagicBytes] = {};
    if (s.readRawData(magic, kMagicBytes) != kMagicBytes || std::memcmp(magic, kMagic, kMagicBytes) != 0)
        return false;
    info.created = creationTime(path);

    qint32 version = 0;
    s >> version;
    if (version > kNewestVersion)
        return false;

    info.filePath = path;
    // A head cut short keeps the defaults of everything from the cut on; a read that failed
    // is never followed by one that would take the bytes after it for the next field.
    const auto readString = [&s](QString &value) {
        if (s.status() == QDataStream::Ok)
            s >> value;
        if (s.status() != QDataStream::Ok)
            value.clear();
    };
    const auto readInt = [&s](int &value) {
        qint32 v = 0;
        if (s.status() == QDataStream::Ok)
            s >> v;
        value = s.status() == QDataStream::Ok ? v : 0;
    };
    readString(info.docName);
    readString(info.cfuid);
    readInt(info.accessMode);
    readString(info.password);
    readInt(info.docType);
    readInt(info.recordCount);
    return true;
}

void CBackupManagerDlg::fillBackupList(QString path)
{
    // The entries are placed first and the list filled once at the end, so no list of the
    // previous scan is ever shown against the new records.
    const QSignalBlocker block(combo);
    databases.clear();
    combo->clear();
    const QStringList known = settings ? settings->recentDocuments : QStringList();
    for (const QString &document : known) {
        sBackupInfo info;
        if (readBackupHead(document, info))
            databases.append(info);
    }
    for (int i = 0; i < databases.size(); ++i)
        combo->addItem(databases.at(i).docName, i);
    combo->addItem(QStringLiteral("All"), AllEntry);

    QString folder = path.isEmpty() && settings ? settings->backupFolder : path;
    backups.clear();
    // Without a folder there is nothing to scan; never the file system's root.
    if (!folder.isEmpty()) {
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        // What a backup killed half way left there is no backup and never becomes one.
        CDataFile::removeBackupLeftovers(folder);
        // Automatic backups end in one digit, manual ones in 0; B.znt10 and later are not
        // kept by anyone. Hidden folders are the restore's and the backup's work in progress.
        const QString filter = tr("*") + QStringLiteral(".znt") + QStringLiteral("?");
        const QStringList names = QDir(folder).entryList(
            {filter}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names) {
            const QString document =
                folder + name + QLatin1Char('/') + name.left(name.indexOf(QLatin1Char('.'))) + QStringLiteral(".znt");
            sBackupInfo info;
            if (readBackupHead(document, info))
                backups.append(info);
        }
    }

    combo->setCurrentIndex(combo->count() - 1);
    showBackupsFor(AllEntry);
}

void CBackupManagerDlg::showBackupsFor(int value)
{
    list->clear();
    const bool all = value == AllEntry;
    if (!all && (value < 0 || value >= databases.size()))
        return;
    QString cfuid;
    QString base;
    if (!all) {
        cfuid = databases.at(value).cfuid;
        base = QFileInfo(databases.at(value).filePath).baseName();
    }
    for (int i = 0; i < backups.size(); ++i) {
        const sBackupInfo &r = backups.at(i);
        // A manual backup's file carries its time in the name, so it shows under "All" only.
        if (!all && (r.cfuid != cfuid || QFileInfo(r.filePath).baseName() != base))
            continue;
        auto *item = new QListWidgetItem(r.docName + QLatin1Char('(') + r.created.toString(Qt::TextDate)
                                         + QLatin1Char(')'));
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        list->addItem(item);
    }
}

void CBackupManagerDlg::OnCurrentIndexChanged(int index)
{
    // An emptied combo box has no entry, and its missing data must not read as entry 0.
    if (index < 0) {
        list->clear();
        return;
    }
    showBackupsFor(combo->itemData(index).toInt());
}

void CBackupManagerDlg::OnRestore()
{
    QListWidgetItem *item = list->currentItem();
    if (!item)
        return;
    // The restore keeps what it replaces as a backup in the backup folder.
    const QString text = tr_("Your current database will be overwritten!") + QStringLiteral("\r\n")
        + tr_("The replaced collection is kept as a backup in:") + QLatin1Char('\n')
        + QDir::toNativeSeparators(settings ? settings->preparedBackupFolder() : QString()) + QStringLiteral("\r\n")
        + tr_("Would you like to proceed with previous DB restoration?");
    if (askQuestion(tr_("Warning"), text, settings, this, nullptr, false) != 0)
        return;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    if (!ok || index < 0 || index >= backups.size() || !datafile)
        return;

    int result = CDataFile::RESTORE_FAILED;
    const auto restore = [&] { result = datafile->restoreBackup(backups.at(index).filePath, this); };
    if (runJob)
        runJob(restore);
    else
        restore();
    switch (result) {
    case CDataFile::RESTORE_OK:
        restored = 1;
        window()->close();
        break;
    case CDataFile::RESTORE_AMBIGUOUS:
        showInfoBox(tr_("Information"),
                    tr_("Multiple Copies of same database detected!") + QLatin1Char('\n')
                        + tr_("Select/Open your database before restoring DB!"),
                    settings, this);
        restored = 0;
        window()->close();
        break;
    default:
        // The restore has said what went wrong, or the user cancelled its folder choice.
        break;
    }
}

void CBackupManagerDlg::OnRestoreFromPath()
{
    const QString folder = ModalSeam::existingDirectory(this, tr_("Restore from custom path"),
                                                        settings ? settings->backupFolder : QString(),
                                                        QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        fillBackupList(folder);
}

void CBackupManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 1, false);
}

void CBackupManagerDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
