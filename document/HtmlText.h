#pragma once

#include <QColor>
#include <QString>

class CDataFile;
class QFont;

// Shared text-to-HTML functions of the grid, the item preview and the report items.
// Values from files, web pages or other users are plain text: they reach HTML only
// through escapeHtmlText (or a function below that escapes them), so that their "<",
// ">" and "&" can never open markup. Only the four BBCode tags become tags.

// `text` with "&", "<" and ">" written as character entities.
QString escapeHtmlText(const QString &text);

// The length of the character entity ("&amp;", "&#9733;") beginning at html[at], 0 when
// none begins there. A search marks such an entity whole or not at all.
int htmlEntityLength(const QString &html, int at);

// How a browser reads comments, for every place that passes over them (a page's opening, a
// value's markup): reading on to the next "-->" where the browser has ended the comment lets
// what follows run unseen.
//
// The index just past the comment that opens with "<!--" at html[at]: a browser ends it at the
// first "-->" or "--!>" after the opening, and at once for "<!-->" and "<!--->". -1 when it is
// never closed (the browser takes the rest of the text into it).
int htmlCommentEnd(const QString &html, int at);
// Where a page's first content begins, as a browser reads the opening of a document: past
// white space, comments and what it reads as comments ("<?...>", "<!...>" other than a
// document type, "</" not followed by a letter); the document type, when there is one there,
// is content. html.size() when nothing else follows; -1 when a comment is never closed.
int htmlContentStart(const QString &html);

// Converts [b], [i], [u], [s] pairs to HTML tags, repeating until nothing changes, so that
// nested pairs convert from the inside out.
QString convertBBCodeToHtml(const QString &text);
// One pass: every pair found left to right without overlap. `changed` tells whether a tag
// was converted.
QString convertBBCodeOnce(const QString &text, bool &changed);

// One styled block holding the plain `text` (escaped; line feeds become "<br>"). The font's
// size and family are written only when `wholePage` is false. `alignment`: 1 left, 2 right,
// 4 centre. A null font writes neither size, family nor style tags.
QString buildPreviewHtml(const QString &text, const QFont *font, const QColor &colour, int alignment,
                         bool wholePage);
// The same block around `markup`, which is HTML already (as highlightSearchHits gives it, its
// values escaped there); only its line feeds become "<br>".
QString buildPreviewHtmlFromMarkup(const QString &markup, const QFont *font, const QColor &colour, int alignment,
                                   bool wholePage);

// Replaces each "\\u" and the four characters after it by the character of that hexadecimal
// number (the character 0 when they are not four hexadecimal digits).
QString unescapeUnicode(QString text);

// The plain `text` as HTML with the hits of the current Search filter's word marked in
// `hexColor`; `foldedText` is text's folded copy (same length), used when folding applies.
QString highlightSearchHits(const QString &foldedText, CDataFile *df, const QString &text, const QString &hexColor);
// highlightSearchHits with the text as its own folded copy.
QString highlightSearchHitsText(CDataFile *df, const QString &text, const QString &hexColor);
