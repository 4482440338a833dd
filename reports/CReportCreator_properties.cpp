#include "CReportCreator.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CColorDialog.h"
#include "CDataFile.h"
#include "CPWItem.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CPropertiesWidget.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
// The card form shows a card's size in its own numbers: page units divided by this.
constexpr double kCardUnit = 1.18;
constexpr double kReportCreatorPropertiesUnitsPerInch = 101.6;
// The largest page side the paper dialog accepts: 50 inches.
constexpr double kLargestSide = 50 * kReportCreatorPropertiesUnitsPerInch;
constexpr int kPaperFormMode = -5;
constexpr int kCardFormMode = 1;
constexpr int kReportCreatorPropertiesButtonRole = 1;

// The sheet's layouts, one per kind of content; the rows are read back by position.
enum SheetCase { StaticText, ImageListField, IconField, StaticImage, BlockReference, Barcode, OtherContent };

// Tried in this order: a "#text" key makes a static text whatever the kind says.
SheetCase sheetCase(const CREPageItem *content)
{
    if (content->key.startsWith(QLatin1String("#text")))
        return StaticText;
    switch (content->kind) {
    case REKindImageField:
        return ImageListField;
    case REKindIconField:
        return IconField;
    case REKindImage:
        return StaticImage;
    case REKindBlock:
        return BlockReference;
    case REKindBarcode:
        return Barcode;
    default:
        return OtherContent;
    }
}

// The row kinds of each layout in table order. Rows are applied only when they have these
// kinds, so rows left from another element are never read as this one's.
QList<int> sheetKinds(SheetCase c)
{
    switch (c) {
    case StaticText:
        return {CPWItem::Text, CPWItem::Color, CPWItem::Font, CPWItem::Choice, CPWItem::Color};
    case ImageListField:
        return {CPWItem::Choice, CPWItem::Alignment, CPWItem::Choice};
    case IconField:
        return {CPWItem::Alignment, CPWItem::Choice};
    case StaticImage:
        return {};
    case BlockReference:
        return {CPWItem::Choice, CPWItem::Choice, CPWItem::Color};
    case Barcode:
        return {CPWItem::Choice, CPWItem::Choice, CPWItem::Text, CPWItem::Color, CPWItem::Alignment};
    case OtherContent:
        return {CPWItem::Color, CPWItem::Font, CPWItem::Alignment, CPWItem::Choice, CPWItem::Color, CPWItem::Choice};
    }
    return {};
}

// Whether `rows` were built for an element of case `c`. A field-value element has its "Field"
// row only while its content is not fixed, so five of its six rows are enough.
bool rowsFitCase(const QList<CPWItem *> &rows, SheetCase c)
{
    const QList<int> kinds = sheetKinds(c);
    const int needed = c == OtherContent ? kinds.size() - 1 : kinds.size();
    if (kinds.isEmpty() || rows.size() < needed || rows.size() > kinds.size())
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i) || rows.at(i)->kind != kinds.at(i))
            return false;
    }
    return true;
}

// Image List elements pick one of the record's first 29 pictures.
constexpr int kImageListChoices = 29;
// Icon elements: 0 shows all thumbnails, 1 to 3 one of them.
constexpr int kIconChoices = 3;

const char *const kBarcodeNames[] = {"QR Code", "Codabar", "Code 128", "Code 39", "Code 93", "EAN 13",
                                     "EAN 8", "Interleaved 2 of 5", "MSI", "Postnet", "UPC"};

// The keys a field-value element may hold besides the listed fields, in the order of the
// positions after the fields in its "Field" row.
const QString kTextKey = QStringLiteral("#text");
const QStringList kVariableKeys = {kTextKey, QStringLiteral("#pagenumber"), QStringLiteral("#date"),
                                   QStringLiteral("#dbname")};

QString numberedLabel(const QString &text)
{
    return translateText(text) + QStringLiteral(" #");
}

CPWItem *choiceRow(const QString &label, const QStringList &choices, int index)
{
    auto *row = new CPWItem(label, int(CPWItem::Choice));
    row->choices = choices;
    row->index = index;
    return row;
}

CPWItem *alignmentRow(int alignment)
{
    auto *row = new CPWItem(translateText(QStringLiteral("Alignement")), int(CPWItem::Alignment));
    row->alignment = alignment;
    return row;
}

QList<CPWItem *> frameRows(const CREPageItem *content)
{
    return {choiceRow(translateText(QStringLiteral("Frame")),
                      {translateText(QStringLiteral("None")), translateText(QStringLiteral("Solid"))},
                      content->frameStyle),
            new CPWItem(translateText(QStringLiteral("Frame Color")), content->frameColor)};
}

QStringList numberChoices(int first, int last)
{
    QStringList choices;
    for (int i = first; i <= last; ++i)
        choices << QString::number(i);
    return choices;
}

QString fieldName(const CDataFile *doc, const QString &key)
{
    const int i = doc ? doc->headerIndexByKey(key) : -1;
    return i >= 0 && i < doc->doc.docHeader.size() ? doc->doc.docHeader.at(i).caption : QString();
}

QStringList fieldNames(const CDataFile *doc, const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys)
        names << fieldName(doc, key);
    return names;
}

// Moves a block reference of `page` to `wanted` among the page's references: the gap it leaves
// closes, one opens at the new place, and the others keep their sequence.
void moveBlockReference(CREPage *page, CREPageItem *moved, int wanted)
{
    const int old = moved->order;
    int count = 0;
    for (CREPageItem *frame : qAsConst(page->items)) {
        CREPageItem *reference = frame->partner;
        if (!reference || reference->kind != REKindBlock)
            continue;
        if (reference->order > old)
            --reference->order;
        if (reference->order >= wanted)
            ++reference->order;
        ++count;
    }
    moved->order = std::max(0, std::min(wanted, count - 1));
}

// A page side as the card form shows it: whole numbers, truncated.
QString cardNumber(double units)
{
    const double v = std::min(units, kLargestSide) / kCardUnit;
    return QString::number(std::isfinite(v) && v > 0 ? qint64(v) : 0);
}

// A card form number back in page units; a text that is no number above 0 keeps `current`.
double cardSide(const QString &text, double current)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return current;
    return std::min(v * kCardUnit, kLargestSide);
}
} // namespace

void CReportCreator::OnProperties()
{
    CREPage *page = view->currentPage();
    if (!page)
        return;
    const QSizeF size = page->pageSize();
    auto *dlg = new CPaperSizeDlgWin(settings, this, false, cardsMode == 1 ? kCardFormMode : kPaperFormMode);
    CPaperSizeDlg *form = dlg->body;
    if (cardsMode == 1) {
        form->widthEdit->setText(cardNumber(size.width()));
        form->heightEdit->setText(cardNumber(size.height()));
        auto *backgroundButton = new QPushButton(translateText(QStringLiteral("Set Background")), dlg);
        backgroundButton->setGeometry(10, 130, 120, 20);
        backgroundButton->setAutoDefault(false);
        if (CAppStyle *style = settings ? settings->appstyle : nullptr)
            style->applyStyleSheet(backgroundButton, kReportCreatorPropertiesButtonRole);
        connect(backgroundButton, &QPushButton::clicked, this, &CReportCreator::slotOnBackground);
    } else {
        form->widthEdit->setText(QString::number(size.width() / kReportCreatorPropertiesUnitsPerInch, 'f', 2));
        form->heightEdit->setText(QString::number(size.height() / kReportCreatorPropertiesUnitsPerInch, 'f', 2));
        form->matchPaperSize();
    }
    form->titleEdit->setText(view->title);

    QPointer<CPaperSizeDlgWin> guard(dlg);
    ModalSeam::exec(dlg, QStringLiteral("paperSize"), dlg->windowTitle());
    if (!guard)
        return;
    // The page may have been switched or deleted while the dialog ran.
    page = view->currentPage();
    if (form->result == 0 && page) {
        if (background.mode != -1)
            page->pageBackground = background;
        view->title = form->titleEdit->text();
        if (cardsMode == 1)
            page->setSize(QSizeF(cardSide(form->widthEdit->text(), size.width()),
                                 cardSide(form->heightEdit->text(), size.height())));
        else
            page->setSize(QSizeF(form->width * 4 * 25.4, form->height * 4 * 25.4));
        view->OnZoomNormal();
    }
    delete dlg;
}

void CReportCreator::slotOnBackground()
{
    CREPage *page = view->currentPage();
    auto *dlg = new CColorDialog(settings, false, nullptr);
    ::background start = page ? page->pageBackground : background;
    dlg->slotSetGround(start);
    dlg->slotUpdate();
    dlg->setWindowModality(Qt::ApplicationModal);
    if (settings)
        dlg->imageFolder = settings->dataFolder + QStringLiteral("cards/");
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    // Applied to the page only when the properties dialog is accepted.
    background = dlg->ground;
    dlg->hide();
    delete dlg;
}

CREPageItem *CReportCreator::singleSelectedFrame() const
{
    CREPage *page = view->currentPage();
    if (!page)
        return nullptr;
    QList<CREPageItem *> selected;
    page->selectedItems(selected, false);
    return selected.size() == 1 ? selected.first() : nullptr;
}

void CReportCreator::OnPageSelectionChanged()
{
    CREPage *page = view->currentPage();
    CREPageItem *frame = singleSelectedFrame();
    if (!frame) {
        propertiesWidget->clearItems();
        updateButtonStates();
        return;
    }
    CREPageItem *content = frame->partner;
    if (!content) {
        updateButtonStates();
        return;
    }

    QList<CPWItem *> rows;
    switch (sheetCase(content)) {
    case StaticText: {
        auto *font = new CPWItem(translateText(QStringLiteral("Font")), content->font);
        // The font dialog previews the element's own text.
        font->value = content->displayText();
        rows << new CPWItem(translateText(QStringLiteral("Text")), content->displayText())
             << new CPWItem(translateText(QStringLiteral("Color")), content->color) << font << frameRows(content);
        break;
    }
    case ImageListField:
        rows << choiceRow(numberedLabel(QStringLiteral("Image")), numberChoices(1, kImageListChoices),
                          content->listIndex)
             << alignmentRow(content->alignment)
             << choiceRow(translateText(QStringLiteral("Fit to")),
                          {translateText(QStringLiteral("None")), translateText(QStringLiteral("Width"))},
                          content->fitTo);
        break;
    case IconField:
        rows << alignmentRow(content->alignment)
             << choiceRow(numberedLabel(QStringLiteral("Image")),
                          QStringList(translateText(QStringLiteral("All"))) + numberChoices(1, kIconChoices),
                          content->iconNumber);
        break;
    case StaticImage:
        break;
    case BlockReference: {
        view->renumberBlockReferences();
        int references = 0;
        for (const CREPageItem *f : qAsConst(page->items)) {
            if (f->partner && f->partner->kind == REKindBlock)
                ++references;
        }
        rows << choiceRow(numberedLabel(QStringLiteral("Order")), numberChoices(1, references), content->order)
             << frameRows(content);
        break;
    }
    case Barcode: {
        QStringList symbols;
        for (const char *name : kBarcodeNames)
            symbols << translateText(QString::fromLatin1(name));
        const int field = content->key.isEmpty() ? -1 : barcodeFieldKeys.indexOf(content->key);
        rows << choiceRow(translateText(QStringLiteral("Field")),
                          QStringList(translateText(QStringLiteral("some text"))) + fieldNames(doc, barcodeFieldKeys),
                          field + 1)
             << choiceRow(translateText(QStringLiteral("Bar code")), symbols, content->barcodeType)
             << new CPWItem(translateText(QStringLiteral("Text")), content->displayText())
             << new CPWItem(translateText(QStringLiteral("Color")), content->color) << alignmentRow(content->alignment);
        break;
    }
    case OtherContent: {
        rows << new CPWItem(translateText(QStringLiteral("Color")), content->color)
             << new CPWItem(translateText(QStringLiteral("Font")), content->font) << alignmentRow(content->alignment)
             << frameRows(content);
        if (!content->fixedContent) {
            // A key outside the list keeps a position past its entries: the table shows the first
            // field, and the next change binds the element to it (or turns it back into its text
            // or variable).
            int position = fieldKeys.indexOf(content->key);
            if (position < 0) {
                const int variable = kVariableKeys.indexOf(content->key);
                position = variable < 0 ? 0 : fieldKeys.size() + variable;
            }
            rows << choiceRow(translateText(QStringLiteral("Field")), fieldNames(doc, fieldKeys), position);
        }
        break;
    }
    }
    if (rows.isEmpty())
        propertiesWidget->clearItems();
    else
        propertiesWidget->setItems(rows);
    updateButtonStates();
}

void CReportCreator::OnPropertyChanged()
{
    CREPageItem *frame = singleSelectedFrame();
    CREPageItem *content = frame ? frame->partner : nullptr;
    if (!content)
        return;
    const QList<CPWItem *> rows = propertiesWidget->items;
    const SheetCase layout = sheetCase(content);
    if (!rowsFitCase(rows, layout))
        return;

    bool keyChanged = false;
    switch (layout) {
    case StaticText:
        content->setText(rows.at(0)->value);
        content->setColor(rows.at(1)->color);
        content->setFont(rows.at(2)->font);
        content->frameStyle = rows.at(3)->index;
        content->frameColor = rows.at(4)->color;
        break;
    case ImageListField:
        content->listIndex = rows.at(0)->index;
        content->alignment = rows.at(1)->alignment;
        content->fitTo = rows.at(2)->index;
        break;
    case IconField:
        content->alignment = rows.at(0)->alignment;
        content->iconNumber = rows.at(1)->index;
        break;
    case StaticImage:
        break;
    case BlockReference:
        moveBlockReference(view->currentPage(), content, rows.at(0)->index);
        content->frameStyle = rows.at(1)->index;
        content->frameColor = rows.at(2)->color;
        break;
    case Barcode: {
        const int field = rows.at(0)->index;
        if (field <= 0)
            content->key.clear();
        else if (field <= barcodeFieldKeys.size())
            content->key = barcodeFieldKeys.at(field - 1);
        content->barcodeType = rows.at(1)->index;
        content->applyText(rows.at(2)->value);
        content->setColor(rows.at(3)->color);
        content->alignment = rows.at(4)->alignment;
        // A symbol of its own text is widened until a scanner reads it; one of a field's
        // values, which differ from item to item, is marked where it does not fit.
        frame->growToFitBarcode();
        break;
    }
    case OtherContent:
        content->setColor(rows.at(0)->color);
        content->setFont(rows.at(1)->font);
        content->alignment = rows.at(2)->alignment;
        content->frameStyle = rows.at(3)->index;
        content->frameColor = rows.at(4)->color;
        if (rows.size() >= 6)
            applyFieldChoice(content, propertiesWidget, 5, &keyChanged);
        break;
    }
    // A new key may call for other rows. The table is still delivering the old row's signal; it
    // releases replaced rows only after that returns.
    if (keyChanged)
        OnPageSelectionChanged();
    view->viewport()->update();
}

void CReportCreator::applyFieldChoice(CREPageItem *content, CPropertiesWidget *table, int row, bool *changed)
{
    const QString before = content->key;
    const CPWItem *choice = table ? table->items.value(row) : nullptr;
    const int i = choice ? choice->index : -1;
    const int listed = fieldKeys.size();
    if (i >= 0 && i < listed) {
        content->key = fieldKeys.at(i);
        content->applyText(fieldName(doc, content->key));
        content->fixedContent = false;
        content->literalText = false;
    } else if (i >= listed && i < listed + kVariableKeys.size()) {
        const int variable = i - listed;
        content->key = kVariableKeys.at(variable);
        content->alignment = 0;
        content->setKind(REKindLabel);
        content->literalText = variable == 0;
        content->fixedContent = variable != 0;
        // Typed text keeps what it shows; a variable shows its placeholder.
        static const char *const placeholders[] = {"PAGE ", "DATE", "DB NAME"};
        if (variable > 0)
            content->applyText(translateText(QString::fromLatin1(placeholders[variable - 1]))
                               + (variable == 1 ? QStringLiteral("#") : QString()));
    }
    if (changed)
        *changed = content->key != before;
}
