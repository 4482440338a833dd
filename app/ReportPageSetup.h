#pragma once

#include <QPageLayout>
#include <QPointer>

class CAppSettings;
class QDialog;
class QPageSize;
class QPrinter;
class QWidget;

// Offers the page set-up before a report is written as a PDF, starting from `paper` turned to
// `orientation` and the remembered report margins. The margins chosen become the report margins
// of the settings, offered again next time; the printer is left writing a PDF on the page
// chosen. False when the set-up was turned down: nothing is to be written then.
// `shown`, when given, points at the set-up window while it is up, so that a job asked to stop
// meanwhile can end it as turned down (reject) instead of waiting for the user's answer.
bool askReportPageSetup(QPrinter &printer, CAppSettings *settings, QWidget *parent, const QPageSize &paper,
                        QPageLayout::Orientation orientation, QPointer<QDialog> *shown = nullptr);

// The report margins of the settings, in millimetres (left, top, right, bottom); 5 mm each
// without settings.
QMarginsF rememberedReportMargins(const CAppSettings *settings);
