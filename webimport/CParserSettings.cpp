/*
 * Lets the user choose, for each value a parser can deliver, which field of the open collection
 * receives it. The constructor reads the mapping text kept in the document's properties, merges it
 * with a default list, marks the entries that the parser's selection text does not mention as
 * hidden, and builds one label and combo box per entry. The destructor turns the rows back into
 * text and stores it, so the choice is kept however the dialog is closed. The list must be merged
 * and its visibility settled before the rows are built, and the rows counted before the window is
 * sized. The static functions do the text and list work without touching widgets.
 */
#include "CParserSettings.h"

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CParserSet.h"
#include "FileUtilities.h"
#include "Script.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kParserSettingsKey[] = "parserSetting";
// The two separators give the stored form, for example "2[,]Title[,]title[#]3[,]Image[,]images":
// type, name, then the key of the chosen collection field. Mappings already saved in documents are
// read with the same strings, so a change here makes them unreadable.
const char kParserSettingsEntrySeparator[] = "[#]";
const char kParserSettingsPartSeparator[] = "[,]";
// A parser that lists its own values puts this in its selection text.
const char kParserSettingsNewScript[] = "NEW_SCRIPT";
const char kParserSettingsName[] = "CParserSettings";

// Rows are 25 pixels apart; the rest is the frame's and the dialog's own margin.
constexpr int kParserSettingsRowHeight = 25;
constexpr int kParserSettingsFrameWidth = 275;
constexpr int kParserSettingsFrameExtra = 65;
constexpr int kParserSettingsWidth = 285;
// The dialog takes 55 pixels more height than the frame for the same rows (120 against 65), which
// leaves room for the Done button and the margins.
constexpr int kParserSettingsExtra = 120;
// Room the dialog leaves on the screen: it fits while rows + this stay below the height.
constexpr int kParserSettingsScreenMargin = 200;
// What a dialog too tall for the screen leaves free of its available height.
constexpr int kParserSettingsCappedMargin = 110;
// The vertical scroll bar comes once the first layout has settled.
constexpr int kParserSettingsScrollBarDelayMs = 400;

// In a mapping, idName holds the key of a collection field: buildRows looks it up among the
// combo's field keys. The defaults therefore name the field that is preselected when the
// collection has it.
CParserFieldInfo parserSettingsEntry(int type, const char *name, const char *idName)
{
    CParserFieldInfo info;
    info.type = type;
    info.name = QString::fromLatin1(name);
    info.idName = QString::fromLatin1(idName);
    info.isHide = false;
    return info;
}

// The values the parser tools have a setter for, in the order of their table.
const char *const kParserSettingsSetterNames[] = {
    "Format",       "Rating",       "Authors",
    "Pages",        "Publisher",    "Edition",
    "Year",         "Date",         "Language",
    "ISBN / ID",    "Description",  "Price",
    "Country",      "Weight",       "Size",
    "Code",         "Series",       "Perforations",
    "Denomination", "Color",        "Emission",
    "Printing",     "Print run",    "Face value",
    "Themes",       "Issued on",    "Last issue date",
    "Distribution", "Composition",  "Mintage",
    "Subject",      "Edge Variety", "Composition Details",
    "Variants",     "Usage",        "Use",
    "Parts",        "Minifigures",  "Location",
    "Artist",       "Subtype",      "Type",
    "Rarity",       "Set",          "Game",
    "Number",       "Company",      "Manufacturer",
    "Brand",        "Beverage",     "Product Line",
};

} // namespace

// Reverses writeMapping. Empty text splits into one empty part, which has a single piece and is
// dropped, so a document without a mapping gives an empty list.
QList<CParserFieldInfo> CParserSettings::readMapping(const QString &stored)
{
    QList<CParserFieldInfo> entries;
    const QStringList parts =
        stored.split(QLatin1String(kParserSettingsEntrySeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &part : parts) {
        // Empty pieces must be kept: "2[,]Title[,]" has three pieces, the last one empty, and
        // stays in the list. If empty pieces were skipped it would have two and the entry would be
        // lost.
        const QStringList pieces =
            part.split(QLatin1String(kParserSettingsPartSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (pieces.size() != 3)
            continue;
        CParserFieldInfo info;
        // A type that is not a number reads as 0.
        info.type = pieces.at(0).toInt();
        info.name = pieces.at(1);
        info.idName = pieces.at(2);
        info.isHide = false;
        entries.append(info);
    }
    return entries;
}

// Writes type, name and key only. isHide is left out because it is worked out afresh from the
// selection text each time the dialog opens.
QString CParserSettings::writeMapping(const QList<CParserFieldInfo> &entries)
{
    QStringList parts;
    for (const CParserFieldInfo &info : entries)
        parts << QString::number(info.type) + QLatin1String(kParserSettingsPartSeparator) + info.name
                     + QLatin1String(kParserSettingsPartSeparator) + info.idName;
    return parts.join(QLatin1String(kParserSettingsEntrySeparator));
}

// The order matters: mergeMapping uses an entry's position here as the place to insert it when the
// stored mapping lacks it.
QList<CParserFieldInfo> CParserSettings::builtInFields()
{
    return {
        parserSettingsEntry(2, "Title", "title"),
        parserSettingsEntry(3, "Image", "images"),
        parserSettingsEntry(2, "Description", "descr"),
        parserSettingsEntry(2, "Country", "country"),
        parserSettingsEntry(2, "Code", "id"),
        parserSettingsEntry(0, "Year", "year"),
        parserSettingsEntry(2, "Series", "series"),
        parserSettingsEntry(2, "Format", "format"),
        parserSettingsEntry(0, "Perforations", "perfs"),
        parserSettingsEntry(2, "Size", "size"),
        parserSettingsEntry(0, "Denomination", "denom"),
        parserSettingsEntry(2, "Color", "color"),
        parserSettingsEntry(2, "Emission", "emission"),
        parserSettingsEntry(2, "Printing", "printing"),
        // Both denominations go to one field unless the user says otherwise.
        parserSettingsEntry(2, "Face value", "denom"),
        parserSettingsEntry(2, "Print run", "printrun"),
        parserSettingsEntry(2, "Links", "links"),
    };
}

// Gives the text that applyVisibility searches for in a parser's selection to see whether the
// parser fills this value. A name outside the setter table gives an empty string.
QString CParserSettings::setterOf(const QString &name)
{
    static const QMap<QString, QString> exceptions{
        {QStringLiteral("Authors"), QStringLiteral("PTools.setAddAuthor")},
        {QStringLiteral("Language"), QStringLiteral("PTools.setLang")},
        {QStringLiteral("ISBN / ID"), QStringLiteral("PTools.setIsbn")},
        {QStringLiteral("Description"), QStringLiteral("PTools.setDescr")},
        {QStringLiteral("Composition"), QStringLiteral("PTools.setCompositions")},
    };
    bool known = false;
    for (const char *setterName : kParserSettingsSetterNames) {
        if (name == QLatin1String(setterName)) {
            known = true;
            break;
        }
    }
    if (!known)
        return QString();
    // Reached only for names that passed the table test, so a new exception takes effect only if
    // its name is in the table as well.
    const auto exception = exceptions.constFind(name);
    if (exception != exceptions.constEnd())
        return exception.value();
    QString setter = QStringLiteral("PTools.set");
    // Only the first letter of each word changes and the spaces go: "Print run" becomes
    // "PTools.setPrintRun".
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        setter += word.left(1).toUpper() + word.mid(1);
    return setter;
}

// The kinds of collection field that can be offered for a value. A text value (2) is not offered
// number, integer or rating fields, while a number (0) may also go into text fields. Types without
// a case give an empty list, which leaves "None" as the only choice in their row.
QList<int> CParserSettings::compatibleFieldTypes(int entryType)
{
    switch (entryType) {
    case 0:
        return {CDataFile::FT_NUMBER, CDataFile::FT_INTEGER,  CDataFile::FT_DATE,   CDataFile::FT_STRING,
                CDataFile::FT_TEXT,   CDataFile::FT_CATEGORY, CDataFile::FT_RATING, CDataFile::FT_AUTHORS};
    case 2:
        return {CDataFile::FT_DATE, CDataFile::FT_STRING, CDataFile::FT_TEXT, CDataFile::FT_CATEGORY,
                CDataFile::FT_AUTHORS};
    case 3:
        return {CDataFile::FT_IMAGELIST};
    default:
        return {};
    }
}

// Brings a stored mapping in line with the current defaults while keeping the user's field
// choices. Stored entries whose name is not among the defaults stay where they are, and with empty
// defaults the stored list comes back unchanged.
QList<CParserFieldInfo> CParserSettings::mergeMapping(const QList<CParserFieldInfo> &defaults,
                                                      QList<CParserFieldInfo> stored)
{
    // Only types and names are compared. A differing key is the user's own choice and no reason to
    // merge.
    bool same = !stored.isEmpty() && stored.size() == defaults.size();
    for (int j = 0; same && j < stored.size(); ++j)
        same = stored.at(j).type == defaults.at(j).type && stored.at(j).name == defaults.at(j).name;
    if (same)
        return stored;

    for (int i = 0; i < defaults.size(); ++i) {
        const CParserFieldInfo &wanted = defaults.at(i);
        bool kept = false;
        // Keeps the first entry with the wanted name and type and removes later duplicates. The
        // index moves on only when nothing was removed, since a removal shifts the next entry into
        // the current place.
        for (int j = 0; j < stored.size();) {
            if (stored.at(j).name != wanted.name) {
                ++j;
                continue;
            }
            if (stored.at(j).type != wanted.type) {
                // A value that changed its kind loses the user's choice; the scan starts again.
                stored.removeAt(j);
                // The flag must be cleared along with the index. With stored types 2 and 0 under
                // one name and 2 wanted, the first is kept and the second removed; the new scan
                // then meets the first again and would delete it as a duplicate if the flag were
                // still set.
                kept = false;
                j = 0;
                continue;
            }
            if (kept) {
                stored.removeAt(j);
                continue;
            }
            kept = true;
            ++j;
        }
        // With defaults Title, Image and only Image stored, Title is inserted at 0 and the order
        // becomes Title, Image. Appending covers a stored list that is still too short to have
        // position i.
        if (!kept) {
            if (stored.size() > i)
                stored.insert(i, wanted);
            else
                stored.append(wanted);
        }
    }
    return stored;
}

// Sets isHide from the selection text, which comes in two forms: one that carries the new-script
// mark and lists value names between semicolons, and one that is searched for setter names.
void CParserSettings::applyVisibility(QList<CParserFieldInfo> &entries, const QString &selection)
{
    const bool ownList = selection.contains(QLatin1String(kParserSettingsNewScript), Qt::CaseSensitive);
    for (CParserFieldInfo &info : entries) {
        // The semicolons on both sides make the whole name match, so "Year" is not found inside a
        // longer name.
        const QString marker = ownList ? QLatin1Char(';') + info.name + QLatin1Char(';') : setterOf(info.name);
        // The test for an empty marker is needed because every string contains the empty one;
        // without it, names that have no setter would all be shown.
        info.isHide = marker.isEmpty() || !selection.contains(marker, Qt::CaseSensitive);
        // None of these three names is in the setter table, so without this exception they would
        // be hidden for parsers that do not list their own values.
        if (info.name == QLatin1String("Links") || info.name == QLatin1String("Image")
            || info.name == QLatin1String("Title"))
            info.isHide = false;
        if (!ownList && (info.name == QLatin1String("Input Code") || info.name == QLatin1String("Input Title")))
            info.isHide = false;
    }
}

// Works without a document too: there are then no settings and no stored mapping, the combos offer
// no fields, and nothing is saved at the end.
CParserSettings::CParserSettings(CDataFile *document, QString selection, QWidget *parent)
    : QDialog(parent), datafile(document)
{
    CAppSettings *settings = datafile ? datafile->settings : nullptr;
    CAppStyle *style = settings ? settings->appstyle : nullptr;

    scrollArea = new ScrollArea(settings, QLatin1String(kParserSettingsName), this);
    scrollArea->setObjectName(QLatin1String(kParserSettingsName));
    applyScrollAreaStyle(scrollArea, settings, QStringLiteral("CParserSettings QScrollArea"));
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setBackgroundRole(QPalette::Dark);

    fieldFrame = new QFrame(scrollArea);
    fieldFrame->resize(300, 300);
    gridLayout = new QGridLayout(fieldFrame);
    scrollArea->setWidget(fieldFrame);

    doneButton = new QPushButton(translateText(QStringLiteral("Done")), this);
    doneButton->setFixedSize(80, 20);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(3, 3, 3, 9);
    mainLayout->addWidget(scrollArea);
    buttonLayout = new QHBoxLayout;
    buttonLayout->setSpacing(50);
    buttonLayout->addWidget(doneButton);
    mainLayout->addLayout(buttonLayout);

    setWindowTitle(translateText(QStringLiteral("Parser Settings")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    settingKey = QLatin1String(kParserSettingsKey);
    const QList<CParserFieldInfo> stored =
        datafile ? readMapping(datafile->doc.props.value(settingKey)) : QList<CParserFieldInfo>();
    // The same mark that applyVisibility tests decides which defaults are used, so a parser with
    // its own list is also merged against its own values.
    const QList<CParserFieldInfo> defaults =
        selection.contains(QLatin1String(kParserSettingsNewScript), Qt::CaseSensitive) ? parserDefaults()
                                                                                       : builtInFields();
    fields = mergeMapping(defaults, stored);

    if (style)
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);

    // An empty selection decides nothing: every entry keeps its own flag.
    if (!selection.isEmpty())
        applyVisibility(fields, selection);

    buildRows();
    fitToScreen();
    // Passing the dialog as context drops the pending call if the dialog is destroyed before the
    // delay is over.
    QTimer::singleShot(kParserSettingsScrollBarDelayMs, this, &CParserSettings::enableVerticalScrollBar);
}

// This is the only place the mapping is saved, so a caller sees the new choices in the document's
// properties only after the dialog is destroyed, and the document must outlive it. The combos can
// still be read here because Qt deletes child widgets after this body has run.
CParserSettings::~CParserSettings()
{
    if (!datafile)
        return;
    QList<CParserFieldInfo> chosen;
    // Hidden rows are written as well, so values the current parser does not fill keep their place
    // in the mapping for another parser.
    for (const sFieldRow &row : qAsConst(rows)) {
        CParserFieldInfo info;
        info.type = row.type;
        info.name = row.name;
        info.idName = row.combo ? row.combo->currentData().toString() : QString();
        chosen.append(info);
    }
    datafile->doc.props.insert(settingKey, writeMapping(chosen));
}

// Loads the parser file from the local data folder and asks a temporary host which values its
// parsers offer. The constructor calls it only when the selection carries the new-script mark.
QList<CParserFieldInfo> CParserSettings::parserDefaults() const
{
    CAppSettings *settings = datafile ? datafile->settings : nullptr;
    const QString local = settings ? settings->localDataPath() : localDataFolder();
    // The host runs the user's parsers under its watchdog and goes before the rows are built.
    Script host;
    host.setParsers(loadParserFolder(local + QStringLiteral("/OrvaneZT/")));
    return host.parserFields();
}

// Adds one grid row per entry of fields, in the same order. Hidden entries get their widgets too,
// because the destructor reads its result from the combos.
void CParserSettings::buildRows()
{
    CAppSettings *settings = datafile ? datafile->settings : nullptr;
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    const QList<CDataFile::sheaderdata> header = datafile ? datafile->doc.docHeader : QList<CDataFile::sheaderdata>();

    visibleRows = 0;
    for (int r = 0; r < fields.size(); ++r) {
        const CParserFieldInfo &info = fields.at(r);
        // Names come from downloaded parsers: shown as text, whatever markup they hold.
        auto *label =
            new QLabel(QStringLiteral("<font color=\"black\">%1</font>").arg(info.name.toHtmlEscaped()), fieldFrame);
        label->setMaximumSize(120, 20);
        if (style)
            style->applyStyleSheet(label, CAppStyle::transparentRole);
        gridLayout->addWidget(label, r, 0);

        auto *combo = new AweasomeComboBox(false, QLatin1String(kParserSettingsName), settings, fieldFrame);
        combo->setObjectName(QLatin1String(kParserSettingsName));
        combo->setMaximumSize(120, 20);
        combo->addItem(translateText(QStringLiteral("None")), QString(""));
        const QList<int> types = compatibleFieldTypes(info.type);
        for (const CDataFile::sheaderdata &field : header) {
            if (types.contains(field.type))
                combo->addItem(field.caption, field.key);
        }
        const int chosen = combo->findData(info.idName);
        // findData gives -1 when the collection has no compatible field with the stored key. That
        // becomes index 0, "None", instead of a combo with nothing selected, and "None" is then
        // what gets saved for this value.
        combo->setCurrentIndex(chosen > 0 ? chosen : 0);
        if (style)
            style->applyStyleSheet(combo, CAppStyle::choiceListRole);
        combo->updateStyleSheet();
        gridLayout->addWidget(combo, r, 1);

        rows.append(sFieldRow{info.name, combo, info.type});
        if (info.isHide) {
            label->hide();
            combo->hide();
        } else {
            ++visibleRows;
        }
    }
}

// Needs the visibleRows that buildRows counted. The frame always gets its full height; only the
// dialog is capped, and the rest is reached by scrolling.
void CParserSettings::fitToScreen()
{
    const int rowsHeight = visibleRows * kParserSettingsRowHeight;
    fieldFrame->setFixedSize(kParserSettingsFrameWidth, rowsHeight + kParserSettingsFrameExtra);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen there is nothing to fit into.
    const int available = screen ? screen->availableGeometry().height() : rowsHeight + kParserSettingsScreenMargin + 1;
    // Ten visible rows take 250 pixels. With 1000 available, 450 fits and the dialog is 370 high;
    // with 400 available it does not fit and the height is 400 - 110 = 290. The extra 1 in the
    // value used without a screen makes this strict comparison succeed.
    const int height = rowsHeight + kParserSettingsScreenMargin < available ? rowsHeight + kParserSettingsExtra
                                                                            : available - kParserSettingsCappedMargin;
    resize(kParserSettingsWidth, height);
    // The user can make the dialog lower but not taller than this, and the width is fixed.
    setMaximumHeight(height);
    setFixedWidth(kParserSettingsWidth);
}

// Runs once, from the constructor's timer. From then on the bar appears whenever the frame is
// taller than the visible area.
void CParserSettings::enableVerticalScrollBar()
{
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
