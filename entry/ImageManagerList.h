#pragma once

#include "CEListWidget.h"

// The image manager's thumbnail list. A drag inside it only ever copies: the manager reorders
// its entries from the copy that lands (OnMoved), and a move would let the view delete or shift
// rows behind the manager's back once the drag is over, so rows and entries would part.
class ImageManagerList : public CEListWidget
{
    Q_OBJECT
public:
    using CEListWidget::CEListWidget;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
