#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStats.h"
#include "FieldNodes.h"

#include <QStringList>

// A collection described in a few lines and a shown statistics view over it.
//
// A field is "key:type" with the type's code, optionally followed by ":v1|v2|..." (its preset
// values) and "!c" (the currency flag). A record is its values in field order joined by ";":
// Number and Formula as numbers ("nan" allowed), Integer, Category and Fixed Category as
// written, Tags as positions "0,2", an Image List as its number of pictures, a Time as "h:m:s"
// or "#" followed by the packed value.
struct StatsFixture
{
    using D = CDataFile;

    CAppSettings settings;
    D doc{nullptr, &settings};
    CStats view{&doc, &settings};

    StatsFixture()
    {
        settings.uiScale = 1.0;
        doc.doc.dateFormat.currencySymbol = QStringLiteral("\u20ac");
        doc.doc.dateFormat.currencyPosition = 2;
        doc.doc.dateFormat.numberMode = 1;
        view.resize(400, 300);
        view.show();
    }

    void addFields(const QStringList &fields)
    {
        for (const QString &spec : fields) {
            QString text = spec;
            D::sheaderdata h;
            if (text.endsWith(QLatin1String("!c"))) {
                h.flags |= D::sheaderdata::FLAG_CURRENCY;
                text.chop(2);
            }
            const QStringList parts = text.split(QLatin1Char(':'));
            h.key = parts.value(0);
            h.caption = h.key;
            h.type = parts.value(1).toInt();
            if (parts.size() > 2)
                h.values = parts.at(2).split(QLatin1Char('|'));
            doc.doc.docHeader.append(h);
        }
        doc.updateDocumentState();
    }

    void addRecord(const QString &values)
    {
        auto *r = new D::slinedata;
        doc.initRecordFields(r);
        const QStringList v = values.split(QLatin1Char(';'));
        for (int p = 0; p < doc.doc.docHeader.size() && p < v.size(); ++p)
            setValue(r, p, v.at(p));
        doc.doc.records.append(r);
    }

    void addRecords(const QStringList &records)
    {
        for (const QString &r : records)
            addRecord(r);
        doc.updateDocumentState();
    }

    void setValue(D::slinedata *r, int p, const QString &v)
    {
        const int type = doc.doc.docHeader.at(p).type;
        switch (type) {
        case D::FT_NUMBER:
            r->setNumberValue(p, v == QLatin1String("nan") ? qQNaN() : v.toDouble());
            break;
        case D::FT_INTEGER:
            r->setIntValue(p, v.toInt(), type);
            break;
        case D::FT_STRING:
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY:
            r->setStringValue(p, v, type);
            break;
        case D::FT_TAGS: {
            QList<int> tags;
            for (const QString &t : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                tags.append(t.toInt());
            r->setTags(p, tags);
            break;
        }
        case D::FT_IMAGELIST:
            for (int i = 0; i < v.toInt(); ++i)
                r->appendImage(p, idNameImg(i, QStringLiteral("img%1.jpg").arg(i)));
            break;
        case D::FT_FORMULA:
            r->findFieldAs<D::sfieldFormula>(p, type)->value = v == QLatin1String("nan") ? qQNaN() : v.toDouble();
            break;
        case D::FT_TIME:
            if (v.startsWith(QLatin1Char('#'))) {
                r->setTimeValue(p, v.mid(1).toInt());
            } else {
                const QStringList hms = v.split(QLatin1Char(':'));
                r->setTimeValue(p, D::sfieldTime::pack(hms.value(0).toInt(), hms.value(1).toInt(), hms.value(2).toInt()));
            }
            break;
        default:
            break;
        }
    }

    // One stored data set.
    static QString set(const QString &name, int kind, const QString &group = QString(),
                       const QString &source = QString(), const QString &quantity = QString(), int format = 0,
                       const QString &script = QString(), int sorting = 0)
    {
        CStatDataSet d;
        d.name = name;
        d.kind = kind;
        d.chartFlag = kind >= CStats::KindPie && kind <= CStats::KindBar ? 1 : 0;
        d.groupKey = group;
        d.width = 30;
        d.sourceKey = source;
        d.quantityKey = quantity;
        d.outputFormat = format;
        d.script = script;
        d.sorting = sorting;
        return CStats::dataSetText(d);
    }

    // Stores one current setting of these data sets and reads it into the view.
    void useSets(const QStringList &sets)
    {
        doc.doc.statVersion = QStringLiteral("1");
        doc.doc.statSettings = QStringList{QStringLiteral("0"), QStringLiteral("Test[NAM]") + sets.join(QStringLiteral("[|]"))};
        view.loadSettings();
    }

    // The rows as text: "value text@bar" for a value row, "group=value;..." for a chart.
    QStringList rendered() const
    {
        QStringList out;
        for (const CStatResult &row : view.rows) {
            if (row.chartFlag == 0) {
                out.append(row.text + QLatin1Char('@') + QString::number(row.value, 'f', 2));
                continue;
            }
            QStringList groups;
            for (const CStatEntry &e : row.entries)
                groups.append(e.name + QLatin1Char('=') + QString::number(e.value, 'g', 10));
            out.append(groups.join(QLatin1Char(';')));
        }
        return out;
    }
};
