/*
 * Counts how many records hold each value of the document's Category, Fixed Category and Tags
 * fields, shows the counts as a checkbox tree and turns the ticks into the document's filter.
 * updateList() fills the tree and restores the ticks from the document; OnExit() reads the tree
 * back into the field headers and the document's categorySelectionOn. The two meet in Qt::UserRole
 * of column 0, which holds the field's index on a top-level item and the value to store on a
 * child, so both must change together. Until OnExit() runs, a tick exists only in the tree.
 */
#include "CTagsDlg.h"

#include "AweasomeTreeWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CheckboxTreeWidgetItem.h"
#include "DialogHooks.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QHash>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QSet>

Q_LOGGING_CATEGORY(lcTagsDialog, "zt.views.tagsdialog")

const QString CTagsDlg::uncategorizedMarker = QStringLiteral("Uncategorized");

namespace {

using D = CDataFile;

constexpr int kTreeRole = 17;

// A value some record has, the text its child shows before the count, and that count.
struct Candidate
{
    QString value; // what a choice stores: the value, or the marker for "no value"
    QString label;
    int count = 0;
};

// The candidates of one field with their counts, in the order the tree lists them. Every
// record is looked at once; the counts are kept by value (or position) in a hash.
QVector<Candidate> fieldCandidates(const CDataFile *document, int field)
{
    const D::sheaderdata &h = document->doc.docHeader.at(field);
    const QList<D::slinedata *> &records = document->doc.records;
    const QString uncategorized = translateText(CTagsDlg::uncategorizedMarker);
    QVector<Candidate> candidates;
    int emptyCount = 0;

    // Records hold a Tags field as positions in the header's value list and the other types as
    // text, so each kind is counted under its own key.
    if (h.type == D::FT_TAGS) {
        QHash<int, int> byPosition;
        for (const D::slinedata *r : records) {
            if (!r)
                continue;
            const QList<int> positions = r->intList(field, D::FT_TAGS, h.key);
            if (positions.isEmpty()) {
                ++emptyCount;
                continue;
            }
            // A record holding a position twice is still one record.
            const QSet<int> distinct(positions.begin(), positions.end());
            for (int p : distinct)
                ++byPosition[p];
        }
        // The value list drives the output, so the order is the header's and a position outside
        // the list gets no candidate. With values a, b, c and two records holding {0, 2} and {2},
        // the counts are a 1, b 0, c 2.
        for (int p = 0; p < h.values.size(); ++p)
            candidates.append({h.values.at(p), h.values.at(p), byPosition.value(p)});
    } else {
        QHash<QString, int> byValue;
        for (const D::slinedata *r : records) {
            if (!r)
                continue;
            const QString text = r->stringValue(field, h.type, h.key);
            if (text.isEmpty())
                ++emptyCount;
            else
                ++byValue[text];
        }
        QStringList values = h.values;
        if (h.type == D::FT_CATEGORY) {
            // A category also lists what items hold outside its value list.
            for (auto it = byValue.cbegin(); it != byValue.cend(); ++it)
                values.append(it.key());
            // A QHash hands out its keys in no fixed order, so the merged list is sorted to look
            // the same each time. List values B, A and held values A, c merge to B, A, A, c and
            // end as A, B, c; capitals come before small letters.
            values.sort(Qt::CaseSensitive);
            values.removeDuplicates();
        }
        for (const QString &v : qAsConst(values))
            candidates.append({v, v, byValue.value(v)});
    }
    // Added after the sort so that it stays last. The choice stores the untranslated marker, so it
    // still matches after a change of language; only the label is translated.
    candidates.append({CTagsDlg::uncategorizedMarker, uncategorized, emptyCount});
    return candidates;
}

} // namespace

CTagsDlg::CTagsDlg(CDataFile *document_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent), document(document_), settings(settings_)
{
    resize(400, 500);
    const QString prefix = QStringLiteral("CTagsDlg");

    tree = new AweasomeTreeWidget(settings, prefix, this);
    tree->setGeometry(10, 10, 380, 455);
    tree->setColumnCount(1);
    tree->header()->hide();

    clearButton = new QPushButton(translateText(QStringLiteral("Clear")), this);
    clearButton->setGeometry(10, 470, 185, 20);
    doneButton = new QPushButton(translateText(QStringLiteral("Done")), this);
    doneButton->setGeometry(205, 470, 185, 20);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(tree, kTreeRole);
        style->applyStyleSheet(clearButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(doneButton, CAppStyle::plainButtonRole);
        // The role's sheet replaced the one the tree built with its scroll bars.
        applyItemViewScrollStyle(tree, settings, prefix);
    }

    // The slot names do not follow the captions: "Clear" runs OnAll(), which unticks, and "Done"
    // runs OnNone(), which stores the choice and closes.
    connect(clearButton, &QPushButton::clicked, this, &CTagsDlg::OnAll);
    connect(doneButton, &QPushButton::clicked, this, &CTagsDlg::OnNone);

    updateList();
}

void CTagsDlg::updateList()
{
    qCDebug(lcTagsDialog) << "void CTagsDlg::updateList()";
    // Clearing first lets the list be rebuilt at any time. Ticks not yet written by OnExit() are
    // lost then, because the new ones come from the document.
    tree->clear();
    if (!document)
        return;
    const QList<D::sheaderdata> &header = document->doc.docHeader;
    for (int field = 0; field < header.size(); ++field) {
        const D::sheaderdata &h = header.at(field);
        if (h.type != D::FT_CATEGORY && h.type != D::FT_FIXEDCATEGORY && h.type != D::FT_TAGS)
            continue;

        auto *top = new CheckboxTreeWidgetItem(tree, {h.caption});
        // The index leads OnExit() back to the field; it holds only while the order of the
        // header's fields is unchanged.
        top->setData(0, Qt::UserRole, field);
        top->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        top->setCheckedUnlocked(false);

        for (const Candidate &c : fieldCandidates(document, field)) {
            if (c.count == 0)
                continue;
            auto *child = new CheckboxTreeWidgetItem(nullptr, {c.label + QStringLiteral(" (") + QString::number(c.count)
                                                               + QLatin1Char(')')});
            child->setData(0, Qt::UserRole, c.value);
            child->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            top->addChild(child);
            // A stored choice that no record holds now has no child to tick, so the next OnExit()
            // leaves it out of selectedValues.
            child->setCheckedUnlocked(h.inSelection && h.selectedValues.contains(c.value));
            // Testing inside the loop is enough, since a mix of ticked and unticked children stays
            // a mix as more are added. One ticked child alone makes the parent Checked; an
            // unticked second one makes it PartiallyChecked and opens it.
            if (top->checkState(0) == Qt::PartiallyChecked)
                top->setExpanded(true);
        }
    }
}

void CTagsDlg::OnExit()
{
    if (document) {
        D::sdocdata &doc = document->doc;
        // Off until some field proves to be restricted; a single partly ticked field turns it on
        // for the document.
        doc.categorySelectionOn = false;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *top = tree->topLevelItem(i);
            bool ok = false;
            const int field = top->data(0, Qt::UserRole).toInt(&ok);
            if (!ok || field < 0 || field >= doc.docHeader.size())
                continue;
            D::sheaderdata &h = doc.docHeader[field];
            h.selectedValues.clear();
            // Every value ticked restricts as little as none: only a strict part filters.
            if (top->checkState(0) != Qt::PartiallyChecked) {
                h.inSelection = 0;
                continue;
            }
            doc.categorySelectionOn = true;
            h.inSelection = 1;
            for (int c = 0; c < top->childCount(); ++c) {
                const QTreeWidgetItem *child = top->child(c);
                // With A and B listed and only A ticked, selectedValues becomes A alone. With both
                // ticked the branch above has already left it empty.
                if (child->checkState(0) == Qt::Checked)
                    h.selectedValues.append(child->data(0, Qt::UserRole).toString());
            }
        }
    }
    if (QWidget *w = parentWidget())
        w->close();
}

void CTagsDlg::OnAll()
{
    // Only the parents are unticked here: Qt hands the check state of an ItemIsAutoTristate item
    // down to its children. The document keeps its old filter until "Done".
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (auto *top = dynamic_cast<CheckboxTreeWidgetItem *>(tree->topLevelItem(i)))
            top->setCheckedUnlocked(false);
    }
}

void CTagsDlg::OnNone()
{
    OnExit();
}

void CTagsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&painter, this, 0, false);
}

void CTagsDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
