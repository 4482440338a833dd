/*
 * Drives the replace dialog against small in-memory collections by filling in its widgets and
 * calling OnOk directly, without showing it. The tests build a collection, construct the dialog on
 * it, tick fields through check(), and afterwards read back the records, the modified flag and the
 * finished signal. Boxes stands in for the user at message boxes, so it has to be installed before
 * OnOk runs. Besides plain replacement, the cases cover refused input, a stop answered from the
 * progress callback, and the search copy kept beside each value.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "CDataFile.h"
#include "CReplaceFieldDialog.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "SearchFolding.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QSignalSpy>

using D = CDataFile;

namespace {

// A collection whose fields are "name" (String), "year" (Integer), "notes" (Text) and
// "country" (String), with one item per row of texts (name, notes, country).
void makeCollection(D &d, const QList<QStringList> &items)
{
    // The order is part of the contract: the tests read values back by index, 0 for name, 2 for
    // notes and 3 for country, so a field inserted in between shifts them all.
    const struct {
        int type;
        const char *key;
    } fields[] = {{D::FT_STRING, "name"}, {D::FT_INTEGER, "year"}, {D::FT_TEXT, "notes"}, {D::FT_STRING, "country"}};
    for (const auto &f : fields) {
        D::sheaderdata h;
        h.type = f.type;
        h.key = QString::fromLatin1(f.key);
        h.caption = h.key.toUpper();
        d.doc.docHeader.append(h);
    }
    // initRecordFields is handed only the record, so the header has to be complete before the
    // template or any item is initialised.
    d.initRecordFields(d.doc.templateRecord);
    for (const QStringList &texts : items) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        // value() gives an empty string for a missing column, so a row may be shorter than three
        // texts. Index 1, the Integer year, stays as initRecordFields left it.
        d.setStringWithSearchCopy(r, 0, texts.value(0), D::FT_STRING);
        d.setStringWithSearchCopy(r, 2, texts.value(1), D::FT_TEXT);
        d.setStringWithSearchCopy(r, 3, texts.value(2), D::FT_STRING);
        d.doc.records.append(r);
    }
    d.updateDocumentState();
}

// Ticks exactly the fields whose key is in keys and unticks the rest, matching on the tool tip
// because the visible text is the caption. A key that is not in the list is silently ignored.
void check(CReplaceFieldDialog &dlg, const QStringList &keys)
{
    for (int i = 0; i < dlg.fieldList->count(); ++i) {
        auto *item = static_cast<CheckboxListWidgetItem *>(dlg.fieldList->item(i));
        // The item is unlocked just for the change of state and locked again afterwards, so every
        // row ends up locked.
        item->setLocked(false);
        item->setCheckState(keys.contains(item->data(Qt::ToolTipRole).toString()) ? Qt::Checked : Qt::Unchecked,
                            false);
        item->setLocked(true);
    }
}

// Answers every box, keeping title + "|" + text.
struct Boxes
{
    QStringList seen;
    ModalSeam::Handler previous;
    Boxes()
    {
        // install() hands back the handler it replaces, which the destructor puts back so that the
        // next test starts without this one. The lambda captures this, so the object must not be
        // copied or moved while it is installed.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            seen << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
    }
    ~Boxes() { ModalSeam::install(previous); }
};

// foldSearchText works in place, so the text is taken by value and the caller's string stays
// untouched.
QString folded(QString text)
{
    foldSearchText(text);
    return text;
}

} // namespace

class TestReplaceField : public QObject
{
    Q_OBJECT

private slots:
    // The list offers the String and Text fields in structure order, each keyed in its tool
    // tip and unchecked; the case option starts off.
    void form()
    {
        DocumentEnv env;
        makeCollection(env.doc, {});
        CReplaceFieldDialog dlg(&env.doc, nullptr);
        QStringList rows;
        for (int i = 0; i < dlg.fieldList->count(); ++i) {
            const auto *item = static_cast<CheckboxListWidgetItem *>(dlg.fieldList->item(i));
            // Role 3 is Qt::ToolTipRole, the same one check() matches on. A ticked row would gain
            // "/checked" and so fail the comparison below.
            rows << item->text() + "/" + item->data(3).toString() + (item->isChecked() ? "/checked" : "");
        }
        QCOMPARE(rows, (QStringList{"NAME/name", "NOTES/notes", "COUNTRY/country"}));
        QVERIFY(!dlg.caseSensitive->isChecked());
        QCOMPARE(dlg.size(), QSize(430, 250));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Replace"));
    }

    void replaces_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QList<QStringList>>("before"); // name, notes, country per item
        QTest::addColumn<QList<QStringList>>("after");
        QTest::addColumn<int>("count");

        const QList<QStringList> one{{"Abc ab", "Abc ab", "ab"}};
        // In "Abc ab" both "Ab" and "ab" match, giving "Xc X" and a count of 2. The same text in
        // notes stays, as that field is not ticked.
        QTest::newRow("case-insensitive") << QStringList{"name"} << "ab" << "X" << false << one
                                          << QList<QStringList>{{"Xc X", "Abc ab", "ab"}} << 2;
        QTest::newRow("case-sensitive") << QStringList{"name"} << "ab" << "X" << true << one
                                        << QList<QStringList>{{"Abc X", "Abc ab", "ab"}} << 1;
        // "aaa" holds "aa" at positions 0 and 1, but the first replacement uses up two letters and
        // leaves a single "a". The result is "Xa" with a count of 1, not 2.
        QTest::newRow("overlapping hits count as replaced")
            << QStringList{"name"} << "aa" << "X" << false << QList<QStringList>{{"aaa", "aaaa", ""}}
            << QList<QStringList>{{"Xa", "aaaa", ""}} << 1;
        // The count runs over all items and ticked fields: "aaaa" gives 2, "aaa" gives 1, the
        // empty name 0 and "xaax" 1, which makes 4. The country "aa" is not ticked and stays.
        QTest::newRow("several fields, every item")
            << QStringList{"name", "notes"} << "aa" << "b" << false
            << QList<QStringList>{{"aaaa", "aaa", "aa"}, {"", "xaax", "aa"}}
            << QList<QStringList>{{"bb", "ba", "aa"}, {"", "xbx", "aa"}} << 4;
        // "Land", "land" and the end of "Poland" are removed, 3 hits in all, and the blank between
        // the words survives in " Po".
        QTest::newRow("empty replacement deletes")
            << QStringList{"country"} << "land" << "" << false << QList<QStringList>{{"", "", "Landland Poland"}}
            << QList<QStringList>{{"", "", " Po"}} << 3;
        QTest::newRow("empty values count nothing")
            << QStringList{"name", "notes", "country"} << "a" << "b" << false << QList<QStringList>{{"", "", ""}}
            << QList<QStringList>{{"", "", ""}} << 0;
        // Zero hits still close the dialog and still report "Replaced 0 values", but the result is
        // Rejected and the collection stays unmodified.
        QTest::newRow("nothing found") << QStringList{"name"} << "zz" << "b" << false << one << one << 0;
    }

    // Every occurrence in the checked fields of every item, counted as replaced; accepted only
    // when something was.
    void replaces()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, find);
        QFETCH(QString, with);
        QFETCH(bool, caseSensitive);
        QFETCH(QList<QStringList>, before);
        QFETCH(QList<QStringList>, after);
        QFETCH(int, count);

        DocumentEnv env;
        makeCollection(env.doc, before);
        // A filter narrows the views; replace works on every item all the same.
        env.doc.filterId = 1;
        // Cleared after the collection is built, so that the check at the end sees only what the
        // dialog did.
        env.doc.modified = false;
        CReplaceFieldDialog dlg(&env.doc, nullptr);
        QSignalSpy finished(&dlg, &QDialog::finished);
        check(dlg, keys);
        dlg.findText->setText(find);
        dlg.replacementText->setText(with);
        dlg.caseSensitive->setChecked(caseSensitive);
        Boxes boxes;
        dlg.OnOk();

        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Message|Replaced %1 values").arg(count)});
        QList<QStringList> values;
        for (D::slinedata *r : qAsConst(env.doc.doc.records))
            values << QStringList{r->stringValue(0, D::FT_STRING), r->stringValue(2, D::FT_TEXT),
                                  r->stringValue(3, D::FT_STRING)};
        QCOMPARE(values, after);
        // A dialog that was never closed also has the result Rejected, so the count of finished
        // signals is what proves that it closed.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dlg.result(), count > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(env.doc.modified, count > 0);
    }

    void refuses_data()
    {
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("message");

        QTest::newRow("no field checked") << true << QStringList{} << "ab" << "Message|Choose at least one field.";
        // With a Number field alone the list is empty, so check() has nothing to tick and the
        // answer is the same as for an unticked list.
        QTest::newRow("no text fields at all") << false << QStringList{} << "ab" << "Message|Choose at least one field.";
        QTest::newRow("nothing to find") << true << QStringList{"name"} << "" << "Message|Use keywords.";
    }

    // The dialog stays open with what was entered, and nothing changes.
    void refuses()
    {
        QFETCH(bool, withFields);
        QFETCH(QStringList, keys);
        QFETCH(QString, find);
        QFETCH(QString, message);

        DocumentEnv env;
        if (withFields) {
            makeCollection(env.doc, {{"ab", "ab", "ab"}});
        } else {
            D::sheaderdata h;
            h.type = D::FT_NUMBER;
            h.key = QStringLiteral("price");
            env.doc.doc.docHeader.append(h);
            env.doc.updateDocumentState();
        }
        env.doc.modified = false;
        CReplaceFieldDialog dlg(&env.doc, nullptr);
        QCOMPARE(dlg.fieldList->count(), withFields ? 3 : 0);
        QSignalSpy finished(&dlg, &QDialog::finished);
        check(dlg, keys);
        dlg.findText->setText(find);
        dlg.replacementText->setText(QStringLiteral("X"));
        Boxes boxes;
        dlg.OnOk();

        QCOMPARE(boxes.seen, QStringList{message});
        // Neither accepted nor rejected: a refusal must not end the dialog, so that the user can
        // correct the input.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dlg.findText->text(), find);
        QVERIFY(!env.doc.modified);
        if (withFields)
            QCOMPARE(env.doc.doc.records.first()->stringValue(0, D::FT_STRING), QStringLiteral("ab"));
    }

    void stopWritesNothing_data()
    {
        QTest::addColumn<int>("stopAt"); // the progress call answered false; -1 the one at the end
        QTest::newRow("at the start") << 1;
        // This row relies on the progress being called at least three times. With fewer calls
        // nothing would answer false, and the replacement would go through and fail the test.
        QTest::newRow("half way") << 3;
        QTest::newRow("every value found, none written yet") << -1;
    }

    // A stop answered from the progress, wherever it comes, leaves every item as it was, the
    // collection unmodified and nothing said.
    void stopWritesNothing()
    {
        QFETCH(int, stopAt);
        DocumentEnv env;
        QList<QStringList> items;
        // Every ticked value contains the "a" searched for, so a value written too early would
        // show up as "Xb" in the loop at the end.
        for (int i = 0; i < 1600; ++i)
            items.append(QStringList{"ab", "ab", "ab"});
        makeCollection(env.doc, items);
        env.doc.modified = false;
        CReplaceFieldDialog dlg(&env.doc, nullptr);
        check(dlg, {"name", "notes"});
        dlg.findText->setText(QStringLiteral("a"));
        dlg.replacementText->setText(QStringLiteral("X"));
        int call = 0;
        dlg.progress = [&](int done, int total) {
            ++call;
            // For -1 the answer turns false only once done reaches total. The row passes only if
            // the dialog asks at that point before it writes the first value.
            return stopAt < 0 ? done < total : call != stopAt;
        };
        QSignalSpy finished(&dlg, &QDialog::finished);
        Boxes boxes;
        dlg.OnOk();

        // A stop closes the dialog, unlike refused input, which leaves it open. The signal's
        // argument carries the result.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(boxes.seen, QStringList{});
        QVERIFY(!env.doc.modified);
        for (const D::slinedata *r : qAsConst(env.doc.doc.records)) {
            QCOMPARE(r->stringValue(0, D::FT_STRING), QStringLiteral("ab"));
            QCOMPARE(r->stringValue(2, D::FT_TEXT), QStringLiteral("ab"));
        }
    }

    void searchFindsTheNewText_data()
    {
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::newRow("folded") << true;
        QTest::newRow("as typed") << false;
    }

    // Search reads each value's search copy: after a replacement it finds the new text, not
    // the old one.
    void searchFindsTheNewText()
    {
        QFETCH(bool, ignoreDiaeresis);

        DocumentEnv env;
        makeCollection(env.doc, {{"Muller", "", ""}, {"Smith", "", ""}});
        // The property is set after the items were filled but before the replacement, so the new
        // search copy has to follow the setting in force when it is written.
        if (ignoreDiaeresis)
            env.doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        CReplaceFieldDialog dlg(&env.doc, nullptr);
        check(dlg, {"name"});
        dlg.findText->setText(QStringLiteral("Muller"));
        dlg.replacementText->setText(QStringLiteral("Müllerová"));
        Boxes boxes;
        dlg.OnOk();

        D::slinedata *replaced = env.doc.doc.records.at(0);
        QCOMPARE(replaced->stringValue(0, D::FT_STRING), QStringLiteral("Müllerová"));
        QCOMPARE(replaced->searchText(0, D::FT_STRING),
                 ignoreDiaeresis ? folded(QStringLiteral("Müllerová")) : QStringLiteral("Müllerová"));

        // The search box's condition, with the search under way.
        env.doc.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
        // Asks for "contains text" in field 0 with the text as typed, not folded by the test, so
        // in the folded row matchesCondition has to cope with the diacritics itself.
        const auto finds = [&](const QString &text, D::slinedata *record) {
            D::sFormulaElement c;
            c.op = D::FO_CONTAINS;
            c.fieldIndex = 0;
            c.value = text;
            c.setValue(text);
            return env.doc.matchesCondition(&c, record);
        };
        QVERIFY(finds(QStringLiteral("Müllerová"), replaced));
        // Guards against a condition that matches everything, which would let the check above pass
        // for the wrong reason.
        QVERIFY(!finds(QStringLiteral("Smith"), replaced));
        QVERIFY(finds(QStringLiteral("Smith"), env.doc.doc.records.at(1)));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the generated moc code has to be included below,
// after the class.
ZT_TEST_WIDGETS_MAIN(TestReplaceField)
#include "tst_replacefield.moc"
