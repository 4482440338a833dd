#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CItemPreview.h"
#include "CStorage.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>

// One collection with a field of every type and one item, and the preview panel over it.
// The item's images lie in `imageFolder` below the collection's folder and their thumbnails
// in `imageFolder` + " cache", so a test can give both names a URL has to encode.
struct ItemPageFixture
{
    using D = CDataFile;

    // Field keys in structure order; the caption of each is its key with a capital.
    static QList<QPair<QString, int>> fields()
    {
        return {{"number", D::FT_NUMBER},   {"integer", D::FT_INTEGER}, {"date", D::FT_DATE},
                {"string", D::FT_STRING},   {"text", D::FT_TEXT},       {"none5", D::FT_NONE5},
                {"images", D::FT_IMAGELIST}, {"category", D::FT_CATEGORY}, {"fixed", D::FT_FIXEDCATEGORY},
                {"tags", D::FT_TAGS},       {"rating", D::FT_RATING},   {"icon", D::FT_ICON},
                {"t12", D::FT_12},          {"authors", D::FT_AUTHORS}, {"formula", D::FT_FORMULA},
                {"location", D::FT_LOCATION}, {"time", D::FT_TIME}};
    }

    QTemporaryDir dir;
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    CDataFile doc{&store, &settings};
    CItemPreview preview{&doc, &settings};
    D::slinedata *item = nullptr;

    explicit ItemPageFixture(const QString &imageFolder = QStringLiteral("coll"))
    {
        store.imageSettings.setImagesPath(folder() + imageFolder + "/");
        store.imageSettings.setCachePath(folder() + imageFolder + " cache/");
        QDir().mkpath(folder() + imageFolder);
        QDir().mkpath(folder() + imageFolder + " cache");
        doc.setCurrentFolder(dir.path());
        doc.setCurrentFileName(QStringLiteral("coll.znt"));
        for (const auto &f : fields()) {
            D::sheaderdata h;
            h.type = f.second;
            h.key = f.first;
            h.caption = f.first.left(1).toUpper() + f.first.mid(1);
            if (f.second == D::FT_TAGS)
                h.values = QStringList{"red", "green", "blue"};
            doc.doc.docHeader.append(h);
        }
        item = new D::slinedata;
        doc.initRecordFields(item);
        doc.doc.records.append(item);
        doc.updateDocumentState();
    }

    QString folder() const { return dir.path() + "/"; }
    int at(const QString &key) const { return doc.headerIndexByKey(key); }

    // A layout entry of the field, caption and value shown, Arial 12 in black.
    static D::layoutItem entry(const QString &key, int area)
    {
        D::layoutItem e;
        e.area = area;
        e.key = key;
        e.titleColor = Qt::black;
        e.valueColor = Qt::black;
        e.titleFont = QFont(QStringLiteral("Arial"), 12);
        e.valueFont = QFont(QStringLiteral("Arial"), 12);
        e.titleVisible = true;
        e.valueVisible = true;
        e.namePosition = QStringLiteral("none");
        e.alignment = QStringLiteral("left");
        e.imageNamePosition = QStringLiteral("bottom");
        return e;
    }

    // Every field in an area of its own turn, so every area holds entries.
    static D::layoutType everyFieldLayout(const QString &templateName = QStringLiteral("default"))
    {
        D::layoutType l;
        l.name = QStringLiteral("Default");
        l.templateName = templateName;
        const auto all = fields();
        for (int i = 0; i < all.size(); ++i)
            l.fields.append(entry(all.at(i).first, i % 6));
        return l;
    }

    // Stores a picture as image `id` of the collection; no thumbnail is made for it.
    idNameImg addPicture(int id, const QString &name)
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(store.imageFilePath(id), "JPG");
        return idNameImg{id, name};
    }

    // The item rendered through `layout` as the preview shows it, or as a report asks.
    QString render(const D::layoutType &layout, bool highlight = false, bool fullHeight = false)
    {
        preview.OnTemplateChange(&layout);
        QString html;
        preview.genItemHTML(html, &doc, item, false, false, highlight, fullHeight);
        return html;
    }

    // Turns the search on for `word`, as the search box leaves the document.
    void search(const QString &word)
    {
        D::sFormulaElement c;
        c.value = word;
        c.setValue(word);
        doc.searchFilter.conditions = {c};
        doc.filterId = 1;
    }

    // Writes a template file into the per-user template folder.
    QString writeTemplate(const QString &name, const QByteArray &content)
    {
        const QString templates = CItemPreview::templateFolder(&settings);
        QDir().mkpath(QFileInfo(templates + name).absolutePath());
        QFile f(templates + name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return templates + name;
    }
};
