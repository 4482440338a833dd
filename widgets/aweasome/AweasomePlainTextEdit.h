#pragma once

#include <QPlainTextEdit>

class CAppSettings;

// A plain text edit with the kit's scroll bars.
class AweasomePlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // `name` prefixes the scroll-bar rules.
    AweasomePlainTextEdit(CAppSettings *settings, QString name, QWidget *parent = nullptr);
};
