/*
 * Runs the form in which the user looks an item up online or enters it by hand, and turns the
 * choice into a record. A timer polls the two edits; once they have stood still the script host
 * searches, and searchResult() fills the list. Adding a row fetches its details, which arrive
 * through finish() and getFields(), while OnManual() builds the record from the typed texts. Flags
 * such as fillingResults, fetching, wrapperClosed and the pending ones tie these paths together,
 * because clicks, ticks and newer answers can come in while a list is still being filled.
 */
#include "CAddDlg.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CParserSettings.h"
#include "CScriptAction.h"
#include "DialogHooks.h"
#include "ModalSeam.h"
#include "ParserLogging.h"
#include "ScreenHelpers.h"
#include "Script.h"
#include "Translation.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QToolButton>

namespace {

constexpr int kAddDlgWidth = 685;
constexpr int kAddDlgHeight = 410;
// Time between two looks at the edits. The count must exceed 3, so a search starts at the fourth
// unchanged tick, about 800 ms after the tick that saw the last change.
constexpr int kAddDlgTickMs = 200;
// A search starts once the texts have stood still for more ticks than this.
constexpr int kAddDlgStableTicks = 3;
// The count stops here, so it does not grow for as long as the window stands idle; it need only
// lie above the threshold.
constexpr int kAddDlgStableCap = 1000;
constexpr int kAddDlgRowWidth = 480;
constexpr int kAddDlgRowHeight = 68;
constexpr int kAddDlgIconSide = 64;

constexpr int kAddDlgGlyphPlus = 0xF067;
constexpr int kAddDlgGlyphUser = 0xF007;
constexpr int kAddDlgGlyphCog = 0xF013;
constexpr int kAddDlgGlyphTimes = 0xF00D;

const char kAddDlgParsersKey[] = "parsersName";
const char kAddDlgSeparator[] = "[#]";
const char kAddDlgParser[] = "Colnect";
const char kAddDlgCategory[] = "Stamps";
const char kAddDlgName[] = "CAddDlg";

// A text of the edits long enough to search for.
bool addDlgSearchable(const QString &title, const QString &code)
{
    // One character is too little: "a" with an empty code starts no search, "ab" does.
    return title.size() > 1 || code.size() > 1;
}

} // namespace

// The order counts: the widgets exist before applyStyle() and initParsers() use them, the host's
// signals are connected before initParsers() gives it work, and the timer starts after the parsers
// are known.
CAddDlg::CAddDlg(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : CParserTools(parent), settings(settings)
{
    resultsReady = true;
    pendingManual = false;
    // Stays -1 until the form ends with a record: 0 from OnManual(), 1 from getFields().
    addStatus = -1;
    parserHost = new Script(document, nullptr);
    dataF = document;
    setMouseTracking(true);
    resize(kAddDlgWidth, kAddDlgHeight);

    const QColor white(Qt::white);
    autoAddButton = new AweasomePushButton(this, kAddDlgGlyphPlus, white, 0.5, false, true);
    autoAddButton->setText(tr_("Auto-Add"));
    autoAddButton->setTextColor(white);
    autoAddButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    autoAddButton->setButtonSize(120, 44);
    manualButton = new AweasomePushButton(this, kAddDlgGlyphUser, white, 0.5, false, true);
    manualButton->setText(tr_("Manual"));
    manualButton->setTextColor(white);
    manualButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    manualButton->setButtonSize(120, 44);

    parserSettingsButton = new QToolButton(this);
    parserSettingsButton->setText(awesomeGlyph(kAddDlgGlyphCog));
    parserSettingsButton->setToolTip(tr_("Settings"));

    titleLabel = new QLabel(tr_("Title"), this);
    codeLabel = new QLabel(tr_("Code"), this);
    parserLabel = new QLabel(tr_("Get info from:"), this);
    languageLabel = new QLabel(tr_("Localization"), this);

    parserCombo = new AweasomeComboBox(false, QLatin1String(kAddDlgName), settings, this);
    languageCombo = new AweasomeComboBox(false, QLatin1String(kAddDlgName), settings, this);

    titleEdit = new QLineEdit(this);
    codeEdit = new QLineEdit(this);

    const QColor clearColour(QStringLiteral("#808080"));
    const QColor clearHover(QStringLiteral("#999"));
    clearTitleButton = new AweasomePushButton(this, kAddDlgGlyphTimes, clearColour, 0.6, false, true);
    clearCodeButton = new AweasomePushButton(this, kAddDlgGlyphTimes, clearColour, 0.6, false, true);
    for (AweasomePushButton *b : {clearTitleButton, clearCodeButton}) {
        b->setHoverIconAndTextColors(clearHover, clearHover);
        b->setButtonSize(20, 20);
        b->hide();
    }
    connect(clearTitleButton, &QAbstractButton::clicked, titleEdit, &QLineEdit::clear);
    connect(clearCodeButton, &QAbstractButton::clicked, codeEdit, &QLineEdit::clear);

    resultList = new AweasomeListWidget(settings, QLatin1String(kAddDlgName), this);
    resultList->setIconSize(QSize(kAddDlgIconSide, kAddDlgIconSide));
    resultList->setMovement(QListView::Static);
    resultList->setSpacing(1);
    resultList->setWordWrap(true);
    resultList->setMinimumHeight(kAddDlgIconSide);

    connect(resultList, &QListWidget::itemDoubleClicked, this, &CAddDlg::OnItemDoubleClicked);
    connect(parserHost, &Script::searchResult, this, &CAddDlg::searchResult);
    connect(parserHost, &Script::statusMes, this, &CAddDlg::statusMes);
    connect(parserHost, &Script::blockInterface, this, &CAddDlg::finish);
    // Picks the overload without arguments, which passes an empty string on to the one that fills
    // the record.
    connect(this, &CParserTools::loadedImage, this, qOverload<>(&CAddDlg::getFields));
    connect(autoAddButton, &QAbstractButton::clicked, this, &CAddDlg::autoAddButtonClicked);
    connect(manualButton, &QAbstractButton::clicked, this, &CAddDlg::autoManualButtonClicked);
    connect(parserSettingsButton, &QAbstractButton::clicked, this, &CAddDlg::slotOpenParserSet);
    // The base made both image managers with this form as their parent and connected them.

    applyStyle();
    autoAddButton->move(10, 350);
    manualButton->move(140, 350);
    parserSettingsButton->setGeometry(645, 369, 30, 25);
    titleLabel->setGeometry(10, 5, 200, 24);
    codeLabel->setGeometry(345, 5, 330, 24);
    parserLabel->setGeometry(275, 345, 125, 24);
    languageLabel->setGeometry(460, 345, 120, 24);
    parserCombo->setGeometry(275, 369, 170, 25);
    languageCombo->setGeometry(460, 369, 170, 25);
    titleEdit->setGeometry(10, 30, 330, 24);
    codeEdit->setGeometry(345, 30, 330, 24);
    // The button is 20 wide and ends 2 pixels inside the edit: 10 + 330 - 22 = 318. The right
    // padding of 22 pixels set in applyStyle() keeps the text from running under it.
    clearTitleButton->move(titleEdit->x() + titleEdit->width() - 22, titleEdit->y() + 2);
    clearCodeButton->move(codeEdit->x() + codeEdit->width() - 22, codeEdit->y() + 2);
    resultList->setGeometry(10, 60, 665, 250);

    // "PTools" is already published by the base: the facade that passes the script calls on.

    initParsers();
    startTick();
    // The user types first: the title has the keyboard when the window comes up.
    titleEdit->setFocus();

    // With a parent that is no dialog there is no finished signal, and wrapperClosed is then set
    // by closeWrapper() alone.
    if (auto *wrapper = qobject_cast<QDialog *>(parent)) {
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        // Once the window is closed the form takes nothing more, whatever a wait still brings.
        connect(wrapper, &QDialog::finished, this, [this] { wrapperClosed = true; });
    }
}

CAddDlg::~CAddDlg()
{
    stopTick();
    // The form owns its host: the wrapper is deleted only after its run, with no wait left.
    parserHost->disconnect(this);
    // The host is already disconnected here, so nothing it sends while being destroyed can reach a
    // form that is itself half gone.
    delete parserHost;
    parserHost = nullptr;
}

// The language is the last part: "Colnect[#]Stamps[#]English" and the two-part "Colnect[#]English"
// both give "English". Any other number of parts gives an empty string, for which slotParserSel()
// takes the first language unless the list holds an empty entry.
QString CAddDlg::savedLanguage(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QStringList parts = stored.split(QLatin1String(kAddDlgSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() == 2)
        return parts.at(1);
    if (parts.size() == 3)
        return parts.at(2);
    return QString();
}

void CAddDlg::applyStyle()
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        for (QWidget *w : {static_cast<QWidget *>(autoAddButton), static_cast<QWidget *>(manualButton),
                           static_cast<QWidget *>(parserSettingsButton)})
            style->applyStyleSheet(w, CAppStyle::plainButtonRole);
        style->applyStyleSheet(titleEdit, CAppStyle::entryRole);
        style->applyStyleSheet(codeEdit, CAppStyle::entryRole);
        for (QWidget *w : {titleLabel, codeLabel, parserLabel, languageLabel})
            style->applyStyleSheet(w, CAppStyle::transparentRole);
        style->applyStyleSheet(parserCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(languageCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(resultList, 4);
    }
    parserCombo->updateStyleSheet();
    languageCombo->updateStyleSheet();
    setButtonColors();

    // Set before the style sheet, whose selectors match on this property; a sheet is not evaluated
    // anew just because a property changes later.
    parserSettingsButton->setProperty("prsSettingBut", true);
    parserSettingsButton->setFont(awesomeFont());
    // Added to the sheet already on the button; setting these rules alone would throw that one
    // away.
    parserSettingsButton->setStyleSheet(
        parserSettingsButton->styleSheet()
        + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { color: white; padding-top: 0px;}")
        + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { font-size: 12pt;  }")
        + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { font-family: '") + awesomeFontFamily()
        + QStringLiteral("';  }"));
    for (QLineEdit *edit : {titleEdit, codeEdit})
        edit->setStyleSheet(edit->styleSheet() + QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }"));

    windowTitleText = tr_("Add");
    QWidget *wrapper = parentWidget();
    resize(kAddDlgWidth, kAddDlgHeight);
    if (wrapper) {
        wrapper->setWindowTitle(windowTitleText);
        // Equal minimum and maximum fix the size, on which the absolute positions given in the
        // constructor rely.
        wrapper->setMinimumSize(kAddDlgWidth, kAddDlgHeight);
        wrapper->setMaximumSize(kAddDlgWidth, kAddDlgHeight);
        wrapper->resize(kAddDlgWidth, kAddDlgHeight);
        // Over the window that holds the controller, the wrapper's parent.
        const QWidget *owner = wrapper->parentWidget();
        centreDialogOver(wrapper, owner ? owner->window() : nullptr, kAddDlgWidth, kAddDlgHeight);
    }
}

void CAddDlg::setButtonColors()
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (!style)
        return;
    const QColor normal = style->tintedColor(QStringLiteral("777777"), 0);
    const QColor hover = style->tintedColor(QStringLiteral("a0a0a0"), 0);
    autoAddButton->setBackgroundColors(normal, hover);
    manualButton->setBackgroundColors(normal, hover);
}

void CAddDlg::initParsers()
{
    // Opening the window is one thing the user did: the set-up scripts of the parser file
    // (and the answers to what they ask for) share the limits of one script.
    const CScriptAction opening;
    // Clearing and filling the list change its current index. Were slotParserSave() still
    // connected, that would overwrite the stored choice before it is read below.
    disconnect(parserCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, nullptr);
    parserCombo->clear();
    parsers = scanParserFolders(settings);
    parserHost->setParsers(parsers);
    if (!parsers.entries.isEmpty()) {
        enableControls();
        parserHost->setTypeOperation(QLatin1String(kAddDlgParser));
        parserCombo->addItem(QLatin1String(kAddDlgCategory));
    } else {
        disableControls();
        // Greyed-out controls alone leave the user guessing: say what is missing and where it goes.
        showSingleLine(noParserInstalledText(settings));
    }

    const QString stored = dataF ? dataF->doc.props.value(QLatin1String(kAddDlgParsersKey)) : QString();
    if (!stored.isEmpty()) {
        const QString language = savedLanguage(stored);
        parserCombo->setCurrentIndex(0);
        slotParserSel(QString(), language);
    } else {
        // Needed without a stored choice too, because this call fills the language list and makes
        // the connections.
        slotParserSel(QString(), QString());
    }
    // A parser file whose set-up scripts were stopped or refused cannot search: the window says
    // so, as it does when there is no parser file.
    if (parserHost->scriptStopped()) {
        disableControls();
        showSingleLine(parserHost->stopMessage());
    }
}

void CAddDlg::slotParserSel(QString, QString item)
{
    languageCombo->clear();
    languageCombo->addItems(parserHost->languages());
    const int index = languageCombo->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored language that is no longer offered is not found, and the first entry takes its
    // place.
    languageCombo->setCurrentIndex(index >= 0 ? index : 0);
    // The host asks in the language shown from its first request on: a field list in another
    // language than the items' would misplace every value ("Name En" is only in English).
    parserHost->setLang(languageCombo->currentText());
    parserHost->setFieldsColnect(QLatin1String(kAddDlgCategory));
    // Connected only now: the restored choice is not saved again.
    disconnect(parserCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, nullptr);
    // Drops every connection of this signal to the form, the lambda below included, so a repeated
    // call does not leave the slots connected twice.
    disconnect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, nullptr);
    connect(parserCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAddDlg::slotParserSave);
    connect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAddDlg::slotParserSave);
    connect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The destructor sets the host to null after deleting it, hence the test.
        if (parserHost)
            parserHost->setLang(languageCombo->itemText(index));
    });
}

void CAddDlg::slotParserSave(int)
{
    // With the searched texts forgotten, a later tick sees typed text as new and searches for it
    // again, now in the changed language.
    searchedTitle.clear();
    searchedCode.clear();
    if (dataF)
        dataF->doc.props.insert(QLatin1String(kAddDlgParsersKey),
                                QLatin1String(kAddDlgParser) + QLatin1String(kAddDlgSeparator)
                                    + QLatin1String(kAddDlgCategory) + QLatin1String(kAddDlgSeparator)
                                    + languageCombo->currentText());
}

void CAddDlg::showSingleLine(const QString &text)
{
    resultList->clear();
    resultList->addItem(text);
}

// One tick does three things in turn: it updates the clear buttons, counts how long the texts have
// stood still, and starts a search when they have rested long enough and differ from the last ones
// searched.
void CAddDlg::timerEvent(QTimerEvent *event)
{
    // The base class may run timers of its own, and their events arrive here as well.
    if (event->timerId() != tickTimerId) {
        CParserTools::timerEvent(event);
        return;
    }
    // The parser list stands for all the controls, since setControlsEnabled() switches them
    // together.
    if (!parserCombo->isEnabled() || wrapperClosed)
        return;
    const QString title = titleEdit->text();
    const QString code = codeEdit->text();
    clearTitleButton->setVisible(!title.isEmpty());
    clearCodeButton->setVisible(!code.isEmpty());
    // Not while searchResult() is filling the list: its loop would lose the rows it has already
    // added.
    if (title.isEmpty() && code.isEmpty() && !fillingResults)
        resultList->clear();

    if (title == lastTitle && code == lastCode) {
        if (stableTicks < kAddDlgStableCap)
            ++stableTicks;
    } else {
        // A change starts the count again, so continued typing keeps putting the search off.
        stableTicks = 0;
        lastTitle = title;
        lastCode = code;
    }

    if (stableTicks > kAddDlgStableTicks && (title != searchedTitle || code != searchedCode)) {
        // Noted even when the texts are too short to search for, so that one pause is dealt with
        // once and not at every further tick.
        searchedTitle = title;
        searchedCode = code;
        // Tells a searchResult() loop that is still waiting for pictures that its answer is out of
        // date.
        searchRestarted = true;
        if (addDlgSearchable(title, code)) {
            // During filling, the loop in searchResult() sees the flag and puts this line up
            // itself.
            if (!fillingResults)
                showSingleLine(tr_("Searching online ..."));
            runSearch(searchedTitle, searchedCode);
        }
    }
}

void CAddDlg::runSearch(QString title, QString code)
{
    setInputTitle(title);
    setInputCode(code);
    parserHost->search(title, code, QLatin1String(kAddDlgParser), QLatin1String(kAddDlgCategory),
                       languageCombo->currentText());
}

// Lists one answer, row by row. Fetching a picture can let other events in, so the window may
// close, the form be deleted, a button be clicked or a newer answer start its own call of this
// method before the loop goes on. The state is therefore tested again after each wait.
void CAddDlg::searchResult(QStringList images, QStringList names, QStringList ids)
{
    if (wrapperClosed)
        return;
    // Each answer takes its own number. An older loop that finds a higher one returns without
    // resetting the flags, which by then belong to the newer answer.
    const int run = ++listingRun;
    QPointer<CAddDlg> alive(this);
    resultsReady = false;
    searchRestarted = false;
    ahref.clear();
    ahreftext.clear();
    ahrefi.clear();
    pixmaps.clear();
    // The three lists run in parallel: entry i of each describes the same result, and row i of the
    // widget shows it.
    ahref = ids;
    ahreftext = names;
    ahrefi = images;
    resultList->clear();
    fillingResults = true;
    // A wish to add that was noted for the former list must not pick a row from this one.
    pendingAdd = false;

    for (int i = 0; i < ahref.size(); ++i) {
        // The picture waits below let the window close, or a newer answer begin its own list.
        if (wrapperClosed || run != listingRun)
            return;
        if (searchRestarted) {
            // The tick may have put the line up already; then the list is left as it is.
            const bool searching = resultList->count() == 1
                                   && resultList->item(0)->text() == tr_("Searching online ...");
            if (!searching) {
                resultList->clear();
                // Ids and rows are dropped together, so the line that replaces them has no id that
                // could be added.
                ahref.clear();
                ahreftext.clear();
                ahrefi.clear();
                pixmaps.clear();
                if (addDlgSearchable(titleEdit->text(), codeEdit->text()))
                    resultList->addItem(tr_("Searching online ..."));
            }
            break;
        }
        // The user has chosen, so the remaining pictures need not be fetched.
        if (pendingAdd)
            break;
        // A list of names or pictures shorter than the ids ends the listing at its last complete
        // entry.
        if (i >= ahreftext.size() || i >= ahrefi.size())
            break;
        // A name delivered as "King\'s head" is shown without its backslash; ahreftext keeps it as
        // it came.
        auto *row = new QListWidgetItem(QString(ahreftext.at(i)).remove(QLatin1Char('\\')));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        const QString address = ahrefi.at(i);
        qCDebug(lcParser).noquote() << "ahrefi[i]) " + address;
        const QPixmap picture = Script::getImagePixmap(address);
        // Tested before any member is read, because the wait may have outlived the form; the
        // guarded pointer is a local and can still be asked.
        if (!alive)
            return;
        if (wrapperClosed || run != listingRun) {
            // The row is not in the list yet, so the list would not delete it.
            delete row;
            return;
        }
        row->setIcon(QIcon(picture));
        row->setSizeHint(QSize(kAddDlgRowWidth, kAddDlgRowHeight));
        resultList->addItem(row);
    }
    if (wrapperClosed || run != listingRun)
        return;

    fillingResults = false;
    // Choices made during filling are carried out now. The Manual button sets both flags, so its
    // own must be tested first.
    if (pendingManual)
        OnManual();
    else if (pendingAdd)
        OnItemDoubleClicked(resultList->currentItem());
    // From here on the buttons act at once again; until now they have left a pending flag.
    resultsReady = true;
}

// The current row decides and the argument is ignored, so the delayed call from searchResult() may
// pass a null item.
void CAddDlg::OnItemDoubleClicked(QListWidgetItem *)
{
    if (fillingResults) {
        pendingAdd = true;
        return;
    }
    const int row = resultList->currentRow();
    // A row without an id, such as a message shown after an empty answer, adds nothing.
    if (row >= 0 && row < ahref.size())
        OnAdd();
}

void CAddDlg::autoAddButtonClicked()
{
    if (resultsReady)
        addSelected(true);
    else
        pendingAdd = true;
}

void CAddDlg::OnAdd()
{
    addSelected(false);
}

void CAddDlg::addSelected(bool fromButton)
{
    if (wrapperClosed)
        return;
    const int row = resultList->currentRow();
    const bool hasResult = row >= 0 && row < ahref.size();
    // The Auto-Add button does nothing without a chosen result, whereas a call through OnAdd()
    // goes on to the manual record.
    if (fromButton && !hasResult)
        return;
    // With the controls off and the timer stopped, no new search can start during the fetch.
    // statusMes() turns both on again if the fetch fails.
    disableControls();
    stopTick();
    if (!fromButton && !hasResult) {
        OnManual();
        return;
    }
    // Set before the request goes out, because finish() drops a detail that arrives while this is
    // false.
    fetching = true;
    const QString id = ahref.at(row);
    showSingleLine(tr_("Downloading item info ..."));
    parserHost->addWebId(id);
}

void CAddDlg::finish(bool b)
{
    // The end of a fetch is signalled by false; a true merely says that the interface is to be
    // blocked.
    if (b)
        return;
    // A detail that arrives for a closed window, or that nobody asked for, makes no record.
    if (wrapperClosed || !fetching)
        return;
    getFields(parserHost->parserSelection(QLatin1String(kAddDlgParser)));
}

void CAddDlg::getFields()
{
    getFields(QString());
}

void CAddDlg::getFields(QString str)
{
    if (wrapperClosed)
        return;
    fetching = false;
    addStatus = 1;
    itemData = parserHost->itemData();
    fillRecord(str);
    closeWrapper();
    // Sent last, so a receiver finds the status, the item data and the closed flag already set.
    emit signalNextStep();
}

void CAddDlg::autoManualButtonClicked()
{
    if (resultsReady) {
        OnManual();
    } else {
        // Both are needed: pendingAdd breaks the fill loop, and pendingManual then makes
        // searchResult() choose OnManual().
        pendingManual = true;
        pendingAdd = true;
    }
}

void CAddDlg::OnManual()
{
    if (wrapperClosed)
        return;
    stopTick();
    if (!dataF)
        return;
    // Built in layers: the initialised fields, then the template's values, then the typed texts.
    // What the user typed wins over the template, and an empty edit leaves the template's value
    // standing.
    record = new CDataFile::slinedata;
    dataF->initRecordFields(record);
    dataF->copyRecordValues(dataF->doc.templateRecord, record, nullptr);
    const QString title = titleEdit->text();
    const QString code = codeEdit->text();
    const QList<CDataFile::sheaderdata> &header = dataF->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        const QString &key = header.at(i).key;
        const int type = header.at(i).type;
        // The fields are found by key, since their positions depend on the document's header.
        if (key == QLatin1String("title") && !title.isEmpty())
            dataF->setStringWithSearchCopy(record, i, title, type, key);
        else if (key == QLatin1String("id") && !code.isEmpty())
            dataF->setStringWithSearchCopy(record, i, code, type, key);
    }
    // Set before closing. Unlike getFields(), this path ends without signalNextStep().
    addStatus = 0;
    closeWrapper();
}

void CAddDlg::slotOpenParserSet()
{
    parserHost->waitForFieldList(qobject_cast<QDialog *>(parentWidget()));
    auto *mapping = new CParserSettings(dataF, parserHost->parserSelection(QLatin1String(kAddDlgParser)), this);
    ModalSeam::exec(mapping, QStringLiteral("parserSettings"), mapping->windowTitle());
    // Destroying it stores the mapping.
    delete mapping;
}

void CAddDlg::statusMes(QString message)
{
    if (message.isEmpty() || wrapperClosed)
        return;
    showSingleLine(translateText(message));
    // A detail that failed leaves the window usable again.
    if (fetching) {
        // Undoes what addSelected() switched off; without the timer no typed text would start a
        // search. Clearing the flag also makes finish() ignore a detail that comes after the
        // failure.
        fetching = false;
        if (!parsers.entries.isEmpty()) {
            enableControls();
            startTick();
        }
    }
}

void CAddDlg::enableControls()
{
    setControlsEnabled(true);
}

void CAddDlg::disableControls()
{
    setControlsEnabled(false);
}

// The parser settings button is not in this list, so it stays usable while the rest is greyed out.
void CAddDlg::setControlsEnabled(bool on)
{
    controlsEnabled = on;
    for (QWidget *w : {static_cast<QWidget *>(titleEdit), static_cast<QWidget *>(codeEdit),
                       static_cast<QWidget *>(autoAddButton), static_cast<QWidget *>(manualButton),
                       static_cast<QWidget *>(resultList), static_cast<QWidget *>(parserCombo),
                       static_cast<QWidget *>(languageCombo), static_cast<QWidget *>(clearTitleButton),
                       static_cast<QWidget *>(clearCodeButton)})
        w->setEnabled(on);
}

void CAddDlg::startTick()
{
    // A second start would overwrite the id and leave the first timer running with no way to stop
    // it.
    if (tickTimerId < 0)
        tickTimerId = startTimer(kAddDlgTickMs, Qt::CoarseTimer);
}

void CAddDlg::stopTick()
{
    if (tickTimerId >= 0)
        killTimer(tickTimerId);
    // Marks that no timer runs, which makes a repeated stop harmless and lets startTick() begin a
    // new one.
    tickTimerId = -1;
}

void CAddDlg::closeWrapper()
{
    // Set before close(), so whatever closing sets off already finds the form finished.
    wrapperClosed = true;
    stopTick();
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

void CAddDlg::mousePressEvent(QMouseEvent *event)
{
    // Kept in the form's own coordinates, which mouseMoveEvent() relies on.
    pressPos = event->pos();
    dragging = true;
    // Keeps the moves coming when a quick drag takes the pointer off the form; the release must
    // end the grab, or other widgets would get no mouse input.
    grabMouse();
}

void CAddDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    releaseMouse();
}

void CAddDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging || event->pos() == pressPos)
        return;
    // The form moves with its window, so pressPos stays valid: pressed at x = 50 and now at 58,
    // the window moves by 8 and the pointer is over 50 again.
    if (QWidget *wrapper = parentWidget())
        wrapper->move(wrapper->pos() + (event->pos() - pressPos));
}

void CAddDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 2, false);
}

void CAddDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    CParserTools::resizeEvent(event);
}
