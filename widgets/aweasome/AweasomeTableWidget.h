#pragma once

#include <QTableWidget>

class CAppSettings;

// A table widget with the kit's scroll bars. Deliberately without a meta object of its own,
// so style sheets select it as QTableWidget.
class AweasomeTableWidget : public QTableWidget
{
public:
    // `name` prefixes the scroll-bar rules.
    AweasomeTableWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr);
};
