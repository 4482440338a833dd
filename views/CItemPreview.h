#pragma once

#include "CDataFile.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CFastEdit;
class CPreviewView;
class CStats;
class PreviewScrollArea;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class ScrollArea;

// The pane that shows the selected item as an HTML page built from the document's preview
// layout. The page is compiled once per layout or template change (OnTemplateChange) and
// every item is rendered into it (genItemHTML); both are string work that needs no web view.
//
// The pane holds three contents in the same rectangle, exactly one of them shown: the page
// (scrollPreview over wvbkg), the statistics (scrollStat) and the fast-edit panel
// (scrollFastEdit), in which the controller places the entry form for editing in place. The
// statistics pane is the chart view statview, made once with the panel and recomputed when it
// is shown, refreshed or given another setting.
//
// Everything a document, a shared collection or an imported file puts into the page is
// text: captions, values and image names are escaped, and a Text value keeps only the markup
// that cannot run script. Paths become fully encoded file URLs.
class CItemPreview : public QWidget
{
    Q_OBJECT
public:
    // Image clicks report the picture's "data-srcFull", which names the image file.
    static constexpr int imageClickByFullSource = 2;
    // The template name of the built-in page, and the ending of every layout template's name.
    static constexpr const char *builtInTemplate = "default";
    static constexpr const char *templateSuffix = ".html";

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
    // The page with a break opportunity ("<wbr>") every few characters of each run of text
    // too long to be a word (a link, a code, a word typed without blanks), so that such a run
    // wraps at the pane's edge, where the table it stands in would otherwise grow past it. Runs
    // inside tags, comments and style, script, title and textarea elements are left as they are.
    // The pane's pages go through it; printed pages, laid out on paper, do not.
    static QString breakLongRuns(const QString &html);

    // Stores the document and the record and shows the record; a null record leaves the page
    // shown before.
    void showItem(CDataFile *data, CDataFile::slinedata *record);
    void refresh();
    // Loads the page into the view (pictures reported by their "data-srcFull") and lays out.
    void setPreviewHtml(QUrl baseUrl, QString html);
    void showWelcome();
    // The record the page shows; null while the welcome page or nothing is shown.
    CDataFile::slinedata *shownRecord() const { return record; }
    bool showsWelcome() const { return welcomeShown; }
    // One checkable action per layout in the "Layout" menu; checks and compiles the current one.
    void updateLayoutMenu();
    CPreviewView *previewView() const { return preview; }

    // The statistics view's height for a panel h pixels high, and whether its area then keeps
    // a vertical scroll bar.
    static int statViewHeight(int h, double scale, bool *alwaysScrollBar);
    // For each of `count` statistic entries, how deep in the chain of "Next" submenus it goes
    // (0: the chooser itself), on a screen screenHeight high with entries entryHeight high.
    static QVector<int> statChooserDepths(int screenHeight, int entryHeight, int count);
    // Rebuilds the statistic chooser from the setting names, `current` checked.
    void rebuildStatChooser(const QStringList &names, int current);
    // Opens the chooser at the pointer, kept on the pointer's screen.
    void popupStatChooser();
    // Where a menu of menuSize opens at the pointer so that it stays on the screen.
    static QPoint chooserPosition(const QPoint &pointer, const QSize &menuSize, const QRect &screen);
    QMenu *statChooser() const { return statMenu; }
    QList<QAction *> statChooserActions() const { return statActions; }
    // The single-shot timer of the pending delayed re-measure; null when none is pending.
    QTimer *pendingResizeTimer() const;

    // The per-user folder of layout templates, ending in "/".
    static QString templateFolder(CAppSettings *settings);
    // The layout templates a user may choose: the readable "*.html" files lying in the template
    // folder under a bare name, by name without regard to case.
    static QStringList templateFiles(CAppSettings *settings);
    // The page skeleton used when the layout names no usable template.
    static QString builtInPage();

    QString compiledPage() const { return templatePage; }
    QUrl pageBaseUrl() const { return baseUrl; }
    // The page of the item last shown, as it goes to the web view with pageBaseUrl().
    QString shownHtml() const { return renderedPage; }
    QMenu *layoutMenuWidget() const { return layoutMenu; }
    QList<QAction *> layoutMenuActions() const { return layoutActions; }

    // Set by the controller when it rearranges the main window's panes.
    int topOffset = 0;
    int bottomMargin = 0;
    // The panes, for the controller's style pass and its fast-edit command.
    QWidget *wvbkg = nullptr;
    CStats *statview = nullptr;
    ScrollArea *scrollStat = nullptr;
    ScrollArea *scrollFastEdit = nullptr;
    CFastEdit *fastEdit = nullptr;
    // The area that holds the page's web view.
    PreviewScrollArea *previewScrollArea() const { return scrollPreview; }
    // The entry form shown in fast edit; it may be deleted under the panel, which then holds null.
    QPointer<QWidget> fastEditWidget;

signals:
    void signalLoadTemplate();
    // The panel left the fast-edit form: it switched to the page or the statistics, or the form
    // was put away.
    void fastEditLeft();
    void imageClicked(QString hostName, QString src);
    // The statistics command asks for the Statistic Manager, which lives above the views: the
    // controller runs it over statview, with autosave held while it is open.
    void statisticManagerRequested();

public slots:
    void setHTMLPreviewSlot();
    void OnDetails();
    void OnStat();
    void OnFastEdit(QWidget *widget, bool setParent);
    void OnFastEdit(QWidget *widget);
    bool isFastEditActive() const;
    // The width the fast-edit form may take: the inside of its scroll area, so that no field
    // is cut off at the pane's right edge.
    int fastEditRoom() const;
    // Hides the fast-edit form, leaving nothing shown in its place, and reports fastEditLeft
    // when the form was shown.
    void closeFastEdit();
    void OnPrint();
    void OnTemplateChange(const CDataFile::layoutType *template_);
    void OnTemplateChange();
    void OnLink(QUrl url);
    void slotStatsDialog();
    void slotStatsRefresh();
    void slotStatSettings();
    void OnCatChange();
    void updateSize();
    void updateHtmlPreivewSize();
    void updateHtmlPreivewSizeAfter(int msec);
    void emitImageClicked(QString hostName, QString src);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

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
    QPointer<QTimer> resizeTimer;
    CPreviewView *preview = nullptr;
    PreviewScrollArea *scrollPreview = nullptr;
    QMenu *layoutMenu;
    QString templatePage;
    QUrl baseUrl;
    QList<QAction *> layoutActions;
    QList<QAction *> statActions;
    QActionGroup *layoutGroup;
    QActionGroup *statGroup = nullptr;
    CDataFile::slinedata *record;
    CDataFile *data;
    QMenu *statMenu = nullptr;
    QWidget *leftEdge = nullptr;
    QWidget *topEdge = nullptr;
    QString renderedPage;
    bool welcomeShown = false;
    bool layingOut = false;
};
