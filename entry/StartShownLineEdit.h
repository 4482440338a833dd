#pragma once

#include <QLineEdit>

// A line edit that, while it does not have the focus, shows a text too wide for it from its
// first character, cut at the right with "…" (the whole text as its tool tip). A plain line edit
// keeps its text scrolled to the cursor, which a fill leaves at the end: a narrow field showed
// "0.3226" of 30.3226. With the focus it is a plain line edit, the whole value reachable.
class StartShownLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit StartShownLineEdit(QWidget *parent = nullptr);

    // The text does not fit the room the line edit draws it in.
    bool textCut() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;

private:
    // Where QLineEdit draws its text: the contents less the text margins and its own margins.
    QRect textRect() const;
};
