#pragma once

#include "ScrollArea.h"

class FieldChipList;

// The scroll area around a field list's content widget: dark background, one column that
// scrolls vertically only, the chips laid out again whenever the area changes size.
class FieldChipArea : public ScrollArea
{
    Q_OBJECT
public:
    // Takes `list` as its widget. `name` prefixes the base scroll area's rules; `styleName`
    // then restyles the bars under the variant's own name.
    FieldChipArea(CAppSettings *owner, QString name, QWidget *parent, FieldChipList *list, QString styleName);

    CAppSettings *owner;

signals:
    // Re-emits the content widget's signalRel().
    void signalPress();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FieldChipList *list;
};
