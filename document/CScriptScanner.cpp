/*
 * Walks the script from a single stored offset: each call classifies the stretch there by its
 * first one or two characters, moves the offset past it and returns its bounds. Tokens therefore
 * join without gaps, and bad text comes back as Invalid while scanning goes on behind it. Numbers
 * have a routine of their own, which also judges whether they are plain decimals. No token depends
 * on an earlier one, so a slash that opens no comment is just a punctuator, even where JavaScript
 * would begin a regular expression.
 */
#include "CScriptScanner.h"

namespace {

bool isBlank(QChar c)
{
    // isSpace() does not count the byte order mark, so it is tested separately.
    return c.isSpace() || c == QChar(0xFEFF);
}

bool isDigitOrSeparator(QChar c)
{
    return CScriptScanner::isDigit(c) || c == QLatin1Char('_');
}

// Longest first, so that "===" is not read as "==" and "=".
const char *const kPunctuators[] = {
    ">>>=", "...", "===", "!==", "**=", "<<=", ">>=", ">>>", "&&=", "||=", "?\?=", "=>", "==", "!=", "<=",
    ">=", "&&", "||", "??", "?.", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "**", "<<",
    ">>", "(", ")", "[", "]", "{", "}", ".", ";", ",", "<", ">", "+", "-", "*", "/", "%", "&", "|", "^",
    "!", "~", "?", ":", "="};

} // namespace

CScriptScanner::Token CScriptScanner::next()
{
    const QString &s = m_s;
    const int n = s.size();
    Token t;
    t.start = m_at;
    int i = m_at;
    // The offset stays put here, which makes every later call return End too.
    if (i >= n) {
        t.end = n;
        return t;
    }
    const QChar c = s.at(i);
    const QChar following = i + 1 < n ? s.at(i + 1) : QChar();
    if (isBlank(c)) {
        while (i < n && isBlank(s.at(i)))
            ++i;
        t.kind = Blank;
    } else if (c == QLatin1Char('/') && following == QLatin1Char('/')) {
        while (i < n && !endsLine(s.at(i)))
            ++i;
        t.kind = Comment;
    } else if (c == QLatin1Char('/') && following == QLatin1Char('*')) {
        const int close = s.indexOf(QLatin1String("*/"), i + 2);
        i = close < 0 ? n : close + 2;
        t.kind = close < 0 ? Invalid : Comment;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        ++i;
        t.kind = String;
        while (i < n && s.at(i) != c) {
            if (endsLine(s.at(i))) {
                t.kind = Invalid;
                break;
            }
            // A backslash takes the next character with it, so an escaped quote or line end does
            // not end the string. This can step past the end of the text, hence the clamp below.
            i += s.at(i) == QLatin1Char('\\') ? 2 : 1;
        }
        if (i >= n)
            t.kind = Invalid;
        i = qMin(i + 1, n);
    } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(following))) {
        t = scanNumber(i);
        i = t.end;
    } else if (isIdentifierStart(c)) {
        while (i < n && isIdentifierPart(s.at(i)))
            ++i;
        t.kind = Name;
        // An escape would spell the name differently from its text.
        if (i < n && s.at(i) == QLatin1Char('\\')) {
            t.kind = Invalid;
            ++i;
        }
    } else {
        t.kind = Invalid;
        ++i;
        // The first match wins, so a new entry must stand before any that is its prefix.
        for (const char *p : kPunctuators) {
            if (s.midRef(t.start).startsWith(QLatin1String(p))) {
                t.kind = Punctuator;
                i = t.start + int(qstrlen(p));
                break;
            }
        }
    }
    t.end = i;
    m_at = i;
    return t;
}

CScriptScanner::Token CScriptScanner::nextSignificant()
{
    Token t = next();
    while (t.kind == Blank || t.kind == Comment)
        t = next();
    return t;
}

CScriptScanner::Token CScriptScanner::scanNumber(int start)
{
    const QString &s = m_s;
    const int n = s.size();
    Token t;
    t.kind = Number;
    t.start = start;
    int i = start;
    bool plain = true;
    if (s.at(i) == QLatin1Char('0') && i + 1 < n && QStringLiteral("xXoObB").contains(s.at(i + 1))) {
        i += 2;
        while (i < n && isIdentifierPart(s.at(i)))
            ++i;
        plain = false;
    } else {
        auto digits = [&] {
            const int from = i;
            while (i < n && isDigitOrSeparator(s.at(i))) {
                plain = plain && s.at(i) != QLatin1Char('_');
                ++i;
            }
            return i - from;
        };
        digits();
        if (i < n && s.at(i) == QLatin1Char('.')) {
            ++i;
            digits();
        }
        if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
            ++i;
            if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
                ++i;
            // "1e" and "1e+" stay Number tokens but are not plain.
            if (digits() == 0)
                plain = false;
        }
        // "0" and "0.5" remain plain; "012" and "0e1" do not.
        if (s.at(start) == QLatin1Char('0') && start + 1 < i && s.at(start + 1) != QLatin1Char('.'))
            plain = false;
    }
    // "1..constructor", "1.5.x", "2x" or "1n" would read as a member or a suffix.
    if (i < n && (isIdentifierPart(s.at(i)) || s.at(i) == QLatin1Char('.') || s.at(i) == QLatin1Char('\\'))) {
        t.kind = Invalid;
        // The offending character joins the token: "1..x" gives Invalid "1..", then the name "x".
        ++i;
    }
    t.plainDecimal = plain && t.kind == Number;
    t.end = i;
    return t;
}
