#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The style sheet of a kit widget that restyles itself by appending whole rules.
//
// Appending is meant to behave as if every rule were kept, in order, with the last rule
// winning. A rule whose selector and set of properties equal those of an earlier rule
// overrides that earlier rule completely, so the earlier one is dropped and the sheet
// keeps a bounded length however often a widget is recoloured (hovering appends a rule
// on every enter and leave). Rules that cannot be read as one plain block are only
// dropped when the same text comes again.
class StyleRuleSet
{
public:
    // The sheet to set after appending rule to a widget whose sheet is currentSheet.
    // A sheet changed from outside since the last call is kept in front as it stands.
    QString append(const QString &currentSheet, const QString &rule);

    // The key under which rule replaces an earlier rule (exposed for the tests).
    static QString ruleKey(const QString &rule);

private:
    QString m_base;
    QVector<QPair<QString, QString>> m_rules;
    QString m_built;
};
