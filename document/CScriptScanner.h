#pragma once

#include <QString>
#include <QStringRef>

// Splits a formula into JavaScript tokens, one at a time, for the two readers that look at
// a script without running it: the formula engine (which globals a script can read, whether
// it may be compiled into a function) and the arithmetic compiler. The scanner only says
// what each stretch of the text is; each reader refuses what it does not understand, so a
// token the scanner cannot place is Invalid and never guessed at.
//
// Names, numbers and punctuators are ASCII (a script with other names is left to the
// engine); strings and comments may hold any character; a blank is any white space or
// line end, byte order mark included.
class CScriptScanner
{
public:
    enum Kind { End, Blank, Comment, Number, Name, String, Punctuator, Invalid };

    struct Token
    {
        Kind kind = End;
        int start = 0;
        int end = 0;
        // A Number written as decimal digits with an optional fraction and an exponent that
        // has digits: no base prefix, no "_" separators, and no leading 0 before anything
        // but the decimal point (which the engine would read as octal or refuse).
        bool plainDecimal = false;
    };

    // Reads `script` in place: it must outlive the scanner.
    explicit CScriptScanner(const QString &script) : m_s(script) {}
    CScriptScanner(QString &&) = delete;

    // The next token; End at the end of the script, and for ever after. An Invalid token
    // covers an unclosed comment or string to the end of its line or script, a name or
    // number run into something it cannot be followed by, or a single unknown character.
    Token next();
    // The next token that is neither blank nor a comment.
    Token nextSignificant();

    QStringRef text(const Token &t) const { return m_s.midRef(t.start, t.end - t.start); }

    static bool isIdentifierStart(QChar c)
    {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || c == QLatin1Char('_') || c == QLatin1Char('$');
    }
    static bool isIdentifierPart(QChar c) { return isIdentifierStart(c) || isDigit(c); }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool endsLine(QChar c)
    {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
    }

private:
    Token scanNumber(int start);

    const QString &m_s;
    int m_at = 0;
};
