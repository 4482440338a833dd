/*
 * Keeps a sheet as outside text followed by its own rules, and rebuilds it on each append with the
 * new rule last. The caller must set the returned text on the widget and pass the widget's sheet
 * back next time, because equality with m_built is how an outside change is noticed.
 */
#include "StyleRuleSet.h"

#include <QStringList>

QString StyleRuleSet::ruleKey(const QString &rule)
{
    // The T: and S: marks keep whole-text keys and selector keys from ever colliding.
    const QString exact = QStringLiteral("T:") + rule;
    const int open = rule.indexOf(QLatin1Char('{'));
    const int close = rule.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open || rule.count(QLatin1Char('{')) != 1 || rule.count(QLatin1Char('}')) != 1)
        return exact;
    // Comments and !important change which declaration wins; keep such rules as they are.
    if (rule.contains(QLatin1String("/*")) || rule.contains(QLatin1String("!important"), Qt::CaseInsensitive))
        return exact;
    if (!rule.mid(close + 1).trimmed().isEmpty())
        return exact;
    const QString selector = rule.left(open).simplified();
    if (selector.isEmpty())
        return exact;

    QStringList names;
    const QStringList declarations = rule.mid(open + 1, close - open - 1).split(QLatin1Char(';'));
    for (const QString &d : declarations) {
        if (d.trimmed().isEmpty())
            continue;
        const int colon = d.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return exact;
        const QString name = d.left(colon).trimmed().toLower();
        if (name.isEmpty())
            return exact;
        names << name;
    }
    if (names.isEmpty())
        return exact;
    names.sort();
    names.removeDuplicates();
    // "QLabel { color: red; Border: 0 }" and "QLabel{border:1px;color:blue}" both become
    // "S:QLabel|border,color".
    return QStringLiteral("S:") + selector + QLatin1Char('|') + names.join(QLatin1Char(','));
}

QString StyleRuleSet::append(const QString &currentSheet, const QString &rule)
{
    if (currentSheet != m_built) {
        // Rules appended earlier that are still in this text become part of the base and can no
        // longer be replaced.
        m_base = currentSheet;
        m_rules.clear();
    }
    const QString key = ruleKey(rule);
    // Backwards, so a removal does not shift the entries still to be checked.
    for (int i = m_rules.size() - 1; i >= 0; --i) {
        if (m_rules.at(i).first == key)
            m_rules.remove(i);
    }
    m_rules.append(qMakePair(key, rule));

    m_built = m_base;
    for (const auto &r : m_rules)
        m_built += r.second;
    return m_built;
}
