#pragma once

#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QtTest>

// For the editors whose lists insert a name into the text by double click.

// The texts of every row under `role`.
inline QStringList rowTexts(const QListWidget *list, int role)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->data(role).toString();
    return texts;
}

// Puts the cursor at `position` of the editor, then double-clicks row `row` of `list` as a
// person does: a click, then the second press that Qt reports as the double click. False when
// there is no such row.
inline bool doubleClickRowAt(QPlainTextEdit *editor, int position, QListWidget *list, int row)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position);
    editor->setTextCursor(cursor);
    QListWidgetItem *item = list->item(row);
    if (!item)
        return false;
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}
