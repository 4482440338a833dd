#pragma once

#include <QList>
#include <QWidget>

class AweasomeTableWidget;
class CAppSettings;
class CDataFile;
class CPWItem;
class QTableWidgetItem;

// The two-column "Property" / "Value" table beside the report page editor. Each row is a
// CPWItem; the table builds an editor for it in the Value column, writes every edit back into
// the row objects and then emits dataChanged exactly once, after which the owner reads `items`.
// The table owns its rows.
//
// The owner may refill the table from inside dataChanged, that is while a signal of an old row
// or of its editor is still being delivered; old rows and editors are therefore released with
// deleteLater, never on the spot.
class CPropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    CPropertiesWidget(CDataFile *doc, CAppSettings *settings, QWidget *parent = nullptr);
    ~CPropertiesWidget() override;

    CDataFile *doc;
    CAppSettings *settings;
    QList<CPWItem *> items; // in table order
    AweasomeTableWidget *table;

    // An empty table with its two headers; the rows are released.
    void clearItems();
    // Shows a new set of rows and takes them over. Rows of the previous set that come back in
    // the new one are kept; the others are released.
    void setItems(QList<CPWItem *> rows);

signals:
    void dataChanged();

public slots:
    void OnItemsActions(CPWItem *row);
    void OnItemsChanged(QTableWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void resetTable(const QList<CPWItem *> &keep);
    void buildEditor(CPWItem *row, int position);
    void runColorDialog(CPWItem *row);
    void runFontDialog(CPWItem *row);
};
