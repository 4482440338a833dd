#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTEPageItemHandle;

// One tile of the form editor's page: a field's caption (title tile) or a picture of the editor
// the entry form uses for the field's type (edit tile), with the caption on a small badge.
//
// An edit tile keeps a hidden editor widget of its type, parentless and never shown, styled
// like the field's editor on the form; what the page shows is a picture rendered from it,
// rendered again only when the type changes or the tile is resized. The tile fills no
// background of its own, so the page's grid shows wherever the picture is transparent.
class CTEPageItem : public QWidget
{
    Q_OBJECT
public:
    CTEPageItem(QWidget *parent, CAppSettings *settings, CDataFile *document, bool title);
    ~CTEPageItem() override;

    // Builds the editor widget and picture of a field type; the type the tile already has
    // changes nothing. Set styleText, alignment, editColor and noEditColor before.
    void setType(int type);
    int fieldType() const { return m_type; }

    // Shows and raises the handles, or hides them; repaints at once.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isTitle() const { return m_title; }
    // The tile and its handles together (the editor hides dragged tiles).
    void setTileVisible(bool visible);
    // Centres each handle on its point of the tile's outline, in page coordinates.
    void updateHandles();

    // Paints into any painter whose origin is the tile's top-left corner. The tile's own paint
    // event draws the selection frame; the editor's drag picture asks for a white title.
    void paintTile(QPainter *p, bool frame, bool fill);
    // A picture of the widget at its size; everything but a plain-text editor is transparent
    // where the widget paints nothing.
    QImage renderEditor(QWidget *editor, int type);
    QWidget *createEditor(int type);
    void deleteEditor(QWidget *editor, int type);

    QWidget *editorWidget() const { return editor; }
    CTEPageItemHandle *handle(int index) const;

private:
    int m_type = -1; // a field type code; -1 until setType
    bool m_title;
    // They lie on the page, which may destroy them before the tile once raising them changed
    // the order of its children.
    QPointer<CTEPageItemHandle> handles[8];
    bool m_selected = false;

public:
    QString caption;
    QString key; // carried for the editor only

private:
    QWidget *editor = nullptr; // owned, parentless, never shown

public:
    QImage snapshot;
    QString styleText;   // the field's edit font and colour rule, put into the editor's sheet
    QColor editColor;    // the Rating editor's stars
    Qt::Alignment alignment;
    bool noEditColor = false; // the Rating editor keeps its own star colour

private:
    CAppSettings *settings;
    CDataFile *document;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
