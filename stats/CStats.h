#pragma once

#include "CDataFile.h"
#include "StatRecords.h"

#include <QGraphicsView>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <array>

class CAppSettings;
class QFontMetrics;
class CInterfaceScriptDB;
class QGraphicsScene;
class QLinearGradient;
class QPainter;

// The statistics pane of the item preview: it holds the collection's named statistic settings
// (kept in the document as statVersion and statSettings), computes the rows of the current one
// and draws them side by side.
//
// Counts and sums over the items are computed afresh every time; sums of fields, averages,
// formula and script results and chart groups are cached (resultCache) until clearCache drops
// them, because they are the expensive part on large collections.
//
// The text form of the settings: element 0 of statSettings is the current index, then one
// element per setting, "name[NAM]set[|]set...", each set its twelve fields joined by "[,]". A
// "[" that would begin "[NAM]", "[|]", "[,]" or "[~" inside a name, key or script is written as
// "[~" and read back as "[", so that such texts survive; every other text is stored as is.
class CStats : public QGraphicsView
{
    Q_OBJECT

public:
    enum Kind {
        KindItems = 0,
        KindImages = 1,
        KindQuantity = 2,
        KindInCollection = 3,
        KindLoaned = 4,
        KindWanted = 5,
        KindPrice = 6,
        KindValuation = 7,
        KindPie = 8,
        KindLine = 9,
        KindBar = 10,
        KindSummation = 11,
        KindAverage = 12,
        KindFormula = 13,
        KindScript = 14
    };
    static constexpr int kindCount = 15;
    // The counts and sums of one pass over the items, kinds 0..7.
    static constexpr int counterCount = 8;
    // The number of pie groups shown at interface scale 1, "Other" included.
    static constexpr int pieSlots = 15;
    // From this many records on, a trim without force keeps charts, formulas and scripts.
    static constexpr int largeCollection = 5000;

    // Reads no settings: the owner calls loadSettings.
    CStats(CDataFile *datafile, CAppSettings *settings, QWidget *parent = nullptr);
    ~CStats() override;

    // ---- Settings (CStats.cpp) ---------------------------------------------------------------
    // Replaces settingsList and currentSetting with what the document holds. A document without
    // a setting gets "Default" (the eight counts), and an old one has its field positions turned
    // into keys; both are written back at once.
    void loadSettings();
    // Writes statVersion and statSettings. Leaves the document's modified flag alone.
    void saveSettings();
    // The statSettings text saveSettings would write now, and that of any settings.
    QStringList settingsText() const { return settingsText(settingsList, currentSetting); }
    static QStringList settingsText(const QList<CStatSetting> &settings, int current);
    // Gives a data set without a usable grouping field the first Category, Fixed Category or
    // Tags field.
    void settleGroupKey(CStatDataSet &dataSet) const;
    // Makes `index` current and appends an empty setting named `name`.
    void addSetting(const QString &name, int index);

    // The stored text of one data set, and the escaping of its texts.
    static QString dataSetText(const CStatDataSet &dataSet);
    static QString escapeText(const QString &text);
    static QString unescapeText(const QString &text);

    // ---- Recalculation (CStats_calc.cpp) -------------------------------------------------------
    // Recomputes rows from the current setting and repaints. Does nothing but set busy while
    // the view is not visible or there is no setting; recordSubset is then kept for later.
    void recalculate();
    // Drops cached results: all of them when forced or below largeCollection records, else
    // only Summation and Average.
    void clearCache(bool force);
    // Kinds 11..14 and charts, through the cache. May give dataSet a grouping field.
    void computeDataSet(CStatDataSet &dataSet, CStatResult &out, bool textResults);
    // Keeps the largest groups of a pie that fit slotCount at the interface scale and adds
    // "Other" with the rest.
    void foldOther(CStatResult &result, int slotCount);
    // The groups of a chart over the items considered: per value of the grouping field, the
    // sum of valueKey (or the item count without such a field). Groups that sum to 0 or less
    // are left out.
    void groupValues(const QString &groupKey, const QString &valueKey, QList<CStatEntry> *out, double *total,
                     double *maximum);
    // Summation: the sum of source x quantity. Average: that sum over the sum of quantities,
    // NaN when the quantities add up to 0 (shown as no value).
    void sumFields(const QString &sourceKey, const QString &quantityKey, double *out, bool average);

    static bool lessByName(const CStatEntry &a, const CStatEntry &b);
    static bool greaterByName(const CStatEntry &a, const CStatEntry &b);
    static bool lessByValue(const CStatEntry &a, const CStatEntry &b);
    static bool greaterByValue(const CStatEntry &a, const CStatEntry &b);

    // The bar of a value row: 6.5144 x ln(v), within 0..barMaximum.
    static double barLength(double v);
    // A value of kinds 11..14 written by outputFormat; the currency form is the document's.
    QString formatValue(double v, int kind, int outputFormat) const;
    // v in the document's currency form.
    QString currencyText(double v) const;

    // Removes every item of the scene (it holds none: the view paints on its viewport).
    void clearScene();

    // ---- Drawing (CStats_paint.cpp) --------------------------------------------------------------
    // A bar filled with the colour pair's gradient, which is fixed to the middle of the view
    // whatever the bar's place.
    void drawFlatBar(QPainter *painter, int x, int y, int colorIndex, int h, int w);
    // A bar with a top and a side face, shaded by a translucent second pass.
    void drawSolidBar(QPainter *painter, int x, int y, int colorIndex, int h, int w);
    // Text in the box that starts at (x, y) and runs upwards, w long and h thick.
    void drawRotatedText(QPainter *painter, int x, int y, int w, int h, const QString &text, int flags);
    // The value step of a chart's scale (eight labels, 20 pixels apart) for its largest group:
    // maximum / 7.5, raised to one significant digit when above 1.
    static double chartScaleUnit(double maximum);
    // The label of the scale at v (a multiple of the unit).
    static QString chartScaleLabel(double v, double maximum);
    // A pie legend line: the group's name and its value in brackets, the name shortened with an
    // ellipsis when the line would be wider than `width` pixels in `metrics`.
    static QString pieLegendText(const QString &name, double value, const QFontMetrics &metrics, int width);

    CAppSettings *settings; // not owned
    QStringList sourceNames; // translated template names of kinds 0..7
    QList<CStatDataSet> templates; // one per kind, for new data sets
    bool busy = true; // while set nothing is drawn; cleared by a completed recalculation
    // Positions of the records the next recalculation considers; empty for all of them.
    QList<int> recordSubset;
    QList<CStatSetting> settingsList;
    int currentSetting = 0;
    int contentWidth = 0;
    double barMaximum = 150.0;
    double slotWidth = 60.0;
    QList<CStatResult> rows;
    QList<CStatCacheEntry> resultCache;
    QGraphicsScene *scene = nullptr;
    CDataFile *datafile; // not owned
    QList<quint32> pieColors;
    // Where new pie colours come from; a test hands in a seeded generator.
    QRandomGenerator *pieRandom = QRandomGenerator::global();
    CInterfaceScriptDB *scriptObject = nullptr;
    // Bars and lines: dark and light red, green, blue per colour index.
    struct ColorPair
    {
        quint8 dark[3];
        quint8 light[3];
    };
    static const std::array<ColorPair, 18> colorTable;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Calls f(record, position) for each item considered, in order; returns their number.
    template <typename F>
    int forEachItem(F f) const;
    // Whether the cached entry holds the data set's result over the items now considered.
    bool answers(const CStatCacheEntry &entry, const CStatDataSet &dataSet) const;
    // An entry, without result, that identifies the data set over the items now considered.
    CStatCacheEntry cacheEntryFor(const CStatDataSet &dataSet) const;
    double interfaceScale() const;
    // The gradient of a colour pair (light at 0, dark at 1); an index outside the table takes
    // entry 0.
    static const ColorPair &colorPair(int colorIndex);
    // One column each; x is the column's X, yOff the scale's shift, h the view's height.
    void paintValueRow(QPainter &painter, const CStatResult &row, int x, int yOff, int h);
    void paintPie(QPainter &painter, const CStatResult &row, const QString &title, int x, int yOff, int h);
    void paintChart(QPainter &painter, const CStatResult &row, const QString &title, int x, int yOff, int h,
                    QLinearGradient &lineGradient);
};
