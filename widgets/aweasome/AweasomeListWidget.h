#pragma once

#include <QListWidget>

class CAppSettings;

// A list widget with the kit's scroll bars.
class AweasomeListWidget : public QListWidget
{
    Q_OBJECT
public:
    // `name` prefixes the scroll-bar rules.
    AweasomeListWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr);

    // Appends the rule to the sheet and remembers it for reapplyStyleSheet.
    void appendStyleSheet(QString rule);
    // Appends the remembered rules again, for callers that have replaced the sheet.
    void reapplyStyleSheet();

protected:
    QString styleRule;
    QString listName;
};
