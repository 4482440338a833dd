#pragma once

#include <QString>

class CDataFile;

// Text pieces of the item page. Values are plain text and go through escapeHtmlText
// (HtmlText.h); these are the parts that need more: attributes, the local file URLs and
// the one value that keeps its own markup, a Text field.

// `text` for a quoted attribute value: "&", "<", ">", '"' and "'" as entities.
QString escapeHtmlAttribute(const QString &text);

// The fully encoded file URL of a local path ("file:///…"); "[" and "]" are encoded too, so
// that neither BBCode nor a reader of the page can take a folder name for markup.
QString localFileUrl(const QString &path);

// The HTML of a Text value. References "custom-files:///name" point into customFilesUrl
// (a file URL ending in "/"); addresses beginning with "http://", "https://", "ftp://" or
// "file://" (any case) become links, except right after a double quote, a file link showing
// "[" + file name + "]"; a line feed becomes "<br />". The markup the text holds is kept
// except what can run script (sanitizeTextHtml).
QString textFieldHtml(const QString &stored, const QString &customFilesUrl);

// `text` with its addresses written as links, as a Text value shows them: an address starts at
// "http://", "https://", "ftp://" or "file://" (any case) and ends before the next white space
// or with the text, a file link shows "[" + file name + "]", a line feed outside a link becomes
// "<br />". With `skipQuoted` an address right after a double quote (an attribute of markup typed
// into the text) stays as it is.
QString textWithLinkAnchors(const QString &text, bool skipQuoted);

// `html` with every element that can run or load script or frames (script, iframe, object,
// embed, applet, frames, svg, math, base, meta, link, …) removed with its content, "on…"
// attributes and attributes holding a "javascript:" or "vbscript:" address removed, comments
// dropped, every tag written anew with its attribute values quoted and escaped, a "<" that
// opens no complete tag written as text, and the elements it opens closed at its end, so
// that it can neither run script nor close blocks of the page around it.
QString sanitizeTextHtml(const QString &html);

// `html` with the current search's hits marked in `hexColor`, searched in the shown text
// only: never inside a tag or a character entity. Unchanged while no search is active.
QString highlightHitsInHtml(CDataFile *df, const QString &html, const QString &hexColor);
