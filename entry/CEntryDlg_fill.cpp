#include "CEntryDlg.h"

#include "AweasomeListWidget.h"
#include "AweasomeTimeEdit.h"
#include "CCategoryManager.h"
#include "CComboBox.h"
#include "CDateEdit.h"
#include "CEListWidget.h"
#include "CFormulaWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CTextEdit.h"
#include "CWView.h"
#include "EntryLogging.h"
#include "MassEditMarker.h"
#include "MyQWebEnginePage.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QLocale>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace {

using D = CDataFile;

const QString kEmptyPage = QStringLiteral("<html><body></body></html>");
// A formula's result text stands as it is unless it is a number, which shows as the value.
bool readsAsNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

} // namespace

QString CEntryDlg::numberText(double value)
{
    // As the grid and the preview show it (a value stored a hair beside 0.9919 shows as
    // "0.9919", 1234567.89 and 1000000 with every digit and no exponent). An editor left
    // unchanged is not written back, so the stored double stays as it was.
    return CDataFile::numberText(value);
}

QVector<QStringList> CEntryDlg::categoryChoices(const CDataFile *data, const QVector<int> &headerIndexes)
{
    QVector<QStringList> choices(headerIndexes.size());
    if (!data)
        return choices;
    // Runs on every move to another item, over every record: one pass over the records for
    // all the fields, one hash lookup per value.
    struct Gathering
    {
        int index;
        QString key;
        QSet<QString> seen;
    };
    std::vector<Gathering> fields;
    for (int index : headerIndexes) {
        if (index < 0 || index >= data->doc.docHeader.size())
            continue;
        const D::sheaderdata &field = data->doc.docHeader.at(index);
        Gathering g{index, field.key, QSet<QString>()};
        g.seen.reserve(field.values.size() + 64);
        for (const QString &v : field.values)
            g.seen.insert(v);
        fields.push_back(std::move(g));
    }
    if (fields.empty())
        return choices;
    for (const D::slinedata *r : data->doc.records) {
        for (Gathering &g : fields) {
            const auto *node = r->findFieldAs<D::sfieldCategory>(g.index, D::FT_CATEGORY, g.key);
            if (node && !node->value.isEmpty() && node->value.size() <= longestOfferedCategory)
                g.seen.insert(node->value);
        }
    }
    for (int k = 0, f = 0; k < headerIndexes.size(); ++k) {
        const int index = headerIndexes.at(k);
        if (f >= int(fields.size()) || fields[f].index != index)
            continue;
        QStringList list(fields[f].seen.cbegin(), fields[f].seen.cend());
        std::sort(list.begin(), list.end());
        choices[k] = list;
        ++f;
    }
    return choices;
}

QString CEntryDlg::searchPhrase(const D::slinedata *cld) const
{
    const int t = document->headerIndexByKey(QStringLiteral("title"));
    const int i = document->headerIndexByKey(QStringLiteral("id"));
    QString phrase;
    if (t >= 0)
        phrase = cld->stringValue(t, D::FT_STRING, QStringLiteral("title"));
    if (i >= 0 && document->doc.docHeader.at(i).type == D::FT_STRING) {
        const QString v = cld->stringValue(i, D::FT_STRING, QStringLiteral("id"));
        if (!v.isEmpty())
            phrase = phrase.isEmpty() ? v : phrase + QLatin1Char(' ') + v;
    }
    return phrase;
}

void CEntryDlg::markEditors(bool isMassEdit)
{
    const char *mark = isMassEdit ? "true" : "false";
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        QWidget *editor = entry.editor();
        // Setting the sheet again is what makes the selectors see the mark, and it is the dear
        // part: done only where the mark changes.
        if (editor && editor->property("isMassEdit").toString() != QLatin1String(mark))
            setMassEditMarker(editor, mark);
    }
}

void CEntryDlg::updateLayout(CDataFile *cdata, D::slinedata *cld, bool newLD, int id, bool isMassEdit, bool isFirstTab,
                             bool conectFormulaAutoupdate)
{
    qCDebug(ztEntry) << "CEntryDlg::updateLayout(CDataFile *cdata, CDataFile::slinedata *cld, bool newLD, int id, "
                        "bool isMassEdit, bool isFirstTab, bool conectFormulaAutoupdate)";
    if (!cdata) {
        qCDebug(ztEntry) << "ERR 516548489654 cdata == NULL";
        return;
    }
    if (!document || document->doc.forms.isEmpty() || !cld) {
        qCDebug(ztEntry) << "CEntryDlg::updateLayout  (data->doc.forms.size()==0) || (cld==NULL) ";
        return;
    }

    massEdit = isMassEdit;
    // A new item and the default values are written whole; an existing item only where edited.
    writeWhole = newLD || cld->editingDefaults || cld == cdata->doc.templateRecord;
    itemId = id;
    record = cld;
    document = cdata;
    snapshotRecord();
    dismissed = false;
    applied = false;
    cdata->recalcAllFormulas = false;

    if (phraseEdit)
        phraseEdit->setText(searchPhrase(cld));
    if (addressEdit)
        addressEdit->setText(searchEngineHome());
    // A page that never loaded anything shows nothing already, and loading into it is what
    // starts the engine's renderer: the dearest step of a fill, spared on a fresh form.
    if (m_webView) {
        const QWebEnginePage *page = m_webView->webPage();
        if (!page || !page->url().isEmpty() || !page->requestedUrl().isEmpty())
            m_webView->setHtml(kEmptyPage);
    }
    showWebNotice(nothingAskedText());

    if (isFirstTab && tabList->count() > 0) {
        tabList->setCurrentRow(0);
        tabList->item(0)->setSelected(true);
        pageStack->setCurrentIndex(0);
    }
    OnChangeTab(nullptr, nullptr);

    markEditors(isMassEdit);
    if (tabList->count() > 1) {
        // A mass edit takes no pictures: neither the web-search nor the images page is offered.
        tabList->item(tabList->count() - 1)->setHidden(isMassEdit);
        tabList->item(tabList->count() - 2)->setHidden(isMassEdit);
    }

    // A new item starts from the default values; a document without them shows the record.
    const D::slinedata *source = newLD && cdata->doc.templateRecord ? cdata->doc.templateRecord : cld;
    QVector<int> categoryFields;
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        if (entry.headerIndex < cdata->doc.docHeader.size()
            && cdata->doc.docHeader.at(entry.headerIndex).type == D::FT_CATEGORY)
            categoryFields << entry.headerIndex;
    }
    const QVector<QStringList> choices = categoryChoices(cdata, categoryFields);
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        const int k = categoryFields.indexOf(entry.headerIndex);
        fillEditor(entry, source, cld, newLD, k < 0 ? QStringList() : choices.at(k));
    }

    // Filling moved the editors' texts, which marked them edited; a fill is no edit.
    markEditors(isMassEdit);
    rememberFilledState();
    if (conectFormulaAutoupdate)
        connectEditors();

    if (isFirstTab)
        placeWindow();
}

void CEntryDlg::fillEditor(const fieldWidgetEntry &entry, const D::slinedata *source, D::slinedata *cld, bool newLD,
                           const QStringList &choices)
{
    const int i = entry.headerIndex;
    // A structure changed since the pages were built leaves editors without their field.
    if (i < 0 || i >= document->doc.docHeader.size())
        return;
    const D::sheaderdata &field = document->doc.docHeader.at(i);
    const QString &key = field.key;
    QWidget *editor = entry.editor();

    switch (field.type) {
    case D::FT_STRING:
        if (auto *e = qobject_cast<CLineEdit *>(editor))
            e->setText(source->stringValue(i, D::FT_STRING, key));
        break;
    case D::FT_TEXT:
        if (auto *e = qobject_cast<CTextEdit *>(editor)) {
            e->setPlainText(source->stringValue(i, D::FT_TEXT, key));
            e->ready();
        }
        break;
    case D::FT_NUMBER:
        if (auto *e = qobject_cast<CLineEdit *>(editor))
            e->setText(numberText(source->numberValue(i, D::FT_NUMBER, key)));
        break;
    case D::FT_INTEGER:
        if (auto *e = qobject_cast<CLineEdit *>(editor))
            e->setText(QString::number(source->intValue(i, D::FT_INTEGER, key)));
        break;
    case D::FT_DATE:
        if (auto *e = qobject_cast<CDateEdit *>(editor))
            fillDate(e, source, i, key, newLD);
        break;
    case D::FT_CATEGORY:
        if (auto *e = qobject_cast<CComboBox *>(editor)) {
            e->clear();
            e->addItems(choices);
            e->setEditText(source->stringValue(i, D::FT_CATEGORY, key));
        }
        break;
    case D::FT_FIXEDCATEGORY:
        if (auto *e = qobject_cast<CComboBox *>(editor)) {
            const QString value = source->stringValue(i, D::FT_FIXEDCATEGORY, key);
            e->clear();
            e->addItems(field.values);
            const int at = field.values.indexOf(value);
            // A stored value the list no longer has stays shown, with no entry current:
            // showing the first entry instead would save that entry over it.
            e->setCurrentIndex(at);
            if (at < 0)
                e->setEditText(value);
        }
        break;
    case D::FT_RATING:
        if (auto *e = qobject_cast<CRatingWidget *>(editor))
            e->setRating(source->intValue(i, D::FT_RATING, key));
        break;
    case D::FT_IMAGELIST:
        if (auto *e = qobject_cast<CImageManager *>(editor)) {
            e->clearEntries();
            for (const idNameImg &img : source->imageList(i, key)) {
                if (img.id != 0)
                    e->addEntry(img);
            }
            if (!newLD)
                e->thumbList()->setCurrentRow(0);
            e->updateButtons();
            e->setEnabled(!massEdit);
        }
        break;
    case D::FT_ICON:
        if (auto *e = qobject_cast<CImageManager *>(editor)) {
            e->clearEntries();
            const int imageId = source->intValue(i, D::FT_ICON, key);
            if (imageId != 0)
                e->addEntry(idNameImg(imageId, QString::number(imageId)));
            e->updateButtons();
            // A mass edit never writes Icons: changes made here would be dropped unseen.
            e->setEnabled(!massEdit);
        }
        break;
    case D::FT_TAGS:
        if (auto *e = qobject_cast<CCategoryManager *>(editor)) {
            e->record = cld;
            e->clearChecks();
            e->setCategories(field.values, source->intList(i, D::FT_TAGS, key), false);
            e->ready();
        }
        break;
    case D::FT_FORMULA:
        if (auto *e = qobject_cast<CFormulaWidget *>(editor)) {
            e->formula = source->formulaScript(i, key);
            const double value = cld->formulaField(i, nullptr, key).value;
            QString text;
            if (newLD) {
                text = source->formulaResultText(i, key);
                if (text.isEmpty())
                    text = numberText(value);
            }
            else {
                text = cld->formulaResultText(i, key);
                if (text.isEmpty() || readsAsNumber(text))
                    text = numberText(value);
            }
            e->lineEdit->setText(text);
        }
        break;
    case D::FT_LOCATION:
        if (auto *e = qobject_cast<CLocationWidget *>(editor)) {
            const D::sfieldLocation point = source->locationField(i, key);
            e->latitudeEdit()->setText(numberText(point.latitude));
            e->longitudeEdit()->setText(numberText(point.longitude));
            e->ready();
        }
        break;
    case D::FT_TIME:
        if (auto *e = qobject_cast<CTimeEdit *>(editor))
            e->setTime(D::sfieldTime::unpack(source->intValue(i, D::FT_TIME, key)));
        break;
    default:
        break;
    }
}

void CEntryDlg::fillDate(CDateEdit *edit, const D::slinedata *source, int index, const QString &key, bool newLD)
{
    // Packed year << 16 | month << 8 | day; -1 stands for the day the item is shown.
    const int v = source->intValue(index, D::FT_DATE, key);
    const bool today = v == -1;
    if (!newLD && source->editingDefaults)
        edit->setCurrentDateOption(true, today, translateText(QStringLiteral("Current date")));
    if (today)
        edit->setDate(QDate::currentDate(), true, true, true);
    else
        edit->setDate(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
}

void CEntryDlg::placeWindow()
{
    QWidget *window = formWindow();
    if (!window)
        return;
    keepWidgetOnScreen(window);
    const QSize size = window->size();
    QPoint at;
    if (QWidget *controller = window->parentWidget()) {
        const QRect main = controller->window()->geometry();
        at = QPoint(main.x() + (main.width() - size.width()) / 2, main.y() + (main.height() - size.height()) / 2);
    }
    else {
        const QSize desktop = primaryScreenSize();
        at = QPoint((desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2);
    }
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        at.setX(qMax(at.x(), available.left()));
        at.setY(qMax(at.y(), available.top()));
    }
    window->move(at);
}
