/*
 * Supplies the default HTML page whose five places, %%POS0%% to %%POS4%% and %%POS5%%, are left
 * open for a layout's content. The markup is held as a list of string pieces, joined once with
 * runs of blanks and then handed out as a shared string. The page goes through no filling here:
 * its place marks are still in the text when it is returned. Its stylesheet also drives the
 * enlarged picture on hover, because the "thumbnail" class used by the rules is the one that
 * renderImages writes around its pictures.
 */
#include "CItemPreview.h"

#include <QStringList>

namespace {

// The runs of blanks between the pieces only keep the text readable in a debugger.
const QLatin1String kGap("            ");

} // namespace

// The place marks use two percent signs, so they do not collide with the "%%%" at which
// genItemHTML splits a template. A value marker put into one of these places should bring a div of
// its own: removeEmptyBlock cuts from the nearest "<div" before an empty value, and without an
// inner div that would be the page's own wrapper, such as div_pos4.
QString CItemPreview::builtInPage()
{
    // The join puts twelve blanks between neighbouring pieces, so a mark, a tag or a word must
    // stay whole within one piece; the doctype is two literals but a single piece. Order counts in
    // the stylesheet: the narrow-screen rules come after the general ones and win by position, so
    // the hover picture drops from 350px to 250px at a width of 500px or less. The "@media" block
    // is closed by the second brace of "}}" in its last rule, so a further narrow-screen rule
    // belongs before that piece. The POSn_DIV marks sit inside start tags, where replacement text
    // lands among the attributes.
    static const QStringList pieces{
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
        QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"),
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0; maximum-scale=4.0;\">"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"),
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; color: #222222; "
                       "background-color: #FFFFFF; margin: 0; padding: 8px;}"),
        QStringLiteral("h2 { font-size: 24px; line-height: 20px; color: #111122; margin-left: 16px; }"),
        QStringLiteral(".ratingstyle { Arial Unicode MS color: #337711; }"),
        QStringLiteral(".thumbnail {position: relative; z-index: 0;  }"),
        QStringLiteral(".thumbnail:hover{background-color: transparent;z-index: 10;}"),
        QStringLiteral(".thumbnail span {position: absolute; background-color: #F0F0F0; padding: 1px; border: 1px "
                       "dashed gray; visibility: hidden; color: black; text-decoration: none; }"),
        QStringLiteral(".thumbnail span img{ border-width: 0; padding: 1px; }"),
        QStringLiteral(".thumbnail:hover span img{ width: 350px; }"),
        QStringLiteral(".thumbnail:hover span{ position: fixed; visibility: visible; top: 1%; left: 250px; }"),
        QStringLiteral("img {border: 0; max-width: 100%;}"),
        QStringLiteral("#banner {margin: 10px;}"),
        QStringLiteral("table#top {padding-bottom: 20px; border-bottom: 2px solid #a8a8a8;}"),
        QStringLiteral("#content {word-wrap: break-word;}"),
        QStringLiteral("table#middle td {vertical-align: top;}"),
        QStringLiteral(".ourwork, .testimonials, .projects {overflow: hidden; padding: 10px;}"),
        QStringLiteral("#div_pos4 {padding: 10px;}"),
        QStringLiteral("#div_pos5 {padding: 10px; text-align: right; overflow: hidden; }"),
        QStringLiteral(".content_item {margin: 0 10px; padding: 10px;}"),
        QStringLiteral("@media only screen and (max-width: 500px) {"),
        QStringLiteral("table#top td {width: 100%; float: left;}"),
        QStringLiteral("table#middle {display: block;}"),
        QStringLiteral("table#middle td {width: 100%; float: left; margin-bottom: 10px;}"),
        QStringLiteral("table#middle td:last-child {margin-bottom: 0;}"),
        QStringLiteral(".projects {text-align: center;}"),
        QStringLiteral(".thumbnail:hover span img{ width: 250px; }"),
        QStringLiteral(".thumbnail:hover span{ position: fixed; visibility: visible; top: 1%; left: 1%; }"),
        QStringLiteral("#div_pos4, #div_pos5 {text-align: center;}}"),
        // The blank in "<body >" keeps the full-height rewrite of "<body>" away from this page.
        QStringLiteral("</style></head><body >"),
        QStringLiteral("<!-- WKSTYLE -->"),
        QStringLiteral("<div id=\"main\">"),
        QStringLiteral("<div id=\"header\">"),
        QStringLiteral("<div id=\"banner\">"),
        QStringLiteral("<table id=\"top\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td id=\"left\"<!--POS4_DIV-->>"),
        QStringLiteral("<div id=\"div_pos4\">%%POS4%%</div>"),
        QStringLiteral("</td>"),
        QStringLiteral("<td id=\"right\" <!--POS5_DIV-->>"),
        QStringLiteral("<div id=\"div_pos5\" >%%POS5%%</div>"),
        QStringLiteral("</td>"),
        QStringLiteral("</tr>"),
        QStringLiteral("</table>"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close banner-->"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close header-->"),
        QStringLiteral("<div id=\"site_content\">"),
        QStringLiteral("<div id=\"inner_site_content\">"),
        QStringLiteral("<table id=\"middle\" cellpadding=\"0\" cellspacing=\"10\" width=\"100%\">"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td <!--POS3_DIV-->>"),
        QStringLiteral("<div class=\"ourwork\">"),
        QStringLiteral("%%POS3%%"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close ourwork-->"),
        QStringLiteral("</td>"),
        QStringLiteral("<td <!--POS0_DIV-->>"),
        QStringLiteral("<div class=\"testimonials\">"),
        QStringLiteral("%%POS0%%"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close testimonials-->"),
        QStringLiteral("</td>"),
        QStringLiteral("<td <!--POS1_DIV-->>"),
        QStringLiteral("<div class=\"projects\">"),
        QStringLiteral("%%POS1%%"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close projects-->"),
        QStringLiteral("</td>"),
        QStringLiteral("</tr>"),
        QStringLiteral("</table>"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close inner_site_content-->"),
        QStringLiteral("<div id=\"content\">"),
        QStringLiteral("<div class=\"content_item\" <!--POS2_DIV-->> %%POS2%%"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close content_item-->"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close content-->"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close site_content-->"),
        QStringLiteral("</div>"),
        QStringLiteral("<!--close main--></body></html>"),
    };
    // Must follow the list, which it reads during its own initialisation. Both statics are set up
    // on the first call and kept until the program ends, so later calls neither rebuild the list
    // nor join it again.
    static const QString page = pieces.join(kGap);
    // Returned by value, which for a QString shares the text and copies it only on a write; a
    // caller may replace marks in its result without changing the page that the next call gets.
    return page;
}
