#pragma once

#include "AddFieldArgs.h"
#include "CCardSettings.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

class AweasomeComboBox;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CREPage;
class CReportCreatorWin;
class CReportPE;
class CTSContainer;
class CTSItem;
class QLabel;
class QPushButton;

// The quick card creator's form (the body of CThumbnailSettingWin): the fields below and right
// of the item's icon, picked by dragging chips from "Available fields", the card and icon sizes
// and a background picture, with the first item drawn as such a card. Ok builds the card in the
// card template editor and runs it; `result` is 1 once the editor has stored it.
class CThumbnailSetting : public QWidget
{
    Q_OBJECT

public:
    // The lists, in the order of `lists`.
    enum ListIndex { BottomList = 0, RightList = 1, AvailableList = 2 };

    CThumbnailSetting(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    // Adds to `page` one element showing field `fieldIndex` of the document's header: a frame of
    // `size` page units with a field-value item in 12 pt, placed at the view point `point` of
    // `editor` and kept inside the page. Image List fields show picture `args.imageIndex`, Icon
    // fields the thumbnails. A field index outside the header still adds the (empty) element,
    // and says so on the debug stream. Nothing is added without a page.
    static void addField(QPoint point, int fieldIndex, CREPage *page, CReportPE *editor, CDataFile *doc, QSize size,
                         AddFieldArgs args = AddFieldArgs());
    // Makes `editor` hold the built-in card, the one shown while no card template is chosen:
    // a 150 x 150 page with the second header field as a heading and the first below it.
    static void buildDefaultCard(CReportPE *editor, CDataFile *doc);

    CDataFile *doc;
    CAppSettings *settings;
    double gridStep = 7.5; // page units; the card's elements sit on this grid
    QStringList backgrounds; // file names in the data folder's "cards", in the combo's order
    QList<CTSContainer *> lists;
    CTSItem *selectedItem = nullptr;
    CCardSettings cardSettings;
    int result = 0;
    // Position of the record the preview draws: the item the user has chosen, the first one
    // when that is none or no longer exists.
    int previewRecord = 0;
    void setPreviewRecord(int position);

    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    AweasomeSpinBox *cardSizeSpin = nullptr;
    AweasomeSpinBox *iconSizeSpin = nullptr;
    AweasomeComboBox *backgroundCombo = nullptr;
    QLabel *previewLabel = nullptr;
    QList<QLabel *> listFrames;

signals:
    void signalPress();

public slots:
    void OnOk();
    void OnItemSelected(void *v);
    void slotLoadPreview();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // ---- construction (CThumbnailSetting.cpp) ----
    void buildLists();
    void fillLists();
    void loadBackgrounds();
    void setupWindow();
    CTSItem *addChip(CTSContainer *list, int fieldIndex, int fieldType, bool isTemplate);

    // ---- building the card (CThumbnailSetting_card.cpp) ----
    // The sizes from the spin boxes, the fields from the chips of the two target lists.
    void takeChoices();
    // A hidden card template editor bound to the document, owned by the caller.
    CReportCreatorWin *makeEditor();
    // Lays the card of `cardSettings` out on the editor's current page.
    void buildCard(CReportCreatorWin *editor);
    QString cardsFolder() const;
    int steps(double v) const;
    int units(int n) const;
};
