#include "CDBCreatorManager.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDocHeadInfo.h"
#include "CLoadTemplateDlg.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "NewCollectionCheck.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QToolButton>

namespace {

const QLatin1String kExtension(".znt");
const QLatin1String kImageFilter("*.jpg");
// What is read of a chosen collection and of each of its pictures. The file's size is not what
// it gives (a link to one of the system's files says 0 and never ends), so the reading itself
// is bounded: far above any real collection, and the store's bound for one picture.
constexpr qint64 kMaxTemplateFileBytes = qint64(1) << 30;
constexpr qint64 kMaxTemplatePictureBytes = qint64(64) * 1024 * 1024;
const int kDBCreatorManagerWidth = 604;
const int kDBCreatorManagerHeight = 180;
const QSize kButtonSize(180, 128);
const QSize kIconSize(64, 64);
const int kButtonsLeft = 16;
const int kButtonsTop = 35;
const int kButtonSpacing = 196;

} // namespace

CDBCreatorManager::CDBCreatorManager(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), doc(doc), settings(settings)
{
    resize(kDBCreatorManagerWidth, kDBCreatorManagerHeight);
    if (parent)
        controller = parent->parentWidget();

    const QString images = settings ? NewCollectionCheck::asFolder(settings->imagesFolder) : QString();
    const auto makeButton = [this, &images](const char *text, const char *icon, int column) {
        auto *button = new QToolButton(this);
        button->setText(translateText(QString::fromLatin1(text)));
        button->setIcon(readRegularIcon(images + QLatin1String(icon)));
        button->setIconSize(kIconSize);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setGeometry(QRect(QPoint(kButtonsLeft + column * kButtonSpacing, kButtonsTop), kButtonSize));
        return button;
    };
    webButton = makeButton("Browse On-line Templates", "new-web.png", 0);
    standardButton = makeButton("Generate standard Template", "new-gen.png", 1);
    existingButton = makeButton("Use existing DB as Template", "new-db.png", 2);

    // The button stays active without a template site: a click then says why nothing opens.
    webButton->setToolTip(CLoadTemplateDlg::siteAddress(settings).isValid()
                              ? translateText(QStringLiteral("A new collection from a template of the on-line template site"))
                              : translateText(QStringLiteral("No address is configured for the on-line templates.")));

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        for (QToolButton *button : {webButton, standardButton, existingButton})
            style->applyStyleSheet(button, CAppStyle::plainButtonRole);
    }

    connect(webButton, &QToolButton::clicked, this, &CDBCreatorManager::OnLoadTemplate);
    connect(standardButton, &QToolButton::clicked, this, &CDBCreatorManager::OnNewDoc);
    connect(existingButton, &QToolButton::clicked, this, &CDBCreatorManager::slotOpenTemplate);
}

void CDBCreatorManager::closeWrapper()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CDBCreatorManager::OnLoadTemplate()
{
    // Without a site the chooser stays open for another choice.
    if (!CLoadTemplateDlg::checkSiteAddress(settings, this))
        return;
    reopenManagerOnClose = false;
    closeWrapper();
    emit loadTemplateRequested();
    reopenManagerOnClose = true;
}

void CDBCreatorManager::OnNewDoc()
{
    reopenManagerOnClose = false;
    closeWrapper();
    emit newDocRequested(false);
    reopenManagerOnClose = true;
}

bool CDBCreatorManager::readTemplate(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    QByteArray data;
    CDocHeadInfo head;
    if (!readBoundedFile(file, kMaxTemplateFileBytes, &data) || data.isEmpty()
        || !readDocumentHeader(path, &head, QString(), &data))
        return false;
    if (templateFileData)
        *templateFileData = data;

    // The image folder is the collection file's path without its extension; only the ".jpg"
    // files directly inside it belong to the collection's pictures.
    const QDir folder(path.left(path.size() - kExtension.size()));
    if (!templateImages || !folder.exists())
        return true;
    for (const QString &name : folder.entryList(QStringList(kImageFilter), QDir::Files)) {
        QFile image(folder.filePath(name));
        QByteArray bytes;
        if (openRegularFile(image) && readBoundedFile(image, kMaxTemplatePictureBytes, &bytes))
            templateImages->append(TemplateImageFile(name, bytes));
    }
    return true;
}

void CDBCreatorManager::slotOpenTemplate()
{
    reopenManagerOnClose = false;
    if (templateFileData)
        templateFileData->clear();
    if (templateImages)
        templateImages->clear();

    const QString path = ModalSeam::openFileName(
        this, translateText(QStringLiteral("Add DataBase")), settings ? settings->documentsFolder() : QString(),
        translateText(QStringLiteral("Zentari Files")) + QStringLiteral("(*") + kExtension + QStringLiteral(")"));
    // Nothing shorter than the extension can name a collection file: a cancel.
    if (path.size() <= kExtension.size()) {
        reopenManagerOnClose = true;
        return;
    }
    // A file that is no collection would only become an empty one: the user chooses again.
    if (!readTemplate(path)) {
        if (templateFileData)
            templateFileData->clear();
        if (templateImages)
            templateImages->clear();
        showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Can't open file!")), settings,
                    this);
        reopenManagerOnClose = true;
        return;
    }

    closeWrapper();
    emit newDocRequested(true);
    reopenManagerOnClose = true;
}

void CDBCreatorManager::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->paintBackground(&p, this, 0, false);
        style->setCaptionFont(&p);
    }
    p.drawText(QRect(16, 5, 300, 25), Qt::AlignLeft | Qt::AlignVCenter,
               translateText(QStringLiteral("Choose Template for New Database:")));
}

void CDBCreatorManager::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
