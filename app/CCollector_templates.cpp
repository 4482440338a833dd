#include "CCollector.h"

#include "AweasomeAction.h"
#include "AweasomePopupMenuColumnar.h"
#include "CItemPreview.h"
#include "CPreviewView.h"
#include "CTab.h"
#include "PreviewLayouts.h"
#include "Translation.h"

#include <QActionGroup>
#include <QChildEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QMenu>
#include <QSplitter>

namespace {

const int kCollectorTemplatesGlyphCheck = 0xF00C;
// The entry of the built-in page carries this instead of a file name.
const QLatin1String kBuiltInTemplate(CItemPreview::builtInTemplate);
const QLatin1String kTemplateSuffix(CItemPreview::templateSuffix);
const QLatin1String kEntryTail("  ");

// Calls OnLayoutSettings on a right-button press on the preview view or on the widget the web
// engine puts inside it to take the input, which it makes anew with each renderer.
class PreviewRightClick : public QObject
{
public:
    PreviewRightClick(CCollector *controller, QWidget *view)
        : QObject(controller), m_controller(controller), m_view(view)
    {
        for (QWidget *child : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType()) {
                child->removeEventFilter(this);
                child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::MouseButtonPress
                   && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // Queued: the menu opens once the press has reached the page.
            QMetaObject::invokeMethod(m_controller, &CCollector::OnLayoutSettings, Qt::QueuedConnection);
        }
        return false;
    }

private:
    CCollector *m_controller;
    QWidget *m_view;
};

} // namespace

void CCollector::buildPreviewPane()
{
    itemPreview = new CItemPreview(datafile, settings, innerSplitter);
    if (CPreviewView *view = itemPreview->previewView()) {
        view->setAbsoluteImageSources(false);
        view->setImageClickMode(CItemPreview::imageClickByFullSource);
        view->setHandleLinks(true);
        // The page keeps right clicks to itself (its pictures take them), so the press is
        // caught on its way in: a right click on the preview offers the preview's layouts.
        view->installEventFilter(new PreviewRightClick(this, view));
    }
    templateMenu = new QMenu(translateText(QStringLiteral("Style")), this);
    templateActionGroup = new QActionGroup(this);
    templateActionGroup->setExclusive(true);
}

void CCollector::OnUpdateTemplatesSet()
{
    if (!templateMenu || !datafile || !templateActionGroup || !settings)
        return;
    AweasomePopupMenuColumnar *popup = ribbon ? ribbon->detailsMenu() : nullptr;
    if (!popup)
        return;
    AweasomeAction *managerEntry = ribbon->layoutManagerAction();
    const double iconScale = ribbon->scaleValue();
    const int entryHeight = popup->itemHeight();
    const QFont font = managerEntry ? managerEntry->font() : popup->menuFont();

    // The refill may run inside the triggered() of one of these entries (a choice compiles
    // the page, whose signal lands here), so they go only once that signal has returned.
    for (const QPointer<AweasomeAction> &entry : qAsConst(templateEntries)) {
        if (!entry)
            continue;
        templateActionGroup->removeAction(entry);
        entry->deleteLater();
    }
    templateEntries.clear();

    popup->clearActions();
    if (managerEntry)
        popup->addAweasomeAction(managerEntry);
    templateEntries.append(popup->addSeparator());

    const QStringList files = CItemPreview::templateFiles(settings);

    AweasomeAction *builtIn = popup->addAction(iconScale, kCollectorTemplatesGlyphCheck, translateText(QStringLiteral("Default")) + kEntryTail);
    builtIn->setParent(this);
    builtIn->setMinimumHeight(entryHeight);
    builtIn->setCheckable(true);
    builtIn->setData(QString(kBuiltInTemplate));
    templateEntries.append(builtIn);

    CDataFile::sdocdata &document = datafile->doc;
    if (document.currentLayout >= quint32(datafile->decodedLayouts.size()))
        document.currentLayout = 0;
    if (datafile->decodedLayouts.isEmpty())
        return;
    const QString current = datafile->decodedLayouts.at(int(document.currentLayout)).templateName;

    builtIn->setChecked(current == kBuiltInTemplate);
    templateActionGroup->addAction(builtIn);
    connect(builtIn, &QAction::triggered, this, &CCollector::OnTemplateSelected);

    for (const QString &file : files) {
        auto *entry = new AweasomeAction(iconScale, kCollectorTemplatesGlyphCheck, file.left(file.size() - kTemplateSuffix.size()) + kEntryTail,
                                         font, this);
        entry->setMinimumHeight(entryHeight);
        entry->setCheckable(true);
        entry->setData(file);
        entry->setChecked(file == current);
        popup->addAweasomeAction(entry);
        templateActionGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, &CCollector::OnTemplateSelected);
        templateEntries.append(entry);
    }
}

void CCollector::OnTemplateSelected()
{
    if (!itemPreview || !datafile || !templateActionGroup)
        return;
    const QAction *chosen = templateActionGroup->checkedAction();
    // Without a checked entry there is no choice to store; the layout keeps its template.
    if (!chosen)
        return;
    QList<CDataFile::layoutType> &layouts = datafile->decodedLayouts;
    CDataFile::sdocdata &document = datafile->doc;
    if (document.currentLayout >= quint32(layouts.size()))
        return;
    layouts[int(document.currentLayout)].templateName = chosen->data().toString();
    writeLayoutLines(datafile, layouts);
    // The choice lives in the document: without the mark autosave would never keep it.
    datafile->modified = true;
    itemPreview->OnTemplateChange();
}

void CCollector::OnLayoutSettings()
{
    if (!itemPreview || !datafile)
        return;
    itemPreview->updateLayoutMenu();
    QMenu *menu = itemPreview->layoutMenuWidget();
    if (menu && !menu->isEmpty())
        menu->popup(QCursor::pos());
}
