#pragma once

#include <QList>
#include <QString>

// A tag of a page's text read the way a browser tokenises it, for every place that looks at a
// page's tags (the sanitiser of Text values, the content rules of written pages): reading a
// tag otherwise than the browser does lets what the browser sees pass unseen.
struct HtmlTag
{
    struct Attribute
    {
        QString name;     // lower case
        QString value;    // as written: without its quotes, character references not decoded
        bool hasValue = false;
        int nameAt = -1;  // where the name stands in the text
    };

    QString name; // lower case
    QList<Attribute> attributes;
    bool endTag = false;
    bool selfClosing = false;
    int next = -1; // position after its ">"; -1 when the text ends inside it

    // Reads the tag beginning at html[at] == '<': the name runs to white space, "/" or ">";
    // attribute names to white space, "/", ">" or "=" (a first "=" belongs to the name); values
    // are quoted with either quote, whatever lies between, or run to white space or ">".
    static HtmlTag read(const QString &html, int at);
    // The white space of HTML: space, tab, line feed, form feed, carriage return.
    static bool isSpace(QChar c);
};
