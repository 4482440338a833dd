/*
 * Builds two stacked icon lists, each with a row of three buttons beneath it, and recomputes their
 * positions on every resize. One timer serves the press-and-drag handling of both lists: the
 * trackingStarted signal of either starts it, each tick calls dragStep on both, and it stops
 * itself once neither is tracking. The shared state is timerId, where -1 means that no timer runs.
 */
#include "CReportPEPages.h"

#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CIconList.h"
#include "EditorWindowOf.h"
#include "Translation.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimerEvent>

namespace {
constexpr int kPollIntervalMs = 30;
constexpr int kButtonSize = 20;
constexpr int kPlusGlyph = 0xF067;
constexpr int kMinusGlyph = 0xF068;
constexpr int kCogGlyph = 0xF013;
}

CReportPEPages::CReportPEPages(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , doc(doc)
    , settings(settings)
{
    // The lists and buttons get this panel as parent, so Qt deletes them with it and the
    // destructor only has to stop the timer.
    pagesList = new CIconList(doc, settings, this);
    blocksList = new CIconList(doc, settings, this);
    pagesList->resize(100, 300);
    blocksList->resize(100, 300);

    addBlockButton = makeButton(kPlusGlyph, "Add Block");
    deleteBlockButton = makeButton(kMinusGlyph, "Delete Block");
    blockPropertiesButton = makeButton(kCogGlyph, "Block Properties");
    addPagesButton = makeButton(kPlusGlyph, "Add Pages");
    deletePagesButton = makeButton(kMinusGlyph, "Delete Pages");
    pagesPropertiesButton = makeButton(kCogGlyph, "Pages Properties");
    for (QPushButton *b : {addBlockButton, deleteBlockButton, blockPropertiesButton, addPagesButton,
                           deletePagesButton, pagesPropertiesButton})
        styleButton(b);

    dragSurface = editorWindowOf(this);

    for (CIconList *list : {pagesList, blocksList})
        connect(list, &CIconList::trackingStarted, this, &CReportPEPages::startPolling);
}

void CReportPEPages::startPolling()
{
    // Both lists share one timer. A second startTimer would overwrite the id, and the first timer
    // would keep firing with nobody left to stop it.
    if (timerId == -1)
        timerId = startTimer(kPollIntervalMs);
}

CReportPEPages::~CReportPEPages()
{
    if (timerId != -1)
        killTimer(timerId);
}

QPushButton *CReportPEPages::makeButton(int glyph, const char *toolTip)
{
    auto *b = new QPushButton(awesomeGlyph(glyph), this);
    b->resize(kButtonSize, kButtonSize);
    b->setToolTip(translateText(QString::fromLatin1(toolTip)));
    return b;
}

void CReportPEPages::styleButton(QPushButton *button)
{
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(button, CAppStyle::plainButtonRole);
    button->setProperty("reload_font", true);
    button->setFont(awesomeFont());
    // The glyph buttons keep the icon font even where a sheet sets another family.
    const QString rule = QStringLiteral("CReportPEPages QPushButton[reload_font=true] { font-family: '")
        + awesomeFontFamily() + QStringLiteral("'; font-size: 10pt; }");
    // The rule sits on the panel, not on the button, so the check keeps six calls from appending
    // six copies.
    if (!styleSheet().contains(rule))
        setStyleSheet(styleSheet() + rule);
}

void CReportPEPages::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // The QPointer turns null if that window is destroyed, and the current top-level window then
    // takes its place.
    QWidget *surface = dragSurface ? dragSurface.data() : window();
    pagesList->dragStep(surface);
    blocksList->dragStep(surface);
    // A click reported, a drop made: the panel sleeps until the next press.
    if (!pagesList->tracking() && !blocksList->tracking()) {
        // Resetting the id matters as much as killing the timer: startPolling does nothing unless
        // it finds -1.
        killTimer(timerId);
        timerId = -1;
    }
}

void CReportPEPages::paintEvent(QPaintEvent *)
{
    // A QWidget subclass has to draw PE_Widget itself for style sheet backgrounds and borders to
    // show.
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

void CReportPEPages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // A height of 400 gives half = 165: pages list 0 to 165, its buttons at 170, blocks list 200
    // to 365, its buttons at 370. Below a height of 70 half can turn negative, hence the qMax for
    // the list heights.
    const int half = height() / 2 - 35;
    pagesList->setGeometry(0, 0, w, qMax(0, half));
    addPagesButton->move(0, half + 5);
    deletePagesButton->move(25, half + 5);
    pagesPropertiesButton->move(50, half + 5);
    blocksList->setGeometry(0, half + 35, w, qMax(0, half));
    addBlockButton->move(0, 2 * half + 40);
    deleteBlockButton->move(25, 2 * half + 40);
    blockPropertiesButton->move(50, 2 * half + 40);
}
