/*
 * Runs scripts in the engine of a CParserTools object and checks what they give back or leave
 * staged in itemData, then checks how fillRecord turns staged texts and pictures into a document
 * record. A slot ending in _data supplies the rows for the slot of the same name. Picture tests
 * fetch from one local server, which initTestCase fills before they run, and their results arrive
 * partly through the event loop. The parser file tests use no script: they write files to disk,
 * let the free functions read or choose among them, and compare the set read and the bytes left
 * behind.
 */
#include <QtTest>

#include "CParserTools.h"
#include "DocumentEnv.h"
#include "LocalHttpServer.h"
#include "ParserFileWriter.h"
#include "Script.h"
#include "StampCollectionStructure.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <memory>

namespace {

// QMap iterates in ascending key order, so the text does not depend on the order in which values
// were staged. Expected strings must therefore list their keys sorted: "Input Code" comes before
// "Input Title" although the test sets the title first.
QString joinFields(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + '=' + it.value();
    return parts.join(';');
}

// The SHA-256 of a file, "none" when there is no file and "folder" for a folder.
QByteArray digest(const QString &path)
{
    // The folder question comes first because opening a folder as a file fails, and the answer
    // would then be "none". The scan test needs to tell the two apart to prove that a folder in
    // the file's place is still there.
    const QFileInfo info(path);
    if (info.isDir())
        return "folder";
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "none";
    // The hex text of a SHA-256 has 64 characters, so it can never equal "none" or "folder".
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Gives the same form as digest(), so bytes held in memory can be compared with a file on disk.
QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A parser file of `version` whose header names its copy, so that the set read tells which
// copy it came from.
QByteArray parserFile(const QString &version, const QString &copy)
{
    // The header is the mark that scanParserFolders() looks at: set.headerText is compared with
    // "user" or "program". It is kept apart from the version so that two copies of equal version
    // can still be told apart.
    ParserFileWriter writer;
    writer.version = version;
    writer.header = copy;
    // One entry with one script, which is why a chosen program copy is expected to hold exactly
    // one entry.
    writer.add("Init", {"var from = '" + copy + "';"});
    return writer.bytes();
}

} // namespace

// The parser tools: what scripts reach through "PTools" in the tools engine, how a staged item
// becomes a record, the picture downloads, and the choice of the parser file.
class TestParserTools : public QObject
{
    Q_OBJECT

    LocalHttpServer server;

    // Runs `script` in the tools engine and gives the text of its global `result`.
    static QString run(CParserTools &tools, const QString &script)
    {
        // The reset keeps a value of an earlier run on the same tools from being read as this
        // one's. pixmapDownloads() does run twice on one object, and its second script assigns no
        // result.
        tools.engine.run("var result = undefined;", 2000);
        tools.engine.run(script, 2000);
        return tools.engine.textOf("result", 2000);
    }

private slots:
    // QtTest calls this once before the other test slots and skips them when a check in it fails,
    // so the tests may rely on the server and its files.
    void initTestCase()
    {
        QVERIFY(server.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(server.origin()).authority());
        // The two pictures differ in size as well as colour, 3 by 2 against 5 by 4, so a test can
        // tell from the size alone which one arrived and in which order.
        server.setFile("/red.png", "image/png", LocalHttpServer::png(3, 2, Qt::red));
        server.setFile("/blue.png", "image/png", LocalHttpServer::png(5, 4, Qt::blue));
        // A download that succeeds but whose body is no picture, as opposed to /missing.png, which
        // is never registered and so fails.
        server.setFile("/text", "text/plain", "no picture");
        LocalHttpServer::Answer huge;
        huge.contentType = "image/png";
        // Claims 100000 by 100000, that is 10,000,000,000 pixels. The tools are expected to drop
        // it as a picture while still counting the download as finished.
        huge.body = LocalHttpServer::pngClaiming(100000, 100000);
        server.setAnswer("/huge.png", huge);
        LocalHttpServer::Answer hang;
        // A request to this address gets no answer, so it ends by the time-out of the caller. Use
        // it where pixmapTimeoutMs is set low, or the test takes long.
        hang.hang = true;
        server.setAnswer("/hang.png", hang);
    }

    // ---- text functions -----------------------------------------------------------------

    void textFunctions_data()
    {
        // A row is a script that assigns the global `result`, and the text expected in it. Numbers
        // and booleans are compared in their text form, such as "3" or "false".
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");

        // Here the third argument is left out, and the comparison ignores case. The next row
        // passes 1 and the same two texts no longer match.
        QTest::newRow("isAddVal ignores case with 0")
            << "PTools.addCheckVal('k', 'abc'); result = PTools.isAddVal('k', 'ABC');"
            << "true";
        QTest::newRow("isAddVal respects case with 1")
            << "PTools.addCheckVal('k', 'abc'); result = PTools.isAddVal('k', 'ABC', 1);"
            << "false";
        QTest::newRow("isAddVal of another key")
            << "PTools.addCheckVal('k', 'abc'); result = PTools.isAddVal('j', 'abc');"
            << "false";
        // The flag works the other way round from isAddVal: left out or 2 means case counts, and 1
        // is the value that ignores it.
        QTest::newRow("strContains respects case by default") << "result = PTools.strContains('Abc', 'a');"
                                                              << "false";
        QTest::newRow("strContains ignores case with 1") << "result = PTools.strContains('Abc', 'a', 1);"
                                                         << "true";
        QTest::newRow("strContains respects case with 2") << "result = PTools.strContains('Abc', 'a', 2);"
                                                          << "false";
        QTest::newRow("indexOf from 0") << "result = PTools.indexOf('abc', 'a');"
                                        << "0";
        // The search starts at position 1, behind the 'a' at position 0, so nothing is found and
        // the answer is -1.
        QTest::newRow("indexOf from 1") << "result = PTools.indexOf('abc', 'a', 1);"
                                        << "-1";
        QTest::newRow("indexOf is case-sensitive") << "result = PTools.indexOf('abcA', 'A');"
                                                   << "3";
        // 'a,,b' has the parts "a", "" and "b". Without a mode the empty one is dropped, giving 2;
        // mode 0 in the next row keeps it, giving 3; the row after that passes mode 2 and gets 0.
        QTest::newRow("splitSize drops empty parts") << "result = PTools.splitSize(',', 'a,,b');"
                                                     << "2";
        QTest::newRow("splitSize mode 0 keeps them") << "result = PTools.splitSize(',', 'a,,b', 0);"
                                                     << "3";
        QTest::newRow("splitSize other mode") << "result = PTools.splitSize(',', 'a,,b', 2);"
                                              << "0";
        QTest::newRow("splitSize is case-sensitive") << "result = PTools.splitSize('x', 'aXb');"
                                                     << "1";
        // An empty separator cuts at each gap, including the two ends: 'abc' becomes "", "a", "b",
        // "c", "". Dropping the empty parts leaves 3, keeping them gives 5.
        QTest::newRow("splitSize at nothing") << "result = PTools.splitSize('', 'abc') + '|' + PTools.splitSize('', 'abc', 0);"
                                              << "3|5";
        // Mode 0 keeps the empty part at the front, so part 0 is "" and part 1 is "a". With the
        // bar between them the result reads "|a".
        QTest::newRow("splitAt at nothing") << "result = PTools.splitAt('abc', '', 0, 0) + '|' + PTools.splitAt('abc', '', 1, 0);"
                                            << "|a";
        // The comma at the end makes an empty third part. Index 1 gives "b" by default, and index
        // 2 with mode 0 reaches the empty part and adds nothing after the bar.
        QTest::newRow("splitAt of the last part") << "result = PTools.splitAt('a,b,', ',', 1) + '|' + PTools.splitAt('a,b,', ',', 2, 0);"
                                                  << "b|";
        // The index counts the parts that remain: with the empty part dropped, index 1 is "b". In
        // the next row mode 0 keeps it, and the same index gives "".
        QTest::newRow("splitAt") << "result = PTools.splitAt('a,,b', ',', 1);"
                                 << "b";
        QTest::newRow("splitAt mode 0") << "result = PTools.splitAt('a,,b', ',', 1, 0);"
                                        << "";
        // An index outside the parts, here 5 of two parts and below -1, gives an empty text
        // instead of an error, so scripts need not check the size first.
        QTest::newRow("splitAt past the end") << "result = PTools.splitAt('a,b', ',', 5);"
                                              << "";
        QTest::newRow("splitAt before the start") << "result = PTools.splitAt('a,b', ',', -1);"
                                                  << "";
        QTest::newRow("strAt past the end") << "result = PTools.strAt('abc', 3);"
                                            << "";
        QTest::newRow("strAt of nothing") << "result = PTools.strAt('', 0);"
                                          << "";
        QTest::newRow("strAt") << "result = PTools.strAt('abc', 1);"
                               << "b";
        QTest::newRow("strSize of nothing") << "result = PTools.strSize('');"
                                            << "0";
        // Three characters but five bytes in UTF-8, so the row fails if the size is ever counted
        // in bytes. The escapes are resolved by the C++ compiler here, while those with a doubled
        // backslash reach the script engine.
        QTest::newRow("strSize") << "result = PTools.strSize('\u00e9t\u00e9');"
                                 << "3";
        // Reading a saved text also removes it: the first call gives "x", the second gives
        // nothing. A script that needs the text twice must hold it in a variable.
        QTest::newRow("strGet forgets") << "PTools.strSave(3, 'x'); result = PTools.strGet(3) + '|' + PTools.strGet(3);"
                                        << "x|";
        QTest::newRow("strGet of nothing saved") << "result = PTools.strGet(9);"
                                                 << "";
        QTest::newRow("startsWith ignores case") << "result = PTools.startsWith('Hello', 'hE');"
                                                 << "1";
        QTest::newRow("endsWith ignores case") << "result = PTools.endsWith('Hello', 'LO');"
                                               << "1";
        QTest::newRow("endsWith") << "result = PTools.endsWith('Hello', 'x');"
                                  << "0";
        QTest::newRow("replace ignores case") << "result = PTools.replace('aAbA', 'a', '-');"
                                              << "--b-";
        // An empty search text matches at each gap: before 'a', between the letters and after 'b',
        // hence three dashes.
        QTest::newRow("replace of nothing") << "result = PTools.replace('ab', '', '-');"
                                            << "-a-b-";
        // The replacement is longer than what it replaces, so the text grows from 3 to 4
        // characters; the 'x' also finds the capital 'X'.
        QTest::newRow("replace by a longer text") << "result = PTools.replace('aXa', 'x', 'yz');"
                                                  << "ayza";
        QTest::newRow("truncate") << "result = PTools.truncate('abcdef', 2);"
                                  << "ab";
        QTest::newRow("simplified") << "result = PTools.simplified('  a \\t\\n b  ');"
                                    << "a b";
        // The leading '' makes the plus signs join texts; without it 1 + 0 + 0 would add up to 1.
        // Only the first character counts: '7a' gives 1, while 'a7' and the empty text give 0.
        QTest::newRow("chrIsDigit")
            << "result = '' + PTools.chrIsDigit('7a') + PTools.chrIsDigit('a7') + PTools.chrIsDigit('');"
            << "100";
        QTest::newRow("strLower") << "result = PTools.strLower('AbC');"
                                  << "abc";
        QTest::newRow("strLeft and strRight") << "result = PTools.strLeft('abcdef', 2) + PTools.strRight('abcdef', 2);"
                                              << "abef";
        QTest::newRow("strChop") << "result = PTools.strChop('abcdef', 2);"
                                 << "abcd";
        // Digits, commas and points stay; letters, the currency sign, spaces and the minus go. The
        // result is still a text and need not be a valid number.
        QTest::newRow("strNumOnly") << "result = PTools.strNumOnly('US$ 1,234.50 -');"
                                    << "1,234.50";
        // Unicode knows more digits than 0 to 9. The Arabic-Indic three, the double-struck one (a
        // surrogate pair) and the one-half sign all go, which a general test for digits or numbers
        // would let through.
        QTest::newRow("strNumOnly keeps only these digits")
            << "result = PTools.strNumOnly('\\u0663 2\\ud835\\udfd9.5,\\u00bd');"
            << "2.5,";
        QTest::newRow("strMid to the end") << "result = PTools.strMid('abcdef', 2);"
                                           << "cdef";
        QTest::newRow("strMid") << "result = PTools.strMid('abcdef', 2, 3);"
                                << "cde";
        // These calls run with no page loaded. Ten values joined by nine bars: each is empty
        // except the sixth, elementIsNull, which gives 0. An undefined or null value would also
        // join as an empty text.
        QTest::newRow("the page functions have nothing")
            << "result = [PTools.getWebTagName(), PTools.getAttribute('a'), PTools.getAttribute('a', 0),"
               " PTools.getPlainText(), PTools.getPlainText(0), PTools.elementIsNull(1), PTools.getPWebTagName(1),"
               " PTools.getPAttribute('a', 1), PTools.getRecName(), PTools.getRecCode()].join('|');"
            << "|||||0||||";
        QTest::newRow("outDebug of text and number") << "PTools.outDebug('x'); PTools.outDebug(5); result = 'ok';"
                                                     << "ok";
        // Scripts reach the tools' functions only: no widget slot, no reply handler, no signal.
        QTest::newRow("nothing of the widget")
            << "result = [typeof PTools.close, typeof PTools.show, typeof PTools.imreplyFinished,"
               " typeof PTools.loadedImage, typeof PTools.fillRecord, typeof PTools.setValue].join(',');"
            << "undefined,undefined,undefined,undefined,undefined,undefined";
        // deleteLater is a slot of QObject, which a script engine could offer along with an
        // object's other slots. The row passes when the call throws.
        QTest::newRow("PTools cannot be deleted")
            << "try { PTools.deleteLater(); result = 'deleted'; } catch (e) { result = 'refused'; }"
            << "refused";
    }

    // Each row gets its own tools, so texts saved and check values added by one script are not
    // there for the next.
    void textFunctions()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        CParserTools tools;
        QCOMPARE(run(tools, script), result);
    }

    // Each setter stores under its value name, a later call replacing the value (authors add up).
    void setters_data()
    {
        // The value name is the key under which the text is staged, and it is also what a mapping
        // entry of the document names. Spelling, spaces and capitals count.
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("value");
        QTest::newRow("setTitle") << "setTitle"
                                  << "Title"
                                  << "second";
        QTest::newRow("setFormat") << "setFormat"
                                   << "Format"
                                   << "second";
        QTest::newRow("setRating") << "setRating"
                                   << "Rating"
                                   << "second";
        // The one row whose value is not just "second": authors are collected into one text,
        // joined by a comma and a space, which fillRecord later splits into separate names.
        QTest::newRow("setAddAuthor") << "setAddAuthor"
                                      << "Authors"
                                      << "first, second";
        QTest::newRow("setPages") << "setPages"
                                  << "Pages"
                                  << "second";
        QTest::newRow("setPublisher") << "setPublisher"
                                      << "Publisher"
                                      << "second";
        QTest::newRow("setEdition") << "setEdition"
                                    << "Edition"
                                    << "second";
        QTest::newRow("setYear") << "setYear"
                                 << "Year"
                                 << "second";
        QTest::newRow("setDate") << "setDate"
                                 << "Date"
                                 << "second";
        QTest::newRow("setLang") << "setLang"
                                 << "Language"
                                 << "second";
        // Setter and value name do not always match. This one stores "ISBN / ID", setLang stores
        // "Language", and setCompositions stores the singular "Composition".
        QTest::newRow("setIsbn") << "setIsbn"
                                 << "ISBN / ID"
                                 << "second";
        QTest::newRow("setDescr") << "setDescr"
                                  << "Description"
                                  << "second";
        QTest::newRow("setPrice") << "setPrice"
                                  << "Price"
                                  << "second";
        QTest::newRow("setCountry") << "setCountry"
                                    << "Country"
                                    << "second";
        QTest::newRow("setWeight") << "setWeight"
                                   << "Weight"
                                   << "second";
        QTest::newRow("setSize") << "setSize"
                                 << "Size"
                                 << "second";
        QTest::newRow("setCode") << "setCode"
                                 << "Code"
                                 << "second";
        QTest::newRow("setSeries") << "setSeries"
                                   << "Series"
                                   << "second";
        QTest::newRow("setPerforations") << "setPerforations"
                                         << "Perforations"
                                         << "second";
        QTest::newRow("setDenomination") << "setDenomination"
                                         << "Denomination"
                                         << "second";
        QTest::newRow("setColor") << "setColor"
                                  << "Color"
                                  << "second";
        QTest::newRow("setEmission") << "setEmission"
                                     << "Emission"
                                     << "second";
        QTest::newRow("setPrinting") << "setPrinting"
                                     << "Printing"
                                     << "second";
        QTest::newRow("setPrintRun") << "setPrintRun"
                                     << "Print run"
                                     << "second";
        QTest::newRow("setFaceValue") << "setFaceValue"
                                      << "Face value"
                                      << "second";
        QTest::newRow("setThemes") << "setThemes"
                                   << "Themes"
                                   << "second";
        QTest::newRow("setIssuedOn") << "setIssuedOn"
                                     << "Issued on"
                                     << "second";
        QTest::newRow("setLastIssueDate") << "setLastIssueDate"
                                          << "Last issue date"
                                          << "second";
        QTest::newRow("setDistribution") << "setDistribution"
                                         << "Distribution"
                                         << "second";
        QTest::newRow("setCompositions") << "setCompositions"
                                         << "Composition"
                                         << "second";
        QTest::newRow("setMintage") << "setMintage"
                                    << "Mintage"
                                    << "second";
        // Both words have a capital here, while "Face value" and "Print run" have one only at the
        // front. The names are compared as they stand.
        QTest::newRow("setEdgeVariety") << "setEdgeVariety"
                                        << "Edge Variety"
                                        << "second";
        QTest::newRow("setCompositionDetails") << "setCompositionDetails"
                                               << "Composition Details"
                                               << "second";
        QTest::newRow("setVariants") << "setVariants"
                                     << "Variants"
                                     << "second";
        QTest::newRow("setUsage") << "setUsage"
                                  << "Usage"
                                  << "second";
        QTest::newRow("setParts") << "setParts"
                                  << "Parts"
                                  << "second";
        QTest::newRow("setMinifigures") << "setMinifigures"
                                        << "Minifigures"
                                        << "second";
        QTest::newRow("setCompany") << "setCompany"
                                    << "Company"
                                    << "second";
        QTest::newRow("setManufacturer") << "setManufacturer"
                                         << "Manufacturer"
                                         << "second";
        QTest::newRow("setLocation") << "setLocation"
                                     << "Location"
                                     << "second";
        QTest::newRow("setArtist") << "setArtist"
                                   << "Artist"
                                   << "second";
        QTest::newRow("setSubtype") << "setSubtype"
                                    << "Subtype"
                                    << "second";
        QTest::newRow("setType") << "setType"
                                 << "Type"
                                 << "second";
        QTest::newRow("setRarity") << "setRarity"
                                   << "Rarity"
                                   << "second";
        QTest::newRow("setSet") << "setSet"
                                << "Set"
                                << "second";
        QTest::newRow("setGame") << "setGame"
                                 << "Game"
                                 << "second";
        QTest::newRow("setNumber") << "setNumber"
                                   << "Number"
                                   << "second";
        QTest::newRow("setSubject") << "setSubject"
                                    << "Subject"
                                    << "second";
        QTest::newRow("setBrand") << "setBrand"
                                  << "Brand"
                                  << "second";
        QTest::newRow("setBeverage") << "setBeverage"
                                     << "Beverage"
                                     << "second";
        QTest::newRow("setUse") << "setUse"
                                << "Use"
                                << "second";
        QTest::newRow("setProductLine") << "setProductLine"
                                        << "Product Line"
                                        << "second";
    }

    void setters()
    {
        QFETCH(QString, setter);
        QFETCH(QString, valueName);
        QFETCH(QString, value);
        CParserTools tools;
        // arg() fills both places marked %1 with the same setter name. The final 'ok' shows that
        // the script ran to its end, since a call that throws would leave `result` unset.
        QCOMPARE(run(tools, QStringLiteral("PTools.%1('first'); PTools.%1('second'); result = 'ok';").arg(setter)),
                 QStringLiteral("ok"));
        // The whole map is compared, not just one key, so a setter that also writes under a second
        // name fails the row.
        QCOMPARE(joinFields(tools.itemData.fields), valueName + '=' + value);
    }

    void stagedValues_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("fields");
        // A whole number above 5 is cut to 5, so '7' is staged as "5". A text that is no whole
        // number, such as '4.5' two rows on, is staged unchanged and is dealt with when the record
        // is filled.
        QTest::newRow("setRating above 5") << "PTools.setRating('7');"
                                           << "Rating=5";
        QTest::newRow("setRating of 5") << "PTools.setRating('5');"
                                        << "Rating=5";
        QTest::newRow("setRating of no integer") << "PTools.setRating('4.5');"
                                                 << "Rating=4.5";
        // A comma inside a name has to go because a comma separates the names: 'Smith, John' would
        // otherwise be read back as two authors. 'doe' counts as a repeat of 'Doe' and is not
        // added.
        QTest::newRow("setAddAuthor: commas go, a repeat in other case is left out")
            << "PTools.setAddAuthor('Smith, John'); PTools.setAddAuthor('Doe'); PTools.setAddAuthor('doe');"
            << "Authors=Smith John, Doe";
        // The check compares the text as given, the record holds it without commas.
        QTest::newRow("setAddAuthor: the same name with its comma again")
            << "PTools.setAddAuthor('Smith, John'); PTools.setAddAuthor('Doe'); PTools.setAddAuthor('Smith, John');"
            << "Authors=Smith John, Doe, Smith John";
        // With false as second argument the name is added even if it is already listed, giving
        // "Doe, Doe".
        QTest::newRow("setAddAuthor without the check")
            << "PTools.setAddAuthor('Doe'); PTools.setAddAuthor('Doe', false);"
            << "Authors=Doe, Doe";
    }

    void stagedValues()
    {
        QFETCH(QString, script);
        QFETCH(QString, fields);
        CParserTools tools;
        // The returned text is not looked at here; what counts is the staged map that the script
        // leaves behind.
        run(tools, script + "result = 'ok';");
        QCOMPARE(joinFields(tools.itemData.fields), fields);
    }

    // The search input of the add dialog is staged beside the values.
    void inputValues()
    {
        // Called from C++ rather than by a script. The expected text has the code first because
        // joinFields() lists keys in sorted order, not in the order of the calls.
        CParserTools tools;
        tools.setInputTitle("Penny");
        tools.setInputCode("SG 1");
        QCOMPARE(joinFields(tools.itemData.fields), QStringLiteral("Input Code=SG 1;Input Title=Penny"));
    }

    // ---- the record ---------------------------------------------------------------------

    void fillRecord_data()
    {
        // `key` is the document field to fill, `staged` the text staged for it and `stored` what
        // readBack() gives for that field afterwards. "<missing>" means that nothing is staged at
        // all, which is not the same as staging an empty text.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<QString>("stored");

        // The template record holds Price 7.5, Quantity 1, Title "Template", Status "In collection".
        QTest::newRow("Number: digits kept") << "price"
                                             << "12.50 USD"
                                             << "12.5";
        // A comma is not removed along with the other signs, and a text with one does not convert.
        // The field then becomes 0, not the template's 7.5, so a staged text that fails to convert
        // still overwrites.
        QTest::newRow("Number: a comma gives 0") << "price"
                                                 << "1.234,50"
                                                 << "0";
        QTest::newRow("Number: a thousands comma gives 0") << "price"
                                                           << "1,234.50"
                                                           << "0";
        QTest::newRow("Number: empty keeps the template's") << "price"
                                                            << ""
                                                            << "7.5";
        QTest::newRow("Number: missing keeps the template's") << "price"
                                                              << "<missing>"
                                                              << "7.5";
        QTest::newRow("Integer") << "quantity"
                                 << "12 pcs"
                                 << "12";
        // The field becomes 0, not 12: the point makes the whole text fail as an integer instead
        // of cutting it off there.
        QTest::newRow("Integer: a point gives 0") << "quantity"
                                                  << "12.5"
                                                  << "0";
        QTest::newRow("Integer: missing keeps the template's") << "quantity"
                                                               << "<missing>"
                                                               << "1";
        // A date is one integer: year * 65536 + month * 256 + day. A year alone counts as 1
        // January, and 257 is 1 * 256 + 1, so 1999 is stored as 131006721.
        QTest::newRow("Date: a year") << "adate"
                                      << "1999" << QString::number(1999 * 65536 + 257);
        // 2020 * 65536 + 512 + 29 = 132383261. The day exists because 2020 is a leap year.
        QTest::newRow("Date: a day") << "adate"
                                     << "2020-02-29" << QString::number(2020 * 65536 + 2 * 256 + 29);
        QTest::newRow("Date: no such month") << "adate"
                                             << "1999-13-01"
                                             << "0";
        // Day first is not a form that is read, so the date becomes 0 rather than a guess at its
        // parts.
        QTest::newRow("Date: another format") << "adate"
                                              << "29.02.2020"
                                              << "0";
        QTest::newRow("String") << "title"
                                << "Penny Black"
                                << "Penny Black";
        QTest::newRow("String: empty keeps the template's") << "title"
                                                            << ""
                                                            << "Template";
        QTest::newRow("Text") << "comments"
                              << "two\nlines"
                              << "two\nlines";
        QTest::newRow("Category") << "country"
                                  << "France"
                                  << "France";
        QTest::newRow("Rating: cut towards zero") << "stars"
                                                  << "4.5"
                                                  << "4";
        // Cut towards zero gives -2; rounding down would give -3. The value is stored although it
        // is negative, since the limit of 5 belongs to setRating and not to this step.
        QTest::newRow("Rating: negative") << "stars"
                                          << "-2.7"
                                          << "-2";
        QTest::newRow("Rating: no number") << "stars"
                                           << "good"
                                           << "0";
        // Converting a double beyond the range of int is undefined in C++, so the value has to be
        // limited before the conversion. The row expects the largest int.
        QTest::newRow("Rating: far too large") << "stars"
                                               << "1e300" << QString::number(std::numeric_limits<int>::max());
        QTest::newRow("Authors") << "authors"
                                 << "Smith John, Doe"
                                 << "Smith John|Doe";
        // Unlike splitSize in its default mode, the split of authors keeps an empty part, so three
        // names come back with the middle one empty.
        QTest::newRow("Authors: empty parts kept") << "authors"
                                                   << "a, , b"
                                                   << "a||b";
        // The mapping does name this field and a text is staged for it, yet the template's value
        // stays: a fixed category is left out of filling.
        QTest::newRow("Fixed category: not filled") << "stat"
                                                    << "Sold"
                                                    << "In collection";
    }

    void fillRecord()
    {
        QFETCH(QString, key);
        QFETCH(QString, staged);
        QFETCH(QString, stored);

        // Declared before the tools and before the record's owner, so it is destroyed after them.
        // Both use the document: the tools through the pointer dataF, the owner when it frees the
        // fields.
        DocumentEnv env;
        stampDocument(env);
        // A mapping entry has three parts separated by "[,]": a number, the value name and the
        // field key. Entries are separated by "[#]". For the key price the stored entry reads
        // "0[,]V[,]price".
        CDataFile &doc = env.doc;
        // The value "V" goes to the field; the import passes no selection.
        doc.doc.props.insert("parserSetting", "0[,]V[,]" + key);

        CParserTools tools;
        tools.dataF = &doc;
        if (staged != "<missing>")
            tools.itemData.fields.insert("V", staged);
        // No mapping entry names this value, so it must reach no field. It must still be gone
        // afterwards, as the check for an empty map shows.
        tools.itemData.fields.insert("Other", "ignored");
        // Counted beforehand to show that fillRecord() hands over a record without adding it to
        // the document.
        const int records = doc.doc.records.size();
        tools.fillRecord("");
        QVERIFY(tools.record);
        // The record is not in the document's list, so this test has to free it. A failed check
        // returns from the function at once, and the owner then still runs. It is declared after
        // the document and therefore runs while the document exists.
        const std::unique_ptr<CDataFile::slinedata, std::function<void(CDataFile::slinedata *)>> owned(
            tools.record, [&doc](CDataFile::slinedata *r) {
                // The fields go first, because this call needs the record itself to be still
                // there.
                doc.deleteRecordFields(r);
                delete r;
            });

        QCOMPARE(readBack(doc, tools.record, key), stored);
        // A text goes in with its search copy, which search reads.
        const int index = doc.headerIndexByKey(key);
        // The search copy is compared for plain texts only. An empty staged text is left out
        // because it writes nothing to the record.
        const int type = doc.doc.docHeader.at(index).type;
        if ((type == CDataFile::FT_STRING || type == CDataFile::FT_TEXT) && !staged.isEmpty())
            QCOMPARE(tools.record->searchText(index, type, key), stored);
        // Every other field holds the template's value.
        QCOMPARE(readBack(doc, tools.record, "stat"), key == "stat" ? stored : QStringLiteral("In collection"));
        if (key != "title")
            QCOMPARE(readBack(doc, tools.record, "title"), QStringLiteral("Template"));
        // Filling uses up what was staged, including values that no entry names, so that one
        // item's texts cannot end up in the next record.
        QVERIFY(tools.itemData.fields.isEmpty());
        QCOMPARE(doc.doc.records.size(), records);
        // The mapping was built and written back: the built-in list, then the stored entry.
        const QString mapping = doc.doc.props.value("parserSetting");
        QVERIFY2(mapping.startsWith("2[,]Title[,]title[#]3[,]Image[,]images[#]"), qPrintable(mapping));
        // The leading "[#]" shows that the stored entry follows others. The order matters: entries
        // apply from first to last, so a stored entry can override a built-in one for the same
        // field.
        QVERIFY2(mapping.contains("[#]0[,]V[,]"), qPrintable(mapping));
    }

    // Two entries on one field apply in list order: the last wins. Pictures go to the store in
    // order, and each entry on the image field lists them once.
    void fillRecordOrderAndImages()
    {
        // Values A and B both go to the title, and the staged pictures go to the images field
        // through an entry of their own.
        DocumentEnv env;
        stampDocument(env);
        CDataFile &doc = env.doc;
        doc.doc.props.insert("parserSetting", "2[,]A[,]title[#]2[,]B[,]title[#]3[,]Pics[,]images");

        CParserTools tools;
        tools.dataF = &doc;
        tools.itemData.fields.insert("A", "first");
        tools.itemData.fields.insert("B", "second");
        // Size and colour differ between the two pictures, so a swap in the store shows up in
        // either check.
        QImage red(3, 2, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(5, 4, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        tools.itemData.images = {red, blue};
        tools.fillRecord("");
        QVERIFY(tools.record);
        const std::unique_ptr<CDataFile::slinedata, std::function<void(CDataFile::slinedata *)>> owned(
            tools.record, [&doc](CDataFile::slinedata *r) {
                doc.deleteRecordFields(r);
                delete r;
            });

        QCOMPARE(readBack(doc, tools.record, "title"), QStringLiteral("second"));
        const int images = doc.headerIndexByKey("images");
        // The list holds ids, not pixels. The pictures are read back from the store's files
        // through these ids, which also proves that the files were written.
        const QList<idNameImg> list = tools.record->imageList(images, "images");
        // "Image" of the built-in list and "Pics" both name the field: each empties it and lists
        // the pictures again.
        QCOMPARE(list.size(), 2);
        const QImage first = CStorage::readImageFile(env.store.imageFilePath(list.at(0).id));
        const QImage second = CStorage::readImageFile(env.store.imageFilePath(list.at(1).id));
        QCOMPARE(first.size(), QSize(3, 2));
        // The store keeps JPEG files: near enough.
        const QColor firstColour(first.pixel(0, 0));
        const QColor secondColour(second.pixel(0, 0));
        // Compression may shift a pure colour slightly, so red only has to be above 200 and blue
        // below 50 on a scale to 255.
        QVERIFY2(firstColour.red() > 200 && firstColour.blue() < 50, qPrintable(firstColour.name()));
        QCOMPARE(second.size(), QSize(5, 4));
        QVERIFY2(secondColour.blue() > 200 && secondColour.red() < 50, qPrintable(secondColour.name()));
        // The staged pictures are used up like the texts, so the next item starts without them.
        QVERIFY(tools.itemData.images.isEmpty());
    }

    // ---- pictures -----------------------------------------------------------------------

    // Every getImg counts down once, whatever becomes of it; loadedImage comes once, after the
    // last, and only pictures are kept.
    void imageDownloads_data()
    {
        // `pictures` is the number of images kept, not of downloads tried. The difference is what
        // was refused, failed or could not be decoded.
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("pictures");
        const QString red = server.url("/red.png");
        const QString blue = server.url("/blue.png");
        QTest::newRow("two pictures") << QStringList{red, blue} << 2;
        // "%2E" is an encoded point. The picture arrives only if the address still means /red.png;
        // encoding it a second time would turn the sign into "%252E" and miss the file.
        QTest::newRow("percent-encoded address") << QStringList{server.url("/red%2Epng")} << 1;
        // The bracket of the IPv6 host is never closed, so no valid address results. The call must
        // count down all the same, or loadedImage would never come for the good picture beside it.
        QTest::newRow("an address that does not parse") << QStringList{red, "http://[::1"} << 1;
        QTest::newRow("a file address is refused") << QStringList{"file:///etc/hostname", red} << 1;
        QTest::newRow("a failing download") << QStringList{server.url("/missing.png"), blue} << 1;
        QTest::newRow("no picture") << QStringList{server.url("/text")} << 0;
        QTest::newRow("a picture of too many pixels") << QStringList{server.url("/huge.png")} << 0;
        // Nothing goes out to the network here, yet the signal must still come once, since whoever
        // waits for it cannot know that all addresses were refused.
        QTest::newRow("only refused") << QStringList{"file:///etc/hostname"} << 0;
    }

    void imageDownloads()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, pictures);
        CParserTools tools;
        // Connected before the script runs, so that a signal sent too early, during the run, would
        // be recorded as well.
        QSignalSpy loaded(&tools, &CParserTools::loadedImage);
        QString script;
        // Even positions use getImg and odd ones getImg2, which share one counter. Both texts are
        // filled in by one arg() call, so the "%2" inside an address such as /red%2Epng is not
        // taken for a place to fill.
        for (int i = 0; i < addresses.size(); ++i)
            script += QStringLiteral("PTools.%1('%2');").arg(i % 2 ? "getImg2" : "getImg", addresses.at(i));
        run(tools, script + "result = 'ok';");
        // Right after the script all addresses are still pending, the refused ones included. A
        // refusal is therefore counted down later and not inside getImg; otherwise loadedImage
        // could come before the script has asked for its other pictures.
        QCOMPARE(tools.pendingImages, addresses.size());
        QCOMPARE(loaded.count(), 0);
        ZT_WAIT_COMPARE(loaded.count(), 1, "loadedImage", 15000);
        QCOMPARE(tools.pendingImages, 0);
        QCOMPARE(tools.itemData.images.size(), pictures);
        // Nothing more comes.
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 1);
    }

    // appendToAhrefpx takes the addresses last to first; an empty list sends nothing, and an
    // error or a time-out removes the address and adds nothing.
    void pixmapDownloads()
    {
        // Unlike getImg, appendToAhrefpx finishes its download before it returns: the pictures are
        // checked straight after the script, with no wait in between. Each call handles one
        // address.
        CParserTools tools;
        // Limits the wait for /hang.png below; without a short limit the test would last as long
        // as the default one.
        tools.pixmapTimeoutMs = 400;
        // The server is shared by the tests, so requests recorded earlier have to go before the
        // list is compared.
        server.clearRequests();
        run(tools, "PTools.appendToAhrefpx(); result = 'ok';");
        QVERIFY(server.requests().isEmpty());

        // Three addresses are queued first and then taken by three calls, so the order of the
        // requests shows from which end they are taken.
        run(tools,
            QStringLiteral("PTools.appendToAhrefi('%1'); PTools.appendToAhrefi('%2'); PTools.appendToAhrefi('%3');"
                           "PTools.appendToAhrefpx(); PTools.appendToAhrefpx(); PTools.appendToAhrefpx();")
                .arg(server.url("/red.png"), server.url("/text"), server.url("/blue.png")));
        QCOMPARE(server.requests(), (QStringList{"/blue.png", "/text", "/red.png"}));
        QVERIFY(tools.ahrefi.isEmpty());
        // What is no picture is kept as a null pixmap.
        QCOMPARE(tools.pixmaps.size(), 3);
        // The pictures lie in download order, not in the order the addresses were added: blue was
        // added last and is first here.
        QCOMPARE(tools.pixmaps.at(0).size(), QSize(5, 4));
        QVERIFY(tools.pixmaps.at(1).isNull());
        QCOMPARE(tools.pixmaps.at(2).size(), QSize(3, 2));

        // Emptied so that the check further down shows that the failing addresses add nothing, not
        // even a null pixmap.
        tools.pixmaps.clear();
        // Taken from the end: the file address is refused, /hang.png runs into the time-out and
        // /missing.png fails. Three calls for four addresses leave /red.png untouched, which shows
        // that a call does not go on to the next address after a failure.
        tools.ahrefi = QStringList{server.url("/red.png"), server.url("/missing.png"), server.url("/hang.png"),
                                   "file:///etc/hostname"};
        for (int i = 0; i < 3; ++i)
            tools.appendToAhrefpx();
        QCOMPARE(tools.ahrefi, QStringList{server.url("/red.png")});
        QVERIFY(tools.pixmaps.isEmpty());
        // No reply may stay behind, not even after the one that timed out.
        QVERIFY(tools.pxReply == nullptr);
    }

    // A script that downloads picture after picture from a site that never answers: the waits
    // of its run have a total, after which nothing more is fetched and the script's own time
    // runs out.
    void pixmapLoopBounded()
    {
        CParserTools tools;
        tools.pixmapTimeoutMs = 300;
        // The limit is static and so holds for other engines too. The guard on the next line puts
        // the normal value back even if a check fails and returns early.
        ParserScriptEngine::setChainWaitLimitMs(1000);
        auto restore = qScopeGuard([] { ParserScriptEngine::setChainWaitLimitMs(ParserScriptEngine::kChainWaitMs); });
        server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        // The loop has no end of its own, so the engine must stop it. The last argument gives the
        // script 300 ms of its own, apart from the time spent waiting for downloads; with about
        // 1000 ms of waits the run should end after roughly 1.3 seconds.
        const ParserScriptEngine::Outcome outcome = tools.engine.run(
            QStringLiteral("for (;;) { PTools.appendToAhrefi('%1'); PTools.appendToAhrefpx(); }").arg(server.url("/hang.png")),
            300);
        QCOMPARE(outcome, ParserScriptEngine::Stopped);
        // Far above the expected run time: the check is there to catch a loop that is not stopped,
        // not to measure speed.
        QVERIFY2(clock.elapsed() < ztScaledMs(10000), qPrintable(QString::number(clock.elapsed())));
        // About one second of waits, 300 ms each.
        QVERIFY2(server.requests().size() <= 5, qPrintable(server.requests().join(", ")));
        QVERIFY(tools.pixmaps.isEmpty());
    }

    // ---- the parser file ------------------------------------------------------------------

    void scanParserFolders_data()
    {
        // The user's copy lies in the local data folder and the program's copy under the templates
        // folder. A value in angle brackets stands for a special state; anything else, the empty
        // text included, is the version of a well-formed file.
        QTest::addColumn<QString>("user");    // version, or "<none>", "<garbage>", "<folder>"
        QTest::addColumn<QString>("program"); // version, or "<none>", "<bad magic>", "<cut>"
        QTest::addColumn<QString>("chosen");  // "user", "program" or "" (an empty set)
        // True when the user's file must hold exactly the program's bytes after the scan;
        // otherwise it must be unchanged.
        QTest::addColumn<bool>("replaced");

        // Versions are compared as text. "1.9" and "1.10" first differ at the third character, and
        // '9' is greater than '1', so the user's copy wins.
        QTest::newRow("program 1.10 against user 1.9: text order keeps the user's") << "1.9"
                                                                                    << "1.10"
                                                                                    << "user" << false;
        // On equal versions the program's copy wins, so it need not be newer, merely not older.
        QTest::newRow("equal versions: the program's replaces the user's") << "2.0"
                                                                           << "2.0"
                                                                           << "program" << true;
        QTest::newRow("a newer program copy") << "2.0"
                                              << "2.1"
                                              << "program" << true;
        QTest::newRow("an older program copy") << "2.1"
                                               << "2.0"
                                               << "user" << false;
        QTest::newRow("an empty program version loses") << "1.0"
                                                        << ""
                                                        << "user" << false;
        QTest::newRow("an empty user version loses") << ""
                                                     << "1.0"
                                                     << "program" << true;
        QTest::newRow("a user copy of another kind is replaced") << "<garbage>"
                                                                 << "1.0"
                                                                 << "program" << true;
        // The file carries version 9.9, higher than any user version in the table, so it would win
        // if versions alone decided.
        QTest::newRow("a program copy with a bad magic is never chosen") << "1.0"
                                                                         << "<bad magic>"
                                                                         << "user" << false;
        QTest::newRow("nor written over an empty user version") << ""
                                                                << "<bad magic>"
                                                                << "user" << false;
        // The version 9.9 stands in the file and could win, but the last four bytes are missing. A
        // file has to be read whole before it may replace the user's copy.
        QTest::newRow("a program copy cut short replaces nothing") << "1.0"
                                                                   << "<cut>"
                                                                   << "user" << false;
        QTest::newRow("no program copy") << "1.0"
                                         << "<none>"
                                         << "user" << false;
        QTest::newRow("no program copy against an empty version") << ""
                                                                  << "<none>"
                                                                  << "user" << false;
        // Without a user file the program's copy is neither used nor copied over: the set stays
        // empty and no file appears.
        QTest::newRow("no user file") << "<none>"
                                      << "2.0"
                                      << "" << false;
        QTest::newRow("no user folder") << "<no folder>"
                                        << "2.0"
                                        << "" << false;
        // A file that cannot be opened nor replaced: the program's set is used, the folder stays.
        QTest::newRow("a folder named parser.prs stays") << "<folder>"
                                                         << "2.0"
                                                         << "program" << false;
    }

    void scanParserFolders()
    {
        QFETCH(QString, user);
        QFETCH(QString, program);
        QFETCH(QString, chosen);
        QFETCH(bool, replaced);

        QTemporaryDir programData;
        CAppSettings settings;
        // Ends with a slash because the paths of the program's copy are made by appending
        // "parsers" directly.
        settings.templatesFolder = programData.path() + "/templates/";
        const QString userFolder = settings.localDataPath() + "/OrvaneZT";
        // The user folder lies outside the temporary one and is shared by all rows. It is emptied
        // here as well as at the end, since a failed check returns before the last line is
        // reached.
        QDir(userFolder).removeRecursively();
        const QString userFile = userFolder + "/parser.prs";
        const QString programFile = settings.templatesFolder + "parsers/parser.prs";

        // The row without a folder needs it absent during the scan, because one of its checks is
        // that the scan does not create it.
        if (user != "<no folder>")
            QVERIFY(QDir().mkpath(userFolder));
        if (user == "<garbage>")
            QVERIFY(ParserFileWriter::write(userFolder, "<html>not found</html>"));
        else if (user == "<folder>")
            QVERIFY(QDir().mkpath(userFile));
        else if (!user.startsWith('<'))
            QVERIFY(ParserFileWriter::write(userFolder, parserFile(user, "user")));

        QByteArray programBytes;
        if (program == "<bad magic>") {
            ParserFileWriter writer;
            // Replaces the writer's own magic, while the rest of the file stays well formed.
            writer.magic = 0x00707274;
            writer.version = "9.9";
            programBytes = writer.bytes();
        } else if (program == "<cut>") {
            programBytes = parserFile("9.9", "program");
            // Cuts the end of the file, so the header and the version at its front are still
            // there.
            programBytes.chop(4);
        } else if (program != "<none>") {
            programBytes = parserFile(program, "program");
        }
        if (!programBytes.isEmpty())
            QVERIFY(ParserFileWriter::write(settings.templatesFolder + "parsers", programBytes));

        // Both digests are taken before the scan, as this is the state to compare with. They also
        // cover a missing file and a folder, which read as "none" and "folder".
        const QByteArray userBefore = digest(userFile);
        const QByteArray programBefore = digest(programFile);
        // The two colons are needed: this slot has the same name as the free function and would
        // hide it.
        const CParserSet set = ::scanParserFolders(&settings);

        // The header text names the copy that was read, and an empty set has none, so one
        // comparison covers all three outcomes.
        QCOMPARE(set.headerText, chosen);
        QCOMPARE(digest(programFile), programBefore);
        // The program's file may not change in any row. The user's file must either equal the
        // program's bytes exactly or be as it was before.
        QCOMPARE(digest(userFile), replaced ? sha(programBytes) : userBefore);
        if (user == "<no folder>")
            QVERIFY(!QFileInfo::exists(userFolder));
        // The header alone could come from a set read in part, so version, entries and file name
        // are checked too.
        if (chosen == "program") {
            QCOMPARE(set.version, program);
            QCOMPARE(set.entries.size(), 1);
            QCOMPARE(set.fileName, QStringLiteral("parser.prs"));
        }
        QDir(userFolder).removeRecursively();
    }

    // readParserFile: true whenever the file opens, the raw bytes handed out, each entry read
    // through the scratch entry.
    void readParserFile()
    {
        QTemporaryDir dir;
        ParserFileWriter writer;
        // Two entries with a different number of scripts, so that leftovers of the first would
        // show in the second.
        writer.add("A", {"a0"}).add("B", {"b0", "b1"});
        QVERIFY(writer.write(dir.path()));
        CParserSet set;
        CParserEntry scratch;
        QByteArray bytes;
        // The folder is passed with its slash at the end, and the file name separately. The colons
        // again reach the free function that this slot would hide.
        QVERIFY(::readParserFile(set, scratch, dir.path() + "/", "parser.prs", &bytes));
        QCOMPARE(bytes, writer.bytes());
        QCOMPARE(set.entries.size(), 2);
        // No version was set on the writer, so this is the one it writes by default.
        QCOMPARE(set.version, QStringLiteral("v1"));
        // The scratch entry is used for one entry after the other and ends up holding the last, B
        // with its two scripts. Callers should not expect it to be unchanged.
        QCOMPARE(scratch.name, QStringLiteral("B"));
        QCOMPARE(scratch.scripts, (QStringList{"b0", "b1"}));

        // True says that the file could be opened, not that it is a parser file. Callers have to
        // look at the entries or the version to find out. Passing nullptr skips handing out the
        // bytes.
        QVERIFY(ParserFileWriter::write(dir.path(), "junk", "other.prs"));
        CParserSet other;
        QVERIFY(::readParserFile(other, scratch, dir.path() + "/", "other.prs", nullptr));
        QVERIFY(other.entries.isEmpty());
        QVERIFY(other.version.isEmpty());

        // When the file cannot be opened the answer is false and the set is left as it was, so
        // "kept" survives.
        CParserSet none;
        none.version = "kept";
        QVERIFY(!::readParserFile(none, scratch, dir.path() + "/", "missing.prs", &bytes));
        QCOMPARE(none.version, QStringLiteral("kept"));

        // A count larger than the file holds: the entries read whole, no more.
        writer.count = 1000000;
        // The count written in the file is 1000000 while two entries follow. Reading has to stop
        // where the data ends and keep the two, so the count must not be relied on for the number
        // of entries.
        QVERIFY(ParserFileWriter::write(dir.path(), writer.bytes(), "count.prs"));
        CParserSet counted;
        QVERIFY(::readParserFile(counted, scratch, dir.path() + "/", "count.prs", nullptr));
        QCOMPARE(counted.entries.size(), 2);
    }

private:
    // The built-in stamp collection with a rating and an authors field added, and a template
    // record whose values show where nothing was filled.
    static void stampDocument(DocumentEnv &env)
    {
        CDataFile &doc = env.doc;
        buildStampCollectionStructure(doc, "Stamps", QImage(), env.settings.imagesFolder);
        // Neither type is in the built-in structure, but fillRecord() needs a field of each. The
        // key serves as caption as well.
        for (const auto &extra : {qMakePair(int(CDataFile::FT_RATING), QStringLiteral("stars")),
                                  qMakePair(int(CDataFile::FT_AUTHORS), QStringLiteral("authors"))}) {
            CDataFile::sheaderdata h;
            h.type = extra.first;
            h.key = extra.second;
            h.caption = extra.second;
            doc.doc.docHeader.append(h);
        }
        // Called after both fields are in the header, and before the template is fetched and given
        // its values.
        doc.updateDocumentState();
        CDataFile::slinedata *templ = doc.doc.templateRecord;
        QVERIFY(templ);
        const int price = doc.headerIndexByKey("price");
        const int title = doc.headerIndexByKey("title");
        // Price and title are the two template values set here; the quantity of 1 and the status
        // "In collection" that the tests expect come with the structure built above.
        templ->setNumberValue(price, 7.5, "price");
        templ->setStringValue(title, "Template", CDataFile::FT_STRING, "title");
    }

    // A field's value in `record` as text.
    static QString readBack(CDataFile &doc, CDataFile::slinedata *record, const QString &key)
    {
        // Values are looked up by position, type and key together, so all three must belong to the
        // same field of this document.
        const int i = doc.headerIndexByKey(key);
        const int type = doc.doc.docHeader.at(i).type;
        switch (type) {
        case CDataFile::FT_NUMBER:
            // QString::number writes a double with up to six significant digits and without zeros
            // at the end: 12.50 reads "12.5". Longer values in a new row would come back rounded.
            return QString::number(record->numberValue(i, type, key));
        // Dates and ratings are held as integers too, so a date reads back as its packed number
        // and not as a formatted day.
        case CDataFile::FT_INTEGER:
        case CDataFile::FT_DATE:
        case CDataFile::FT_RATING:
            return QString::number(record->intValue(i, type, key));
        case CDataFile::FT_AUTHORS:
            // Joined with a bar, not a comma, so that the split into names is visible: "Smith
            // John|Doe" is two authors.
            return record->authors(i, key).join('|');
        default:
            return record->stringValue(i, type, key);
        }
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated .moc file has to be
// included after it; without it the meta-object code would be missing when linking.
ZT_TEST_WIDGETS_MAIN(TestParserTools)
#include "tst_parsertools.moc"
