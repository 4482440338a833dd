#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"

#include <QList>
#include <QStringList>

#include <memory>

// A small collection for the Tags editors: field 0 a title, field 1 "Colours" and field 2
// "Marks", both Tags fields. Records hold position lists into "Colours"; the template record
// holds its own. "Marks" is there so that a change of one Tags field can be seen to leave the
// other alone.
class TagsCollection
{
public:
    using D = CDataFile;
    static constexpr int colours = 1;
    static constexpr int marks = 2;

    TagsCollection(const QStringList &colourValues, const QList<QList<int>> &recordColours,
                   const QList<int> &templateColours = {})
        : settings(std::make_unique<CAppSettings>())
        , storage(std::make_unique<CStorage>(nullptr, CStorage::sImageSettings()))
        , document(std::make_unique<D>(storage.get(), settings.get(), false))
    {
        D::sheaderdata title;
        title.type = D::FT_STRING;
        title.key = QStringLiteral("title");
        title.caption = QStringLiteral("Title");
        D::sheaderdata colour;
        colour.type = D::FT_TAGS;
        colour.key = QStringLiteral("colours");
        colour.caption = QStringLiteral("Colours");
        colour.values = colourValues;
        D::sheaderdata mark;
        mark.type = D::FT_TAGS;
        mark.key = QStringLiteral("marks");
        mark.caption = QStringLiteral("Marks");
        mark.values = QStringList{QStringLiteral("mint"), QStringLiteral("used")};
        document->doc.docHeader = {title, colour, mark};
        if (D::slinedata *t = document->doc.templateRecord) {
            document->initRecordFields(t);
            t->setTags(colours, templateColours);
            t->setTags(marks, {1});
        }
        for (int i = 0; i < recordColours.size(); ++i) {
            auto *r = new D::slinedata;
            document->initRecordFields(r);
            r->setStringValue(0, QStringLiteral("item %1").arg(i), D::FT_STRING);
            r->setTags(colours, recordColours.at(i));
            r->setTags(marks, {0, 1});
            document->doc.records.append(r);
        }
        document->updateDocumentState();
    }

    D *doc() const { return document.get(); }
    QStringList values(int field = colours) const { return document->doc.docHeader.at(field).values; }
    QList<QList<int>> recordTags(int field = colours) const
    {
        QList<QList<int>> lists;
        for (const D::slinedata *r : document->doc.records)
            lists.append(r->intList(field));
        return lists;
    }
    QList<int> templateTags(int field = colours) const { return document->doc.templateRecord->intList(field); }

    // Declared in the order they depend on each other, so they go in the reverse one.
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<D> document;
};

// A record outside the document, like a mass edit's combined record; freed with its nodes.
struct LooseRecord
{
    explicit LooseRecord(CDataFile *d)
        : document(d)
    {
        d->initRecordFields(&rec);
    }
    ~LooseRecord() { document->deleteRecordFields(&rec); }
    LooseRecord(const LooseRecord &) = delete;
    LooseRecord &operator=(const LooseRecord &) = delete;

    CDataFile *document;
    CDataFile::slinedata rec;
};

Q_DECLARE_METATYPE(QList<QList<int>>)
