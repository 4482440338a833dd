#pragma once

#include "CDataFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class CAppSettings;
class QAction;
class QActionGroup;
class QMenu;

// The pane that shows the selected item as an HTML page built from the document's preview
// layout. The page is compiled once per layout or template change (OnTemplateChange) and
// every item is rendered into it (genItemHTML); both are string work that needs no web view.
//
// Everything a document, a shared collection or an imported file puts into the page is
// text: captions, values and image names are escaped, and a Text value keeps only the markup
// that cannot run script. Paths become fully encoded file URLs.
class CItemPreview : public QWidget
{
    Q_OBJECT
public:
    CItemPreview(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);

    // Appends the rendered item to htmlRes. useRealImageSize: images show the image files
    // instead of their thumbnails; useCharaterStar: rating stars as "&#9733;"; highlight:
    // search hits are marked; fullHeight: the page is stretched to the view's height.
    void genItemHTML(QString &htmlRes, CDataFile *data, CDataFile::slinedata *ld, bool useRealImageSize,
                     bool useCharaterStar, bool highlight, bool fullHeight);
    // The markup of one area of the layout (null: the document's current layout).
    QString buildAreaHtml(int area, const CDataFile::layoutType *template_);
    // Puts an area's width and background colour setting into the compiled page.
    void applyAreaStyle(const QString &value, const QString &marker);
    // Empties the block of an empty field around pieces[index] of the split page.
    static void removeEmptyBlock(QStringList &pieces, int index);

    // Stores the document and the record and renders the record (nothing for a null record).
    void showItem(CDataFile *data, CDataFile::slinedata *record);
    void refresh();
    // One checkable action per layout in the "Layout" menu; checks and compiles the current one.
    void updateLayoutMenu();

    // The per-user folder of layout templates, ending in "/".
    static QString templateFolder(CAppSettings *settings);
    // The page skeleton used when the layout names no usable template.
    static QString builtInPage();

    QString compiledPage() const { return templatePage; }
    QUrl pageBaseUrl() const { return baseUrl; }
    // The page of the item last shown, as it goes to the web view with pageBaseUrl().
    QString shownHtml() const { return renderedPage; }
    QMenu *layoutMenuWidget() const { return layoutMenu; }
    QList<QAction *> layoutMenuActions() const { return layoutActions; }

signals:
    void signalLoadTemplate();

public slots:
    void OnTemplateChange(const CDataFile::layoutType *template_);
    void OnTemplateChange();

private:
    QString renderValue(CDataFile *data, CDataFile::slinedata *ld, int index, const QStringList &args,
                        bool useRealImageSize, bool useCharaterStar, bool highlight, bool *empty);
    QString renderImages(CDataFile *data, CDataFile::slinedata *ld, int index, const QStringList &args,
                         bool useRealImageSize);
    void rebuildMissingThumbnails(CDataFile *data, CDataFile::slinedata *ld);
    // The template page of `name` with its references made absolute; empty when the name is
    // not a bare "*.html" name inside the template folder or the file cannot be read.
    QString readTemplatePage(const QString &name);
    double scale() const;

    CAppSettings *settings;
    QMenu *layoutMenu;
    QString templatePage;
    QUrl baseUrl;
    QList<QAction *> layoutActions;
    QActionGroup *layoutGroup;
    CDataFile::slinedata *record;
    CDataFile *data;
    QString renderedPage;
};
