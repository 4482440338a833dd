#pragma once

class CDataFile;
class CardPictureSource;

// How a page or an element is being drawn: in the editor, printed, as a card or a preview.
// Each drawing situation builds its own on the stack; the page editor keeps one.
class CDrawMode
{
public:
    explicit CDrawMode(CDataFile *doc = nullptr)
        : doc(doc)
    {
    }

    // A small picture (card or preview): texts are cut to about what fits before layout.
    bool card = false;
    // Texts drawn with one word-wrapped call instead of a rich-text layout.
    bool plainText = false;
    // Items show the bound record's data instead of the editor's placeholders.
    bool render = false;
    // In the editor, frames without a border of their own are outlined in the style colour.
    bool boundaries = true;
    // Grid line spacing in page units; lines only when both exceed 1.
    double gridX = 0.0;
    double gridY = 0.0;
    // The collection whose records, settings and images the items use; may be null.
    CDataFile *doc;
    // Rendered pictures come from here instead of the store's image cache when set; not owned.
    CardPictureSource *pictures = nullptr;
};
