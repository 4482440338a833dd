#pragma once

#include "CParserFieldInfo.h"

#include <QDialog>
#include <QList>
#include <QString>

class AweasomeComboBox;
class CDataFile;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ScrollArea;

// The field mapping of a collection: which field receives each value a parser delivers. Each
// document keeps its own under "parserSetting" in its properties map.
//
// Building the object reconciles the stored mapping with what the current parser can deliver;
// destroying it writes the mapping back from the drop-downs, whether it was shown or not (the
// parser tools build one only to read `fields`). GUI thread only.
class CParserSettings : public QDialog
{
    Q_OBJECT
public:
    struct sFieldRow
    {
        QString name;
        AweasomeComboBox *combo = nullptr;
        int type = 0;
    };

    // `selection` is the parser's field-selection text (Script::parserSelection) or "".
    CParserSettings(CDataFile *document, QString selection, QWidget *parent = nullptr);
    ~CParserSettings() override;

    CDataFile *datafile = nullptr;
    // The merged mapping in row order. Not updated from the drop-downs while the object lives.
    QList<CParserFieldInfo> fields;
    // One per entry of `fields`, hidden rows included.
    QList<sFieldRow> rows;
    QString settingKey;

    // The stored form: entries "type[,]name[,]idName" joined by "[#]".
    static QList<CParserFieldInfo> readMapping(const QString &stored);
    static QString writeMapping(const QList<CParserFieldInfo> &entries);
    // The values every parser without a field list of its own delivers, with their default keys.
    static QList<CParserFieldInfo> builtInFields();
    // The "PTools" setter that fills the value `name`; "" for a name no setter fills.
    static QString setterOf(const QString &name);
    // The collection field types a value of `entryType` may go into.
    static QList<int> compatibleFieldTypes(int entryType);
    // The stored entries reconciled with the defaults: a user's choice survives while its
    // value keeps its name and type.
    static QList<CParserFieldInfo> mergeMapping(const QList<CParserFieldInfo> &defaults,
                                                QList<CParserFieldInfo> stored);
    // Hides every entry the selection does not name.
    static void applyVisibility(QList<CParserFieldInfo> &entries, const QString &selection);

    // The number of rows shown.
    int visibleRowCount() const { return visibleRows; }

public slots:
    void enableVerticalScrollBar();

private:
    friend class TestParserSettings;

    // What a parser with its own field list ("NEW_SCRIPT") delivers: script 1 of its "Init".
    QList<CParserFieldInfo> parserDefaults() const;
    void buildRows();
    void fitToScreen();

    QPushButton *doneButton = nullptr;
    ScrollArea *scrollArea = nullptr;
    QFrame *fieldFrame = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    int visibleRows = 0;
};
