#pragma once

#include "ScrollArea.h"

#include <QSize>

// The scroll area around the item preview: the preview view takes the height of its page, and
// this area scrolls it. It tells its size so that the view can be measured to it.
class PreviewScrollArea : public ScrollArea
{
    Q_OBJECT
public:
    PreviewScrollArea(CAppSettings *settings, QString name, QWidget *parent = nullptr);

signals:
    void sizeChanged(QSize value);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
