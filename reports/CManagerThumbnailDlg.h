#pragma once

#include "CTemplateInfo.h"

#include <QImage>
#include <QList>
#include <QWidget>

class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class CReportCreatorWin;
class QLabel;
class QPushButton;
class QToolButton;

// The "Cards Manager" (the body of CCManagerThumbnailDlgWin): the collection's card templates
// listed with the first item drawn on the chosen one, added through the quick card creator,
// edited in the card editor or deleted. Every change goes straight into the document, which is
// marked modified; `changed` tells the opener to redraw its cards.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT

public:
    CManagerThumbnailDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    int result = -1; // 0 after Done, -1 otherwise
    QPushButton *doneButton = nullptr;
    CDataFile *doc;         // not owned
    CAppSettings *settings; // not owned
    AweasomeListWidget *list = nullptr;
    QLabel *previewLabel = nullptr;
    QToolButton *editButton = nullptr;
    QToolButton *newButton = nullptr;
    QToolButton *deleteButton = nullptr;
    bool changed = false;
    // Position of the record the previews draw (here and in the quick card creator): the item
    // the user has chosen, the first one when that is none or no longer exists.
    int previewRecord = 0;
    void setPreviewRecord(int position);
    // The listed card templates, in list order; each knows its position in the document.
    QList<CTemplateInfo> templates;

    // Row 0 is the built-in card ("Default"), which can be chosen but neither edited nor
    // deleted; row r > 0 is templates[r - 1].
    static constexpr int DefaultCardRow = 0;
    static constexpr int FirstTemplateRow = 1;

    // The listed entry of the current row; null without one, and on the built-in card's row.
    const CTemplateInfo *currentTemplate() const;
    // The row of the card in use (by entry 0 of the card settings).
    int rowInUse() const;

public slots:
    void OnCancel();
    void OnOk();
    void OnNew();
    void OnEdit();
    void OnItemChanged();
    void OnDelete();
    void OnUpdateSettingList();

    // The document's card templates whose head passes the check, in the document's order.
    static QList<CTemplateInfo> getThimbSet(CDataFile *data);

    // Record `id` drawn as a card from the template `dlg` holds: its current page's size / 1.334
    // × `scale` pixels, on white, through the same page walk as the card view, the record's
    // thumbnails in its Icon fields. The instance drawn last (normally the first page that uses
    // the record) is the result; a white 10 × 10 picture when nothing is drawn (no such record,
    // no template, no page, or a card too large to allocate). `isSelField` marks search hits.
    static QImage slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg, double scale = 1.0,
                                  bool isSelField = false, bool renderBigFont = false);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void closeWrapper();
    int shownRecord() const;
    // Makes `row` current, or the last row when the list is shorter; nothing in an empty list.
    void selectRow(int row);
    // Edit and Delete only for a stored template.
    void updateButtons();
    // Drops the deleted template's scale and keeps the card in use pointing at the same
    // template, or at the built-in card when the deleted one was in use.
    void forgetCardSettings(int position);
};
