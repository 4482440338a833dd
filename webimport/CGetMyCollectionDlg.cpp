#include "CGetMyCollectionDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CParserSettings.h"
#include "CScriptAction.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ParserLogging.h"
#include "ScreenHelpers.h"
#include "Script.h"
#include "StaticIds.h"
#include "TextHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kGetMyCollectionWidth = 560;
constexpr int kGetMyCollectionHeight = 180;
constexpr int kGetMyCollectionGlyphCog = 0xF013;
// The style's check-box sheet.
constexpr int kGetMyCollectionCheckBoxRole = 18;
// How long a progress step lets the window repaint, in milliseconds.
constexpr int kGetMyCollectionRepaintMs = 1;
// "Set Default" rewrites the mapping once; a mapping that still names no links field then
// goes the way of one that was never set.
constexpr int kGetMyCollectionStartPasses = 2;

const char kGetMyCollectionName[] = "CGetMyCollectionDlg";
const char kGetMyCollectionParser[] = "Colnect";
const char kGetMyCollectionCategory[] = "Stamps";
const char kGetMyCollectionLoginKey[] = "ColnectLogin";
const char kGetMyCollectionParsersKey[] = "parsersName";
const char kGetMyCollectionMappingKey[] = "parserSetting";
const char kGetMyCollectionSeparator[] = "[#]";
const char kGetMyCollectionPartSeparator[] = "[,]";
const char kGetMyCollectionLinksValue[] = "Links";
const char kGetMyCollectionLinksKey[] = "links";

QLabel *getMyCollectionLabel(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

} // namespace

CGetMyCollectionDlg::CGetMyCollectionDlg(CDataFile *document, int mode, QWidget *parent)
    : CParserTools(parent), mode(mode)
{
    decimalPlaces = 1;
    resultCode = 0;
    scriptEngine = new Script(document, nullptr);
    scriptEngine->setTypeOperation(QLatin1String(kGetMyCollectionParser));

    auto *wrapper = qobject_cast<QDialog *>(parent);
    if (wrapper)
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
    linksField = -1;
    dataF = document;
    settings = document ? document->settings : nullptr;
    if (wrapper) {
        wrapper->setWindowTitle(mode == 1 ? tr_("Sync with Colnect")
                                          : tr_("Import from Colnect"));
        wrapper->setFixedSize(kGetMyCollectionWidth, kGetMyCollectionHeight);
        const QWidget *owner = wrapper->parentWidget();
        centreDialogOver(wrapper, owner ? owner->window() : nullptr, kGetMyCollectionWidth, kGetMyCollectionHeight);
    }
    resize(kGetMyCollectionWidth, kGetMyCollectionHeight);

    // "0/0", "Categories:" and "Localization" are shown as they stand in every language.
    statusLabel = getMyCollectionLabel(QStringLiteral("0/0"), this, QRect(10, 10, 540, 25));
    statusLabel->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(10, 40, 540, 25);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    loginCaption = getMyCollectionLabel(tr_("Login"), this, QRect(10, 70, 120, 25));
    categoryCaption = getMyCollectionLabel(QStringLiteral("Categories:"), this, QRect(200, 70, 120, 25));
    languageCaption = getMyCollectionLabel(QStringLiteral("Localization"), this, QRect(380, 70, 120, 25));

    loginEdit = new QLineEdit(this);
    loginEdit->setGeometry(10, 95, 180, 25);
    if (dataF)
        loginEdit->setText(dataF->doc.props.value(QLatin1String(kGetMyCollectionLoginKey)));
    giCBSearchIndex = new AweasomeComboBox(false, QLatin1String(kGetMyCollectionName), settings, this);
    giCBSearchIndex->setGeometry(200, 95, 170, 25);
    giCBLang = new AweasomeComboBox(false, QLatin1String(kGetMyCollectionName), settings, this);
    giCBLang->setGeometry(380, 95, 170, 25);

    onlyNewBox = new AweasomeCheckBox(tr_("Import only new items"), this);
    onlyNewBox->setChecked(true);
    wishListBox = new AweasomeCheckBox(tr_("Import wish list"), this);
    wishListBox->setChecked(false);
    if (mode == 1) {
        // A sync always compares: there is no choice to offer.
        onlyNewBox->setGeometry(10, 123, 170, 25);
        onlyNewBox->hide();
        wishListBox->setGeometry(10, 123, 170, 25);
    } else {
        onlyNewBox->setGeometry(10, 123, 170, 25);
        wishListBox->setGeometry(10, 145, 170, 25);
    }
    onlyNew = true;

    settingsButton = new AweasomePushButton(this, kGetMyCollectionGlyphCog, QColor(Qt::white), 0.45, false, true);
    settingsButton->setToolTip(tr_("Settings"));
    settingsButton->setGlyphOffset(3);
    settingsButton->setThirdOptionFlag(true);
    settingsButton->setButtonSize(30, 25);
    settingsButton->move(340, 140);
    startButton = new QPushButton(tr_("Start"), this);
    startButton->setGeometry(380, 140, 80, 25);
    abortButton = new QPushButton(tr_("Abort"), this);
    abortButton->setGeometry(470, 140, 80, 25);

    // The base made both picture managers as children of this form; each of their downloads
    // reaches imreplyFinished/imreplyFinished2 through its own reply, so the managers' finished
    // signals are not connected a second time here.
    applyStyle();

    connect(settingsButton, &QAbstractButton::clicked, this, &CGetMyCollectionDlg::slotOpenParserSet);
    connect(abortButton, &QPushButton::clicked, this, &CGetMyCollectionDlg::onAbort);
    connect(startButton, &QPushButton::clicked, this, &CGetMyCollectionDlg::onStart);
    if (wrapper)
        connect(wrapper, &QDialog::rejected, this, &CGetMyCollectionDlg::onAbort);
    connect(onlyNewBox, &AweasomeCheckBox::clicked, this, &CGetMyCollectionDlg::slotSetOnlyNew);
    connect(this, &CParserTools::loadedImage, this, &CGetMyCollectionDlg::getFields);
    connect(scriptEngine, &Script::blockInterface, this, &CGetMyCollectionDlg::finishDetailSearch);
    connect(scriptEngine, &Script::progress, this, &CGetMyCollectionDlg::progressSync);
    connect(scriptEngine, &Script::messageSuccessful, this, &CGetMyCollectionDlg::messageSuccessful);
    connect(scriptEngine, &Script::error, this, &CGetMyCollectionDlg::error);
    connect(scriptEngine, &Script::checkLinks, this, &CGetMyCollectionDlg::checkLinks);
    connect(scriptEngine, &Script::decimalSpacesChanged, this, &CGetMyCollectionDlg::setDecimaPlaces);
    // "PTools" is already published in `engine` by the base: the facade that passes the calls on.

    initParsers();
}

CGetMyCollectionDlg::~CGetMyCollectionDlg()
{
    // The wrapper is deleted after its run, when no wait of the host is left on the stack.
    if (scriptEngine) {
        scriptEngine->disconnect(this);
        delete scriptEngine;
        scriptEngine = nullptr;
    }
}

void CGetMyCollectionDlg::applyStyle()
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        for (QWidget *w : {statusLabel, loginCaption, categoryCaption, languageCaption})
            style->applyStyleSheet(w, CAppStyle::transparentRole);
        style->applyStyleSheet(loginEdit, CAppStyle::entryRole);
        style->applyStyleSheet(giCBSearchIndex, CAppStyle::choiceListRole);
        style->applyStyleSheet(giCBLang, CAppStyle::choiceListRole);
        style->applyStyleSheet(onlyNewBox, kGetMyCollectionCheckBoxRole);
        style->applyStyleSheet(wishListBox, kGetMyCollectionCheckBoxRole);
        style->applyStyleSheet(settingsButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(startButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(abortButton, CAppStyle::rejectButtonRole);
        progressBar->setStyleSheet(style->progressBarSheet);
    }
    giCBSearchIndex->updateStyleSheet();
    giCBLang->updateStyleSheet();
    if (style)
        settingsButton->updateBackgroundColorStyle(style);
}

void CGetMyCollectionDlg::initParsers()
{
    // Opening the window is one thing the user did: the set-up scripts of the parser file
    // (and the answers to what they ask for) share the limits of one script.
    const CScriptAction opening;
    if (!giCBSearchIndex) {
        qCDebug(lcParser) << "ERR 9312458932  giCBSearchIndex == NULL";
        return;
    }
    if (!settings) {
        qCDebug(lcParser) << "ERR 93882458932  settings == NULL";
        return;
    }
    if (!scriptEngine) {
        qCDebug(lcParser) << "ERR 93833358932  scriptEngine == NULL";
        return;
    }
    if (!dataF) {
        qCDebug(lcParser) << "ERR 9383843358932  dataF == NULL";
        return;
    }

    disconnect(giCBSearchIndex, nullptr, scriptEngine, nullptr);
    giCBSearchIndex->clear();
    parsers = scanParserFolders(settings);
    scriptEngine->setParsers(parsers);
    scriptEngine->setTypeOperation(QLatin1String(kGetMyCollectionParser));
    if (!parsers.entries.isEmpty())
        giCBSearchIndex->addItem(QLatin1String(kGetMyCollectionCategory));

    QString category;
    QString language;
    const QString stored = dataF->doc.props.value(QLatin1String(kGetMyCollectionParsersKey));
    if (!stored.isEmpty()) {
        const QStringList parts =
            stored.split(QLatin1String(kGetMyCollectionSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() == 2) {
            // The older form kept the category behind an eight-character prefix and before a
            // closing character.
            category = parts.at(0).mid(8);
            category.chop(1);
            language = parts.at(1);
        } else if (parts.size() == 3) {
            category = parts.at(1);
            language = parts.at(2);
        }
    }
    const int categoryIndex =
        category.isEmpty() ? -1 : giCBSearchIndex->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    giCBSearchIndex->setCurrentIndex(categoryIndex >= 0 ? categoryIndex : 0);

    Script *host = scriptEngine;
    AweasomeComboBox *categories = giCBSearchIndex;
    connect(giCBSearchIndex, qOverload<int>(&QComboBox::currentIndexChanged), host,
            [host, categories](int index) { host->setFieldsColnect(categories->itemText(index)); });
    slotParserSel(language);
    // Without a parser file, or with one whose set-up scripts were stopped or refused, nothing
    // can be imported: the window says so instead of starting.
    if (parsers.entries.isEmpty())
        showStartRefused(noParserInstalledText(settings));
    else if (scriptEngine->scriptStopped())
        showStartRefused(scriptEngine->stopMessage());
}

void CGetMyCollectionDlg::showStartRefused(const QString &text)
{
    progressBar->hide();
    statusLabel->setWordWrap(true);
    statusLabel->setGeometry(statusLabel->x(), statusLabel->y(), statusLabel->width(),
                             progressBar->geometry().bottom() - statusLabel->y() + 1);
    statusLabel->setText(text);
    setControlsEnabled(false);
}

void CGetMyCollectionDlg::slotParserSel(QString lang)
{
    qCDebug(lcParser) << "CGetMyCollectionDlg::slotParserSel(QString lang)";
    if (!giCBLang) {
        qCDebug(lcParser) << "ERR 7981142 giCBLang == NULL";
        return;
    }
    // Filling the list must neither store a choice nor send one to the host.
    disconnect(giCBLang, nullptr, this, nullptr);
    if (scriptEngine)
        disconnect(giCBLang, nullptr, scriptEngine, nullptr);
    giCBLang->clear();
    if (!scriptEngine)
        return;
    const QStringList languages = scriptEngine->languages();
    giCBLang->addItems(languages);
    const int found = languages.indexOf(lang);
    const int index = found >= 0 ? found : 0;
    scriptEngine->setFieldsColnect(QLatin1String(kGetMyCollectionCategory));
    connect(giCBLang, qOverload<int>(&QComboBox::currentIndexChanged), this, &CGetMyCollectionDlg::slotParserSelLang);
    Script *host = scriptEngine;
    AweasomeComboBox *list = giCBLang;
    connect(giCBLang, qOverload<int>(&QComboBox::currentIndexChanged), host,
            [host, list](int i) { host->setLang(list->itemText(i)); });
    giCBLang->setCurrentIndex(index);
    slotParserSelLang(index);
}

void CGetMyCollectionDlg::slotParserSelLang(int)
{
    if (!dataF)
        return;
    dataF->doc.props.insert(QLatin1String(kGetMyCollectionParsersKey),
                            QLatin1String(kGetMyCollectionParser) + QLatin1String(kGetMyCollectionSeparator)
                                + giCBSearchIndex->currentText() + QLatin1String(kGetMyCollectionSeparator)
                                + giCBLang->currentText());
}

void CGetMyCollectionDlg::slotOpenParserSet()
{
    if (!scriptEngine)
        return;
    scriptEngine->waitForFieldList(qobject_cast<QDialog *>(parentWidget()));
    auto *mapping =
        new CParserSettings(dataF, scriptEngine->parserSelection(QLatin1String(kGetMyCollectionParser)), this);
    ModalSeam::exec(mapping, QStringLiteral("parserSettings"), mapping->windowTitle());
    // Destroying it stores the mapping.
    delete mapping;
}

void CGetMyCollectionDlg::setControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(giCBSearchIndex), static_cast<QWidget *>(giCBLang),
                       static_cast<QWidget *>(settingsButton), static_cast<QWidget *>(loginEdit),
                       static_cast<QWidget *>(startButton), static_cast<QWidget *>(onlyNewBox),
                       static_cast<QWidget *>(wishListBox)})
        w->setEnabled(on);
}

void CGetMyCollectionDlg::disableControls()
{
    setControlsEnabled(false);
}

void CGetMyCollectionDlg::enableControls()
{
    resultCode = 0;
    setControlsEnabled(true);
}

void CGetMyCollectionDlg::onStart()
{
    for (int pass = 0; pass < kGetMyCollectionStartPasses; ++pass) {
        if (startOnce())
            return;
    }
    enableControls();
}

bool CGetMyCollectionDlg::startOnce()
{
    if (!dataF || !scriptEngine)
        return true;
    disableControls();
    // The mapping is read through the catalogue's field list: a Start pressed before it came
    // waits for it.
    scriptEngine->waitForFieldList(qobject_cast<QDialog *>(parentWidget()));
    if (stopped)
        return true;

    // Built only to read the mapping; destroying it writes the mapping back. It is the mapping
    // the records are made through (the parser's own values): one built on the short built-in
    // list would write "None" for the values that list places in fields the collection lacks,
    // and that choice would then hold for the parser's values of the same name.
    auto *mapping = new CParserSettings(dataF, parserSelection(), nullptr);
    QString linksKey;
    for (const CParserFieldInfo &info : qAsConst(mapping->fields)) {
        if (info.name == QLatin1String(kGetMyCollectionLinksValue)) {
            linksKey = info.idName;
            break;
        }
    }

    if (!linksKey.isEmpty()) {
        const int index = dataF->headerIndexByKey(linksKey);
        if (index >= 0) {
            const int type = dataF->doc.docHeader.at(index).type;
            if (type == CDataFile::FT_STRING || type == CDataFile::FT_TEXT || type == CDataFile::FT_CATEGORY)
                linksField = index;
        }
    }
    // A mapping that names a field the collection lacks (the default "links" of a collection
    // that never had one) is a missing links field too: stopping without a word left the user
    // with a Start that did nothing.
    const bool linksMissing = linksKey.isEmpty()
                                  ? dataF->headerIndexByKey(QLatin1String(kGetMyCollectionLinksKey)) < 0
                                  : linksField == -1;

    if (linksKey.isEmpty() && !linksMissing) {
        const int answer = askChoice(tr_("Question"), tr_("Links field is not set!"),
                                     tr_("Set Default"), settings, this);
        if (answer == 0) {
            const QString storedBefore = dataF->doc.props.value(QLatin1String(kGetMyCollectionMappingKey));
            delete mapping;
            mapping = nullptr;
            if (storeDefaultLinks(storedBefore))
                return false;
        }
    } else if (linksMissing && mode == 1) {
        showInfoBox(tr_("Error"), tr_("Links field is missing!"), settings, this);
        delete mapping;
        enableControls();
        return true;
    } else if (linksMissing && onlyNew) {
        const int answer = askChoice(tr_("Question"), tr_("Links field is missing!"),
                                     tr_("Continue"), settings, this);
        if (answer == -1) {
            delete mapping;
            enableControls();
            return true;
        }
        onlyNew = false;
        onlyNewBox->setChecked(false);
    }
    delete mapping;

    if (linksField == -1 && (mode == 1 || onlyNew)) {
        enableControls();
        return true;
    }

    askedItems = 0;
    const QString login = loginEdit->text();
    dataF->doc.props.insert(QLatin1String(kGetMyCollectionLoginKey), login);
    scriptEngine->importCollection(QLatin1String(kGetMyCollectionParser), giCBSearchIndex->currentText(),
                                   giCBLang->currentText(), login, wishListBox->isChecked());
    return true;
}

bool CGetMyCollectionDlg::storeDefaultLinks(const QString &storedBefore)
{
    const QString entrySeparator = QLatin1String(kGetMyCollectionSeparator);
    const QString partSeparator = QLatin1String(kGetMyCollectionPartSeparator);
    QStringList entries = storedBefore.split(entrySeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (QString &entry : entries) {
        QStringList parts = entry.split(partSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() != 3 || parts.at(1) != QLatin1String(kGetMyCollectionLinksValue))
            continue;
        parts[2] = QLatin1String(kGetMyCollectionLinksKey);
        entry = parts.join(partSeparator);
        dataF->doc.props.insert(QLatin1String(kGetMyCollectionMappingKey), entries.join(entrySeparator));
        return true;
    }
    return false;
}

QString CGetMyCollectionDlg::parserSelection()
{
    return scriptEngine ? scriptEngine->parserSelection(QLatin1String(kGetMyCollectionParser)) : QString();
}

QString CGetMyCollectionDlg::recordLink(const CDataFile::slinedata *record) const
{
    if (!record || !dataF || linksField < 0)
        return QString();
    const QString key = dataF->doc.headerKey(linksField);
    QString link = record->stringValue(linksField, CDataFile::FT_STRING, key);
    if (link.isEmpty())
        link = record->stringValue(linksField, CDataFile::FT_TEXT, key);
    // A Category links field is accepted at Start, so its values are read too.
    if (link.isEmpty())
        link = record->stringValue(linksField, CDataFile::FT_CATEGORY, key);
    return link;
}

QString CGetMyCollectionDlg::absentQuestion(const QList<int> &absent) const
{
    // As many as the question box shows whole under its sentence.
    constexpr int kNamedRecords = 5;
    // The question names what goes, in the collection's order, and which of them have no link
    // at all (they can match no item of the list, so a sync always takes them).
    const int titleField = dataF->doc.titleField >= 0 && dataF->doc.titleField < dataF->doc.docHeader.size()
                               ? dataF->doc.titleField
                               : 0;
    QStringList titles;
    for (int k = absent.size() - 1; k >= 0; --k) {
        CDataFile::slinedata *record = dataF->doc.records.value(absent.at(k));
        if (!record)
            continue;
        QString title =
            titleField < dataF->doc.docHeader.size() ? dataF->fieldText(record, titleField, false, false).trimmed()
                                                     : QString();
        if (title.isEmpty())
            title = QStringLiteral("-");
        if (recordLink(record).isEmpty())
            title += QLatin1Char(' ') + tr_("(no link)");
        titles << title;
    }
    return tr_("%1 items are not in the on-line collection and will be removed. Remove them?").arg(absent.size())
           + listedNames(titles, QStringLiteral("\n"), kNamedRecords);
}

void CGetMyCollectionDlg::checkLinks(QStringList ids)
{
    // A list that arrives after Abort, or for a dialog that never began a run, changes nothing.
    if (stopped || !dataF || !scriptEngine)
        return;
    if (linksField == -1 && (onlyNew || mode == 1))
        return;

    if (onlyNew || mode == 1) {
        QStringList pending = ids;
        QStringList matched;
        QList<int> absent;
        const QList<CDataFile::slinedata *> &records = dataF->doc.records;
        for (int i = records.size() - 1; i >= 0; --i) {
            const QString number = scriptEngine->colnectIdFromLink(recordLink(records.at(i)));
            // A second record of one item is left alone.
            if (matched.contains(number))
                continue;
            if (pending.contains(number)) {
                matched.append(number);
                pending.removeOne(number);
            } else if (mode == 1) {
                absent.append(i);
            }
        }
        for (int i = ids.size() - 1; i >= 0; --i) {
            if (!pending.contains(ids.at(i)))
                ids.removeAt(i);
        }

        // A category code the parser lacks, or a list cut short, would make every record look
        // absent: nothing goes unless the user agrees to the number.
        if (!absent.isEmpty()) {
            QPointer<CGetMyCollectionDlg> alive(this);
            const int answer = askQuestion(tr_("Warning"), absentQuestion(absent), settings, this);
            if (!alive || stopped)
                return;
            if (answer == 0)
                dataF->removeRecords(absent);
        }
    }

    askedItems = ids.size();
    scriptEngine->setCheckedLink(ids);
}

void CGetMyCollectionDlg::finishDetailSearch(bool b)
{
    if (b || !scriptEngine)
        return;
    itemData = scriptEngine->itemData();
    getFields();
}

void CGetMyCollectionDlg::getFields()
{
    if (!dataF)
        return;
    // Nothing gathered (a picture download of the tools ending on its own) makes no record.
    if (itemData.fields.isEmpty() && itemData.images.isEmpty())
        return;
    if (mode == 1 && linksField == -1)
        return;
    if ((mode == 1 || onlyNew) && linksField >= 0) {
        const QString link = itemData.fields.value(QLatin1String(kGetMyCollectionLinksValue));
        if (!link.isEmpty()) {
            for (const CDataFile::slinedata *existing : qAsConst(dataF->doc.records)) {
                if (recordLink(existing) == link) {
                    itemData = CParserItemData();
                    return;
                }
            }
        }
    }
    // Through the parser's own values, as the add dialog does: the built-in list an empty
    // selection gives has no place for the catalogue's "Name" and other values it names, so an
    // item would come in without its title.
    fillRecord(parserSelection());
    if (record) {
        dataF->doc.records.append(record);
        // Saved (and sent to the cloud) before the collection is next opened, it must already
        // be known for good, as an item added through the entry form is.
        assignStaticId(dataF->doc.records, record, [] { return generateStaticId(0); });
        // The collection owns it now.
        record = nullptr;
    }
}

void CGetMyCollectionDlg::progressSync(double val, QString mes)
{
    // After Abort the label says the run is stopping, not how far it got.
    if ((mode == 1 && linksField == -1) || stopping)
        return;
    statusLabel->setText(mes);
    const QString text = QString::number(val, 'f', decimalPlaces);
    if (text.toLower() != QLatin1String("nan")) {
        progressBar->setFormat(text + QLatin1Char('%'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok && std::isfinite(number))
            progressBar->setValue(int(qBound(-1.0, number, 1000.0)));
    }
    waitMs(kGetMyCollectionRepaintMs);
}

void CGetMyCollectionDlg::messageSuccessful(QString)
{
    // Items that did not come would otherwise end as a silent success.
    const int failed = scriptEngine ? scriptEngine->failedItems() : 0;
    if (failed > 0) {
        QPointer<CGetMyCollectionDlg> alive(this);
        showInfoBox(tr_("Warning"),
                    tr_("%1 of %2 items could not be read.").arg(failed).arg(askedItems), settings,
                    this);
        if (!alive)
            return;
    }
    resultCode = 1;
    closeWrapper();
}

void CGetMyCollectionDlg::error(QString mes)
{
    if (stopped)
        return;
    showInfoBox(tr_("Error"), mes, settings, this);
    enableControls();
}

void CGetMyCollectionDlg::onAbort()
{
    stopped = true;
    if (scriptEngine)
        scriptEngine->abort();
    if (resultCode != 0)
        resultCode = -1;
    if (holdsWindow()) {
        // The host's run is still on the stack; it ends at once now, and its end closes the
        // window (messageSuccessful). Until then the user sees that the stop is under way.
        stopping = true;
        abortButton->setEnabled(false);
        statusLabel->setText(tr_("Stopping..."));
        return;
    }
    closeWrapper();
}

bool CGetMyCollectionDlg::holdsWindow() const
{
    return scriptEngine && scriptEngine->isFetchingItems();
}

void CGetMyCollectionDlg::setDecimaPlaces(int val)
{
    decimalPlaces = val;
}

void CGetMyCollectionDlg::slotSetOnlyNew(bool b)
{
    onlyNew = b;
}

void CGetMyCollectionDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

void CGetMyCollectionDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 2, false);
}

void CGetMyCollectionDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    CParserTools::resizeEvent(event);
}
