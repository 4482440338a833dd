/*
 * Builds an in-memory CDataFile whose header holds 17 fields in the order of the enum, so an enum
 * value is also a header position. The constructor fills the header first, then has the document
 * shape the template and one new record, fills that record and finally refreshes the document's
 * state. fill() looks up each field's key through the header, so it needs the finished document.
 * Tests can call it again with another n, on the same record or on one of their own.
 */
#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"

#include <QStringList>

#include <memory>

// A collection with one field of every type, the value-less type 5 in the middle so that a
// slot missed there shifts every later field, and one record with a value in each field.
class EntryFormFixture
{
public:
    using D = CDataFile;

    // Header positions of the fields the tests address by name.
    enum Field {
        number,
        integer,
        date,
        string,
        text,
        images,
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
        fieldCount
    };

    EntryFormFixture()
        : settings(std::make_unique<CAppSettings>())
        , storage(std::make_unique<CStorage>(nullptr, CStorage::sImageSettings()))
        , document(std::make_unique<D>(storage.get(), settings.get(), false))
    {
        // Runs in step with the enum: entry i is the type of field i. A field added to the enum
        // needs its type at the same place here, since a missing last entry would silently become
        // 0.
        const int types[fieldCount] = {D::FT_NUMBER,   D::FT_INTEGER,  D::FT_DATE,          D::FT_STRING,
                                       D::FT_TEXT,     D::FT_IMAGELIST, D::FT_CATEGORY,     D::FT_FIXEDCATEGORY,
                                       D::FT_NONE5,    D::FT_TAGS,     D::FT_RATING,        D::FT_ICON,
                                       D::FT_12,       D::FT_AUTHORS,  D::FT_FORMULA,       D::FT_LOCATION,
                                       D::FT_TIME};
        for (int i = 0; i < fieldCount; ++i) {
            D::sheaderdata h;
            h.type = types[i];
            h.key = QStringLiteral("f%1").arg(i);
            h.caption = QStringLiteral("Field %1").arg(i);
            // Three names, so that the tag indexes 0, 1 and 2 written by fill() lie within the
            // list.
            if (h.type == D::FT_TAGS)
                h.values = QStringList{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
            document->doc.docHeader.append(h);
        }
        // The template is shaped by the same header as the record below, so this has to wait until
        // the loop has appended the last field. A document without a template skips the step.
        if (D::slinedata *t = document->doc.templateRecord)
            document->initRecordFields(t);
        record = new D::slinedata;
        document->initRecordFields(record);
        fill(record, 1);
        // A fixed time in UTC gives the same value on a machine in another time zone.
        record->dateTime = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        document->doc.records.append(record);
        document->updateDocumentState();
    }

    // Distinct values for every field, derived from `n`.
    void fill(D::slinedata *r, int n) const
    {
        r->setNumberValue(number, 1.25 * n, key(number));
        r->setIntValue(integer, 7 * n, D::FT_INTEGER, key(integer));
        // Year, month and day are packed into one integer, 16 and 8 bits apart. For n = 1 this is
        // 2001 << 16 | 2 << 8 | 3, the third of February 2001.
        r->setDateValue(date, (2000 + n) << 16 | 2 << 8 | 3, key(date));
        r->setStringValue(string, QStringLiteral("Sévres %1").arg(n), D::FT_STRING, key(string));
        // The same field gets a second text, in lower case and without the accent, so a test can
        // tell which of the two it was given.
        r->setSearchText(string, QStringLiteral("sevres %1").arg(n), D::FT_STRING, key(string));
        r->setStringValue(text, QStringLiteral("notes %1").arg(n), D::FT_TEXT, key(text));
        r->setImageList(images, {idNameImg(10 * n, QStringLiteral("front %1").arg(n))}, key(images));
        r->setCategoryValue(category, QStringLiteral("cat %1").arg(n), key(category));
        r->setFixedCategoryValue(fixedCategory, QStringLiteral("fixed %1").arg(n), key(fixedCategory));
        // n = 1 picks red and blue, which leaves a gap in the middle of the list; another n picks
        // green alone.
        r->setTags(tags, n == 1 ? QList<int>{0, 2} : QList<int>{1}, key(tags));
        r->setRatingValue(rating, 1 + n, key(rating));
        D::sfieldIcon ic(3 * n, 11 * n, {}, key(icon));
        r->setIconField(icon, ic, key(icon));
        r->setIntValue(type12, 5 * n, D::FT_12, key(type12));
        r->setAuthors(authors, {QStringLiteral("Ann %1").arg(n), QStringLiteral("Bo")}, key(authors));
        r->setFormulaField(formula, D::sfieldFormula(2.5 * n, QStringLiteral("r%1").arg(n), QStringLiteral("t"),
                                                      QStringLiteral("f_f0 * %1").arg(n), n, QStringLiteral("aux"),
                                                      key(formula)),
                           key(formula));
        r->setLocation(location, 48.1234567 + n, 11.7654321 - n, key(location));
        // The hour is 10 + n, so n may go up to 13 before it leaves the day.
        r->setTimeValue(time, D::sfieldTime::pack(10 + n, 20, 30), key(time));
    }

    QString key(int field) const { return document->doc.headerKey(field); }

    // Declared in the order they depend on each other, so they go in the reverse one.
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<D> document;
    D::slinedata *record = nullptr; // the document's
};
