#pragma once

#include <QWidget>

class CAppSettings;
class CLineEdit;
class QPushButton;

// The Location field editor: latitude and longitude boxes and a button that shows the
// point on the web map.
class CLocationWidget : public QWidget
{
    Q_OBJECT
public:
    // `resetModifier` points at the entry form's Control flag; without it the widget uses a
    // flag of its own that is never set.
    CLocationWidget(bool *resetModifier, CAppSettings *settings, QWidget *parent = nullptr);

    CLineEdit *latitudeEdit() const { return m_latitudeEdit; }
    CLineEdit *longitudeEdit() const { return m_longitudeEdit; }
    QPushButton *mapButton() const { return m_mapButton; }

signals:
    void focusOut();

public slots:
    void OnViewLocation();
    void slotEditedEvent();
    void ready();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool ownModifier = false;
    bool *resetModifier;
    CAppSettings *settings;
    CLineEdit *m_latitudeEdit;
    CLineEdit *m_longitudeEdit;
    QPushButton *m_mapButton;
};
