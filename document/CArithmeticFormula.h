#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A formula that is plain arithmetic on numbers: decimal literals, "f_" field names,
// "item_id", the operators + - * / %, signs and brackets, nothing else. Such a formula
// gives the same number as the script engine when it is computed directly in doubles
// (JavaScript's arithmetic is IEEE double arithmetic), which costs a few nanoseconds
// where a run of the engine costs microseconds: a collection of 100,000 items evaluates
// its formulas on every load.
//
// The engine differs from plain IEEE arithmetic in one place: multiplying two whole
// numbers it holds as integers never gives -0. A result that is -0, or NaN (whose bits
// the engine chooses), is therefore left undecided, and the caller runs the engine.
class CArithmeticFormula
{
public:
    // Compiles a script; false (and nothing compiled) for anything outside the arithmetic
    // above, including comments, other names, hexadecimal, octal or separated literals,
    // "++", "--" and "**".
    bool compile(const QString &script);
    bool isCompiled() const { return !m_code.isEmpty(); }

    // The field keys the formula names ("f_" + key), each once, in order of first use.
    const QStringList &fieldKeys() const { return m_keys; }

    // Computes the formula with fieldValues[k] for fieldKeys()[k]. False when the result
    // must come from the engine after all (see above).
    bool evaluate(const double *fieldValues, double itemId, double *result) const;

    // The text the engine gives for a number (JavaScript's Number to String).
    static QString numberText(double value);

    // Nesting deeper than this is left to the engine.
    static constexpr int kMaxDepth = 64;

private:
    friend class ArithmeticParser;
    enum Kind : quint8 { Literal, Field, ItemId, Negate, Add, Subtract, Multiply, Divide, Remainder };
    struct Op
    {
        Kind kind;
        int field;    // Field: index into m_keys
        double value; // Literal
    };

    QVector<Op> m_code; // postfix
    QStringList m_keys;
};
