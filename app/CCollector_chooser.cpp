// New collections from a template: the "Create New" chooser and the on-line template browser.
// Both fill templateBytes and templateFiles; the wizard in template mode makes the collection.
#include "CCollector.h"

#include "CAppSettings.h"
#include "CDBCreatorManager.h"
#include "CDBCreatorManagerWin.h"
#include "CLoadTemplateDlg.h"
#include "CLoadTemplateDlgWin.h"
#include "ModalSeam.h"

#include <memory>

namespace {

const QString kSaveQuestion = QStringLiteral("Would you like to save changes?");

} // namespace

void CCollector::slotCreatDBDialog()
{
    if (!datafile || !settings)
        return;
    // What follows runs once the chooser is gone, so that no window of the follow-up (the
    // manager, the browser, the wizard) waits inside the closing chooser.
    enum class Next { nothing, manager, browser, standard, existing };
    Next next = Next::nothing;
    {
        auto chooser = std::make_unique<CDBCreatorManagerWin>(datafile, settings, this);
        CDBCreatorManager *body = chooser->body;
        body->templateFileData = &templateBytes;
        body->templateImages = &templateFiles;
        connect(chooser.get(), &CDBCreatorManagerWin::managerRequested, this, [&next] { next = Next::manager; });
        connect(body, &CDBCreatorManager::loadTemplateRequested, this, [&next] { next = Next::browser; });
        connect(body, &CDBCreatorManager::newDocRequested, this,
                [&next](bool isTemlate) { next = isTemlate ? Next::existing : Next::standard; });
        ModalSeam::exec(chooser.get(), QStringLiteral("newDatabaseChooser"), chooser->windowTitle());
    }

    switch (next) {
    case Next::manager:
        // Back to the start page the chooser came from: nothing is closed yet, and the open
        // collection's changes were offered before that start page was shown.
        startPageSaveOffered = true;
        OnOpenDoc(false);
        break;
    case Next::browser:
        OnLoadTemplate();
        break;
    case Next::standard:
        OnNewDoc(false);
        break;
    case Next::existing:
        // The wizard replaces the open collection: its changes are offered first, as for the
        // other ways to a new collection.
        if (!offerToSave(kSaveQuestion)) {
            templateBytes.clear();
            templateFiles.clear();
            break;
        }
        OnNewDoc(true);
        break;
    case Next::nothing:
        break;
    }
}

void CCollector::OnLoadTemplate()
{
    if (!datafile || !settings)
        return;
    if (!CLoadTemplateDlg::checkSiteAddress(settings, this))
        return;
    if (!offerToSave(kSaveQuestion))
        return;

    bool makeCollection = false;
    bool managerBack = false;
    auto *browser = new CLoadTemplateDlgWin(datafile, this);
    browser->body->templateFileData = &templateBytes;
    browser->body->templateImages = &templateFiles;
    connect(browser->body, &CLoadTemplateDlg::templateReady, this, [&makeCollection] { makeCollection = true; });
    // The body removes this connection once a download starts.
    connect(browser, &QObject::destroyed, this, [&managerBack] { managerBack = true; });
    ModalSeam::exec(browser, QStringLiteral("loadTemplate"), browser->windowTitle());
    delete browser;

    if (makeCollection) {
        OnNewDoc(true);
        return;
    }
    // A cancelled or failed download leaves nothing for a later collection.
    templateBytes.clear();
    templateFiles.clear();
    if (managerBack) {
        // The changes were offered as the browser opened; going back closes nothing.
        startPageSaveOffered = true;
        OnOpenDoc(false);
    }
}
