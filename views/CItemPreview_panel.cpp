#include "CItemPreview.h"

#include "CAppSettings.h"
#include "CFastEdit.h"
#include "CPreviewView.h"
#include "CStats.h"
#include "HtmlText.h"
#include "LinkPolicy.h"
#include "PreviewScrollArea.h"
#include "Translation.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcItemPreview)

namespace {

// The scroll area always shows its vertical bar; the page is measured to the room beside it.
const int kScrollBarRoom = 12;
const int kFastEditMinimumWidth = 800;
// Beyond this the statistics view fits the panel and its area needs no scroll bar.
const int kStatMinimumHeight = 260;
const int kEdgeThickness = 5;

} // namespace

void CItemPreview::setHTMLPreviewSlot()
{
    renderedPage.clear();
    if (record) {
        genItemHTML(renderedPage, data, record, false, false, true, false);
        renderedPage = breakLongRuns(renderedPage);
    }
    setPreviewHtml(baseUrl, renderedPage);
}

void CItemPreview::setPreviewHtml(QUrl baseUrl_, QString html)
{
    if (!preview)
        return;
    welcomeShown = false;
    preview->setPreviewPage(html, baseUrl_, imageClickByFullSource);
    updateSize();
}

void CItemPreview::showWelcome()
{
    // No item is shown any more: a refresh must not bring the last one back.
    record = nullptr;
    if (!preview)
        return;
    // The greeting comes from the language file: text, not markup.
    renderedPage = QLatin1String("<html><body><h3>")
                   + escapeHtmlText(translateText(QStringLiteral("Welcome to Orvane Zentari!")))
                   + QLatin1String("</h3></body></html>");
    welcomeShown = true;
    preview->setPreviewPage(renderedPage, QUrl(), imageClickByFullSource);
}

void CItemPreview::OnDetails()
{
    const bool leavesFastEdit = isFastEditActive();
    scrollPreview->show();
    wvbkg->show();
    statview->hide();
    scrollStat->hide();
    scrollFastEdit->hide();
    fastEdit->setFreeResize(true);
    if (leavesFastEdit)
        emit fastEditLeft();
}

void CItemPreview::OnStat()
{
    const bool leavesFastEdit = isFastEditActive();
    scrollPreview->hide();
    wvbkg->hide();
    scrollFastEdit->hide();
    statview->show();
    scrollStat->show();
    statview->recalculate();
    statview->viewport()->update();
    fastEdit->setFreeResize(true);
    if (leavesFastEdit)
        emit fastEditLeft();
}

void CItemPreview::OnFastEdit(QWidget *widget, bool setParent)
{
    fastEditWidget = widget;
    scrollPreview->hide();
    wvbkg->hide();
    statview->hide();
    scrollStat->hide();
    scrollFastEdit->show();
    if (!widget)
        return;
    if (setParent) {
        // Reparenting hides the widget and drops its focus: a form already in the panel stays put.
        if (widget->parentWidget() != fastEdit)
            widget->setParent(fastEdit);
        widget->move(0, 0);
        widget->show();
    }
    updateSize();
}

void CItemPreview::OnFastEdit(QWidget *widget)
{
    OnFastEdit(widget, true);
}

bool CItemPreview::isFastEditActive() const
{
    // The chosen content, also while the panel itself is not on screen.
    return !scrollFastEdit->isHidden();
}

int CItemPreview::fastEditRoom() const
{
    // Measured from the area's own size, which is right before it is first shown too; the room
    // of the vertical bar is kept, as the form is nearly always taller than the pane.
    const int bar = scrollFastEdit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : scrollFastEdit->verticalScrollBar()->sizeHint().width();
    return qMax(0, scrollFastEdit->maximumViewportSize().width() - bar);
}

void CItemPreview::closeFastEdit()
{
    if (!isFastEditActive())
        return;
    scrollFastEdit->hide();
    emit fastEditLeft();
}

void CItemPreview::OnPrint()
{
}

void CItemPreview::OnLink(QUrl url)
{
    LinkPolicy::openLink(url.toString(QUrl::FullyEncoded), data, this);
}

void CItemPreview::slotStatsDialog()
{
    slotStatsRefresh();
    emit statisticManagerRequested();
}

void CItemPreview::slotStatsRefresh()
{
    statview->clearCache(true);
    statview->recalculate();
    statview->viewport()->update();
}

void CItemPreview::slotStatSettings()
{
    QStringList names;
    for (const CStatSetting &setting : qAsConst(statview->settingsList))
        names.append(setting.name);
    rebuildStatChooser(names, statview->currentSetting);
    popupStatChooser();
}

void CItemPreview::popupStatChooser()
{
    if (statActions.isEmpty())
        return;
    // Opened at the pointer, on the pointer's screen, rather than at the screen's origin.
    const QPoint pointer = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    statMenu->popup(chooserPosition(pointer, statMenu->sizeHint(), area));
}

void CItemPreview::OnCatChange()
{
    int chosen = -1;
    for (int i = 0; i < statActions.size(); ++i) {
        if (statActions.at(i)->isChecked()) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0)
        return;
    statview->currentSetting = chosen;
    statview->saveSettings();
    statview->clearCache(true);
    statview->recalculate();
    if (data)
        data->modified = true;
    statview->viewport()->update();
}

QVector<int> CItemPreview::statChooserDepths(int screenHeight, int entryHeight, int count)
{
    QVector<int> depths;
    depths.reserve(qMax(0, count));
    // The entry height is known only once the first entry sits in the chooser itself.
    int e = 0;
    int counter = 0;
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        ++counter;
        if (screenHeight - 5 * e < e * counter) {
            counter = 0;
            ++depth;
        } else if (depth == 0 && e == 0) {
            e = entryHeight;
        }
        depths.append(depth);
    }
    return depths;
}

void CItemPreview::rebuildStatChooser(const QStringList &names, int current)
{
    for (QAction *action : qAsConst(statActions)) {
        disconnect(action, &QAction::triggered, this, &CItemPreview::OnCatChange);
        delete action;
    }
    statActions.clear();
    statMenu->clear();
    // clear() leaves the "Next" submenus alive; each holds its own deeper ones.
    qDeleteAll(statMenu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    delete statGroup;
    statGroup = new QActionGroup(this);
    statGroup->setExclusive(true);
    if (names.isEmpty())
        return;

    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;

    const auto makeAction = [this, current](const QString &name, int position) {
        auto *action = new QAction(translateText(name), statGroup);
        action->setCheckable(true);
        action->setChecked(position == current);
        statActions.append(action);
        connect(action, &QAction::triggered, this, &CItemPreview::OnCatChange);
        return action;
    };

    // The first entry always opens the chooser itself; its row gives the entry height.
    statMenu->addAction(makeAction(names.first(), 0));
    const int entryHeight = statMenu->actionGeometry(statActions.first()).height();
    const QVector<int> depths = statChooserDepths(screenHeight, entryHeight, names.size());
    QMenu *menu = statMenu;
    int menuDepth = 0;
    for (int i = 1; i < names.size(); ++i) {
        if (depths.at(i) > menuDepth) {
            QMenu *next = new QMenu(translateText(QStringLiteral("Next")), menu);
            menu->addMenu(next);
            menu = next;
            ++menuDepth;
        }
        menu->addAction(makeAction(names.at(i), i));
    }
}

QPoint CItemPreview::chooserPosition(const QPoint &pointer, const QSize &menuSize, const QRect &screen)
{
    if (!screen.isValid())
        return pointer;
    // Left and top edges win over right and bottom when the menu is larger than the screen.
    const int x = qMax(screen.left(), qMin(pointer.x(), screen.right() + 1 - menuSize.width()));
    const int y = qMax(screen.top(), qMin(pointer.y(), screen.bottom() + 1 - menuSize.height()));
    return QPoint(x, y);
}

QTimer *CItemPreview::pendingResizeTimer() const
{
    return resizeTimer && resizeTimer->isActive() ? resizeTimer.data() : nullptr;
}

int CItemPreview::statViewHeight(int h, double scale, bool *alwaysScrollBar)
{
    const bool fits = h - 20 > kStatMinimumHeight * scale;
    if (alwaysScrollBar)
        *alwaysScrollBar = !fits;
    return fits ? h - 4 : int(kStatMinimumHeight * scale + 14);
}

void CItemPreview::updateSize()
{
    // Drawing the form below sends the panel's own pending resize, which lands here again.
    if (layingOut)
        return;
    const QScopedValueRollback<bool> guard(layingOut, true);
    const int w = width();
    const int h = height();
    bool statScrollBar = false;
    statview->resize(statview->width(), statViewHeight(h, scale(), &statScrollBar));
    scrollStat->setVerticalScrollBarPolicy(statScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize paneSize(w, h - bottomMargin - 4);
    for (QWidget *pane : {wvbkg, static_cast<QWidget *>(scrollStat), static_cast<QWidget *>(scrollPreview)}) {
        pane->move(0, topOffset);
        pane->resize(paneSize);
    }
    scrollFastEdit->setGeometry(scrollPreview->geometry());
    const int room = fastEditRoom();
    fastEdit->setMinimumWidth(qMin(int(kFastEditMinimumWidth * scale()), room));

    if (!scrollFastEdit->isHidden() && fastEditWidget) {
        // The form follows the pane's width; only its height may need the scroll bar.
        fastEdit->resizeClamped(room, fastEdit->height());
        const QSize size = fastEdit->size();
        fastEditWidget->resize(size);
        // A form inside the panel draws and edits itself; only one kept outside it is shown as
        // a picture.
        if (size.isEmpty() || fastEditWidget->parentWidget() == fastEdit)
            return;
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        fastEditWidget->render(&picture, QPoint(), QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
        fastEdit->setPixmap(picture);
    }
}

void CItemPreview::updateHtmlPreivewSize()
{
    scrollPreview->verticalScrollBar()->setValue(0);
    preview->resizeToContent(scrollPreview->width() - kScrollBarRoom, scrollPreview->height());
}

void CItemPreview::updateHtmlPreivewSizeAfter(int msec)
{
    if (resizeTimer) {
        // Not deleted at once: the call may come from inside the old timer's own signal.
        resizeTimer->stop();
        resizeTimer->deleteLater();
    }
    resizeTimer = new QTimer(this);
    resizeTimer->setSingleShot(true);
    connect(resizeTimer, &QTimer::timeout, this, &CItemPreview::updateHtmlPreivewSize);
    resizeTimer->start(msec);
}

void CItemPreview::emitImageClicked(QString hostName, QString src)
{
    qCDebug(lcItemPreview) << "CItemPreview::emitImageClicked( QString src) ";
    emit imageClicked(hostName, src);
}

void CItemPreview::paintEvent(QPaintEvent *)
{
    // Drawn by the style so that the style sheets reach the panel's background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CItemPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSize();
    leftEdge->resize(kEdgeThickness, height());
    topEdge->resize(width(), kEdgeThickness);
}
