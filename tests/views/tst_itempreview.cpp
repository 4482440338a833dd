/*
 * Checks the HTML that an item preview builds from a document, an item and a layout, mostly by
 * comparing text in the finished page. A test makes a fixture, puts values into its item or
 * document, then either renders in one call or compiles the layout first and generates the item's
 * page from it. The compiled page still holds the value markers, so layout, style and template
 * rules are checked there and value rules in the rendered page. Rows come from the function of the
 * same name ending in _data, and each run builds its own fixture, so settings, files and values do
 * not pass from one row to the next.
 */
#include <QtTest>

#include "HtmlText.h"
#include "ItemHtmlText.h"
#include "ItemPageFixture.h"
#include "MapLink.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QImageReader>
#include <QRegularExpression>

using D = CDataFile;

namespace {

// Expected pages are compared as plain text, so this must equal the renderer's highlight tag
// character for character. The opening tag also stands alone, to check that a page has no
// highlighting.
const QString kHit = QStringLiteral("<span style=\"background-color: #F6CA29\">");
const QString kHitEnd = QStringLiteral("</span>");

// Nothing is escaped here, so the caller passes text as it appears in the page: a hit on <b> is
// written hit("&lt;b&gt;").
QString hit(const QString &text)
{
    return kHit + text + kHitEnd;
}

// Gives the fixture item's field `key` the value v, by the field's type.
void setValue(ItemPageFixture &f, const QString &key, const QVariant &v)
{
    // The key is turned into the field's index once; that index addresses both the document's
    // header, which gives the type, and the item's values.
    const int i = f.at(key);
    D::slinedata *r = f.item;
    switch (f.doc.doc.docHeader.at(i).type) {
    case D::FT_NUMBER:
        r->setNumberValue(i, v.toDouble());
        break;
    // Both types go through the integer setter, and the header's type is passed along because the
    // setter cannot tell them apart from the number.
    case D::FT_INTEGER:
    case D::FT_12:
        r->setIntValue(i, v.toInt(), f.doc.doc.docHeader.at(i).type);
        break;
    case D::FT_DATE:
        r->setDateValue(i, v.toInt());
        break;
    case D::FT_RATING:
        r->setRatingValue(i, v.toInt());
        break;
    case D::FT_TIME:
        r->setTimeValue(i, v.toInt());
        break;
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        r->setStringValue(i, v.toString(), f.doc.doc.docHeader.at(i).type);
        break;
    // The item stores tags as positions in the header's list of values, not as text. With red,
    // green and blue in that list, {0, 2} stands for red and blue.
    case D::FT_TAGS: {
        QList<int> tags;
        // Numbers outside the list are stored unchanged, which lets the tests check how the page
        // treats them.
        for (const QVariant &t : v.toList())
            tags.append(t.toInt());
        r->setTags(i, tags);
        break;
    }
    case D::FT_AUTHORS:
        r->setAuthors(i, v.toStringList());
        break;
    // A formula holds either a number or a text. A QVariant made from a double, NaN included, sets
    // the number; anything else becomes the result text. The node is written directly, so the item
    // must already have one for this field.
    case D::FT_FORMULA: {
        auto *node = r->findFieldAs<D::sfieldFormula>(i, D::FT_FORMULA);
        if (v.userType() == QMetaType::Double)
            node->value = v.toDouble();
        else
            node->resultText = v.toString();
        break;
    }
    // The point's x is the coordinate that comes first in the map link: (48.8566, 2.3522) is shown
    // as 48.8566,2.3522.
    case D::FT_LOCATION:
        r->setLocation(i, v.toPointF().x(), v.toPointF().y());
        break;
    // Other types leave the item as the fixture made it. Pictures are put in by the tests
    // themselves through setImageList.
    default:
        break;
    }
}

// Packs a date into one integer with the day in the low 8 bits, the month in the next 8 and the
// year above them. 2024, 3, 9 gives 132644864 + 768 + 9 = 132645641. Month and day must each fit
// in 8 bits, or they would run into the part above.
int packedDate(int y, int m, int d)
{
    return (y << 16) | (m << 8) | d;
}

// The local files that the page's file URLs in double-quoted attributes name.
QStringList referencedFiles(const QString &html)
{
    QStringList files;
    // The pattern needs =" before the address, so the single-quoted data-srcFull attributes are
    // not collected. One picture therefore gives two entries, one for each of its two src
    // attributes. Duplicates are kept, and percent codes are decoded by toLocalFile.
    static const QRegularExpression url(QStringLiteral("=\"(file:[^\"]*)\""));
    for (auto it = url.globalMatch(html); it.hasNext();)
        files.append(QUrl(it.next().captured(1)).toLocalFile());
    return files;
}

} // namespace

// Qt Test runs the private slots as tests and calls a test once for each row its _data function
// adds. QFETCH reads a column by name and type, so both must agree with addColumn.
class TestItemPreview : public QObject
{
    Q_OBJECT

private slots:
    // ---- Rendering values -------------------------------------------------------------

    void valuesByType_data()
    {
        // Most expected texts start with the "> that ends the value's opening tag and finish with
        // <br />. This pins the whole value: 12.5 would not match if anything stood before or
        // after it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Number") << "number" << QVariant(12.5) << "\">12.5<br />";
        QTest::newRow("Integer") << "integer" << QVariant(7) << "\">7<br />";
        QTest::newRow("Date in the document's format") << "date" << QVariant(packedDate(2024, 3, 9))
                                                        << "\">09/03/2024<br />";
        QTest::newRow("String") << "string" << QVariant("Penny Black") << "\">Penny Black<br />";
        QTest::newRow("Category") << "category" << QVariant("Mint") << "\">Mint<br />";
        QTest::newRow("Fixed Category") << "fixed" << QVariant("Used") << "\">Used<br />";
        QTest::newRow("Tags, trailing separator kept") << "tags" << QVariant(QVariantList{0, 2}) << "\">red; blue; <br />";
        // The fixture's list has three tags, at 0 to 2. Of 3, 1, -1 and 9 only 1 is inside it, so
        // green remains and the other three leave no text and no separator.
        QTest::newRow("Tags past the list left out") << "tags" << QVariant(QVariantList{3, 1, -1, 9})
                                                     << "\">green; <br />";
        QTest::newRow("Rating, star characters") << "rating" << QVariant(3)
                                                 << "<span class=\"ratingstyle\">" + QString(3, QChar(0x2605)) + "</span>";
        // No stars still gives the rating element, with nothing in it.
        QTest::newRow("Rating 0") << "rating" << QVariant(0) << "<span class=\"ratingstyle\"></span>";
        QTest::newRow("Authors joined") << "authors" << QVariant(QStringList{"Ann", "Bob"}) << "\">Ann; Bob<br />";
        QTest::newRow("Formula") << "formula" << QVariant(3.25) << "\">3.25<br />";
        // The hour sits above bit 16 and the minute in bits 8 to 15, so 9 and 5 are stored as
        // 589824 + 1280 = 591104 and shown with leading zeros.
        QTest::newRow("Time") << "time" << QVariant((9 << 16) | (5 << 8)) << "\">09:05<br />";
        // The address stands inside an href attribute, so its ampersands are expected as &amp;
        // while the coordinates follow unchanged.
        QTest::newRow("Location links the map") << "location" << QVariant(QPointF(48.8566, 2.3522))
                                                << "<a href=\"" + mapQueryAddress().replace("&", "&amp;")
                                                       + "48.8566,2.3522\">";
    }
    void valuesByType()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        ItemPageFixture f;
        // The order of day and month depends on this setting, so it is fixed here before
        // rendering; otherwise the date row would depend on the fixture's own format.
        f.doc.doc.dateFormat.dateFormat = "dd/MM/yyyy";
        setValue(f, key, value);
        const QString html = f.render(ItemPageFixture::everyFieldLayout());
        QVERIFY2(html.contains(shown), qPrintable(html));
        // Markers have the form %%%VARkey,n%%%, so VAR left in the page means that one was not
        // replaced.
        QVERIFY(!html.contains("VAR"));
    }

    // Generates the page directly, with the two flags set that other pages leave off. The stars
    // then come as numeric references: 9733 is decimal for 0x2605, the character used in the
    // ordinary page.
    void ratingStarsForReports()
    {
        ItemPageFixture f;
        setValue(f, "rating", 3);
        const D::layoutType layout = ItemPageFixture::everyFieldLayout();
        // The layout has to be compiled first, because genItemHTML takes no layout and fills the
        // page compiled last.
        f.preview.OnTemplateChange(&layout);
        QString html;
        f.preview.genItemHTML(html, &f.doc, f.item, true, true, false, false);
        QVERIFY(html.contains("<span class=\"ratingstyle\">&#9733;&#9733;&#9733;</span>"));
    }

    // With hide-empty the whole block of an empty field goes, caption included; without it
    // the caption stays, followed by ": " and what the value shows.
    void hideEmpty_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shownWhenKept");
        QTest::newRow("String without value") << "string" << QVariant("") << "String: </span>";
        // A date of 0 counts as empty, yet it is not blank when the field is kept: day, month and
        // year each become a dash between the separators.
        QTest::newRow("Date without date") << "date" << QVariant(0) << "-/-/-<br />";
        // NaN is the empty value of a numeric formula. It is printed as nan when empty fields are
        // kept, so hiding must look at the value and not at the printed text.
        QTest::newRow("Formula not a number") << "formula" << QVariant(qQNaN()) << "nan<br />";
        // Position 5 is past the three tags. The item does hold a number, but no tag comes out of
        // it, and the field counts as empty.
        QTest::newRow("Tags all past the list") << "tags" << QVariant(QVariantList{5}) << "Tags: </span>";
        QTest::newRow("Category without value") << "category" << QVariant("") << "Category: </span>";
        QTest::newRow("Authors without names") << "authors" << QVariant(QStringList()) << "Authors: </span>";
        QTest::newRow("Text without text") << "text" << QVariant("") << "Text: </span>";
        QTest::newRow("type 12 shows no value") << "t12" << QVariant(4) << "T12: </span>";
    }
    void hideEmpty()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, shownWhenKept);
        ItemPageFixture f;
        setValue(f, key, value);
        const QString caption = f.doc.doc.docHeader.at(f.at(key)).caption;

        // headerFlag is the hide-empty switch: false keeps the captions of empty fields, true
        // removes their blocks.
        f.doc.headerFlag = false;
        const QString kept = f.render(ItemPageFixture::everyFieldLayout());
        QVERIFY2(kept.contains(shownWhenKept), qPrintable(kept));

        // Removing the block leaves the page the layout without the field gives.
        f.doc.headerFlag = true;
        D::layoutType without = ItemPageFixture::everyFieldLayout();
        // The field's index in the document is used as its position in the layout. This holds as
        // long as everyFieldLayout lists the fields in the order of the document's header.
        without.fields.removeAt(f.at(key));
        const QString hidden = f.render(ItemPageFixture::everyFieldLayout());
        QVERIFY(!hidden.contains(caption + ": "));
        QVERIFY(!hidden.contains("VAR"));
        // Comparing the two whole pages also shows that the neighbouring blocks lost nothing and
        // that no stray tag of the removed block stayed behind.
        QCOMPARE(hidden, f.render(without));
    }

    // A marker whose field has no value node, whose type has no value, or which names no
    // field of the document never leaves marker text in the page.
    void unmatchedMarkers()
    {
        ItemPageFixture f;
        // Removes the value node itself, which is a different case from a node holding an empty
        // string.
        f.item->freeFieldAt(f.at("string"));
        // A field that does have a value shows that the bad markers do not stop the others from
        // being filled in.
        setValue(f, "authors", QStringList{"Ann", "Bob"});
        D::layoutType layout = ItemPageFixture::everyFieldLayout();
        layout.fields.append(ItemPageFixture::entry("gone", 0));
        // Puts three odd markers straight into a template: a key that the document lacks, a second
        // piece that is neither 0 nor 1, and a marker with no key at all. The six %%POS%% places
        // bring in the layout's normal markers beside them.
        f.writeTemplate("stale.html",
                        "<p>%%%VARgone,1%%%|%%%VARstring,7%%%|%%%VAR%%%|%%POS0%% %%POS1%% %%POS2%% %%POS3%% "
                        "%%POS4%% %%POS5%%</p>");
        for (const QString &templateName : {QStringLiteral("default"), QStringLiteral("stale.html")}) {
            layout.templateName = templateName;
            f.doc.headerFlag = false;
            const QString html = f.render(layout);
            QVERIFY2(!html.contains("VAR"), qPrintable(html));
            // Without hiding, a field with no node behaves like an empty one and keeps its
            // caption. With hiding, checked below, the caption goes as well.
            QVERIFY(html.contains("String: </span>"));
            QVERIFY(html.contains("Ann; Bob"));
            f.doc.headerFlag = true;
            QVERIFY(!f.render(layout).contains("String: "));
        }
    }

    // ---- Values are text -------------------------------------------------------------------

    void hostileValuesAreText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        // Each target is a different route by which text reaches the page. Eight targets with
        // three values give 24 rows.
        const QStringList targets{"string", "category", "fixed", "tags", "authors", "formula", "caption", "image name"};
        const QList<QPair<QString, QString>> values{
            {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
            {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
            {"&amp;", "&amp;amp;"},
        };
        for (const QString &t : targets) {
            for (const auto &v : values)
                QTest::addRow("%s: %s", qPrintable(t), qPrintable(v.first)) << t << v.first << v.second;
        }
    }
    void hostileValuesAreText()
    {
        QFETCH(QString, target);
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        ItemPageFixture f;
        // A caption belongs to the document's header and not to the item, so it is changed there.
        if (target == "caption") {
            f.doc.doc.docHeader[f.at("string")].caption = value;
        } else if (target == "image name") {
            f.item->setImageList(f.at("images"), {f.addPicture(1, value)});
        } else if (target == "tags") {
            // A tag's text also lives in the header. The item gets position 0, which points at the
            // one value just put in.
            f.doc.doc.docHeader[f.at("tags")].values = QStringList{value};
            setValue(f, "tags", QVariantList{0});
        } else if (target == "authors") {
            setValue(f, "authors", QStringList{value});
        } else {
            setValue(f, target, value);
        }
        // Rendering with and without highlighting must both escape the value. The word searched
        // for occurs in none of the values, so highlighting runs without adding marks that would
        // split the expected text.
        for (const bool highlight : {false, true}) {
            if (highlight)
                f.search("nowhere");
            const QString html = f.render(ItemPageFixture::everyFieldLayout(), highlight);
            QVERIFY2(html.contains(escaped), qPrintable(html));
            // The value &amp; is left out of this check because its escaped form, &amp;amp;,
            // contains it; the check would fail on a correct page.
            if (value.startsWith('<'))
                QVERIFY(!html.contains(value));
        }
    }

    // Only the hits in the raw value are marked; an entity the escaping wrote is never split.
    void searchHitsInValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("shown");
        QTest::newRow("String: amp beside an ampersand")
            << "string" << "Tom & amp" << "amp" << "Tom &amp; " + hit("amp");
        // The search compares with the stored text, so the word <b> is found. It is escaped
        // afterwards, inside the highlight.
        QTest::newRow("String: markup word") << "string" << "a <b>" << "<b>" << "a " + hit("&lt;b&gt;");
        // A Text holds markup already, so its &amp; is one character and not a place where amp can
        // be found. The word between the i tags is marked.
        QTest::newRow("Text: amp inside an entity") << "text" << "<i>amp</i> &amp; x" << "amp"
                                                    << "<i>" + hit("amp") + "</i> &amp; x";
        // The letter b occurs as tag name, in the attribute and as text, and only the last may be
        // marked. A mark inside the tag would destroy it.
        QTest::newRow("Text: no hit inside a tag") << "text" << "<b title=\"b\">b</b>" << "b"
                                                   << "<b title=\"b\">" + hit("b") + "</b>";
        // The value column is unused here. The test sets position 1 instead, which is green, and
        // the separator stays outside the highlight.
        QTest::newRow("Tags") << "tags" << "" << "green" << hit("green") + "; ";
    }
    void searchHitsInValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, word);
        QFETCH(QString, shown);
        ItemPageFixture f;
        if (key == "tags")
            setValue(f, key, QVariantList{1});
        else
            setValue(f, key, value);
        f.search(word);
        QVERIFY2(f.render(ItemPageFixture::everyFieldLayout(), true).contains(shown),
                 qPrintable(f.render(ItemPageFixture::everyFieldLayout(), true)));
        // With filterId 0 nothing is marked, although the highlight argument is still true and the
        // value still contains the word.
        f.doc.filterId = 0;
        QVERIFY(!f.render(ItemPageFixture::everyFieldLayout(), true).contains(kHit));
    }

    // ---- Text values ------------------------------------------------------------------

    void textLinks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("html");
        // A blank ends an address, and the letters stay as they were typed, in the link as well as
        // in its text. The next rows show the end of the text and a line feed ending it too.
        QTest::newRow("http, blank after") << "see http://a.b/c d"
                                           << "see <a href=\"http://a.b/c\">http://a.b/c</a> d";
        QTest::newRow("https in capitals at the very end") << "at HTTPS://X.Y"
                                                          << "at <a href=\"HTTPS://X.Y\">HTTPS://X.Y</a>";
        QTest::newRow("ftp, then a line feed") << "Ftp://h/f\nnext"
                                               << "<a href=\"Ftp://h/f\">Ftp://h/f</a><br />next";
        // A file link shows the last part of its path, decoded and in brackets: x%20y.pdf becomes
        // [x y.pdf], while the href keeps the coded form.
        QTest::newRow("file link shows its name") << "read fIlE:///tmp/x%20y.pdf now"
                                                  << "read <a href=\"fIlE:///tmp/x%20y.pdf\">[x y.pdf]</a> now";
        // Decoding comes before escaping: %3Cb%3E turns into <b>, which then has to be written as
        // &lt;b&gt; to remain text.
        QTest::newRow("file name is text") << "file:///tmp/%3Cb%3E.pdf"
                                           << "<a href=\"file:///tmp/%3Cb%3E.pdf\">[&lt;b&gt;.pdf]</a>";
        // An address directly after a double quote is left alone. Without this, the href of an
        // existing link would get a second link inside it.
        QTest::newRow("quoted addresses are not linked")
            << "<a href=\"http://q/\">q</a> \"https://q\" \"ftp://q\" \"file:///q\""
            << "<a href=\"http://q/\">q</a> \"https://q\" \"ftp://q\" \"file:///q\"";
        QTest::newRow("custom files") << "custom-files:///doc%20a.pdf"
                                      << "<a href=\"file:///c/coll/custom-files/doc%20a.pdf\">[doc a.pdf]</a>";
        QTest::newRow("line feeds") << "one\ntwo\n" << "one<br />two<br />";
        // Here the quote stands in the middle of the address, not before it. It becomes &quot; in
        // the href, where a bare quote would end the attribute; in the visible text it has no such
        // meaning and stays.
        QTest::newRow("address with a quote cannot leave its attribute")
            << "http://x\"onmouseover=alert(1)"
            << "<a href=\"http://x&quot;onmouseover=alert(1)\">http://x\"onmouseover=alert(1)</a>";
    }
    void textLinks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, html);
        QCOMPARE(textFieldHtml(stored, "file:///c/coll/custom-files/"), html);
    }

    // A Text keeps its own markup except what can run script or break the page around it.
    void textMarkup_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("html");
        // Tags are written anew, which is why the single quotes around c come back as double ones.
        // The lone ampersand in the text is not touched.
        QTest::newRow("bold kept") << "<b>x</b> & <i class='c'>y</i>" << "<b>x</b> & <i class=\"c\">y</i>";
        QTest::newRow("script") << "a<script>alert(1)</script>b" << "ab";
        // A script that never ends takes the rest of the text with it, since a browser would read
        // all of it as script too. Tag names are compared without regard to case.
        QTest::newRow("script in capitals, never closed") << "a<SCRIPT src=x>b" << "a";
        QTest::newRow("iframe") << "<iframe src=\"http://e/\"></iframe>c" << "c";
        QTest::newRow("object and embed") << "<object data=x><embed src=y></object>d<embed src=z>" << "d";
        // A slash after the tag name separates attributes just as a blank does, so svg has to be
        // recognised as the name here.
        QTest::newRow("svg") << "<svg/onload=alert(1)><circle/></svg>e" << "e";
        QTest::newRow("onerror") << "<img src=x onerror=alert(1)>" << "<img src=\"x\">";
        QTest::newRow("on-attribute after a slash") << "<b/onclick=alert(1)>x</b>" << "<b>x</b>";
        // Only the attribute goes. The element and its text stay, so the reader still sees the x.
        QTest::newRow("javascript href") << "<a href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
        // &#x61; is the letter a and &colon; is a colon. References must be decoded before the
        // scheme is compared, as a browser does when it reads the attribute.
        QTest::newRow("javascript href spelt with references")
            << "<a HREF=\"jav&#x61;script&colon;alert(1)\">x</a>" << "<a>x</a>";
        // Browsers skip leading blanks and drop tabs inside an address, so the comparison has to
        // ignore both.
        QTest::newRow("javascript href with a tab") << "<a href=\" java\tscript:alert(1)\">x</a>" << "<a>x</a>";
        // The > inside the quoted title does not end the tag. The value is read up to its own
        // closing quote and written back with its special characters escaped.
        QTest::newRow("quotes cannot leave an attribute")
            << "<a title='x\"><script>alert(1)</script>'>y</a>"
            << "<a title=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">y</a>";
        QTest::newRow("tag never finished") << "a <div class=\"x" << "a &lt;div class=\"x";
        // An end tag with no matching start tag inside the value is dropped, because in the page
        // it would close the div, cell or body around the field.
        QTest::newRow("end tags of the page dropped") << "</div></td></body>x" << "x";
        // Elements left open are closed at the end, the innermost first. Otherwise their bold or
        // italic would run on into the fields that follow.
        QTest::newRow("open elements closed") << "<b><i>x" << "<b><i>x</i></b>";
        QTest::newRow("comment dropped") << "a<!-- c -->b" << "ab";
        // An unfinished comment is handled unlike an unfinished script: its start is escaped and
        // everything after it stays visible.
        QTest::newRow("comment never closed") << "a<!--b" << "a&lt;!--b";
        // Comments end where a browser ends them.
        QTest::newRow("comment ended by --!>") << "a<!-- c --!><b>x</b> -->b" << "a<b>x</b> -->b";
        // Both forms are complete, empty comments. Looking for --> only after the four opening
        // characters would miss the first one and swallow the b.
        QTest::newRow("<!--> and <!---> end at once") << "a<!-->b<!--->c" << "abc";
        // The style element is kept, but a tag inside it is written as text and cannot turn into
        // an element.
        QTest::newRow("style content is text") << "<style><img src=x onerror=alert(1)></style>"
                                               << "<style>&lt;img src=x onerror=alert(1)&gt;</style>";
        QTest::newRow("less-than as text") << "1 < 2" << "1 &lt; 2";
        QTest::newRow("entities kept") << "&amp; &#9733;" << "&amp; &#9733;";
        // Each tag runs up to its next >, which gives the names b"x=1 and i<b. Neither is a proper
        // name, so both tags go and y and z remain.
        QTest::newRow("tag with an odd name dropped") << "<b\"x=1>y<i<b>z" << "yz";
        // A base element would change where the page's relative addresses lead, and a meta refresh
        // would reload it; neither may come from a field.
        QTest::newRow("base and meta dropped") << "<base href=\"http://e/\"><meta http-equiv=refresh>f" << "f";
    }
    void textMarkup()
    {
        QFETCH(QString, stored);
        QFETCH(QString, html);
        QCOMPARE(textFieldHtml(stored, "file:///c/"), html);
    }

    void textFieldInThePage()
    {
        ItemPageFixture f;
        // Joins the three Text rules in one value: markup that stays, a script that goes and a
        // custom file that becomes a link. The link directly follows the removed script, so the
        // expected text has nothing between them.
        setValue(f, "text", "<b>bold</b><script>alert(1)</script>custom-files:///a.txt");
        const QString html = f.render(ItemPageFixture::everyFieldLayout());
        // The page uses the custom-files folder beside the fixture's document. The expected URL is
        // fully encoded, since the temporary path may contain characters that need it.
        QVERIFY(html.contains("<b>bold</b><a href=\"" + QUrl::fromLocalFile(f.folder() + "coll/custom-files/a.txt")
                                                             .toString(QUrl::FullyEncoded)
                              + "\">[a.txt]</a>"));
        QVERIFY(!html.contains("<script"));
    }

    // ---- Images -------------------------------------------------------------------------

    void imageNamesBelowTheImages()
    {
        ItemPageFixture f;
        f.item->setImageList(f.at("images"), {f.addPicture(1, "Front"), f.addPicture(2, "Back")});
        const QString html = f.render(ItemPageFixture::everyFieldLayout());
        const int front = html.indexOf("</div>Front<br><br>");
        QVERIFY2(front > 0, qPrintable(html));
        // The names follow the order of the item's image list, Front before Back.
        QVERIFY(html.indexOf("</div>Back<br><br>") > front);
        QCOMPARE(html.count("<div class=\"thumbnail\">"), 2);
        QVERIFY(!html.contains("VAR"));
    }

    // A value marker of eight pieces renders its images with its sizes (times the interface
    // scale), prefix, name position and suffix; any other count renders nothing.
    void imageMarkerPieces_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seven pieces") << "VARimages,1,1,200,200,,bottom" << 1.0 << "";
        QTest::newRow("nine pieces") << "VARimages,1,1,200,200,,bottom,<br>,x" << 1.0 << "";
        // After the key and two ones come the width 100, the height 50, the prefix <i>, the name
        // position and the suffix <hr>. The name stands above the thumbnail, and the prefix is
        // written both before the thumbnail's div and again inside it.
        QTest::newRow("eight pieces, name on top") << "VARimages,1,1,100,50,<i>,top,<hr>" << 1.0
                                                   << "Front<br><i><div class=\"thumbnail\"><i><span><img width = 1 "
                                                      "src=\"SRC\" data-srcFull='FULL' "
                                                      "data-need_top_margin_when_scroll_perview=\"\" /></span>"
                                                      "<img style=\"max-width: 100px; max-height: 50px;\" "
                                                      "src=\"SRC\"  data-srcFull='FULL' /></div><hr>";
        // 105 x 1.5 = 157.5 and 50 x 1.5 = 75: sizes are scaled without rounding. With hide no
        // name appears, and the empty last piece adds no suffix.
        QTest::newRow("scaled sizes") << "VARimages,1,1,105,50,,hide," << 1.5
                                      << "<div class=\"thumbnail\"><span><img width = 1 src=\"SRC\" "
                                         "data-srcFull='FULL' data-need_top_margin_when_scroll_perview=\"\" "
                                         "/></span><img style=\"max-width: 157.5px; max-height: 75px;\" "
                                         "src=\"SRC\"  data-srcFull='FULL' /></div>";
        // A second piece of 0 asks for the caption. It comes without a colon, because the layout's
        // markup adds that.
        QTest::newRow("caption marker") << "VARimages,0" << 1.0 << "Images";
        QTest::newRow("other first argument") << "VARimages,2" << 1.0 << "";
    }
    void imageMarkerPieces()
    {
        QFETCH(QString, marker);
        QFETCH(double, scale);
        QFETCH(QString, expected);
        ItemPageFixture f;
        f.settings.uiScale = scale;
        f.item->setImageList(f.at("images"), {f.addPicture(1, "Front")});
        // The template is one marker between brackets, so the whole page can be compared and a
        // marker that renders nothing leaves exactly [].
        f.writeTemplate("probe.html", ("[%%%" + marker + "%%%]").toUtf8());
        const QString image = f.store.imageFilePath(1);
        const QString html = f.render(ItemPageFixture::everyFieldLayout("probe.html"));
        // The thumbnail's path is chosen by the program, so it is read back from the page. Rows
        // that show no picture have no reference, and src stays empty.
        const QStringList files = referencedFiles(html);
        const QString src = files.isEmpty() ? QString() : QUrl::fromLocalFile(files.first()).toString(QUrl::FullyEncoded);
        // QString::replace respects case here, so the Full in data-srcFull is not taken for the
        // FULL placeholder. That attribute gets the path alone, without the file: scheme.
        expected.replace("SRC", src).replace("FULL", QUrl::fromLocalFile(image).path(QUrl::FullyEncoded));
        QCOMPARE(html, "[" + expected + "]");
    }

    // The thumbnail of an image is made at once when its file is missing; a real-size page
    // shows the image file itself.
    void thumbnailsRebuiltBeforeUse()
    {
        ItemPageFixture f;
        f.item->setImageList(f.at("images"), {f.addPicture(1, "Front")});
        // Makes sure the thumbnail does not exist yet; otherwise the rendering below would not
        // show that it gets made.
        QVERIFY(!QFileInfo::exists(f.store.thumbnailFilePath(1)));
        const QString html = f.render(ItemPageFixture::everyFieldLayout());
        const QStringList files = referencedFiles(html);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.first() != f.store.imageFilePath(1));
        // A file that merely exists would not be enough, so the reader has to recognise it as a
        // picture.
        QVERIFY(QImageReader(files.first(), "jpg").canRead());

        QString report;
        // Uses the page compiled by the render call above. In this mode both src attributes name
        // the full picture, so the list holds the same file twice.
        f.preview.genItemHTML(report, &f.doc, f.item, true, true, false, false);
        QCOMPARE(referencedFiles(report), QStringList({f.store.imageFilePath(1), f.store.imageFilePath(1)}));
    }

    // "#", "%", "?", blanks and quotes in a folder name survive as the encoded path: the
    // page's "file://" origin followed by data-srcFull is the image file's URL.
    void imagePathsEncoded()
    {
        ItemPageFixture f("a#b 'c' 100%?");
        f.item->setImageList(f.at("images"), {f.addPicture(1, "Front")});
        const QString html = f.render(ItemPageFixture::everyFieldLayout());
        // In the path # becomes %23, a blank %20, % becomes %25 and ? becomes %3F. The single
        // quotes become &#39; because data-srcFull itself is enclosed in single quotes.
        const QString full = f.dir.path() + "/a%23b%20&#39;c&#39;%20100%25%3F/img00000001.jpg";
        QVERIFY2(html.contains("data-srcFull='" + full + "'"), qPrintable(html));
        // Undoes the quote reference as a browser does when it reads the attribute, then checks
        // that the URL leads back to the very file.
        QCOMPARE(QUrl("file://" + QString(full).replace("&#39;", "'")).toLocalFile(), f.store.imageFilePath(1));
        QVERIFY(!html.contains("a#b"));
    }

    // ---- Compiling the page --------------------------------------------------------------

    void areaStyle_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("headerCell");
        // A setting has two halves parted by [|], width first and colour second. Each half is a
        // value, then [,] and a flag; true means use the default, so that half writes nothing. In
        // the style the colour comes before the width.
        QTest::newRow("width and colour") << "300px[,]false[|]#ff0000[,]false"
                                          << "<td id=\"left\" style=\"background-color: #ff0000; width: 300px; \">";
        QTest::newRow("both by default") << "300px[,]true[|]#ff0000[,]true" << "<td id=\"left\">";
        QTest::newRow("width only") << "40%[,]false[|]#ff0000[,]true" << "<td id=\"left\" style=\"width: 40%; \">";
        QTest::newRow("no setting") << "" << "<td id=\"left\">";
        QTest::newRow("named colour") << "1px[,]false[|]red[,]false"
                                      << "<td id=\"left\" style=\"background-color: red; width: 1px; \">";
        // The document's properties style the area and nothing else: what the settings dialog
        // does not write is left out, so it can neither add markup nor load anything.
        QTest::newRow("markup in the colour")
            << "1px[,]false[|]red\"><script>x</script>[,]false" << "<td id=\"left\" style=\"width: 1px; \">";
        QTest::newRow("a picture from a server in the colour")
            << "1px[,]false[|]red; background-image: url(http://127.0.0.1:9/a.png)[,]false"
            << "<td id=\"left\" style=\"width: 1px; \">";
        QTest::newRow("a function as the colour") << "1px[,]false[|]url(http://127.0.0.1:9/a.png)[,]false"
                                                  << "<td id=\"left\" style=\"width: 1px; \">";
        // The halves are judged separately: the odd width is dropped while the valid colour is
        // still written. The rows above show the reverse.
        QTest::newRow("more than a width")
            << "1px;background:url(http://127.0.0.1:9/a.png)[,]false[|]#00ff00[,]false"
            << "<td id=\"left\" style=\"background-color: #00ff00; \">";
    }
    void areaStyle()
    {
        QFETCH(QString, value);
        QFETCH(QString, headerCell);
        ItemPageFixture f;
        // The setting stored under header is the one that styles the cell with the id left. An
        // empty value means that no setting exists at all, which is not the same as storing an
        // empty one.
        if (!value.isEmpty())
            f.doc.doc.props.insert("item_preview[,]Default[,]default[,]header", value);
        const D::layoutType layout = ItemPageFixture::everyFieldLayout();
        f.preview.OnTemplateChange(&layout);
        const QString page = f.preview.compiledPage();
        QVERIFY2(page.contains(headerCell), qPrintable(page));
        // Style markers that have no setting must also disappear from the compiled page.
        QVERIFY(!page.contains("<!--POS"));
        QVERIFY(!page.contains("<script>"));
        QVERIFY(!page.contains("127.0.0.1"));
    }

    void areaMarkup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("markup");
        // The style that a font has when the row changes nothing, at scale 1.
        const QString style("font-family: 'Arial'; font-size:12px; color:#000000");
        QTest::newRow("plain entry")
            << "string" << ""
            << "<div align=\"left\"><span style=\"" + style + "\"><span style=\"" + style
                   + "\">%%%VARstring,0%%%: </span><span style=\"" + style + "\">%%%VARstring,1%%%<br />\r\n</span></div>";
        QTest::newRow("rating") << "rating" << ""
                                << "%%%VARrating,0%%%:  </span><span style=\"" + style
                                       + "\"><span class=\"ratingstyle\">%%%VARrating,1%%%</span><br />";
        // An icon field has neither caption nor value marker, but its enclosing div and span are
        // still written.
        QTest::newRow("icon yields an empty block")
            << "icon" << "" << "<div align=\"left\"><span style=\"" + style + "\"><span style=\"" + style + "\"></span></div>";
        // 10.5 x 1.5 = 15.75, written without rounding. The test changes only the caption's font
        // and colour.
        QTest::newRow("scaled point sizes") << "string" << "scale"
                                            << "font-family: 'Arial'; font-size:15.75px; color:#112233";
        QTest::newRow("font tags") << "string" << "fonts" << "<b><i>%%%VARstring,0%%%: </b></i>";
        QTest::newRow("separator above") << "string" << "above" << "\"><br>\r\n%%%VARstring,0%%%";
        QTest::newRow("separator below") << "string" << "below" << "<br />\r\n<br>\r\n</span></div>";
        QTest::newRow("caption hidden") << "string" << "no caption"
                                        << "\"></span><span style=\"" + style + "\">%%%VARstring,1%%%";
        // Two escapings follow one another in the family name: the single quote gets a backslash
        // for CSS, then the double quote and angle brackets become references for the attribute.
        QTest::newRow("family and alignment are text")
            << "string" << "hostile"
            << "<div align=\"&quot;&gt;&lt;x\"><span style=\"font-family: 'A\\'b&quot;&gt;&lt;script&gt;';";
        QTest::newRow("image name position") << "images" << "top"
                                             << "%%%VARimages,1,1,200,200,,top,<br>%%%\r\n<br />\r\n</span>";
        // The position is written into a marker whose pieces are parted by commas. The test's
        // value holds a comma and %%%, which would change the number of pieces or end the marker
        // early, so an unknown position is written as hide.
        QTest::newRow("unknown image name position hides")
            << "images" << "bad position" << "%%%VARimages,1,1,200,200,,hide,<br>%%%\r\n<br />\r\n</span>";
        QTest::newRow("key of no field") << "gone" << "" << "";
    }
    void areaMarkup()
    {
        QFETCH(QString, key);
        QFETCH(QString, change);
        QFETCH(QString, markup);
        ItemPageFixture f;
        // The second argument is the area the field belongs to, and area 2 is the one built below.
        D::layoutItem e = ItemPageFixture::entry(key, 2);
        if (change == "scale") {
            f.settings.uiScale = 1.5;
            e.titleFont.setPointSizeF(10.5);
            e.titleColor = QColor("#112233");
        } else if (change == "fonts") {
            e.titleFont.setBold(true);
            e.titleFont.setItalic(true);
        } else if (change == "above" || change == "below") {
            e.namePosition = change;
        } else if (change == "no caption") {
            e.titleVisible = false;
        } else if (change == "hostile") {
            e.alignment = "\"><x";
            e.valueFont.setFamily("A'b\"><script>");
        } else if (change == "top") {
            e.imageNamePosition = "top";
        } else if (change == "bad position") {
            e.imageNamePosition = "x,y%%%<script>";
        }
        D::layoutType layout;
        layout.name = "L";
        layout.templateName = "default";
        // The number field lies in area 0 and must not appear. For the row with the unknown key,
        // area 2 therefore has nothing to show and has to be an empty string, without any wrapper.
        layout.fields = {e, ItemPageFixture::entry("number", 0)};
        const QString area = f.preview.buildAreaHtml(2, &layout);
        if (markup.isEmpty())
            QCOMPARE(area, QString());
        else
            QVERIFY2(area.contains(markup), qPrintable(area));
    }

    void fullHeight_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("stretched");
        QTest::addColumn<QString>("untouched");
        QTest::newRow("built-in page") << "default" << "<html xmlns   style=\"height: 95%;\"=" << "<body >";
        QTest::newRow("template page") << "tall.html" << "<body   style=\"height: 100%;\">" << "<html>";
    }
    void fullHeight()
    {
        QFETCH(QString, templateName);
        QFETCH(QString, stretched);
        QFETCH(QString, untouched);
        ItemPageFixture f;
        f.writeTemplate("tall.html", "<html><body>%%POS0%%</body></html>");
        const D::layoutType layout = ItemPageFixture::everyFieldLayout(templateName);
        // The same layout is rendered without full height first, to show that the style comes from
        // the last argument and is not part of the page anyway.
        QVERIFY(!f.render(layout, false, false).contains(stretched));
        const QString html = f.render(layout, false, true);
        QVERIFY2(html.contains(stretched), qPrintable(html.left(400)));
        QVERIFY(html.contains(untouched));
        // Applies to the built-in page alone, which is stretched to 95%; for the template page the
        // second half of the condition is true and the check passes.
        QVERIFY(!html.contains("height: 100%") || templateName != "default");
    }

    // A template is named by the document: only a bare "*.html" name of a file inside the
    // template folder is read; anything else gives the built-in page and no base URL.
    void templateNameRefused_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::newRow("parent folder") << "../x.html";
        // A placeholder, since the real absolute path is known only after the fixture has made its
        // folder.
        QTest::newRow("absolute") << "ABSOLUTE";
        QTest::newRow("sub-folder") << "sub/x.html";
        QTest::newRow("backslash") << "sub\\x.html";
        QTest::newRow("not html") << "x.htm";
        QTest::newRow("link out of the folder") << "link.html";
        QTest::newRow("missing") << "missing.html";
        QTest::newRow("empty file") << "empty.html";
        // Far larger than a downloaded layout page may be (the file holds no data).
        QTest::newRow("larger than a layout page") << "huge.html";
    }
    void templateNameRefused()
    {
        QFETCH(QString, templateName);
        ItemPageFixture f;
        // The files with refused names really exist and contain OUTSIDE. If one of them were read,
        // the page would show that word, so the test can tell a refused name from a file that is
        // not there.
        const QString outside = f.writeTemplate("../x.html", "OUTSIDE %%POS0%%");
        f.writeTemplate("sub/x.html", "OUTSIDE %%POS0%%");
        f.writeTemplate("sub\\x.html", "OUTSIDE %%POS0%%");
        f.writeTemplate("x.htm", "OUTSIDE %%POS0%%");
        f.writeTemplate("empty.html", "");
        // 3 << 30 is 3221225472 bytes, more than a 32-bit int can hold, hence the qint64. resize
        // only extends the file, so its beginning still looks like a usable template.
        QVERIFY(QFile::resize(f.writeTemplate("huge.html", "OUTSIDE %%POS0%%"), qint64(3) << 30));
        // The link has a proper bare name and lies inside the folder. Only following it to its
        // target shows that the file is elsewhere.
        QFile::link(outside, CItemPreview::templateFolder(&f.settings) + "link.html");
        if (templateName == "ABSOLUTE")
            templateName = QFileInfo(outside).canonicalFilePath();
        const QString html = f.render(ItemPageFixture::everyFieldLayout(templateName));
        QVERIFY(!html.contains("OUTSIDE"));
        // The built-in page has to be complete, with its main element and the fields, and not just
        // an empty replacement.
        QVERIFY(html.contains("<div id=\"main\">"));
        QVERIFY(html.contains("String: "));
        QVERIFY(f.preview.pageBaseUrl().isEmpty());
    }

    // References into the template's own sub-folder become file URLs of files that exist; the
    // base URL is the template folder.
    void templateReferences()
    {
        ItemPageFixture f;
        // The template shop.html owns the folder shop. The address shop2/x begins with the same
        // letters but lies outside that folder, so it must stay as written.
        const QString page = f.writeTemplate("shop.html", "<link rel=\"stylesheet\" href=\"shop/style.css\"><img "
                                                          "src=\"shop/logo.png\"><a href=\"shop2/x\">%%POS0%%</a>");
        f.writeTemplate("shop/style.css", "body {}");
        f.writeTemplate("shop/logo.png", "png");
        // The returned page is not needed; the call compiles the template, and the checks below
        // read the compiled page.
        f.render(ItemPageFixture::everyFieldLayout("shop.html"));
        const QString compiled = f.preview.compiledPage();
        const QStringList files = referencedFiles(compiled);
        QCOMPARE(files.size(), 2);
        for (const QString &file : files)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QVERIFY(compiled.contains("href=\"shop2/x\""));
        // The slash at the end matters: without it a relative address would be resolved beside the
        // template folder instead of inside it.
        QCOMPARE(f.preview.pageBaseUrl(), QUrl::fromLocalFile(QFileInfo(page).absolutePath() + "/"));
    }

    // The templates the program ships: HTML and CSS only, every area, the style markers and
    // the scroll-bar style used, and their references found once installed.
    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("name");
        // Rows are made before any fixture exists, so the folder is taken from a settings object
        // of its own.
        const QString shipped = CAppSettings().templatesFolder + "templatePreview";
        const QStringList names = QDir(shipped).entryList({"*.html"}, QDir::Files);
        // A wrong or empty folder would give no rows, and the test would then have checked no
        // template at all.
        QVERIFY(names.size() >= 2);
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }
    void shippedTemplates()
    {
        QFETCH(QString, name);
        ItemPageFixture f;
        const QString shipped = f.settings.templatesFolder + "templatePreview/";
        // Takes off the five characters of .html, so shop.html gives shop, the name of the
        // template's own folder.
        const QString base = name.left(name.size() - 5);
        // QFile::copy does not create folders, so the template's folder has to exist before its
        // files are copied.
        QVERIFY(QDir().mkpath(CItemPreview::templateFolder(&f.settings) + base));
        QStringList files{name};
        for (const QString &asset : QDir(shipped + base).entryList(QDir::Files))
            files.append(base + "/" + asset);
        for (const QString &file : files)
            QVERIFY(QFile::copy(shipped + file, CItemPreview::templateFolder(&f.settings) + file));

        const QString source = QString::fromUtf8(readAll(shipped + name));
        // The page must refer to files in its own folder by the relative form base/, since that is
        // the form that gets rewritten to file URLs.
        for (const QString &marker : QStringList{"<!-- WKSTYLE -->", "id=\"main\"", "href=\"" + base + "/"})
            QVERIFY2(source.contains(marker), qPrintable(marker));
        // A layout can place fields in areas 0 to 5. A template lacking one of these markers would
        // silently lose the fields placed there.
        for (int area = 0; area < 6; ++area)
            QVERIFY(source.contains(QString("%%POS%1%%").arg(area)));
        QVERIFY(source.contains(QRegularExpression("<!--POS\\d_(DIV|TAB)-->")));
        QVERIFY(!source.contains("<script", Qt::CaseInsensitive));

        setValue(f, "string", "Penny Black");
        const QString html = f.render(ItemPageFixture::everyFieldLayout(name));
        for (const QString &gone : QStringList{"%%POS", "<!--POS", "WKSTYLE", "VAR"})
            QVERIFY2(!html.contains(gone), qPrintable(gone));
        // Every field type must reach the page through the template. Icons are skipped because
        // they write no caption.
        for (const auto &field : ItemPageFixture::fields()) {
            if (field.second != D::FT_ICON)
                QVERIFY2(html.contains(f.doc.doc.docHeader.at(f.at(field.first)).caption + ":"),
                         qPrintable(field.first));
        }
        QVERIFY(html.contains("Penny Black"));
        const QStringList references = referencedFiles(html);
        QVERIFY(!references.isEmpty());
        for (const QString &file : references)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }

    // The "Layout" menu lists the layouts, checks the current one (back at 0 when the stored
    // index is past the list) and compiles it; a choice in the menu becomes the current layout.
    void layoutMenu_data()
    {
        QTest::addColumn<quint32>("storedIndex");
        QTest::newRow("past the list") << 5u;
        // Read as a signed int this is -1, which would pass a test for being smaller than the
        // number of layouts.
        QTest::newRow("negative as a signed number") << 0xFFFFFFFFu;
    }
    void layoutMenu()
    {
        QFETCH(quint32, storedIndex);
        ItemPageFixture f;
        for (const QString &name : QStringList{"Default", "Second", "Third"}) {
            D::layoutType l = ItemPageFixture::everyFieldLayout();
            l.name = name;
            // The third layout has no number field, so the presence of the number marker in the
            // compiled page tells which layout is in use.
            if (name == QLatin1String("Third"))
                l.fields = {ItemPageFixture::entry("string", 4)};
            f.doc.decodedLayouts.append(l);
        }
        f.doc.doc.currentLayout = storedIndex;
        QSignalSpy compiled(&f.preview, &CItemPreview::signalLoadTemplate);
        f.preview.updateLayoutMenu();
        const QList<QAction *> actions = f.preview.layoutMenuActions();
        QCOMPARE(actions.size(), 3);
        // The index is corrected in the document as well as in the menu, and the page is compiled
        // once in doing so.
        QVERIFY(actions.first()->isChecked());
        QCOMPARE(f.doc.doc.currentLayout, 0u);
        QCOMPARE(compiled.count(), 1);
        QVERIFY(f.preview.compiledPage().contains("%%%VARnumber,1%%%"));

        // Gives the pane an item, so that choosing another layout has something to show again.
        f.preview.showItem(&f.doc, f.item);
        actions.at(2)->trigger();
        QCOMPARE(f.doc.doc.currentLayout, 2u);
        QVERIFY(!f.preview.compiledPage().contains("%%%VARnumber,1%%%"));
        QVERIFY(f.preview.shownHtml().contains("String: "));
    }

    void nothingToCompile()
    {
        // Without a layout the page becomes empty and the signal is still sent. With a layout but
        // a document without fields, nothing is sent, so the count stays at 1.
        ItemPageFixture f;
        QSignalSpy compiled(&f.preview, &CItemPreview::signalLoadTemplate);
        f.preview.OnTemplateChange();
        QCOMPARE(compiled.count(), 1);
        QVERIFY(f.preview.compiledPage().isEmpty());

        f.doc.doc.docHeader.clear();
        const D::layoutType layout = ItemPageFixture::everyFieldLayout();
        f.preview.OnTemplateChange(&layout);
        QCOMPARE(compiled.count(), 1);
        QVERIFY(f.preview.compiledPage().isEmpty());

        QString html;
        // With no document or no item the function returns without writing to the string.
        f.preview.genItemHTML(html, nullptr, f.item, false, false, false, false);
        f.preview.genItemHTML(html, &f.doc, nullptr, false, false, false, false);
        QVERIFY(html.isEmpty());
    }

    void removeEmptyBlock_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        // The pieces are a page cut at its markers, and index 3 is the empty value. Piece 0 is cut
        // at its last <div, pieces 1 to 3 are emptied, and piece 4 keeps what follows </div>. The
        // list keeps its length, so the other indexes stay valid.
        QTest::newRow("whole block, caption included")
            << QStringList{"x<div a><span>", "Caption", ": </span><span>", "", "<br /></span></div>y<div b>"} << 3
            << QStringList{"x", "", "", "", "y<div b>"};
        // When the block opens in the value's own piece, that piece is emptied whole, and the
        // pieces before it are untouched.
        QTest::newRow("block opens in the value's own piece")
            << QStringList{"a", "b<div>c", "d</div>e"} << 1 << QStringList{"a", "", "e"};
        // With no block start to be found, everything back to the first piece is emptied; with no
        // end, the next row, everything up to the last.
        QTest::newRow("no block start before it") << QStringList{"a", "b", "c</div>d"} << 1 << QStringList{"", "", "d"};
        QTest::newRow("no block end after it") << QStringList{"<div>a", "b", "c"} << 1 << QStringList{"", "", ""};
        // An index outside the list, at either end, changes nothing.
        QTest::newRow("index past the end") << QStringList{"<div>", "</div>"} << 2 << QStringList{"<div>", "</div>"};
        QTest::newRow("negative index") << QStringList{"<div>", "</div>"} << -1 << QStringList{"<div>", "</div>"};
    }
    void removeEmptyBlock()
    {
        QFETCH(QStringList, pieces);
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        CItemPreview::removeEmptyBlock(pieces, index);
        QCOMPARE(pieces, expected);
    }

    // A run of text longer than any word gets a break opportunity every ten characters; words,
    // markup, entities and what is not text to show keep their form.
    void breakLongRuns_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // Two groups of ten characters and one more, the shortest run that gets broken. Exactly
        // twenty characters are left whole.
        const QString run21 = "abcdefghijKLMNOPQRSTu";
        QTest::newRow("words") << "<p>Great Britain reconstruction, 20 characters long</p>"
                               << "<p>Great Britain reconstruction, 20 characters long</p>";
        QTest::newRow("twenty characters") << "abcdefghijKLMNOPQRST" << "abcdefghijKLMNOPQRST";
        QTest::newRow("twenty-one characters") << "x " + run21 + " y" << "x abcdefghij<wbr>KLMNOPQRST<wbr>u y";
        // Counting starts again after a tag: the five letters of Super do not count, and the first
        // break comes ten characters into the run.
        QTest::newRow("in an element, after a search hit")
            << "<span>Super</span>" + run21 + "<br>" << "<span>Super</span>abcdefghij<wbr>KLMNOPQRST<wbr>u<br>";
        // Ten &amp;, ten stars and one &nbsp; make 21 characters, although the source is far
        // longer. Breaks fall between entities, never inside one.
        QTest::newRow("an entity is one character")
            << "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&#9733;&#9733;&#9733;&#9733;&#9733;&#9733;&#9733;"
               "&#9733;&#9733;&#9733;&nbsp;"
            << "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;<wbr>&#9733;&#9733;&#9733;&#9733;&#9733;&#9733;"
               "&#9733;&#9733;&#9733;&#9733;<wbr>&nbsp;";
        // The long address is inside a tag, where a <wbr> would spoil the link; the visible text
        // is only four characters long.
        const QString link = "<a href=\"http://example.com/a/very/long/path/without/blanks\">here</a>";
        QTest::newRow("a tag's attributes") << link << link;
        const QString raw = "<style>body{font-family:Arial,Helvetica,sans-serif;}</style>"
                            "<script type=\"text/javascript\">var aVeryLongNameOfAVariable=1;</script>"
                            "<!-- a_comment_without_any_blank_in_it --><title>aTitleWithoutAnyBlankInIt</title>";
        QTest::newRow("style, script, comment and title") << raw << raw;
        // An unfinished tag is passed through up to the end of the input, long run included.
        QTest::newRow("a tag never closed") << "ab <div class=" + run21 << "ab <div class=" + run21;
    }
    void breakLongRuns()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(CItemPreview::breakLongRuns(html), expected);
    }

    // The item shown in the pane carries the break opportunities; a printed one does not.
    void longRunInTheShownItem()
    {
        ItemPageFixture f;
        // 34 letters, so the breaks fall after 10, 20 and 30 and leave ious. The blank after Penny
        // starts the count afresh.
        const QString run = "Supercalifragilisticexpialidocious";
        f.item->setStringValue(f.at("string"), "Penny " + run, D::FT_STRING);
        D::layoutType layout;
        layout.name = "Default";
        layout.templateName = "default";
        layout.fields.append(ItemPageFixture::entry("string", 4));
        const QString printed = f.render(layout);
        QVERIFY2(printed.contains("Penny " + run + "<"), qPrintable(printed));
        // Shows the item with the layout that the render call has compiled, so the two pages
        // differ only by what the pane adds.
        f.preview.showItem(&f.doc, f.item);
        const QString shown = f.preview.shownHtml();
        QVERIFY2(shown.contains("Penny Supercalif<wbr>ragilistic<wbr>expialidoc<wbr>ious<"), qPrintable(shown));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the code moc generates for it has to
// be included here, after the class.
ZT_TEST_WIDGETS_MAIN(TestItemPreview)
#include "tst_itempreview.moc"
