/*
 * Builds the ready-made field definitions that the field dialog offers. A static table describes
 * each preset in plain values, and loadPresets turns its rows into sheaderdata entries, calling a
 * row's value function only when it has one. The table order becomes the order of presets, so
 * moving a row moves the preset.
 */
#include "CTEFieldDlg.h"

#include "PresetValueLists.h"

namespace {

// The field dialog offers more years and one status more than the built-in stamp structure.
constexpr int kFirstPresetYear = 1840;
constexpr int kLastPresetYear = 2019;

// Puts "Sold" after the shared statuses, which makes it the last choice in the list.
QStringList presetStatuses()
{
    return PresetValueLists::stampStatuses() << QStringLiteral("Sold");
}

struct PresetRow
{
    const char *label;
    const char *caption;
    const char *key;
    int type;
    // Null for a preset without ready-made choices. Otherwise it is called while the row is being
    // copied, so the table itself holds no lists.
    QStringList (*values)();
    bool currency;
};

// The table's function pointer takes no arguments, so this binds the year range for it.
QStringList presetYears()
{
    return PresetValueLists::years(kFirstPresetYear, kLastPresetYear);
}

} // namespace

// Appends to presets without emptying it first, so it should run once per dialog; a second run
// would list each preset twice.
void CTEFieldDlg::loadPresets()
{
    using namespace PresetValueLists;
    using F = CDataFile;
    // Table order is list order; the value lists keep their own order, nothing sorts them.
    static const PresetRow rows[] = {
        {"Catalogue", "Catalogue", "cat", F::FT_CATEGORY, stampCatalogues, false},
        {"Perforations", "Perforations", "perfs", F::FT_CATEGORY, nullptr, false},
        {"Denomination", "Denomination", "denom", F::FT_STRING, nullptr, false},
        {"Material", "Material", "media", F::FT_CATEGORY, stampMaterials, false},
        {"Shape", "Shape", "shape", F::FT_CATEGORY, stampShapes, false},
        {"Location", "Location", "loct", F::FT_CATEGORY, nullptr, false},
        {"Watermark", "Watermark", "wtm", F::FT_CATEGORY, watermarkStates, false},
        {"Category", "Category", "categ", F::FT_CATEGORY, stampThemes, false},
        {"Condition", "Condition", "condition", F::FT_CATEGORY, stampConditions, false},
        {"Color", "Color", "color", F::FT_CATEGORY, colours, false},
        {"Qty Iss.", "Qty Iss.", "qtyi", F::FT_INTEGER, nullptr, false},
        {"Series", "Series", "series", F::FT_CATEGORY, nullptr, false},
        {"Country", "Country", "country", F::FT_CATEGORY, countries, false},
        {"Production date", "Date", "date", F::FT_CATEGORY, presetYears, false},
        {"Code", "Code", "id", F::FT_STRING, nullptr, false},
        {"Status", "Status", "stat", F::FT_FIXEDCATEGORY, presetStatuses, false},
        {"Quantity", "Quantity", "quantity", F::FT_INTEGER, nullptr, false},
        {"Price", "Price", "price", F::FT_NUMBER, nullptr, true},
        {"Est.Value", "Est.Value", "value", F::FT_NUMBER, nullptr, true},
        {"My Rating", "My Rating", "myrating", F::FT_RATING, nullptr, false},
        {"Time", "Time", "time", F::FT_TIME, nullptr, false},
        {"Geo Location", "Geo Location", "gloc", F::FT_LOCATION, nullptr, false},
        {"Formula", "Formula", "formula", F::FT_FORMULA, nullptr, false},
        {"Notes", "Notes", "notes", F::FT_TEXT, nullptr, false},
        {"Comments", "Comments", "comments", F::FT_TEXT, nullptr, false},
        {"Links", "Links", "links", F::FT_TEXT, nullptr, false},
        {"Custom Field", "Custom field", "custom", F::FT_STRING, nullptr, false},
    };

    for (const PresetRow &row : rows) {
        // Each preset is a fresh definition, so no value list or flag carries over to the next.
        CDataFile::sheaderdata p;
        // The label and the caption can differ: the row labelled "Production date" gives a field
        // captioned "Date" with the key "date".
        p.label = QString::fromLatin1(row.label);
        p.caption = QString::fromLatin1(row.caption);
        // The key is copied as the table has it, even if the collection already uses it; making it
        // unique is left to applyPreset.
        p.key = QString::fromLatin1(row.key);
        p.type = row.type;
        if (row.values)
            p.values = row.values();
        // Assigns the whole flag word, so currency is the one flag a preset can carry; Price and
        // Est.Value have it.
        p.flags = row.currency ? CDataFile::sheaderdata::FLAG_CURRENCY : 0;
        presets.append(p);
    }
}
