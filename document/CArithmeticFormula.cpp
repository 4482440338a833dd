/*
 * Turns a formula script into postfix code once, then runs that code on a small fixed stack for
 * each set of field values. compile() has tokenize() split the script, ArithmeticParser write the
 * operations and the field keys, and a last pass measure the stack they need. Only when all three
 * succeed is the code kept, and evaluate() relies on those checks instead of testing its stack
 * again. A false from either method means the script engine has to do the work. numberText()
 * stands apart and shares no state with the rest.
 */
#include "CArithmeticFormula.h"

#include "CScriptScanner.h"

#include <QLocale>

#include <cmath>

namespace {

// `op` is set for Operator, Open and Close, `number` for Number and `name` for Name; the others
// keep their defaults.
struct Token
{
    enum Type { End, Number, Name, Operator, Open, Close } type = End;
    QChar op;
    double number = 0.0;
    QString name;
};

// Splits a script into the tokens of the arithmetic; false at anything else.
bool tokenize(const QString &s, QVector<Token> *out)
{
    // The end of the script adds no token, so the parser sees it as running out of tokens. On
    // false, `out` may already hold the tokens before the refused one.
    CScriptScanner scanner(s);
    for (;;) {
        const CScriptScanner::Token scanned = scanner.next();
        const QStringRef text = scanner.text(scanned);
        Token t;
        switch (scanned.kind) {
        case CScriptScanner::End:
            return true;
        case CScriptScanner::Blank:
            // Only the blanks every engine agrees on.
            for (const QChar c : text) {
                if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                    return false;
            }
            continue;
        case CScriptScanner::Number: {
            // "012" is an octal number to the engine, "0x1" and friends other bases.
            if (!scanned.plainDecimal)
                return false;
            // ".5" is read as "0.5" and "5." as "5.0", in the C locale, so the user's decimal
            // separator plays no part.
            QString literal = text.toString();
            if (literal.startsWith(QLatin1Char('.')))
                literal.prepend(QLatin1Char('0'));
            if (literal.endsWith(QLatin1Char('.')))
                literal.append(QLatin1Char('0'));
            bool ok = false;
            t.number = QLocale::c().toDouble(literal, &ok);
            if (!ok)
                return false;
            t.type = Token::Number;
            break;
        }
        case CScriptScanner::Name:
            t.type = Token::Name;
            t.name = text.toString();
            break;
        case CScriptScanner::Punctuator:
            // "++", "--", "**" and the assignments are tokens of their own, and refused here.
            if (text.size() != 1 || !QStringLiteral("+-*/%()").contains(text.at(0)))
                return false;
            t.type = text.at(0) == QLatin1Char('(')   ? Token::Open
                     : text.at(0) == QLatin1Char(')') ? Token::Close
                                                      : Token::Operator;
            t.op = text.at(0);
            break;
        default:
            // Comments, strings and anything the scanner cannot place.
            return false;
        }
        out->append(t);
    }
}

} // namespace

// Recursive descent over the tokens, writing postfix code:
//   sum := product (("+" | "-") product)*
//   product := unary (("*" | "/" | "%") unary)*
//   unary := ("+" | "-") unary | number | name | "(" sum ")"
class ArithmeticParser
{
public:
    ArithmeticParser(const QVector<Token> &tokens, QVector<CArithmeticFormula::Op> *code, QStringList *keys)
        : m_tokens(tokens), m_code(code), m_keys(keys)
    {
    }

    // Tokens left after a whole sum make the script invalid: "1 2" stops after the 1 and is
    // refused.
    bool parse()
    {
        return sum(0) && m_at == m_tokens.size();
    }

private:
    using F = CArithmeticFormula;

    const Token *peek() const { return m_at < m_tokens.size() ? &m_tokens.at(m_at) : nullptr; }
    bool peekOperator(const char *ops) const
    {
        const Token *t = peek();
        return t && t->type == Token::Operator && QByteArray(ops).contains(char(t->op.unicode()));
    }

    bool sum(int depth)
    {
        if (!product(depth))
            return false;
        // Writing the operator right after its second operand makes equal ranks group from the
        // left: 10-4-3 becomes 10 4 - 3 -, which is 3 and not 9.
        while (peekOperator("+-")) {
            const QChar op = m_tokens.at(m_at++).op;
            if (!product(depth))
                return false;
            put(op == QLatin1Char('+') ? F::Add : F::Subtract);
        }
        return true;
    }

    bool product(int depth)
    {
        if (!unary(depth))
            return false;
        while (peekOperator("*/%")) {
            const QChar op = m_tokens.at(m_at++).op;
            if (!unary(depth))
                return false;
            put(op == QLatin1Char('*') ? F::Multiply : op == QLatin1Char('/') ? F::Divide : F::Remainder);
        }
        return true;
    }

    bool unary(int depth)
    {
        // Brackets and signs each add one level, plus signs too although they write no code. This
        // bounds the recursion for scripts such as a long row of "(" or "-".
        if (depth > F::kMaxDepth)
            return false;
        const Token *t = peek();
        if (!t)
            return false;
        ++m_at;
        switch (t->type) {
        case Token::Operator:
            if (t->op == QLatin1Char('-')) {
                // The sign takes only the next unary, so -2*3 is written as 2, Negate, 3,
                // Multiply.
                if (!unary(depth + 1))
                    return false;
                put(F::Negate);
                return true;
            }
            // A plus sign leaves a number as it is.
            return t->op == QLatin1Char('+') && unary(depth + 1);
        case Token::Number:
            put(F::Literal, -1, t->number);
            return true;
        case Token::Name:
            if (t->name == QLatin1String("item_id")) {
                put(F::ItemId);
                return true;
            }
            // A bare "f_" has no key and is refused like any other unknown name.
            if (t->name.size() > 2 && t->name.startsWith(QLatin1String("f_"))) {
                const QString key = t->name.mid(2);
                // A repeated field reuses its index: f_a+f_b*f_a gives the keys a, b and the
                // indexes 0, 1, 0, so the caller supplies each value once.
                int k = m_keys->indexOf(key);
                if (k < 0) {
                    m_keys->append(key);
                    k = m_keys->size() - 1;
                }
                put(F::Field, k);
                return true;
            }
            return false;
        case Token::Open:
            if (!sum(depth + 1))
                return false;
            if (!peek() || peek()->type != Token::Close)
                return false;
            ++m_at;
            return true;
        // A closing bracket where a value is due ends here, as in "()".
        default:
            return false;
        }
    }

    void put(F::Kind kind, int field = -1, double value = 0.0) { m_code->append(F::Op{kind, field, value}); }

    // Held by reference, so the token list must outlive the parser and stay unchanged while it
    // runs.
    const QVector<Token> &m_tokens;
    QVector<CArithmeticFormula::Op> *m_code;
    QStringList *m_keys;
    int m_at = 0;
};

bool CArithmeticFormula::compile(const QString &script)
{
    // Cleared first, so a script that fails also drops the formula compiled before it.
    m_code.clear();
    m_keys.clear();
    QVector<Token> tokens;
    if (!tokenize(script, &tokens) || tokens.isEmpty())
        return false;
    QVector<Op> code;
    QStringList keys;
    ArithmeticParser parser(tokens, &code, &keys);
    if (!parser.parse())
        return false;
    // The stack the code needs fits the evaluator's.
    int depth = 0;
    // The nesting limit alone does not bound the stack, since one bracket level can leave two
    // operands waiting: 1+2*(1+2*3) has one level but needs five slots. Values push one, Negate
    // changes nothing, and the other operations turn two into one, so valid code ends at depth 1.
    int most = 0;
    for (const Op &op : qAsConst(code)) {
        switch (op.kind) {
        case Literal:
        case Field:
        case ItemId:
            most = qMax(most, ++depth);
            break;
        case Negate:
            break;
        default:
            --depth;
            break;
        }
    }
    if (depth != 1 || most > kMaxDepth)
        return false;
    m_code = code;
    m_keys = keys;
    return true;
}

// `fieldValues` must hold a value for every entry of fieldKeys(). `*result` is written only when
// true is returned.
bool CArithmeticFormula::evaluate(const double *fieldValues, double itemId, double *result) const
{
    if (m_code.isEmpty())
        return false;
    double stack[kMaxDepth + 1];
    int top = -1;
    // -0 (and NaN below) are where the engine's own arithmetic may differ.
    auto negativeZero = [](double v) { return v == 0.0 && std::signbit(v); };
    // Pushed values skip the check below the switch, so a -0 operand is refused only if an
    // operation yields -0 or it is itself the result.
    for (const Op &op : m_code) {
        switch (op.kind) {
        case Literal:
            stack[++top] = op.value;
            continue;
        case Field:
            stack[++top] = fieldValues[op.field];
            continue;
        case ItemId:
            stack[++top] = itemId;
            continue;
        case Negate:
            stack[top] = -stack[top];
            break;
        case Add:
            stack[top - 1] = stack[top - 1] + stack[top];
            --top;
            break;
        case Subtract:
            stack[top - 1] = stack[top - 1] - stack[top];
            --top;
            break;
        case Multiply:
            stack[top - 1] = stack[top - 1] * stack[top];
            --top;
            break;
        case Divide:
            stack[top - 1] = stack[top - 1] / stack[top];
            --top;
            break;
        case Remainder:
            // fmod takes the sign of the dividend, as the script's % does: -5 % 3 is -2.
            stack[top - 1] = std::fmod(stack[top - 1], stack[top]);
            --top;
            break;
        }
        // Tested after each operation because a later one can hide the zero's sign: 1/(0*-1) would
        // end as -Infinity, no longer recognisable as doubtful. NaN needs no such test, as it
        // carries through all these operations to the end.
        if (negativeZero(stack[top]))
            return false;
    }
    const double r = stack[0];
    if (std::isnan(r) || negativeZero(r))
        return false;
    *result = r;
    return true;
}

QString CArithmeticFormula::numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Also catches -0, which is written without a sign.
    if (value == 0.0)
        return QStringLiteral("0");
    // Whole numbers below 2^53 are written with all their digits and no exponent.
    constexpr double kExact = 9007199254740992.0;
    // The bound keeps the value well inside qint64, and infinities have already returned above.
    if (std::fabs(value) < kExact && value == std::trunc(value))
        return QString::number(qint64(value));
    // The shortest digits that read back as the same number, as "d.ddde+x".
    const QString e = QLocale::c().toString(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const int at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    // For 1234.5 the text is "1.2345e+03", so the digits are 12345, k is 5 and n is 4.
    const int k = digits.size();
    // value = 0.d1d2...dk x 10^n
    const int n = e.mid(at + 1).toInt() + 1;
    QString out;
    // Whole numbers from 2^53 up to below 10^21 are padded with zeros: 1e20 has k = 1 and n = 21,
    // a 1 and twenty zeros.
    if (k <= n && n <= 21) {
        out = digits + QString(n - k, QLatin1Char('0'));
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: with n = 4, 12345 becomes 1234.5.
        out = digits.left(n) + QLatin1Char('.') + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        // 0.000015 has the digits 15 and n = -4, so four zeros follow the point. 1.5e-7 has n = -6
        // and goes to the exponent form.
        out = QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    } else {
        // Never 0 here, since n is above 21 or at most -6. A single digit gets no point: 1e+21,
        // but 1.5e-7.
        const int exponent = n - 1;
        out = digits.left(1);
        if (k > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('e') + QString(exponent > 0 ? QStringLiteral("+") : QStringLiteral("-"))
               + QString::number(std::abs(exponent));
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}
