/*
 * Builds a document with fields spread over two forms, opens the entry form on it and reads back
 * what its editors show. PagesFixture prepares the document, its settings and one record; a Form
 * is then made from that fixture and builds the pages at once, so changes to the header or the
 * settings belong before it. Form finds a field's widgets by header position, and shown() turns an
 * editor into text that a test can compare.
 */
#pragma once

#include "CComboBox.h"
#include "CDateEdit.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFormulaWidget.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CTextEdit.h"
#include "CTimeEdit.h"
#include "DocumentEnv.h"

#include <QIcon>
#include <QLineEdit>

#include <memory>

// Two forms with one field of every type spread over both, a field on no page, a field on the
// page after the forms ("Web search"), and Image Lists at header positions 2 and 5.
struct PagesFixture
{
    using D = CDataFile;

    // The order gives the header positions, and the Image Lists have to stay at 2 and 5. A new
    // entry needs its type at the same place in the constructor's array.
    enum Field {
        title,
        number,
        mainImages,
        integer,
        date,
        otherImages,
        text,
        category,
        fixedCategory,
        none5,
        tags,
        rating,
        icon,
        type12,
        authors,
        formula,
        location,
        time,
        idField,
        noPage,
        webPageField,
        fieldCount
    };

    DocumentEnv env;
    // Refers into env, so env must stay declared before it.
    D &doc = env.doc;
    D::slinedata *record = nullptr;

    // mainImagesType puts another type at header position 2 while the other 20 fields stay as they
    // are.
    explicit PagesFixture(double uiScale = 1.0, int mainImagesType = D::FT_IMAGELIST)
    {
        env.settings.uiScale = uiScale;
        const int types[fieldCount] = {D::FT_STRING,   D::FT_NUMBER,   D::FT_IMAGELIST, D::FT_INTEGER, D::FT_DATE,
                                       D::FT_IMAGELIST, D::FT_TEXT,    D::FT_CATEGORY,  D::FT_FIXEDCATEGORY,
                                       D::FT_NONE5,    D::FT_TAGS,     D::FT_RATING,    D::FT_ICON,    D::FT_12,
                                       D::FT_AUTHORS,  D::FT_FORMULA,  D::FT_LOCATION,  D::FT_TIME,    D::FT_STRING,
                                       D::FT_STRING,   D::FT_STRING};
        doc.doc.forms = {D::sForm{QStringLiteral("Stamp"), QIcon()}, D::sForm{QStringLiteral("Notes"), QIcon()}};
        for (int i = 0; i < fieldCount; ++i) {
            D::sheaderdata h;
            h.type = types[i];
            h.key = QStringLiteral("f%1").arg(i);
            h.caption = QStringLiteral("Field %1").arg(i);
            // Alternating forms, one row of 4 units (32 pixels) each.
            h.page = 1 + i % 2;
            // Each position packs the row above the low byte and the column into it. Field 3 goes
            // to page 2 at row 12, so its title position is (12 << 8) | 1 = 3073. The title starts
            // at column 1 and is 10 wide, which ends before the editor at column 12.
            h.titlePos = ((i * 4) << 8) | 1;
            h.titleSize = (2 << 8) | 10;
            h.editPos = ((i * 4) << 8) | 12;
            h.editSize = (3 << 8) | 30;
            doc.doc.docHeader.append(h);
        }
        // The exceptions to the loop's regular pattern are set before initRecordFields(), so that
        // the records are made for the final types.
        doc.doc.docHeader[mainImages].type = mainImagesType;
        doc.doc.docHeader[title].key = QStringLiteral("title");
        doc.doc.docHeader[title].titlePos = (5 << 8) | 2;
        doc.doc.docHeader[idField].key = QStringLiteral("id");
        doc.doc.docHeader[noPage].page = 0;
        // The forms are pages 1 and 2, so with two forms this is page 3.
        doc.doc.docHeader[webPageField].page = doc.doc.forms.size() + 1;
        doc.doc.docHeader[fixedCategory].values = QStringList{"red", "green", "blue"};
        doc.doc.docHeader[category].values = QStringList{"Mint", "used"};
        doc.doc.docHeader[tags].values = QStringList{"rare", "common"};
        doc.initRecordFields(doc.doc.templateRecord);
        record = addRecord();
        doc.updateDocumentState();
    }

    // The document keeps the record in its list and the caller gets a plain pointer to it. The
    // state is not refreshed here; the constructor does that after its own call.
    D::slinedata *addRecord()
    {
        auto *r = new D::slinedata;
        doc.initRecordFields(r);
        doc.doc.records.append(r);
        return r;
    }

    QString key(int field) const { return doc.doc.headerKey(field); }
};

// The form in its window, pages built.
struct Form
{
    std::unique_ptr<CEntryDlgWin> win;
    // Points at the body of win and is initialised from it, so it must stay declared after win.
    CEntryDlg *form = nullptr;

    explicit Form(PagesFixture &f, bool defaultValues = false)
        : win(new CEntryDlgWin(nullptr, &f.env.store, &f.env.settings, defaultValues))
        , form(win->body)
    {
        form->buildPages(&f.doc, true);
    }

    // Matches by header position, not by place in the list, and returns null for a field that has
    // no entry.
    QWidget *editor(int field) const
    {
        for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets)
            if (e.headerIndex == field)
                return e.editor();
        return nullptr;
    }
    QWidget *caption(int field) const
    {
        for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets)
            if (e.headerIndex == field)
                return e.caption();
        return nullptr;
    }
};

// What an editor shows, in one text per kind of editor.
inline QString shown(QWidget *editor)
{
    // The casts are tried from the top and the first match wins, so a class must come before a
    // class it derives from. A null editor fails them all and ends at the question mark.
    if (auto *c = qobject_cast<CComboBox *>(editor)) {
        // A list without free typing also reports its index: the text green at index 1 reads
        // "green@1", while an editable one gives the text alone.
        const bool fixed = c->textField()->isReadOnly();
        return c->currentText() + (fixed ? QStringLiteral("@%1").arg(c->currentIndex()) : QString());
    }
    if (auto *d = qobject_cast<CDateEdit *>(editor)) {
        // An invalid date gives an empty text, so what remains is just the state of the option, if
        // that is shown.
        QString s = d->date().toString(Qt::ISODate);
        if (d->currentDateShown())
            s += d->currentDateChecked() ? " option on" : " option off";
        return s;
    }
    if (auto *t = qobject_cast<CTimeEdit *>(editor))
        return t->time().toString("HH:mm:ss");
    if (auto *l = qobject_cast<QLineEdit *>(editor))
        return l->text();
    // Joins the displayed result and the formula behind it, so one comparison covers both.
    if (auto *f = qobject_cast<CFormulaWidget *>(editor))
        return f->lineEdit->text() + " | " + f->formula;
    if (auto *r = qobject_cast<CRatingWidget *>(editor))
        return QString::number(r->rating());
    if (auto *x = qobject_cast<CTextEdit *>(editor))
        return x->toPlainText();
    if (auto *loc = qobject_cast<CLocationWidget *>(editor))
        return loc->latitudeEdit()->text() + "," + loc->longitudeEdit()->text();
    return QStringLiteral("?");
}
