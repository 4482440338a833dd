/*
 * Checks the dialog that maps what a parser delivers onto the fields of a collection. Each test
 * gets a fresh document with known fields; the stored mapping goes in as the "parserSetting"
 * property, the selection as text and, where needed, the parser's own declarations as a file in
 * the user's folder. Building a CParserSettings merges these into `fields` and into rows with
 * drop-downs, and destroying it writes the chosen keys back to the property. The tests therefore
 * read the rows while the object lives and the property after its scope has ended. Size, scroll
 * bar and setter names are checked separately.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CParserSettings.h"
#include "DocumentEnv.h"
#include "ParserFileWriter.h"
#include "ScrollArea.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

// The values every parser without a field list of its own delivers, as "type:name:key".
const QStringList kBuiltIn{
    "2:Title:title",        "3:Image:images",  "2:Description:descr", "2:Country:country",    "2:Code:id",
    "0:Year:year",          "2:Series:series", "2:Format:format",     "0:Perforations:perfs", "2:Size:size",
    "0:Denomination:denom", "2:Color:color",   "2:Emission:emission", "2:Printing:printing",  "2:Face value:denom",
    "2:Print run:printrun", "2:Links:links",
};

// What the built-in list writes for the fixture collection: keys it lacks become "", and both
// denominations land on one field.
const QStringList kBuiltInWritten{
    "2:Title:title",        "3:Image:images", "2:Description:", "2:Country:country", "2:Code:",
    "0:Year:year",          "2:Series:",      "2:Format:",      "0:Perforations:",   "2:Size:",
    "0:Denomination:denom", "2:Color:",       "2:Emission:",    "2:Printing:",       "2:Face value:denom",
    "2:Print run:",         "2:Links:links",
};

// In the order of kBuiltIn, because the visible names are collected row by row and compared as a
// list.
const QStringList kBuiltInNames{"Title",    "Image",    "Description",  "Country",   "Code",         "Year",
                                "Series",   "Format",   "Perforations", "Size",      "Denomination", "Color",
                                "Emission", "Printing", "Face value",   "Print run", "Links"};

// The drop-down keys the fixture collection offers for each kind of value, "None" first.
const QStringList kNumberKeys{"", "title", "year", "country", "denom", "price", "links", "rating", "added", "authors"};
// Text values may go into text, category, date and author fields, but not into the year, price or
// rating, which only number values are offered.
const QStringList kTextKeys{"", "title", "country", "denom", "links", "added", "authors"};
const QStringList kImageKeys{"", "images"};
// For kinds with no matching field, such as type 1, and for a collection without fields: "None"
// alone is left.
const QStringList kNoKeys{""};

// A stamp-like collection: one field of every kind a value may go into, and one it may not.
void stampFields(CDataFile &doc)
{
    const struct
    {
        int type;
        const char *caption;
        const char *key;
    } defs[] = {
        {CDataFile::FT_STRING, "Title", "title"},
        {CDataFile::FT_IMAGELIST, "Images", "images"},
        {CDataFile::FT_INTEGER, "Year", "year"},
        {CDataFile::FT_CATEGORY, "Country", "country"},
        {CDataFile::FT_STRING, "Denomination", "denom"},
        {CDataFile::FT_NUMBER, "Price", "price"},
        {CDataFile::FT_TEXT, "Links", "links"},
        {CDataFile::FT_RATING, "Rating", "rating"},
        {CDataFile::FT_DATE, "Added", "added"},
        {CDataFile::FT_AUTHORS, "Authors", "authors"},
        {CDataFile::FT_TIME, "Time", "time"},
    };
    // Emptied first so that the collection holds exactly these fields, in this order; the
    // drop-down lists are compared in it too.
    doc.doc.docHeader.clear();
    for (const auto &d : defs) {
        CDataFile::sheaderdata h;
        h.type = d.type;
        h.caption = QString::fromLatin1(d.caption);
        h.key = QString::fromLatin1(d.key);
        doc.doc.docHeader.append(h);
    }
}

// "type:name:key" entries in the stored form.
QString storedForm(const QStringList &entries)
{
    // "2:Face value:denom" becomes "2[,]Face value[,]denom", and entries are joined with "[#]". A
    // name must not contain a colon here, while a key may, since the last section takes all the
    // rest.
    QStringList parts;
    for (const QString &e : entries)
        parts << e.section(':', 0, 0) + "[,]" + e.section(':', 1, 1) + "[,]" + e.section(':', 2);
    return parts.join("[#]");
}

// The built-in list with some keys replaced ("name" -> key).
QStringList builtInWith(const QMap<QString, QString> &keys, const QStringList &base = kBuiltIn)
{
    // Replaces keys only: a name that `base` lacks is ignored, and order and types stay. Rows pass
    // kBuiltIn for the fields as read and kBuiltInWritten for the result, as the two differ for
    // keys the collection does not have.
    QStringList out;
    for (const QString &e : base) {
        const QString name = e.section(':', 1, 1);
        out << (keys.contains(name) ? e.section(':', 0, 1) + ':' + keys.value(name) : e);
    }
    return out;
}

QStringList describe(const QList<CParserFieldInfo> &fields)
{
    // Name and key are filled in by one arg() call, so a "%3" inside a name would be left as it
    // is.
    QStringList out;
    for (const CParserFieldInfo &f : fields)
        out << QStringLiteral("%1:%2:%3").arg(f.type).arg(f.name, f.idName);
    return out;
}

// A marker of its own, because an empty script would still mean that a parser file exists.
const QString kNoParserFile = QStringLiteral("<no file>");

} // namespace

// The field mapping of a collection: how the stored mapping meets what the parser delivers,
// which rows show, what each drop-down offers, what is written back, and the dialog's size.
class TestParserSettings : public QObject
{
    Q_OBJECT

    QString userFolder() const { return env->settings.localDataPath() + "/OrvaneZT"; }

    // The user's parser file with `init1` as script 1 of "Init"; none for kNoParserFile.
    void placeUserParser(const QString &init1)
    {
        // Removed before the check, so that "no file" holds whatever was there before.
        QFile::remove(userFolder() + "/parser.prs");
        if (init1 == kNoParserFile)
            return;
        ParserFileWriter writer;
        // Scripts count from 0, so the filler comes first and `init1` lands at index 1.
        writer.add("Init", {"var ready = 1;", init1});
        QVERIFY(writer.write(userFolder()));
    }

    // Column 0 holds the name labels. Returns null for an empty cell or another kind of widget, so
    // callers check the result before using it.
    static QLabel *labelAt(CParserSettings &dlg, int row)
    {
        QLayoutItem *item = dlg.gridLayout->itemAtPosition(row, 0);
        return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    }

    // Rebuilt for every test function and data row, so no mapping carries over. It must outlive
    // each dialog, which writes to the document when destroyed.
    std::unique_ptr<DocumentEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<DocumentEnv>();
        stampFields(env->doc);
    }
    void cleanup()
    {
        // The path comes from `env`, so the file has to go before the reset.
        QFile::remove(userFolder() + "/parser.prs");
        env.reset();
    }

    void mapping_data()
    {
        QTest::addColumn<bool>("noFields");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("userInit1");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("written");

        // These rows show even when a non-empty selection does not ask for them. setterTable()
        // shows that Title and Links have no setter a selection could name.
        const QStringList always{"Title", "Image", "Links"};

        // The selection names Year before Country, yet the rows keep the order of the list. "Face
        // value" shows and "Denomination" does not, although both carry the key "denom".
        QTest::newRow("first use: built-in list, only the always-shown rows and the selected setters")
            << false << ""
            << "PTools.setYear(y); PTools.setCountry(c); PTools.setFaceValue(f);" << kNoParserFile << kBuiltIn
            << QStringList{"Title", "Image", "Country", "Year", "Face value", "Links"} << kBuiltInWritten;
        QTest::newRow("an empty selection decides nothing: every row shows")
            << false << ""
            << "" << kNoParserFile << kBuiltIn << kBuiltInNames << kBuiltInWritten;
        // "PTools.setTitle" adds no row of its own; it only makes the selection non-empty, so that
        // not every row shows.
        QTest::newRow("a collection without fields: every key written empty")
            << true << ""
            << "PTools.setTitle" << kNoParserFile << kBuiltIn << always
            << QStringList{
                   "2:Title:",    "3:Image:",    "2:Description:",  "2:Country:",   "2:Code:",         "0:Year:",
                   "2:Series:",   "2:Format:",   "0:Perforations:", "2:Size:",      "0:Denomination:", "2:Color:",
                   "2:Emission:", "2:Printing:", "2:Face value:",   "2:Print run:", "2:Links:"};
        // Title is text and "images" is not among the text keys: `fields` keeps the stored key,
        // but the drop-down falls back to "None" and an empty key is written. "price" is offered
        // for Denomination, a number, and stays.
        QTest::newRow("a stored list like the defaults is taken whole; a key of the wrong kind shows None")
            << false
            << storedForm(builtInWith({{"Title", "images"}, {"Description", "title"}, {"Denomination", "price"}})) << ""
            << kNoParserFile << builtInWith({{"Title", "images"}, {"Description", "title"}, {"Denomination", "price"}})
            << kBuiltInNames
            << builtInWith({{"Title", ""}, {"Description", "title"}, {"Denomination", "price"}}, kBuiltInWritten);
        QTest::newRow("two rows on one field: both written")
            << false << storedForm(builtInWith({{"Denomination", "country"}, {"Face value", "country"}})) << ""
            << kNoParserFile << builtInWith({{"Denomination", "country"}, {"Face value", "country"}}) << kBuiltInNames
            << builtInWith({{"Denomination", "country"}, {"Face value", "country"}}, kBuiltInWritten);
        // The stored Year has type 2 where the default has 0, so its key "country" is lost with it
        // and "year" returns. Country has the right type and keeps "title".
        QTest::newRow("a stored entry of another kind gives way to the default at its place, other choices stay")
            << false
            << storedForm(builtInWith({{"Country", "title"}, {"Year", "country"}}).replaceInStrings("0:Year", "2:Year"))
            << "PTools.setYear" << kNoParserFile << builtInWith({{"Country", "title"}})
            << QStringList{"Title", "Image", "Year", "Links"} << builtInWith({{"Country", "title"}}, kBuiltInWritten);
        // Year is second in the stored list but sixth among the defaults. It is matched by name,
        // rejected for its type and not appended at the end.
        QTest::newRow("a stored entry of another kind at the wrong place")
            << false << storedForm({"2:Title:country", "2:Year:country"}) << "" << kNoParserFile
            << builtInWith({{"Title", "country"}}) << kBuiltInNames
            << builtInWith({{"Title", "country"}}, kBuiltInWritten);
        // The first "Title" wins over the later one with "country". Both unknown names are kept
        // and written, but under this selection only "Input Title" shows.
        QTest::newRow("later duplicates go, unknown names stay after the defaults; Input Title shows")
            << false << storedForm({"2:Title:title", "2:Mystery:links", "2:Title:country", "2:Input Title:title"})
            << "PTools.setTitle" << kNoParserFile << kBuiltIn + QStringList{"2:Mystery:links", "2:Input Title:title"}
            << QStringList{"Title", "Image", "Links", "Input Title"}
            << kBuiltInWritten + QStringList{"2:Mystery:links", "2:Input Title:title"};
        // A part needs exactly three pieces: "junk", "1[,]2" and the one with four are dropped, as
        // is the empty part after the last "[#]". "title" is not "Title" and so becomes a row of
        // its own, and even an empty name is kept.
        QTest::newRow("malformed parts dropped, a type that is no number reads 0, names compared exactly")
            << false << "2[,]title[,]links[#]junk[#]1[,]2[#]x[,]Mine[,]title[#]2[,]A[,]B[,]C[#]3[,][,][#]"
            << "" << kNoParserFile << kBuiltIn + QStringList{"2:title:links", "0:Mine:title", "3::"}
            << kBuiltInNames + QStringList{"title", "Mine", ""}
            << kBuiltInWritten + QStringList{"2:title:links", "0:Mine:title", "3::"};

        // The expected rows show how the declared types map: string to 2, image to 3, year to 0
        // and rating to 1.
        const QString declares = "PTools.setFieldsSetTmp(["
                                 "{name: 'Name', idName: 'title', type: 'TYPE_STRING'},"
                                 "{name: 'Photo', idName: 'images', type: 'TYPE_IMAGE'},"
                                 "{name: 'Issued', idName: 'year', type: 'TYPE_YEAR'},"
                                 "{name: 'Grade', idName: 'rating', type: 'TYPE_RATING'},"
                                 "{name: 'Image', idName: 'images', type: 'TYPE_IMAGE'}]);";
        // With "NEW_SCRIPT;" in front, the selection lists row names instead of setters. "Image"
        // shows without being listed, whereas "Photo", also an image, and "Input Title" stay
        // hidden. "Name" takes its stored key over the declared one, and "Grade" is written empty
        // because type 1 is offered no field.
        QTest::newRow("own field list: the parser's Init declares the defaults")
            << false << storedForm({"2:Name:country", "2:Input Title:links"}) << "NEW_SCRIPT;Name;Issued;Grade;"
            << declares << QStringList{"2:Name:country", "3:Photo:images", "0:Issued:year",
                                       "1:Grade:rating", "3:Image:images", "2:Input Title:links"}
            << QStringList{"Name", "Issued", "Grade", "Image"}
            << QStringList{"2:Name:country", "3:Photo:images", "0:Issued:year",
                           "1:Grade:",       "3:Image:images", "2:Input Title:links"};
        // "Photo" is not in the selection and stays hidden in the rows that use this list, yet its
        // entry must still be written back.
        const QStringList storedOnly{"2:Name:title", "3:Photo:images"};
        QTest::newRow("own field list: Init declares none, only the stored entries")
            << false << storedForm(storedOnly) << "NEW_SCRIPT;Name;"
            << "var nothing = 1;" << storedOnly << QStringList{"Name"} << storedOnly;
        // The constructor runs this script, so it returns only if the endless loop is interrupted.
        // Failing that way must give the same rows as declaring nothing.
        QTest::newRow("own field list: Init loops and is stopped, only the stored entries")
            << false << storedForm(storedOnly) << "NEW_SCRIPT;Name;"
            << "for (;;) {}" << storedOnly << QStringList{"Name"} << storedOnly;
        QTest::newRow("own field list: no parser file of the user's")
            << false << storedForm(storedOnly) << "NEW_SCRIPT;Name;" << kNoParserFile << storedOnly
            << QStringList{"Name"} << storedOnly;
        // No defaults step in here: the built-in list belongs to parsers without a field list of
        // their own, so there are no rows at all.
        QTest::newRow("own field list and nothing stored: an empty mapping is written empty")
            << false << ""
            << "NEW_SCRIPT;" << kNoParserFile << QStringList() << QStringList() << QStringList();
    }

    void mapping()
    {
        QFETCH(bool, noFields);
        QFETCH(QString, stored);
        QFETCH(QString, selection);
        QFETCH(QString, userInit1);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, written);

        if (noFields)
            env->doc.doc.docHeader.clear();
        // Left out when empty, so that first use means a missing property and not one with an
        // empty value.
        if (!stored.isEmpty())
            env->doc.doc.props.insert("parserSetting", stored);
        placeUserParser(userInit1);

        {
            // The inner scope matters: the mapping is written when `dlg` is destroyed, so the last
            // comparison has to come after the closing brace.
            CParserSettings dlg(&env->doc, selection);
            QCOMPARE(describe(dlg.fields), fields);
            // Rows and fields run in parallel; the loop below uses one index for both, and for the
            // grid row of the label.
            QCOMPARE(dlg.rows.size(), fields.size());

            QStringList shown;
            for (int r = 0; r < dlg.rows.size(); ++r) {
                const CParserSettings::sFieldRow &row = dlg.rows.at(r);
                QCOMPARE(row.name, dlg.fields.at(r).name);
                QCOMPARE(row.type, dlg.fields.at(r).type);
                QLabel *label = labelAt(dlg, r);
                QVERIFY(label);
                QCOMPARE(label->text(), QStringLiteral("<font color=\"black\">%1</font>").arg(row.name));
                // The dialog is not shown here, so isVisible() would be false for every widget.
                // isHidden() tells which ones were hidden explicitly.
                QCOMPARE(label->isHidden(), row.combo->isHidden());
                QCOMPARE(row.combo->isHidden(), dlg.fields.at(r).isHide);
                if (!row.combo->isHidden())
                    shown << row.name;

                QStringList keys;
                for (int i = 0; i < row.combo->count(); ++i)
                    keys << row.combo->itemData(i).toString();
                // A collection without fields comes first, since it leaves every kind of value
                // with "None" only. Types other than 0, 2 and 3 get the same list.
                const QStringList expected = noFields        ? kNoKeys
                                             : row.type == 0 ? kNumberKeys
                                             : row.type == 2 ? kTextKeys
                                             : row.type == 3 ? kImageKeys
                                                             : kNoKeys;
                QCOMPARE(keys, expected);
                // The first entry carries an empty key, which is how choosing "None" becomes an
                // empty key in the stored text.
                QCOMPARE(row.combo->itemText(0), QStringLiteral("None"));
            }
            QCOMPARE(shown, visible);
            QCOMPARE(dlg.visibleRowCount(), visible.size());
            // Nothing is written while the object lives.
            QCOMPARE(env->doc.doc.props.value("parserSetting"), stored);
        }
        QCOMPARE(env->doc.doc.props.value("parserSetting"), storedForm(written));
    }

    // The drop-down lists the collection's fields by caption, in the collection's order, and
    // what the user picks is what is written.
    void dropDownChoiceWritten()
    {
        {
            // Row 0 is Title and row 1 is Image, following the built-in list.
            CParserSettings dlg(&env->doc, "");
            AweasomeComboBox *title = dlg.rows.at(0).combo;
            QStringList captions;
            for (int i = 0; i < title->count(); ++i)
                captions << title->itemText(i);
            QCOMPARE(captions, (QStringList{"None", "Title", "Country", "Denomination", "Links", "Added", "Authors"}));
            QCOMPARE(title->currentText(), QStringLiteral("Title"));
            // Looked up by key, not by caption, because the key is what gets stored.
            title->setCurrentIndex(title->findData("links"));
            dlg.rows.at(1).combo->setCurrentIndex(0);
            // The mapping read by the parser tools stays as built.
            QCOMPARE(dlg.fields.at(0).idName, QStringLiteral("title"));
        }
        // Image is empty by choice, Description because the collection has no field "descr".
        QVERIFY(env->doc.doc.props.value("parserSetting")
                    .startsWith("2[,]Title[,]links[#]3[,]Image[,][#]2[,]Description[,][#]"));

        // The next object takes the user's choice.
        CParserSettings again(&env->doc, "");
        QCOMPARE(again.fields.at(0).idName, QStringLiteral("links"));
        QCOMPARE(again.rows.at(0).combo->currentData().toString(), QStringLiteral("links"));
        // An empty stored key counts as a choice: the row stays on "None" and does not return to
        // the default "images".
        QCOMPARE(again.rows.at(1).combo->currentIndex(), 0);
    }

    // Names come from downloaded parsers; markup in one is shown as text.
    void nameShownAsText()
    {
        env->doc.doc.props.insert("parserSetting", storedForm({"2:<b>Bold</b> & co:title"}));
        CParserSettings dlg(&env->doc, "");
        // The name is not one of the built-in ones, so its row comes after them, at the end.
        QLabel *label = labelAt(dlg, dlg.rows.size() - 1);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("<font color=\"black\">&lt;b&gt;Bold&lt;/b&gt; &amp; co</font>"));
    }

    void setterTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("setter");
        // This row and the next three follow one pattern: the words of the name are joined, each
        // with a capital, after "PTools.set". "Print run" thus gives "PTools.setPrintRun".
        QTest::newRow("one word") << "Year"
                                  << "PTools.setYear";
        QTest::newRow("two words") << "Print run"
                                   << "PTools.setPrintRun";
        QTest::newRow("two capitals") << "Product Line"
                                      << "PTools.setProductLine";
        QTest::newRow("three words") << "Last issue date"
                                     << "PTools.setLastIssueDate";
        // From here to "Composition" the setter cannot be formed from the name by that pattern, so
        // each of these pairs needs its own case.
        QTest::newRow("Authors") << "Authors"
                                 << "PTools.setAddAuthor";
        QTest::newRow("Language") << "Language"
                                  << "PTools.setLang";
        QTest::newRow("ISBN / ID") << "ISBN / ID"
                                   << "PTools.setIsbn";
        QTest::newRow("Description") << "Description"
                                     << "PTools.setDescr";
        QTest::newRow("Composition") << "Composition"
                                     << "PTools.setCompositions";
        // Back to the regular pattern. It must not be mistaken for "Composition", with which the
        // name begins.
        QTest::newRow("Composition Details") << "Composition Details"
                                             << "PTools.setCompositionDetails";
        // An empty result means that there is no setter, so a selection cannot ask for the row by
        // one.
        QTest::newRow("Title has none") << "Title"
                                        << "";
        QTest::newRow("Links has none") << "Links"
                                        << "";
        QTest::newRow("names are exact") << "year"
                                         << "";
    }
    void setterTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, setter);
        QCOMPARE(CParserSettings::setterOf(name), setter);
    }

    void size_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("height");
        // The offscreen screen is 600 pixels high: up to 15 rows fit (15 x 25 + 200 < 600).
        QTest::newRow("none") << 0 << 120;
        // Uncapped, the height is 120 plus 25 for each visible row: 3 rows give 195 and 15 give
        // 495.
        QTest::newRow("three") << 3 << 195;
        QTest::newRow("fifteen fit") << 15 << 495;
        // 16 x 25 + 200 is 600, no longer below the screen's height, so the dialog gets 490
        // instead of 520. It is thus a little lower than with fifteen rows.
        QTest::newRow("sixteen are capped") << 16 << 490;
        QTest::newRow("forty are capped") << 40 << 490;
    }
    void size()
    {
        QFETCH(int, visible);
        QFETCH(int, height);
        // The capped heights hold for this screen only; checking it first keeps a different one
        // from looking like a sizing error.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().height(), 600);

        // A parser with its own field list and no file: the stored entries are the rows, and the
        // selection names the shown ones. Five more stay hidden and count for nothing.
        QStringList entries;
        // With 0 visible rows the selection is still not empty, so the five extra rows stay hidden
        // instead of all being shown.
        QString selection = "NEW_SCRIPT;";
        for (int i = 0; i < visible + 5; ++i) {
            entries << QStringLiteral("2:V%1:title").arg(i);
            if (i < visible)
                selection += QStringLiteral("V%1;").arg(i);
        }
        env->doc.doc.props.insert("parserSetting", storedForm(entries));

        CParserSettings dlg(&env->doc, selection);
        QCOMPARE(dlg.visibleRowCount(), visible);
        // The frame keeps its full height when the dialog is capped: 40 rows make it 1065 pixels
        // high inside a dialog of 490, and the rest is reached by scrolling.
        QCOMPARE(dlg.fieldFrame->size(), QSize(275, visible * 25 + 65));
        QCOMPARE(dlg.size(), QSize(285, height));
        // The dialog cannot be made taller than it was built, and its width is fixed.
        QCOMPARE(dlg.maximumHeight(), height);
        QCOMPARE(dlg.minimumWidth(), 285);
        QCOMPARE(dlg.maximumWidth(), 285);
    }

    // The vertical scroll bar is off at first and switched on 400 ms after construction; a
    // dialog too tall for the screen then scrolls. Done accepts.
    void scrollBarAndDone()
    {
        CParserSettings dlg(&env->doc, "");
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Parser Settings"));
        QCOMPARE(dlg.scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(dlg.scrollArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QElapsedTimer clock;
        // Started only after the constructor has run, so part of the 400 ms may already have
        // passed. The lower limit below is therefore 350.
        clock.start();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        ZT_WAIT_COMPARE(dlg.scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded, "the vertical scroll bar",
                        5000);
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
        // 17 rows in a dialog capped at 490 pixels.
        ZT_WAIT_FOR(dlg.scrollArea->verticalScrollBar()->isVisible(), "the shown scroll bar", 5000);
        // Visible is not enough: a maximum above 0 means that there is something to scroll to.
        QVERIFY(dlg.scrollArea->verticalScrollBar()->maximum() > 0);

        QCOMPARE(dlg.doneButton->text(), QStringLiteral("Done"));
        QCOMPARE(dlg.doneButton->size(), QSize(80, 20));
        dlg.doneButton->click();
        // The click is handled before click() returns, so result and hidden state can be checked
        // without waiting.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.isHidden());
    }
};

// Dialogs and drop-downs need a widgets application, unlike a test that only reads files.
ZT_TEST_WIDGETS_MAIN(TestParserSettings)
#include "tst_parsersettings.moc"
