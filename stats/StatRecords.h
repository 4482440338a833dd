#pragma once

#include <QList>
#include <QString>

// The records of the statistics: what a setting asks for, and what a computation gives.
// Plain values; every number starts at 0 and every text empty.

// One row or chart of a statistic setting. The member order is the order of the stored text.
struct CStatDataSet
{
    QString name;
    int kind = 0;       // 0..14, see CStats::Kind
    int chartFlag = 0;  // 1 for the chart kinds 8..10; any value but 0 and 1 is drawn nowhere
    int colorIndex = 0; // 0..17 into the view's colour table
    QString groupKey;   // charts: the grouping field
    int width = 0;      // extra pixels on each side of the column's slot
    QString sourceKey;  // Summation, Average: the summed field
    QString quantityKey; // Summation, Average: the weight; charts: the summed field (empty: count)
    int outputFormat = 0; // kinds 11..14: 0 number, 1 currency, 2 h:m:s of seconds, 3 h:m of minutes
    QString script;     // Formula: evaluated per item; Script: run once over the collection
    int style = 0;
    int sorting = 0;    // line and bar charts: 0 name up, 1 name down, 2 value up, 3 value down
};

// One named setting: its data sets in display order.
struct CStatSetting
{
    QList<CStatDataSet> dataSets;
    QString name;
};

// One group of a chart.
struct CStatEntry
{
    QString name;
    double value = 0.0;
};

// The outcome of one data set, and one row of the view.
struct CStatResult
{
    int chartFlag = 0;
    int kind = 0;
    double value = 0.0; // in a value row: the bar length, 0..150
    QString text;
    QString name;
    int colorIndex = 0;
    QList<CStatEntry> entries;
    int width = 0;
    double total = 0.0;
    double maximum = 0.0;
    int style = 0;
    int sorting = 0;
};

// A cached computation: the fields of the data set that identify it, the items it was made
// over (empty: every item) and its result.
struct CStatCacheEntry
{
    CStatDataSet dataSet;
    CStatResult result;
    QList<int> recordSubset;
};
