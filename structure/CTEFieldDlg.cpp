#include "CTEFieldDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CColorDialog.h"
#include "CFormulaDlg.h"
#include "CFormulaDlgWin.h"
#include "CTEPageItem.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "DialogHooks.h"
#include "FieldStyle.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "TallFieldEditor.h"
#include "Translation.h"

#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr int kTEFieldDlgWidth = 440;
constexpr int kTEFieldDlgHeight = 525;
constexpr int kCaptionLimit = 128;
constexpr int kKeyLimit = 32;
constexpr int kLastKeySuffix = 999;

// The preview tile: tall for the editors that show several lines, one line for the rest.
const QSize kTallPreview(210, 145);
const QSize kLinePreview(210, 24);

// Style roles.
constexpr int kBodyRole = 0;
constexpr int kButtonRole = 1;
constexpr int kLabelRole = 9;
constexpr int kEditRole = 10;
constexpr int kComboRole = 14;
constexpr int kListRole = 17;
constexpr int kCheckRole = 18;
constexpr int kOkRole = 23;
constexpr int kCancelRole = 24;

const QString kTitleFont = QStringLiteral("Title/Font");
const QString kTitleColor = QStringLiteral("Title/Color");
const QString kTitleAlign = QStringLiteral("Title/Align");
const QString kEditFont = QStringLiteral("Edit/Font");
const QString kEditColor = QStringLiteral("Edit/Color");
const QString kEditAlign = QStringLiteral("Edit/Align");
// Added to the Values box's role sheet, whose disabled box keeps the white face of an enabled one.
const QString kValuesOffRule =
    QStringLiteral(" QPlainTextEdit:disabled { background: #E6E6E6; border: 1px solid #BBBBBB; }");

// Index order of both alignment lists.
const char *const kAlignNames[] = {"none", "left", "right", "center"};

int alignIndex(const QString &value)
{
    for (int i = 1; i < 4; ++i)
        if (value == QLatin1String(kAlignNames[i]))
            return i;
    return 0;
}

Qt::Alignment alignFlags(const QString &value)
{
    switch (alignIndex(value)) {
    case 1: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignHCenter;
    default: return Qt::Alignment();
    }
}

QFont fontFromText(const QString &text)
{
    // An unset font keeps an empty family, which the style sheet helpers read as their default.
    QFont font{QString()};
    if (!text.isEmpty())
        font.fromString(text);
    return font;
}

bool hasCurrency(int type)
{
    return type == CDataFile::FT_NUMBER || type == CDataFile::FT_INTEGER || type == CDataFile::FT_FORMULA;
}

bool hasChoices(int type)
{
    return type == CDataFile::FT_CATEGORY || type == CDataFile::FT_FIXEDCATEGORY;
}

bool hasEditAlignment(int type)
{
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY:
    case CDataFile::FT_FORMULA:
    case CDataFile::FT_TIME:
        return true;
    default:
        return false;
    }
}

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

} // namespace

CTEFieldDlg::CTEFieldDlg(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), document(document), settings(settings)
{
    // A click on a place that takes no keys (the greyed Values box of a Tags field, a label)
    // takes the focus off the box that had it: the typing that follows lands nowhere, not in
    // the ID or the Title.
    setFocusPolicy(Qt::ClickFocus);
    auto label = [this](const char *text, int w, int h) {
        auto *l = new QLabel(translateText(QString::fromLatin1(text)) + QLatin1Char(':'), this);
        if (w > 0)
            l->resize(w, h);
        return l;
    };
    auto button = [this](const char *text, int w, int h) {
        auto *b = new QPushButton(translateText(QString::fromLatin1(text)), this);
        b->resize(w, h);
        // Inside a dialog a focused button would take Enter as a click.
        b->setAutoDefault(false);
        return b;
    };

    titleLabel = label("Title", 140, 20);
    captionEdit = new QLineEdit(this);
    captionEdit->resize(190, 28);
    idLabel = label("ID", 140, 20);
    idEdit = new QLineEdit(this);
    idEdit->resize(190, 28);
    idEdit->setEnabled(false);
    fieldNameLabel = label("Field Name", 0, 0);
    fieldValueLabel = label("Field Value", 0, 0);
    titleFontButton = button("Font", 44, 20);
    titleColorButton = button("Color", 44, 20);
    editFontButton = button("Font", 44, 20);
    editColorButton = button("Color", 44, 20);
    titleAlignLabel = label("Alignment", 140, 20);
    editAlignLabel = label("Alignment", 140, 20);
    titleAlignCombo = new AweasomeComboBox(false, QStringLiteral("CTmplEditor"), settings, this);
    titleAlignCombo->resize(92, 23);
    editAlignCombo = new AweasomeComboBox(false, QStringLiteral("CTmplEditor"), settings, this);
    editAlignCombo->resize(92, 23);
    for (AweasomeComboBox *combo : {titleAlignCombo, editAlignCombo}) {
        combo->addItem(translateText(QStringLiteral("None")), QStringLiteral("none"));
        combo->addItem(translateText(QStringLiteral("Left")), QStringLiteral("left"));
        combo->addItem(translateText(QStringLiteral("Right")), QStringLiteral("right"));
        combo->addItem(translateText(QStringLiteral("Center")), QStringLiteral("center"));
    }
    valuesLabel = label("Values", 140, 20);
    valuesEdit = new AweasomePlainTextEdit(settings, QStringLiteral("CTEFieldDlg"), this);
    valuesEdit->resize(190, 255);
    editFormulaButton = button("Edit Formula", 120, 30);
    editFormulaButton->hide();
    typeLabel = label("Type", 140, 20);
    typeCombo = new AweasomeComboBox(false, QStringLiteral("CTmplEditor"), settings, this);
    typeCombo->resize(212, 28);
    currencyCheck = new AweasomeCheckBox(this);
    currencyCheck->setText(translateText(QStringLiteral("is Currency")));
    currencyCheck->resize(190, 25);
    previewLabel = label("Preview", 212, 20);
    previewPicture = new QLabel(this);
    previewPicture->resize(212, 150);
    presetLabel = label("Predefined", 140, 20);
    presetList = new AweasomeListWidget(settings, QStringLiteral("CTEFieldDlg"), this);
    presetList->resize(212, 195);
    presetList->setMovement(QListView::Static);
    presetList->setFlow(QListView::TopToBottom);
    presetList->setViewMode(QListView::ListMode);
    presetList->setSelectionMode(QAbstractItemView::SingleSelection);
    okButton = button("Ok", 80, 20);
    cancelButton = button("Cancel", 80, 20);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kBodyRole);
        for (QWidget *w : {titleLabel, idLabel, fieldNameLabel, fieldValueLabel, titleAlignLabel, editAlignLabel,
                           valuesLabel, typeLabel, previewLabel, previewPicture, presetLabel})
            style->applyStyleSheet(w, kLabelRole);
        for (QWidget *w : {static_cast<QWidget *>(captionEdit), static_cast<QWidget *>(idEdit),
                           static_cast<QWidget *>(valuesEdit)})
            style->applyStyleSheet(w, kEditRole);
        for (QWidget *w : {titleFontButton, titleColorButton, editFontButton, editColorButton, editFormulaButton})
            style->applyStyleSheet(w, kButtonRole);
        for (QWidget *w : {titleAlignCombo, editAlignCombo, typeCombo})
            style->applyStyleSheet(w, kComboRole);
        style->applyStyleSheet(currencyCheck, kCheckRole);
        style->applyStyleSheet(presetList, kListRole);
        style->applyStyleSheet(okButton, kOkRole);
        style->applyStyleSheet(cancelButton, kCancelRole);
    }
    // The values take no typing for the types without choices (Tags among them): the box must
    // look it, or a click on its white face seems to give it the keys that still go to the field
    // that has them.
    valuesEdit->setStyleSheet(valuesEdit->styleSheet() + kValuesOffRule);
    titleAlignCombo->updateStyleSheet();
    editAlignCombo->updateStyleSheet();
    typeCombo->updateStyleSheet();

    connect(okButton, &QPushButton::clicked, this, &CTEFieldDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CTEFieldDlg::OnCancel);
    connect(titleFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleFont);
    connect(titleColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleColor);
    connect(editFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditFont);
    connect(editColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditColor);
    connect(editFormulaButton, &QPushButton::clicked, this, &CTEFieldDlg::OnEditFormula);
    connect(typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CTEFieldDlg::updateStyle);
    connect(titleAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignTitle);
    connect(editAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignField);

    loadPresets();
    presetList->addItem(translateText(QStringLiteral("Custom")));
    for (const CDataFile::sheaderdata &p : qAsConst(presets))
        presetList->addItem(p.label);
    presetList->setCurrentRow(0);
    // Connected after row 0 became current: choosing "Custom" applies nothing anyway.
    connect(presetList, &QListWidget::itemSelectionChanged, this, &CTEFieldDlg::OnFieldChanged);

    resize(kTEFieldDlgWidth, kTEFieldDlgHeight);
    // A hidden body gets no resize event until it is shown.
    placeControls();

    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(translateText(QStringLiteral("Edit")));
        wrapper->resize(kTEFieldDlgWidth, kTEFieldDlgHeight);
        wrapper->setFixedSize(kTEFieldDlgWidth, kTEFieldDlgHeight);
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        // Over the editor's window when the wrapper has one, else over the screen.
        centreDialog(wrapper, wrapper->parentWidget(), kTEFieldDlgWidth, kTEFieldDlgHeight);
    }
}

void CTEFieldDlg::placeControls()
{
    const int w = width();
    const int h = height();
    titleLabel->move(10, 10);
    captionEdit->move(10, 30);
    idLabel->move(10, 60);
    idEdit->move(10, 80);
    fieldNameLabel->move(10, 115);
    fieldValueLabel->move(111, 115);
    titleFontButton->move(10, 135);
    titleColorButton->move(57, 135);
    editFontButton->move(109, 135);
    editColorButton->move(156, 135);
    titleAlignLabel->move(10, 155);
    editAlignLabel->move(110, 155);
    titleAlignCombo->move(10, 175);
    editAlignCombo->move(107, 175);
    valuesLabel->move(10, 200);
    valuesEdit->move(10, 222);
    editFormulaButton->move(40, 275);
    typeLabel->move(215, 10);
    typeCombo->move(215, 30);
    currencyCheck->move(215, 58);
    previewLabel->move(215, 85);
    previewPicture->move(215, 105);
    presetLabel->move(215, 260);
    presetList->move(215, 280);
    okButton->move(w / 2 - 90, h - 30);
    cancelButton->move(w / 2 + 10, h - 30);
}

void CTEFieldDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 1, false);
}

void CTEFieldDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    placeControls();
}

void CTEFieldDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

int CTEFieldDlg::currentType() const
{
    const int index = typeCombo->currentIndex();
    if (index >= 0 && index < fieldTypes.size())
        return fieldTypes.at(index);
    return field.type;
}

bool CTEFieldDlg::isNewField() const
{
    return idEdit->isEnabledTo(this);
}

void CTEFieldDlg::showAlignments()
{
    // The map's index operator on purpose: every style key the dialog reads is left in the
    // field's map, empty when unset, so a confirmed field carries all six.
    titleAlignCombo->setCurrentIndex(alignIndex(field.props[kTitleAlign]));
    editAlignCombo->setCurrentIndex(alignIndex(field.props[kEditAlign]));
}

void CTEFieldDlg::loadField()
{
    disconnect(titleAlignCombo, nullptr, this, nullptr);
    disconnect(editAlignCombo, nullptr, this, nullptr);

    typeCombo->clear();
    for (int code : qAsConst(fieldTypes))
        typeCombo->addItem(fieldTypeName(code));
    fillControls();
    updateStyle();
    showAlignments();

    connect(titleAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignTitle);
    connect(editAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignField);
}

void CTEFieldDlg::fillControls()
{
    captionEdit->setText(field.caption);
    // -1 when the field's type is not offered; currentType then keeps the field's own.
    typeCombo->setCurrentIndex(fieldTypes.indexOf(field.type));
    if (field.type == CDataFile::FT_IMAGELIST || field.type == CDataFile::FT_AUTHORS
        || field.key == QLatin1String("title")) {
        // The form depends on these fields as they are; they stay locked for the dialog's life.
        typeCombo->setEnabled(false);
        presetList->setEnabled(false);
    }
    QString text;
    for (const QString &v : qAsConst(field.values))
        text += v + QStringLiteral("\r\n");
    valuesEdit->setPlainText(text);
    m_valuesType = field.type;
    idEdit->setText(field.key);
    if (hasCurrency(field.type))
        currencyCheck->setChecked(field.flags & CDataFile::sheaderdata::FLAG_CURRENCY);
    if (field.type == CDataFile::FT_FORMULA) {
        editFormulaButton->show();
        editFormulaButton->raise();
    } else {
        editFormulaButton->hide();
    }
}

void CTEFieldDlg::updateStyle()
{
    const QFont font = fontFromText(field.props[kTitleFont]);
    const QColor color(field.props[kTitleColor]);
    previewLabel->setStyleSheet(fontStyleSheet(font, color, 1.0));
    OnItemTypeChanged(typeCombo->currentIndex());
    previewLabel->setAlignment(alignFlags(field.props[kTitleAlign]));
}

void CTEFieldDlg::OnItemTypeChanged(int)
{
    // The list's own index, not the signal's: updateStyle calls this too.
    const int t = currentType();
    const QFont font = fontFromText(field.props[kEditFont]);
    const QString editColorName = field.props[kEditColor];
    const QColor color(editColorName);

    {
        // A throw-away tile renders the picture; its editor widget goes with it.
        CTEPageItem tile(this, settings, document, false);
        tile.hide();
        tile.alignment = alignFlags(field.props[kEditAlign]);
        tile.styleText = fontStyleSheet(font, color, 1.0);
        const bool images = t == CDataFile::FT_IMAGELIST;
        editFontButton->setEnabled(!images);
        editColorButton->setEnabled(!images);
        if (t == CDataFile::FT_RATING) {
            if (editColorName.isEmpty()) {
                tile.noEditColor = true;
            } else {
                tile.editColor = color;
                tile.noEditColor = false;
            }
            // The stars take a colour but no font.
            editFontButton->setEnabled(false);
        }
        tile.resize(hasTallEditor(t) ? kTallPreview : kLinePreview);
        tile.setType(t);
        previewPicture->setPixmap(QPixmap::fromImage(tile.snapshot));
    }

    const bool choices = hasChoices(t);
    valuesEdit->setEnabled(choices);
    if (!choices)
        valuesEdit->setPlainText(QString());
    editFormulaButton->setVisible(t == CDataFile::FT_FORMULA);
    if (t == CDataFile::FT_FORMULA)
        editFormulaButton->raise();
    editAlignCombo->setEnabled(hasEditAlignment(t));
    const bool currency = hasCurrency(t);
    currencyCheck->setEnabled(currency);
    if (!currency)
        currencyCheck->setChecked(false);
}

void CTEFieldDlg::OnCurrentAlignTitle(int val)
{
    field.props[kTitleAlign] = QLatin1String(kAlignNames[val >= 1 && val <= 3 ? val : 0]);
    updateStyle();
}

void CTEFieldDlg::OnCurrentAlignField(int val)
{
    field.props[kEditAlign] = QLatin1String(kAlignNames[val >= 1 && val <= 3 ? val : 0]);
    updateStyle();
}

void CTEFieldDlg::chooseFont(const QString &key)
{
    auto *dlg = new CTextDlgWin(document, settings, this);
    QFont font = fontFromText(field.props[key]);
    if (font.family().isEmpty())
        font = QFont(QStringLiteral("Arial"), 12);
    dlg->body->setTextFont(font);
    dlg->body->setText(translateText(QStringLiteral("Example Text")));
    ModalSeam::exec(dlg, QStringLiteral("text"), dlg->windowTitle());
    if (dlg->body->result == 0)
        field.props[key] = dlg->body->textFont().toString();
    delete dlg;
    updateStyle();
}

void CTEFieldDlg::chooseColor(const QString &key)
{
    auto *dlg = new CColorDialog(settings, true, nullptr);
    dlg->slotSetColor(QColor(field.props[key]));
    dlg->slotUpdate();
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    if (dlg->ground.mode != -1)
        field.props[key] = dlg->ground.color.name();
    delete dlg;
    updateStyle();
}

void CTEFieldDlg::onTitleFont()
{
    chooseFont(kTitleFont);
}

void CTEFieldDlg::onTitleColor()
{
    chooseColor(kTitleColor);
}

void CTEFieldDlg::onEditFont()
{
    chooseFont(kEditFont);
}

void CTEFieldDlg::onEditColor()
{
    chooseColor(kEditColor);
}

bool CTEFieldDlg::keyTaken(const QString &key) const
{
    return usedKeys.contains(key) || removedKeys.contains(key);
}

QString CTEFieldDlg::uniqueKey(const QString &base) const
{
    if (!keyTaken(base))
        return base;
    QString stem = base;
    stem.remove(QRegularExpression(QStringLiteral("\\d")));
    for (int n = 2; n <= kLastKeySuffix; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!keyTaken(candidate))
            return candidate;
    }
    return field.key;
}

void CTEFieldDlg::OnFieldChanged()
{
    const int r = presetList->currentRow();
    if (r >= 1 && r <= presets.size())
        applyPreset();
}

void CTEFieldDlg::applyPreset()
{
    const int r = presetList->currentRow();
    if (r < 0 || r > presets.size())
        return;
    if (r >= 1) {
        const CDataFile::sheaderdata &p = presets.at(r - 1);
        field.caption = p.caption;
        field.type = p.type;
        field.values = p.values;
        field.flags = p.flags;
        field.extraText = p.extraText;
        field.props = p.props;
        // An edited field's key is referred to by its records and formulas: never touched.
        if (isNewField())
            field.key = uniqueKey(p.key);
        // The preset brings its own (empty) style; the lists must not go on showing the old one.
        titleAlignCombo->blockSignals(true);
        editAlignCombo->blockSignals(true);
        showAlignments();
        titleAlignCombo->blockSignals(false);
        editAlignCombo->blockSignals(false);
    } else if (keyTaken(field.key)) {
        field.key = uniqueKey(field.key);
    }
    fillControls();
    // Also after the editor's own call for a new field, so that the value editor never shows
    // values its type does not use.
    updateStyle();
}

void CTEFieldDlg::OnEditFormula()
{
    // Choices of a field just switched to Formula are no formula to start from.
    const QString formula = m_valuesType == CDataFile::FT_FORMULA ? field.values.value(0) : QString();
    auto *dlg = new CFormulaDlgWin(document, settings, -1, this);
    CFormulaDlg *body = dlg->body;
    body->setFormulaText(formula);
    body->setDefaultButton->hide();
    body->defaultButton->hide();
    body->fillFieldLists(header ? *header : QList<CDataFile::sheaderdata>());
    ModalSeam::exec(dlg, QStringLiteral("formula"), dlg->windowTitle());
    if (body->accepted == 1) {
        field.values = QStringList{body->editor->toPlainText().trimmed()};
        m_valuesType = CDataFile::FT_FORMULA;
    }
    delete dlg;
}

void CTEFieldDlg::refuse(const QString &message, QWidget *focus)
{
    showInfoBox(translateText(QStringLiteral("Error")), translateText(message), settings, this);
    focus->setFocus();
}

void CTEFieldDlg::OnOk()
{
    field.type = currentType();

    QString caption = captionEdit->text().simplified();
    // Never keep half of a character that needs two code units.
    int cut = kCaptionLimit;
    if (caption.size() > cut && caption.at(cut - 1).isHighSurrogate())
        --cut;
    field.caption = caption.left(cut);
    if (field.caption.isEmpty()) {
        refuse(QStringLiteral("Wrong name!"), captionEdit);
        return;
    }

    if (isNewField()) {
        const QString text = idEdit->text().toLower();
        QString key;
        for (const QChar c : text)
            if (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
                key += c;
        key.truncate(kKeyLimit);
        // Tested on what would be stored: "1 2" or "1-2" must not slip through as "12".
        if (allDigits(key)) {
            refuse(QStringLiteral("ID should not be a number!"), idEdit);
            return;
        }
        if (key.isEmpty()) {
            refuse(QStringLiteral("Wrong ID!"), idEdit);
            return;
        }
        if (usedKeys.contains(key)) {
            refuse(QStringLiteral("ID already exists!"), idEdit);
            return;
        }
        field.key = key;
    }

    if (field.type == CDataFile::FT_FORMULA) {
        // A field just turned into a Formula: its former choices are no formula.
        if (m_valuesType != CDataFile::FT_FORMULA)
            field.values.clear();
    } else if (hasChoices(field.type)) {
        // A line of blanks is kept as an empty value; only empty lines are dropped.
        const QStringList lines = valuesEdit->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        field.values.clear();
        for (const QString &line : lines)
            field.values.append(line.trimmed());
    } else if (field.type != m_valuesType) {
        field.values.clear();
    }
    // Otherwise the values are not the Values box's to change: a Tags field keeps the tag names
    // its manager gave it (the box, which takes no typing for it, stands empty), and its items'
    // ticks keep pointing at them.

    if (hasCurrency(field.type)) {
        if (currencyCheck->isChecked())
            field.flags |= CDataFile::sheaderdata::FLAG_CURRENCY;
        else
            field.flags &= ~CDataFile::sheaderdata::FLAG_CURRENCY;
    }

    result = 0;
    leaving = true;
    closeWrapper();
}

void CTEFieldDlg::OnCancel()
{
    result = -1;
    leaving = true;
    closeWrapper();
}

QByteArray CTEFieldDlg::entries() const
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << captionEdit->text() << idEdit->text() << typeCombo->currentIndex() << valuesEdit->toPlainText()
      << currencyCheck->isChecked() << titleAlignCombo->currentIndex() << editAlignCombo->currentIndex()
      << field.values << field.props;
    return bytes;
}

void CTEFieldDlg::takeBaseline()
{
    m_baseline = entries();
}

bool CTEFieldDlg::hasChanges() const
{
    return !leaving && entries() != m_baseline;
}
