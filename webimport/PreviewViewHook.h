#pragma once

// What a page needs of the item-preview view that shows it: the view lies above the pages
// (views/ builds on them), so the page knows it only through this.
class PreviewViewHook
{
public:
    virtual ~PreviewViewHook() = default;

    // True for the item preview (it carries its marker); a page resizes only such a view.
    virtual bool isPreviewView() const = 0;
    // Asks the view to measure the page again (the preview emits pleaseUpdateMySize()).
    virtual void requestSizeUpdate() = 0;
};
