#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;

// A statistic data-set tile. For now it is the record the script editor edits: the data set's
// kind (13 Formula, 14 Script) and its script text. Its place in the Statistic Manager's tile
// lists (painting, dragging, the other data-set members) comes with those lists.
class CSDLItem : public QWidget
{
    Q_OBJECT
public:
    explicit CSDLItem(CAppSettings *owner, QWidget *parent = nullptr);

    // The data-set kinds whose text is a formula or a script.
    static constexpr int formulaKind = 13;
    static constexpr int scriptKind = 14;

    // The data set's kind; -1 until one is chosen.
    int kind = -1;
    QString script;
    CAppSettings *owner; // not owned
};
