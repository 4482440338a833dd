/*
 * Checks what an entry form writes back into a record, and when: on OK, on leaving an editor, on
 * Apply, and on the ways of closing it. A test fills a form from a fixture's record, edits through
 * the editors' own input paths, ends the form and reads the record again. Whole records are
 * compared as text snapshots, single fields as one short text. Modal dialogs are answered by a
 * handler installed for the one test and removed in cleanup. The last test leaves the form out and
 * reads number texts directly.
 */
#include <QtTest>

#include <cmath>

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCategoryManager.h"
#include "CEListWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CheckBoxCEListWidget.h"
#include "EntryPagesFixture.h"
#include "FieldNodeText.h"
#include "MassEditMarker.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using D = CDataFile;
using P = PagesFixture;

// Makes a snapshot for comparing a record before and after: one text for each field node in stored
// order, then the time of change. Two equal lists mean the same nodes, in the same order, with the
// same time. The milliseconds are kept so that a second write within the same second still shows.
QStringList recordText(const D::slinedata *r)
{
    QStringList out;
    for (const D::sfielddata *n : r->fields)
        out.append(describe(n));
    out.append(r->dateTime.toString(Qt::ISODateWithMs));
    return out;
}

QString repeated(int n)
{
    return QString(n, QLatin1Char('x'));
}

// The stored value of a field in one short text; long texts by their length.
QString stored(const P &f, const D::slinedata *r, int field)
{
    // The field number is also the index into the document's header, which tells which of the
    // record's getters fits.
    const int type = f.doc.doc.docHeader.at(field).type;
    const QString key = f.key(field);
    switch (type) {
    case D::FT_NUMBER:
        // 17 significant digits tell any two doubles apart, so no change is hidden by rounding:
        // 1.1 gives "1.1000000000000001", while 1.5 stays "1.5". QString::number ignores the
        // default locale, so the expected texts are the same under German and English.
        return QString::number(r->numberValue(field, D::FT_NUMBER, key), 'g', 17);
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: {
        const QString v = r->stringValue(field, type, key);
        // A text of 1000 characters becomes "<1000 chars>", which keeps rows and failure messages
        // readable; "Penny Black" comes back as it is. Two different long texts of equal length
        // look the same here.
        return v.size() > 40 ? QStringLiteral("<%1 chars>").arg(v.size()) : v;
    }
    case D::FT_LOCATION: {
        const D::sfieldLocation p = r->locationField(field, key);
        return QString::number(p.latitude, 'g', 17) + ',' + QString::number(p.longitude, 'g', 17);
    }
    // The remaining types are read as an integer; the rows use this for Integer, Date and Icon.
    default:
        return QString::number(r->intValue(field, type, key));
    }
}

// Enters `input` as the user does: through the editor's own edit paths (validators, paste).
void enter(QWidget *editor, const QString &input)
{
    // The first cast that fits decides. An editor of none of these types is left untouched,
    // without a failure.
    if (auto *c = qobject_cast<CComboBox *>(editor)) {
        // Inserting over the whole selection replaces the text and passes the validator, which may
        // refuse it. setText would not be validated.
        c->textField()->selectAll();
        c->textField()->insert(input);
    }
    else if (auto *d = qobject_cast<CDateEdit *>(editor)) {
        const QStringList parts = input.split('-');
        // "1975-0-0" gives year 1975 with month and day 0. A missing part reads as 0 as well.
        d->setDate(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt());
    }
    else if (auto *l = qobject_cast<QLineEdit *>(editor)) {
        l->selectAll();
        l->insert(input);
    }
    else if (auto *t = qobject_cast<CTextEdit *>(editor)) {
        // Goes through the clipboard, so what the clipboard held before is lost.
        QApplication::clipboard()->setText(input);
        t->selectAll();
        t->paste();
    }
    else if (auto *loc = qobject_cast<CLocationWidget *>(editor)) {
        // The sides are parted by ";" because "," can be the decimal separator: "48,5;-11,25"
        // gives "48,5" and "-11,25". Each side is then entered as a line edit of its own.
        const QStringList parts = input.split(';');
        enter(loc->latitudeEdit(), parts.value(0));
        enter(loc->longitudeEdit(), parts.value(1));
    }
    else if (auto *m = qobject_cast<CImageManager *>(editor)) {
        // Only emptying is supported; any other input for the image list does nothing.
        if (input.isEmpty())
            m->clearEntries();
    }
}

// The widgets that take the focus when the user tabs through an editor.
QList<QWidget *> focusTargets(QWidget *editor)
{
    // These editors are containers, and the focus goes to the widgets inside them. Any other
    // editor takes the focus itself.
    if (auto *loc = qobject_cast<CLocationWidget *>(editor))
        return {loc->latitudeEdit(), loc->longitudeEdit()};
    if (auto *tags = qobject_cast<CCategoryManager *>(editor))
        return {tags->checkList()};
    if (auto *formula = qobject_cast<CFormulaWidget *>(editor))
        return {formula->lineEdit};
    return {editor};
}

// Puts the focus on every editor of every form page in turn, and finally on the page list.
void focusSweep(Form &w)
{
    for (int page = 0; page < 2; ++page) {
        // The page has to be shown first: a hidden widget does not get the focus until it becomes
        // visible.
        w.form->tabList->setCurrentRow(page);
        QApplication::processEvents();
        for (const CEntryDlg::fieldWidgetEntry &e : w.form->fieldWidgets) {
            // fieldWidgets holds the editors of all pages, so those not on the page now shown are
            // passed over.
            if (!w.form->pageWidgets.value(page)->isAncestorOf(e.editor()))
                continue;
            for (QWidget *target : focusTargets(e.editor())) {
                // Each move takes the focus from the editor before it, and it is this leaving that
                // may write back. The events are processed so that the effect is complete before
                // the next move.
                target->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
            }
        }
    }
    // Without this last move the last editor would never be left.
    w.form->tabList->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// Makes `name` the default locale for one test.
class LocaleScope
{
public:
    // The present default is saved before it is changed. An empty name changes nothing, so rows
    // without a locale run under the machine's own.
    explicit LocaleScope(const QString &name) : previous(QLocale())
    {
        if (!name.isEmpty())
            QLocale::setDefault(QLocale(name));
    }
    // Runs also when a failed check returns early from the test, so the locale does not leak into
    // the next row.
    ~LocaleScope() { QLocale::setDefault(previous); }

private:
    QLocale previous;
};

// A mass edit's record as the controller hands it in: the common values, and where the items
// differ the reset value of the type.
struct MassEdit
{
    // Declared first and so destroyed last: the destructor below still needs its document.
    P f;
    // The three items, the first being the fixture's own record. They are not deleted here.
    QList<D::slinedata *> items;
    // Owned by this struct, unlike the items.
    D::slinedata *common = nullptr;

    MassEdit()
    {
        // The same in all three items, so it is a common value. At 1500 characters it is longer
        // than what the String row of the write-back test gets stored.
        const QString longText = repeated(1500);
        for (int n = 1; n <= 3; ++n) {
            D::slinedata *r = n == 1 ? f.record : f.addRecord();
            r->setStringValue(P::title, QStringLiteral("Country %1").arg(n), D::FT_STRING, f.key(P::title));
            // 1.5, 3 and 4.5: these values differ from item to item, as do the title, the integer
            // and the noPage text. They are therefore left at their reset value in the common
            // record.
            r->setNumberValue(P::number, 1.5 * n, f.key(P::number));
            r->setIntValue(P::integer, n, D::FT_INTEGER, f.key(P::integer));
            r->setStringValue(P::noPage, QStringLiteral("hidden %1").arg(n), D::FT_STRING, f.key(P::noPage));
            r->setStringValue(P::idField, longText, D::FT_STRING, f.key(P::idField));
            items << r;
        }
        common = new D::slinedata;
        f.doc.initRecordFields(common);
        common->setStringValue(P::idField, longText, D::FT_STRING, f.key(P::idField));
    }
    ~MassEdit()
    {
        // The nodes go first, through the document; once the record is deleted they could not be
        // reached any more.
        f.doc.deleteRecordFields(common);
        delete common;
    }
};

} // namespace

// Every test builds its own fixture and form, so no record is carried over from one test or row to
// the next. What is shared is global: the screen override, the modal handler, the default locale
// and the clipboard.
class TestEntryWriteBack : public QObject
{
    Q_OBJECT

private slots:
    // A fixed screen, so that the form's layout does not depend on the machine the test runs on.
    void init() { setPrimaryScreenOverride(QSize(1280, 1024), 96); }
    void cleanup()
    {
        setPrimaryScreenOverride(QSize());
        // Has to happen even after a failed check: the handler in closing() refers to local
        // variables of that function, which are gone once it returns.
        ModalSeam::install({});
    }

    // What an edited editor writes into an existing item, at the edges of what the record
    // keeps and of number reading; a text that cannot be stored leaves the field alone and
    // marks the editor.
    void writesWhatTheEditorHolds_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // "kept": the value before the edit
        QTest::addColumn<bool>("invalid");
        QTest::newRow("String of 1000") << int(P::title) << repeated(1000) << "" << "<1000 chars>" << false;
        // The refused lengths expect no mark, unlike the unreadable numbers further down, which
        // keep the old value and mark the editor.
        QTest::newRow("String of 1500 refused") << int(P::title) << repeated(1500) << "" << "kept" << false;
        QTest::newRow("Text of 4000") << int(P::text) << repeated(4000) << "" << "<4000 chars>" << false;
        QTest::newRow("Text of 5000 refused") << int(P::text) << repeated(5000) << "" << "kept" << false;
        QTest::newRow("Category of 200") << int(P::category) << repeated(200) << "" << "<200 chars>" << false;
        QTest::newRow("Category of 250 refused") << int(P::category) << repeated(250) << "" << "kept" << false;
        QTest::newRow("Number, point") << int(P::number) << "1.5" << "de_DE" << "1.5" << false;
        QTest::newRow("Number, decimal comma") << int(P::number) << "1,5" << "de_DE" << "1.5" << false;
        // Under English the comma is neither a decimal separator nor skipped as a group separator,
        // so "1,500" becomes neither 1.5 nor 1500.
        QTest::newRow("Number, comma under English") << int(P::number) << "1,500" << "en_US" << "kept" << true;
        QTest::newRow("Number, not a number") << int(P::number) << "abc" << "en_US" << "kept" << true;
        QTest::newRow("Number, empty") << int(P::number) << "" << "en_US" << "0" << false;
        QTest::newRow("Integer") << int(P::integer) << "-42" << "" << "-42" << false;
        QTest::newRow("Integer, group separator") << int(P::integer) << "1.000" << "de_DE" << "kept" << true;
        // Above 2147483647, the largest 32-bit integer.
        QTest::newRow("Integer, too large") << int(P::integer) << "99999999999" << "" << "kept" << true;
        QTest::newRow("Integer, empty") << int(P::integer) << "" << "" << "0" << false;
        QTest::newRow("Location, decimal commas") << int(P::location) << "48,5;-11,25" << "de_DE" << "48.5,-11.25"
                                                  << false;
        // One unreadable side keeps both: the longitude 1 is not stored on its own.
        QTest::newRow("Location, one side unreadable") << int(P::location) << "x;1" << "en_US" << "kept" << true;
        // The year stands above the lower 16 bits, which hold month and day. 1975 * 65536 is
        // 129433600, with both of them 0.
        QTest::newRow("Date, month and day unknown") << int(P::date) << "1975-0-0" << "" << QString::number(1975 * 65536)
                                                     << false;
        QTest::newRow("Icon without an image") << int(P::icon) << "" << "" << "0" << false;
    }

    void writesWhatTheEditorHolds()
    {
        QFETCH(int, field);
        QFETCH(QString, input);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QFETCH(bool, invalid);
        // Set before the fixture and the form exist, so that the editors are built and filled
        // under the row's locale.
        const LocaleScope scope(locale);
        P f;
        D::slinedata *r = f.record;
        // Start values that differ from what the rows expect to be stored. An emptied Integer has
        // to go from 7 to 0, and a cleared icon from 9 to 0, so an edit that was not written
        // cannot pass.
        r->setStringValue(P::title, "Penny Black", D::FT_STRING, f.key(P::title));
        r->setStringValue(P::text, "notes", D::FT_TEXT, f.key(P::text));
        r->setCategoryValue(P::category, "Mint", f.key(P::category));
        r->setNumberValue(P::number, 2.25, f.key(P::number));
        r->setIntValue(P::integer, 7, D::FT_INTEGER, f.key(P::integer));
        r->setLocation(P::location, 1.5, 2.5, f.key(P::location));
        r->setIntValue(P::icon, 9, D::FT_ICON, f.key(P::icon));
        const QString before = stored(f, r, field);
        if (expected == "kept")
            expected = before;

        Form w(f);
        w.form->updateLayout(&f.doc, r, false, 1, false, true, true);
        QWidget *editor = w.editor(field);
        enter(editor, input);
        w.form->OnOk(true);
        QCOMPARE(stored(f, r, field), expected);

        // The mark can sit on a part of the editor, such as the latitude line of a location, so
        // the children are searched along with the editor itself.
        QList<QWidget *> parts = editor->findChildren<QWidget *>();
        parts << editor;
        QList<QWidget *> marked;
        for (QWidget *part : qAsConst(parts))
            if (part->property("invalidInput").toBool())
                marked << part;
        QCOMPARE(!marked.isEmpty(), invalid);
        // A fill shows stored values: no mark.
        w.form->updateLayout(&f.doc, r, false, 1, false, false, true);
        // Looks at the widgets marked before, so for rows without a mark there is nothing to
        // check.
        for (QWidget *m : marked)
            QVERIFY(!m->property("invalidInput").toBool());
    }

    // A stored text longer than the record now keeps is shown whole; edits that leave it too
    // long are taken but not written, and once it fits, typing past the limit is refused.
    void longStoredStringStaysWhole()
    {
        P f;
        const QString key = f.key(P::title);
        f.record->setStringValue(P::title, repeated(1500), D::FT_STRING, key);
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        auto *edit = qobject_cast<CLineEdit *>(w.editor(P::title));
        // The fill shows all 1500 characters and sets no mark, although the text is over the limit
        // of 1000.
        QCOMPARE(edit->text().size(), 1500);
        QVERIFY(!edit->property("invalidInput").toBool());

        // One character less leaves 1499, still too long: the editor takes the edit and is marked,
        // and OK leaves the stored 1500 alone.
        edit->setCursorPosition(1500);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text().size(), 1499);
        QVERIFY(edit->property("invalidInput").toBool());
        w.form->OnOk(true);
        QCOMPARE(f.record->stringValue(P::title, D::FT_STRING, key).size(), 1500);

        // Removes the characters from position 1000 on, 499 of them, which leaves exactly 1000.
        // The mark goes, and from here on the limit holds: "yz" is refused.
        edit->setSelection(1000, 499);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text().size(), 1000);
        QVERIFY(!edit->property("invalidInput").toBool());
        QTest::keyClicks(edit, "yz");
        QCOMPARE(edit->text().size(), 1000);
        w.form->OnOk(true);
        QCOMPARE(f.record->stringValue(P::title, D::FT_STRING, key), repeated(1000));
    }

    // The default values' date: "Current date" checked stores -1, a new item then takes the day.
    void defaultValuesDate_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("current date") << true << -1;
        // The fourth of March 2021: year, month and day packed from the high bits to the low ones,
        // 132449028 as a number.
        QTest::newRow("fixed date") << false << ((2021 << 16) | (3 << 8) | 4);
    }

    void defaultValuesDate()
    {
        QFETCH(bool, current);
        QFETCH(int, expected);
        P f;
        D::slinedata *defaults = f.doc.doc.templateRecord;
        // Both rows start from the fixed date, so the -1 of the first row can come only from the
        // option set below.
        defaults->setDateValue(P::date, (2021 << 16) | (3 << 8) | 4, f.key(P::date));
        defaults->editingDefaults = true;
        Form w(f, true);
        w.form->updateLayout(&f.doc, defaults, false, -1, false, true, true);
        auto *date = qobject_cast<CDateEdit *>(w.editor(P::date));
        // Set after the fill and before OK, in the place of the user's click on the option.
        date->setCurrentDateOption(true, current, "Current date");
        w.form->OnOk(true);
        QCOMPARE(defaults->intValue(P::date, D::FT_DATE, f.key(P::date)), expected);
    }

    // Viewing an item changes nothing of it: leaving every editor, then OK, keeps each node
    // exactly and the time of change where it was, values the editors cannot show exactly
    // included.
    void viewingLeavesTheItemAlone_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("seven digits and decimals") << 1234567.89;
        QTest::newRow("exponent") << 2.5e10;
        // Shown as "0.9919", kept as stored.
        QTest::newRow("a hair above 0.9919") << std::nextafter(0.9919, 1.0);
    }

    void viewingLeavesTheItemAlone()
    {
        QFETCH(double, number);
        P f;
        D::slinedata *r = f.record;
        r->setNumberValue(P::number, number, f.key(P::number));
        r->setLocation(P::location, 48.12345678, -11.87654321, f.key(P::location));
        // Longer than what the form writes for an edited field: 1500 against 1000 here, 5000
        // against 4000 for the text and 250 against 200 for the category. Leaving such an editor
        // must neither cut nor clear the value.
        r->setStringValue(P::title, repeated(1500), D::FT_STRING, f.key(P::title));
        r->setSearchText(P::title, "imported", D::FT_STRING, f.key(P::title));
        r->setStringValue(P::text, repeated(5000), D::FT_TEXT, f.key(P::text));
        r->setCategoryValue(P::category, repeated(250), f.key(P::category));
        r->setTimeValue(P::time, D::sfieldTime::pack(9, 5, 7), f.key(P::time));
        r->setFixedCategoryValue(P::fixedCategory, "violet", f.key(P::fixedCategory));
        r->setTags(P::tags, {1}, f.key(P::tags));
        // A fixed time in the past, so that a write that sets the time of change shows up in the
        // snapshot.
        r->dateTime = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
        const QStringList before = recordText(r);

        Form w(f);
        w.win->show();
        w.win->activateWindow();
        // Focus events reach the editors only in an active window; without it the sweep would test
        // nothing.
        QVERIFY(QTest::qWaitForWindowActive(w.win.get()));
        w.form->updateLayout(&f.doc, r, false, 1, false, true, true);
        QSignalSpy updates(w.form, &CEntryDlg::itemUpdated);
        focusSweep(w);
        // Proves that leaving the editors did run the write-back. Without this check an unchanged
        // record would say nothing.
        QVERIFY(updates.count() > 0);
        QCOMPARE(recordText(r), before);

        w.form->OnOk();
        QCOMPARE(recordText(r), before);
        QCOMPARE(w.form->exitCode, 0);
        QVERIFY(!w.win->isVisible());
    }

    // A mass edit keeps in its record only what the user changed; every other slot is empty,
    // fields without an editor included, so the controller changes nothing else in the items.
    void massEditKeepsOnlyChanges_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<QString>("value"); // of the title field, when kept
        QTest::newRow("Country typed") << "type" << QList<int>{P::title} << "Peru";
        // Taking the edit back leaves no trace: the field counts as unchanged, although something
        // was typed in between.
        QTest::newRow("Price typed, then Control-clicked") << "reset" << QList<int>{} << "";
        QTest::newRow("every editor left") << "sweep" << QList<int>{} << "";
        // Delete in a line that is already empty counts as an edit, so the title is kept with an
        // empty value. That is how the user empties a field in all the items.
        QTest::newRow("Delete in the empty line") << "delete" << QList<int>{P::title} << "";
        QTest::newRow("typed back to what it showed") << "retype" << QList<int>{P::title} << "";
    }

    void massEditKeepsOnlyChanges()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, kept);
        QFETCH(QString, value);
        MassEdit m;
        // Taken before the form exists, so that filling it is covered by the comparison too.
        const QList<QStringList> itemsBefore = {recordText(m.items[0]), recordText(m.items[1]), recordText(m.items[2])};
        Form w(m.f);
        w.win->setSaveWithoutClosing(false);
        w.win->show();
        w.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.win.get()));
        w.form->updateLayout(&m.f.doc, m.common, false, -1, true, true, true);
        auto *country = qobject_cast<CLineEdit *>(w.editor(P::title));
        auto *price = qobject_cast<CLineEdit *>(w.editor(P::number));

        if (action == "type") {
            QTest::keyClicks(country, "Peru");
        }
        else if (action == "reset") {
            QTest::keyClicks(price, "9");
            QVERIFY(isMassEditMarked(price));
            // The property tells an edited field from one that is only marked for the mass edit.
            QCOMPARE(price->property("isMassEdit").toString(), QString("true|edited"));
            // The click carries no modifier and no key event comes with it, so the form's own
            // record of the Control key is set by hand, and put back before OK.
            w.form->ctrlDown = true;
            QTest::mouseClick(price, Qt::LeftButton);
            w.form->ctrlDown = false;
        }
        else if (action == "sweep") {
            focusSweep(w);
        }
        else if (action == "delete") {
            QTest::keyClick(country, Qt::Key_Delete);
        }
        else if (action == "retype") {
            // The line is empty again, as it was shown, but it has been edited, and that is what
            // decides.
            QTest::keyClicks(country, "a");
            QTest::keyClick(country, Qt::Key_Backspace);
        }
        w.form->OnOk();

        // Asks the record itself which fields hold something after OK, so a field without an
        // editor, such as the long idField set in MassEdit, has to be gone as well.
        QCOMPARE(CEntryDlg::keptFields(m.common), kept.toVector());
        if (!kept.isEmpty())
            QCOMPARE(m.common->stringValue(P::title, D::FT_STRING, m.f.key(P::title)), value);
        // The items themselves are the controller's to change.
        for (int n = 0; n < 3; ++n)
            QCOMPARE(recordText(m.items[n]), itemsBefore[n]);
    }

    // However often the form is filled, one focus-out is one write-back.
    void twoFillsOneFocusOutOneWriteBack()
    {
        P f;
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, false, true);
        QSignalSpy updates(w.form, &CEntryDlg::itemUpdated);
        auto *title = qobject_cast<CLineEdit *>(w.editor(P::title));
        // Emitted directly, so neither the focus nor an active window matters. If each fill added
        // a connection, the count would be 2 here.
        emit title->focusOut();
        QCOMPARE(updates.count(), 1);
        // With this off, leaving an editor reports nothing, so the count stays at 1.
        w.form->saveWithoutClosing = false;
        emit title->focusOut();
        QCOMPARE(updates.count(), 1);
    }

    // What reaches the item and the controller along each way of ending the form.
    void closing_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("title"); // stored after the run
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("answer"); // to "Save changes?"; kNotAsked: no question comes
        // Has to differ from every real answer: 0 is Yes, -1 is No, and questionDismissed is no
        // answer. closing() compares with the plain number 99, so both places have to change
        // together.
        const int kNotAsked = 99;
        // The form opens on "Penny Black"; "type X" types X and leaves the editor.
        QTest::newRow("saved on leaving, then Cancel") << QStringList{"type Red", "cancel"} << "Penny Black" << 0
                                                       << false << kNotAsked;
        // No question comes here: after Apply nothing is left unsaved.
        QTest::newRow("Apply, then Escape") << QStringList{"type Red", "apply", "escape"} << "Penny BlackRed" << 0
                                            << false << kNotAsked;
        QTest::newRow("Apply, then Cancel") << QStringList{"type Red", "apply", "type Blue", "cancel"}
                                            << "Penny BlackRed" << 0 << false << kNotAsked;
        QTest::newRow("Escape after a save, Yes keeps it")
            << QStringList{"type Red", "escape"} << "Penny BlackRed" << 0 << false << 0;
        QTest::newRow("Escape after a save, No takes it back")
            << QStringList{"type Red", "escape"} << "Penny Black" << 0 << false << -1;
        QTest::newRow("Escape after a save, no answer keeps the form")
            << QStringList{"type Red", "escape"} << "Penny BlackRed" << 0 << true << int(questionDismissed);
        QTest::newRow("Escape with typing not saved, Yes writes it")
            << QStringList{"keys Red", "escape"} << "Penny BlackRed" << 0 << false << 0;
        // No goes back to the last Apply and not to the text the form opened with, so "Red" stays
        // and "Blue" goes.
        QTest::newRow("Escape after Apply and more typing, No goes back to the Apply")
            << QStringList{"type Red", "apply", "keys Blue", "escape"} << "Penny BlackRed" << 0 << false << -1;
        QTest::newRow("Escape with nothing saved") << QStringList{"escape"} << "Penny Black" << -1 << false
                                                   << kNotAsked;
        QTest::newRow("Control+Return") << QStringList{"keys Red", "ctrl", "return"} << "Penny BlackRed" << 0
                                        << false << kNotAsked;
        // Once Control is released, Return does not end the form. "keys" does not leave the
        // editor, so nothing has been stored either.
        QTest::newRow("Control, a release, Return") << QStringList{"keys Red", "ctrl", "release", "plain return"}
                                                    << "Penny Black" << -1 << true << kNotAsked;
        QTest::newRow("Edit Template") << QStringList{"template"} << "Penny Black" << 10 << false << kNotAsked;
        // Edit Template on a changed form asks as Escape does; the controller reads what was kept.
        QTest::newRow("Edit Template with typing not saved, Yes writes it")
            << QStringList{"keys Red", "template"} << "Penny BlackRed" << 10 << false << 0;
        QTest::newRow("Edit Template after a save, No takes it back")
            << QStringList{"type Red", "template"} << "Penny Black" << 10 << false << -1;
        QTest::newRow("Edit Template, no answer keeps the form")
            << QStringList{"type Red", "template"} << "Penny BlackRed" << 0 << true << int(questionDismissed);
        QTest::newRow("OK") << QStringList{"keys Red", "ok"} << "Penny BlackRed" << 0 << false << kNotAsked;
    }

    void closing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, title);
        QFETCH(int, exitCode);
        QFETCH(bool, open);
        QFETCH(int, answer);
        P f;
        f.record->setStringValue(P::title, "Penny Black", D::FT_STRING, f.key(P::title));
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        w.win->setSaveWithoutClosing(true);
        auto *edit = qobject_cast<CLineEdit *>(w.editor(P::title));
        bool stillOpen = false;
        QStringList asked;
        QString titleAfterSteps;
        // No row expects -2, so a run in which the steps were never reached fails on the exit
        // code.
        int exitCodeAfterSteps = -2;
        // Called for the form itself and, while its steps are still running, again for the
        // question they bring up. The inner call only notes the question and gives the row's
        // answer.
        ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind == QLatin1String("question")) {
                asked << r.title + "|" + r.text;
                return ModalSeam::Answer{true, answer, {}, {}};
            }
            r.dialog->show();
            r.dialog->activateWindow();
            // Keys need an active window. If it does not become active the steps are left out, the
            // title stays empty and the test fails.
            if (!QTest::qWaitForWindowActive(r.dialog))
                return ModalSeam::Answer{true, -1, {}, {}};
            for (const QString &step : steps) {
                // The first word is the action and the rest its argument: "type Red" types Red.
                // "plain return" is told from "return" by its first word.
                const QString word = step.section(' ', 0, 0);
                const QString arg = step.section(' ', 1);
                if (word == "type" || word == "keys") {
                    edit->setFocus();
                    // The cursor goes to the end without a selection, so "Red" is added to "Penny
                    // Black" and does not replace it.
                    edit->end(false);
                    QTest::keyClicks(edit, arg);
                    // Only "type" leaves the editor and so sets off the save; after "keys" the
                    // text is still unsaved in the line.
                    if (word == "type")
                        w.form->tabList->setFocus();
                }
                else if (word == "ctrl") {
                    // Pressed without a release, so the form takes Control as held until a
                    // "release" step.
                    QTest::keyPress(edit, Qt::Key_Control);
                }
                else if (word == "release") {
                    QTest::keyRelease(edit, Qt::Key_Control);
                }
                else if (word == "return") {
                    QTest::keyPress(edit, Qt::Key_Return, Qt::ControlModifier);
                }
                else if (word == "plain") {
                    QTest::keyPress(edit, Qt::Key_Return);
                }
                else if (word == "escape") {
                    QTest::keyClick(edit, Qt::Key_Escape);
                }
                else if (word == "apply") {
                    QTest::mouseClick(w.form->applyButton, Qt::LeftButton);
                }
                else if (word == "cancel") {
                    QTest::mouseClick(w.form->cancelButton, Qt::LeftButton);
                }
                else if (word == "ok") {
                    QTest::mouseClick(w.form->okButton, Qt::LeftButton);
                }
                else if (word == "template") {
                    QTest::mouseClick(w.form->editTemplateButton, Qt::LeftButton);
                }
                // Lets what the step set off finish before the next one, and before the state is
                // read.
                QApplication::processEvents();
            }
            // Read inside the handler, before the form is put away below, so that the values are
            // those the steps left.
            stillOpen = r.dialog->isVisible();
            titleAfterSteps = f.record->stringValue(P::title, D::FT_STRING, f.key(P::title));
            exitCodeAfterSteps = w.form->exitCode;
            // A form the steps left open is put away, not closed: its close would ask.
            r.dialog->hide();
            return ModalSeam::Answer{true, r.dialog->result(), {}, {}};
        });
        // Opens the form, which runs the handler above with all its steps; everything compared
        // below has been set when it returns.
        w.win->fitToScreen();
        QCOMPARE(stillOpen, open);
        // The full list is compared, so a question asked twice fails as well as one that is
        // missing.
        QCOMPARE(asked, answer == 99 ? QStringList() : QStringList{"Warning|Save changes?"});
        QCOMPARE(titleAfterSteps, title);
        QCOMPARE(exitCodeAfterSteps, exitCode);
    }

    // The Manager renumbers the tags while the form is open; a Cancel afterwards leaves only
    // positions that name a value.
    void managerThenCancelKeepsValidTags()
    {
        P f;
        const QString key = f.key(P::tags);
        // Tags are stored as positions in the field's list of values, so removing a value in front
        // moves those behind it.
        f.record->setTags(P::tags, {1}, key); // "common"
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        auto *tags = qobject_cast<CCategoryManager *>(w.editor(P::tags));
        ModalSeam::install([](const ModalSeam::Request &r) {
            // In the Manager the first value is checked and deleted. "common" moves from position
            // 1 to 0. Any other request during the test is answered with 0.
            if (auto *dlg = qobject_cast<CCatManagerDlgWin *>(r.dialog)) {
                dlg->body->valueList->item(0)->setCheckState(Qt::Checked);
                dlg->body->OnDelCat();
            }
            return ModalSeam::Answer{true, 0, {}, {}};
        });
        tags->managerButton()->click();
        QCOMPARE(f.doc.doc.docHeader.at(P::tags).values, QStringList{"common"});
        w.form->OnCancel();
        // One value is left, so 0 is the only valid position. Bringing back the 1 from before the
        // Manager would point past the end of the list.
        for (int position : f.record->intList(P::tags, D::FT_TAGS, key))
            QVERIFY2(position >= 0 && position < 1, qPrintable(QString::number(position)));
        // The tag still names "common", now at its new position.
        QCOMPARE(f.record->intList(P::tags, D::FT_TAGS, key), QList<int>{0});
    }

    // Number texts: "." always, the user's separator too, never group separators.
    void numberReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("point, German") << "2.75" << "de_DE" << true << 2.75;
        QTest::newRow("comma, German") << "2,75" << "de_DE" << true << 2.75;
        QTest::newRow("grouped, German") << "1.234,5" << "de_DE" << false << 0.0;
        // The comma must not be skipped as a group separator, which would read 275.
        QTest::newRow("comma, English") << "2,75" << "en_US" << false << 0.0;
        QTest::newRow("exponent") << "2.5e10" << "en_US" << true << 2.5e10;
        QTest::newRow("blanks around") << " 3 " << "en_US" << true << 3.0;
        // An empty text is a valid 0 and not an error.
        QTest::newRow("empty") << "" << "en_US" << true << 0.0;
    }

    void numberReading()
    {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const LocaleScope scope(locale);
        // A value that no row expects: when the text is refused, the function has to leave the
        // target as it was.
        double v = -1;
        QCOMPARE(CEntryDlg::readNumberText(text, &v), ok);
        QCOMPARE(v, ok ? value : -1.0);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestEntryWriteBack)
#include "tstx_entrywriteback.moc"
