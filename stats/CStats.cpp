/*
 * Prepares one template data set per kind and converts the named settings between memory and the
 * document's list of strings. saveSettings joins names and data sets with three separators, and
 * loadSettings splits them in the same order; escapeText and unescapeText keep a separator inside
 * a name, key or script from being taken for a real one. Both directions work on settingsList and
 * currentSetting. The constructor loads nothing, but it fills sourceNames, from which loadSettings
 * builds the default setting.
 */
#include "CStats.h"

#include "CAppSettings.h"
#include "CInterfaceScriptDB.h"
#include "StatsLogging.h"
#include "Translation.h"

#include <QGraphicsScene>

namespace {

using D = CDataFile;

// Stored documents contain these marks, so changing one makes existing settings unreadable. All
// begin with "[", the only character escapeText looks for.
const QString kNameSeparator = QStringLiteral("[NAM]");
const QString kSetSeparator = QStringLiteral("[|]");
const QString kFieldSeparator = QStringLiteral("[,]");
const QString kEscape = QStringLiteral("[~");
// A number above 0 tells loadSettings that fields are stored by key and not by position.
const QString kVersion = QStringLiteral("1");
// Must equal the number of parts dataSetText joins, or loadSettings rejects what was saved.
const int kStoredFields = 12;
const int kTemplateWidth = 30;
const int kDefaultWidth = 15;

// Ordered by the Kind values, since the constructor uses the kind as the index.
const char *const kTemplateNames[CStats::kindCount] = {
    "Items in DB", "Total Images", "Quantity",  "In collection", "Loaned",  "Wanted",  "Total Price", "Sum. Valuation",
    "Pie Chart",   "Line Chart",   "Bar Chart", "Summation",     "Average", "Formula", "Script"};

const QString kTemplateScript = QStringLiteral("var i = 0; \nvar result = 0; \nfor (i = 0; i < db_total; i++) "
                                               "result += i; \nDB.outRes(result);");

bool isChartKind(int kind)
{
    return kind == CStats::KindPie || kind == CStats::KindLine || kind == CStats::KindBar;
}

// A stored key part of a document written before keys: the field's position.
QString keyOfPosition(const QString &part, const QList<D::sheaderdata> &header)
{
    // With a header of three fields "2" gives the key of the last one, while "3", "-1" and "abc"
    // give an empty key.
    bool ok = false;
    const int position = part.toInt(&ok);
    return ok && position >= 0 && position < header.size() ? header.at(position).key : QString();
}

} // namespace

// Data sets store their colour as an index into this table, so reordering it would recolour saved
// settings. From entry 10 on, a pair joins two different hues instead of two shades of one.
const std::array<CStats::ColorPair, 18> CStats::colorTable = {{
    {{0x22, 0x47, 0xB0}, {0x82, 0xA2, 0xFF}},
    {{0x00, 0x40, 0x00}, {0x00, 0xB4, 0x00}},
    {{0xED, 0x1C, 0x03}, {0xFD, 0x70, 0x60}},
    {{0x80, 0x80, 0x80}, {0xB4, 0xB4, 0xB4}},
    {{0xFF, 0x00, 0xFF}, {0xFF, 0x80, 0xFF}},
    {{0x9C, 0x4E, 0x4E}, {0xC8, 0x91, 0x91}},
    {{0xFF, 0x80, 0x00}, {0xFF, 0xB4, 0x64}},
    {{0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0x80}},
    {{0x40, 0x80, 0x80}, {0x50, 0xA0, 0xA0}},
    {{0x80, 0x00, 0xFF}, {0xBC, 0x79, 0xFF}},
    {{0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00}},
    {{0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}},
    {{0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}},
    {{0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}},
    {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}},
    {{0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}},
    {{0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}},
    {{0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}},
}};

CStats::CStats(CDataFile *datafile_, CAppSettings *settings_, QWidget *parent)
    : QGraphicsView(parent), settings(settings_), datafile(datafile_)
{
    scriptObject = new CInterfaceScriptDB(datafile, this);
    scene = new QGraphicsScene(this);
    setScene(scene);

    for (int kind = 0; kind < kindCount; ++kind) {
        CStatDataSet t;
        t.name = translateText(QString::fromLatin1(kTemplateNames[kind]));
        t.kind = kind;
        t.chartFlag = isChartKind(kind) ? 1 : 0;
        t.width = kTemplateWidth;
        if (kind == KindScript)
            t.script = kTemplateScript;
        // Appended in kind order, so a template's position equals its kind.
        templates.append(t);
        if (kind < counterCount)
            sourceNames.append(t.name);
    }
}

CStats::~CStats() = default;

// "[,]" becomes "[~,]", while "[x]" stays as it is. The escape mark is escaped too, "[~" becoming
// "[~~"; otherwise a text that really contains "[~" would lose its "~" when read back.
QString CStats::escapeText(const QString &text)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size() + 4);
    for (int i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        if (text.at(i) != QLatin1Char('['))
            continue;
        // Compared with the original text from this bracket on, so a "~" already added to the
        // output cannot affect the test.
        const QStringRef rest = text.midRef(i);
        if (rest.startsWith(kNameSeparator) || rest.startsWith(kSetSeparator) || rest.startsWith(kFieldSeparator)
            || rest.startsWith(kEscape))
            out.append(QLatin1Char('~'));
    }
    return out;
}

QString CStats::unescapeText(const QString &text)
{
    if (!text.contains(kEscape))
        return text;
    QString out = text;
    // Inserted brackets are not scanned again, so "[~~" gives "[~" and not "[".
    return out.replace(kEscape, QStringLiteral("["));
}

// The order is the stored format: loadSettings picks the parts by index, with the field keys at 4,
// 6 and 7. Numbers cannot contain a bracket and need no escaping.
QString CStats::dataSetText(const CStatDataSet &d)
{
    const QStringList parts{escapeText(d.name),
                            QString::number(d.kind),
                            QString::number(d.chartFlag),
                            QString::number(d.colorIndex),
                            escapeText(d.groupKey),
                            QString::number(d.width),
                            escapeText(d.sourceKey),
                            escapeText(d.quantityKey),
                            QString::number(d.outputFormat),
                            escapeText(d.script),
                            QString::number(d.style),
                            QString::number(d.sorting)};
    return parts.join(kFieldSeparator);
}

void CStats::saveSettings()
{
    if (!datafile) {
        qCDebug(ztStats) << "ERR 110100 datafile == NULL";
        return;
    }
    D::sdocdata &doc = datafile->doc;
    // Settings and version are written together: keys under an old version would be read as
    // positions.
    doc.statSettings = settingsText();
    doc.statVersion = kVersion;
}

QStringList CStats::settingsText(const QList<CStatSetting> &settings, int current)
{
    QStringList out;
    for (int i = 0; i < settings.size(); ++i) {
        const CStatSetting &s = settings.at(i);
        QString text = escapeText(s.name) + kNameSeparator;
        // The current index goes in front of the first setting, so two settings give three
        // strings, and an empty list gives none instead of a lone index.
        if (i == 0)
            out.append(QString::number(current));
        for (int j = 0; j < s.dataSets.size(); ++j) {
            if (j > 0)
                text += kSetSeparator;
            text += dataSetText(s.dataSets.at(j));
        }
        out.append(text);
    }
    return out;
}

void CStats::loadSettings()
{
    settingsList.clear();
    if (!datafile) {
        qCDebug(ztStats) << "ERR 110101 datafile == NULL";
        return;
    }
    const D::sdocdata &doc = datafile->doc;
    const bool keysStored = doc.statVersion.toInt() > 0;
    bool converted = false;
    const QStringList stored = doc.statSettings;
    for (int i = 0; i < stored.size(); ++i) {
        const QString &element = stored.at(i);
        if (i == 0) {
            // Text that is not a number gives 0; the range is checked once all settings are read.
            currentSetting = element.toInt();
            continue;
        }
        // An element without the name separator is skipped.
        const QStringList named = element.split(kNameSeparator, Qt::KeepEmptyParts);
        if (named.size() < 2)
            continue;
        CStatSetting setting;
        setting.name = unescapeText(named.at(0));
        // A setting saved without data sets yields one empty part here. It fails the field count
        // below, so the setting comes back with its name and no data sets.
        const QStringList sets = named.at(1).split(kSetSeparator, Qt::KeepEmptyParts);
        for (const QString &set : sets) {
            const QStringList p = set.split(kFieldSeparator, Qt::KeepEmptyParts);
            // A set that does not read as twelve fields ends its setting: what follows it
            // cannot be placed either.
            if (p.size() != kStoredFields)
                break;
            CStatDataSet d;
            d.name = unescapeText(p.at(0));
            d.kind = p.at(1).toInt();
            d.chartFlag = p.at(2).toInt();
            d.colorIndex = p.at(3).toInt();
            d.width = p.at(5).toInt();
            d.outputFormat = p.at(8).toInt();
            d.script = unescapeText(p.at(9));
            d.style = p.at(10).toInt();
            d.sorting = p.at(11).toInt();
            if (keysStored) {
                d.groupKey = unescapeText(p.at(4));
                d.sourceKey = unescapeText(p.at(6));
                d.quantityKey = unescapeText(p.at(7));
            } else {
                // A position holds only for the present order of the fields, so it is turned into
                // a key now and written back after the loop.
                d.groupKey = keyOfPosition(p.at(4), doc.docHeader);
                d.sourceKey = keyOfPosition(p.at(6), doc.docHeader);
                d.quantityKey = keyOfPosition(p.at(7), doc.docHeader);
                converted = true;
            }
            setting.dataSets.append(d);
        }
        settingsList.append(setting);
    }

    // The current setting always exists, also in what a conversion writes back.
    if (currentSetting < 0 || currentSetting >= settingsList.size())
        currentSetting = 0;
    // Reached with an empty document and also when no stored element could be used.
    if (settingsList.isEmpty()) {
        CStatSetting setting;
        for (int kind = 0; kind < sourceNames.size(); ++kind) {
            CStatDataSet d;
            d.name = sourceNames.at(kind);
            d.kind = kind;
            d.width = kDefaultWidth;
            setting.dataSets.append(d);
        }
        setting.name = translateText(QStringLiteral("Default"));
        currentSetting = 0;
        settingsList.append(setting);
        saveSettings();
    } else if (converted) {
        saveSettings();
    }
}

// The index is taken unchecked: the new setting becomes the current one only if it equals the
// list's size before the call. Nothing is written to the document here.
void CStats::addSetting(const QString &name, int index)
{
    currentSetting = index;
    CStatSetting setting;
    setting.name = name;
    settingsList.append(setting);
}

void CStats::clearScene()
{
    if (scene)
        scene->clear();
}

// The result is always above 0, also without settings or with a scale of 0 or less.
double CStats::interfaceScale() const
{
    return settings && settings->uiScale > 0 ? settings->uiScale : 1.0;
}
