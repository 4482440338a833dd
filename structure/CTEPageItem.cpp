/*
 * Draws a tile of the form page, either as a caption or as a picture of an editor, and keeps its
 * eight resize handles in step. setType builds an off-screen editor, gives it the field's style
 * and alignment and stores its picture in snapshot; paintTile then draws from snapshot, the
 * caption and the selection flag. A resize renders the picture again and moves the handles. The
 * handles are siblings of the tile on the page, so selecting, hiding and deleting a tile must deal
 * with them separately.
 */
#include "CTEPageItem.h"

#include "AweasomePlainTextEdit.h"
#include "AweasomeTimeEdit.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryManager.h"
#include "CComboBox.h"
#include "CDataFile.h"
#include "CDateEdit.h"
#include "CFormulaWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CTEPageItemHandle.h"
#include "CheckBoxCEListWidget.h"
#include "CEListWidget.h"
#include "StyleSheets.h"
#include "Translation.h"

#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

namespace {

const QColor kSelectedPen(255, 50, 50);
const QColor kEditPen(50, 50, 255);
// Partly transparent (alpha 200 of 255), so the editor's picture still shows faintly under the
// badge.
const QColor kBadgeFill(220, 220, 255, 200);
constexpr int kBadgeRadius = 4;
constexpr int kBadgeHeight = 16;
constexpr int kBadgePadding = 4; // on each side of the caption

// Style roles of the sample editors, as the entry form gives them.
constexpr int kTEPageItemEditRole = 10;
constexpr int kRatingRole = 11;
constexpr int kTagsRole = 12;
constexpr int kImageListRole = 13;
constexpr int kTEPageItemComboRole = 14;
constexpr int kTEPageItemListRole = 4;
constexpr int kCheckListRole = 20;

// The Image List sample asks for more than the manager takes; it caps the number itself.
constexpr int kSampleImageLimit = 50;

// Editors that show a text of their own: a named tile writes its caption there instead of a
// sample value, so that the name is not drawn over the sample.
bool showsCaptionAsText(int type)
{
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
    case CDataFile::FT_TEXT:
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY:
    case CDataFile::FT_FORMULA:
        return true;
    // Types that end here get their caption from paintTile as a badge over the picture.
    default:
        return false;
    }
}

} // namespace

// The handles take the tile's parentWidget() as their own parent; it is known here because the
// QWidget base is built before this body runs.
CTEPageItem::CTEPageItem(QWidget *parent, CAppSettings *settings, CDataFile *document, bool title)
    : QWidget(parent), m_title(title), settings(settings), document(document)
{
    for (int i = 0; i < 8; ++i)
        handles[i] = new CTEPageItemHandle(this, i);
}

// The editor has no parent, so Qt would not free it. A handle the page has already destroyed reads
// as null through its QPointer, and deleting null does nothing.
CTEPageItem::~CTEPageItem()
{
    deleteEditor(editor, m_type);
    editor = nullptr;
    for (const QPointer<CTEPageItemHandle> &h : handles)
        delete h.data();
}

CTEPageItemHandle *CTEPageItem::handle(int index) const
{
    return index >= 0 && index < 8 ? handles[index] : nullptr;
}

void CTEPageItem::setType(int type)
{
    if (type == m_type)
        return;
    if (m_type != -1) {
        deleteEditor(editor, m_type);
        editor = nullptr;
    }
    m_type = type;
    // Cleared first, because a type without an editor returns early below and must not keep the
    // previous type's picture.
    snapshot = QImage();
    editor = createEditor(type);
    if (!editor)
        return;

    // The role's sheet may hold a marker where the field's own font and colour belong. A sheet
    // without the marker is left as it is, and styleText then has no effect here.
    const QString marker = QString::fromLatin1(kStyleModMarker);
    const QString sheet = editor->styleSheet();
    if (sheet.contains(marker))
        editor->setStyleSheet(QString(sheet).replace(marker, styleText));

    // The casts are unchecked, so these cases must match the classes that createEditor builds for
    // the same types.
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
        static_cast<QLineEdit *>(editor)->setAlignment(alignment);
        break;
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY:
        static_cast<CComboBox *>(editor)->textField()->setAlignment(alignment);
        break;
    case CDataFile::FT_FORMULA:
        static_cast<CFormulaWidget *>(editor)->lineEdit->setAlignment(alignment);
        break;
    case CDataFile::FT_TIME:
        static_cast<AweasomeTimeEdit *>(editor)->setAlignment(alignment);
        break;
    default:
        break;
    }

    // Rendered after the sheet and the alignment are set; a later change to the editor does not
    // show until renderEditor runs again.
    snapshot = renderEditor(editor, type);
}

// Returns an editor without a parent, already at the tile's size, which the caller must free with
// deleteEditor, or null for a type without a picture. Without settings or their appstyle, no role
// sheet is applied.
QWidget *CTEPageItem::createEditor(int type)
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    auto styled = [style](QWidget *w, int role) {
        if (style)
            style->applyStyleSheet(w, role);
    };

    // The field's name where the tile has one (the canvas); a sample value where it has none
    // (the field dialog's preview of the edit font).
    const auto sample = [this](const QString &value) { return caption.isEmpty() ? value : caption; };
    QWidget *w = nullptr;
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_STRING: {
        auto *edit = new QLineEdit;
        edit->setText(sample(type == CDataFile::FT_NUMBER    ? QStringLiteral("1.1")
                             : type == CDataFile::FT_INTEGER ? QStringLiteral("1")
                                                             : QStringLiteral("Text")));
        w = edit;
        styled(w, kTEPageItemEditRole);
        break;
    }
    case CDataFile::FT_DATE: {
        // The sample shows the empty date, written as the collection writes its dates.
        const QString format = document ? document->doc.dateFormat.dateFormat : CDataFile::sDateFormat().dateFormat;
        auto *date = new CDateEdit(format, nullptr);
        if (!caption.isEmpty()) {
            // Quietly: the editor would take the text for a date typed in.
            const QSignalBlocker quiet(date);
            date->setText(caption);
        }
        w = date;
        styled(w, kTEPageItemEditRole);
        break;
    }
    case CDataFile::FT_TEXT: {
        auto *edit = new AweasomePlainTextEdit(settings, QString());
        edit->insertPlainText(sample(QStringLiteral("Multiline text\r\nWith external hyperlinks")));
        w = edit;
        styled(w, kTEPageItemEditRole);
        break;
    }
    case CDataFile::FT_IMAGELIST: {
        auto *manager = new CImageManager(nullptr, kSampleImageLimit, document ? document->storage : nullptr,
                                          settings, nullptr, 1.0);
        w = manager;
        styled(w, kImageListRole);
        styled(manager->thumbList(), kTEPageItemListRole);
        manager->styleImageList();
        break;
    }
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY: {
        auto *combo = new CComboBox(false, QStringLiteral("CTmplEditor"), settings, nullptr);
        combo->setEditText(sample(QStringLiteral("Category")));
        w = combo;
        styled(w, kTEPageItemComboRole);
        combo->updateStyleSheet();
        break;
    }
    case CDataFile::FT_TAGS: {
        auto *tags = new CCategoryManager(nullptr, document, settings, -1, nullptr, 1.0);
        const QString tag = translateText(QStringLiteral("Tag"));
        tags->setCategories({tag + QStringLiteral(" 1"), tag + QStringLiteral(" 2"), tag + QStringLiteral(" 3")},
                            {0, 2}, false);
        w = tags;
        styled(w, kTagsRole);
        styled(tags->checkList(), kCheckListRole);
        tags->checkList()->applyStyleSheet();
        break;
    }
    case CDataFile::FT_RATING: {
        auto *rating = new CRatingWidget(nullptr);
        rating->setRating(10);
        rating->setStarColor(editColor, noEditColor);
        w = rating;
        styled(w, kRatingRole);
        rating->addStyleSheet(rating->ownStyleSheet());
        break;
    }
    case CDataFile::FT_FORMULA: {
        auto *formula = new CFormulaWidget(nullptr, document, settings, nullptr, -1);
        if (!caption.isEmpty())
            formula->lineEdit->setText(caption);
        w = formula;
        styled(w, kTEPageItemEditRole);
        break;
    }
    case CDataFile::FT_LOCATION:
        w = new CLocationWidget(nullptr, settings);
        styled(w, kTEPageItemEditRole);
        break;
    case CDataFile::FT_TIME: {
        auto *time = new AweasomeTimeEdit(QString(), nullptr, settings);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        w = time;
        styled(w, kTEPageItemEditRole);
        time->setExtraStyleSheet(time->styleSheetText());
        break;
    }
    default:
        // Types 5, 11 (Icon), 12 and 13 (Authors) have no picture; the tile shows its badge.
        return nullptr;
    }
    w->resize(size());
    return w;
}

void CTEPageItem::deleteEditor(QWidget *editorWidget, int)
{
    delete editorWidget;
}

QImage CTEPageItem::renderEditor(QWidget *e, int type)
{
    // An image without pixels cannot be painted on, so an empty size gives a null image.
    if (!e || e->size().isEmpty())
        return QImage();
    if (type != CDataFile::FT_TEXT)
        e->setAttribute(Qt::WA_TranslucentBackground);
    e->setAutoFillBackground(false);
    // A widget that was never shown has neither its style nor its layout yet.
    e->ensurePolished();
    if (QLayout *l = e->layout())
        l->activate();

    QImage image(e->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // DrawChildren takes in the editor's inner widgets, which would otherwise be missing from the
    // picture.
    e->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    p.end();
    return image;
}

// Draws from bottom to top: picture, selection frame, then the caption as plain text (a title), as
// a badge, or not at all where the picture already carries it. The pen chosen first colours both
// the frame and the caption.
void CTEPageItem::paintTile(QPainter *p, bool frame, bool fill)
{
    const int w = width();
    const int h = height();
    if (m_selected)
        p->setPen(kSelectedPen);
    else if (!m_title)
        p->setPen(kEditPen);
    // An unselected title keeps the painter's pen and font: the tile's own sheet sets them.

    if (editor)
        p->drawImage(0, 0, snapshot);

    if (frame && m_selected) {
        p->save();
        p->setBrush(Qt::NoBrush);
        // One less in each direction, since a one-pixel pen also paints the far edge: a 16 by 8
        // tile has its right line in column 15 and its bottom line in row 7.
        p->drawRect(0, 0, w - 1, h - 1);
        p->restore();
    }

    const QRect textRect(1, 1, w - 2, h - 2);
    if (m_title) {
        // White goes over whatever is drawn so far, a selection frame included.
        if (fill)
            p->fillRect(0, 0, w, h, Qt::white);
        p->drawText(textRect, int(alignment | Qt::AlignVCenter), caption);
        return;
    }
    // The editor's picture names the field already.
    if (editor && !caption.isEmpty() && showsCaptionAsText(m_type))
        return;

    // The badge is centred and as wide as the caption plus padding. With a 40 pixel caption on a
    // 128 by 24 tile it starts at x (128 - 40) / 2 - 4 = 40 and y 12 - 8 = 4 and measures 48 by
    // 16.
    const int tw = p->fontMetrics().horizontalAdvance(caption);
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(kBadgeFill);
    p->drawRoundedRect(QRect((w - tw) / 2 - kBadgePadding, h / 2 - kBadgeHeight / 2, tw + 2 * kBadgePadding, kBadgeHeight),
                       kBadgeRadius, kBadgeRadius);
    // Brings back the pen for the caption; the badge was filled without one.
    p->restore();
    p->drawText(textRect, Qt::AlignCenter, caption);
}

void CTEPageItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTile(&p, true, false);
}

// The hidden editor takes the new size before it is rendered, or the picture would not fit the
// tile. A plain move does not come through here, so code that moves a tile without resizing it has
// to call updateHandles itself.
void CTEPageItem::resizeEvent(QResizeEvent *)
{
    if (editor) {
        editor->resize(size());
        snapshot = renderEditor(editor, m_type);
    }
    updateHandles();
}

void CTEPageItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    repaint();
    for (CTEPageItemHandle *h : handles) {
        if (!h)
            continue;
        if (selected) {
            h->show();
            // Raised, so that neighbouring tiles do not cover it.
            h->raise();
        } else {
            h->hide();
        }
    }
}

// Showing or hiding the tile does not reach the handles, which are its siblings. They come back
// just for a selected tile but are hidden whatever the selection.
void CTEPageItem::setTileVisible(bool visible)
{
    if (visible) {
        show();
        if (m_selected) {
            for (CTEPageItemHandle *h : handles) {
                if (!h)
                    continue;
                h->show();
                h->raise();
            }
        }
        return;
    }
    for (CTEPageItemHandle *h : handles)
        if (h)
            h->hide();
    hide();
}

// The centres follow the handles' index order, clockwise from the top left. For a tile at (16, 24)
// of 64 by 24, handle 0 centres on (16, 24) and moves to (12, 20); handle 4 centres on (80, 48)
// and moves to (76, 44).
void CTEPageItem::updateHandles()
{
    const QRect g = geometry();
    const int x = g.x();
    const int y = g.y();
    const int w = g.width();
    const int h = g.height();
    const int half = CTEPageItemHandle::kSide / 2;
    const QPoint centres[8] = {{x, y},         {x + w / 2, y},     {x + w, y},     {x + w, y + h / 2},
                               {x + w, y + h}, {x + w / 2, y + h}, {x, y + h},     {x, y + h / 2}};
    for (int i = 0; i < 8; ++i)
        if (handles[i])
            handles[i]->move(centres[i].x() - half, centres[i].y() - half);
}
