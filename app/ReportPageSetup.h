#pragma once

class CAppSettings;
class QPrinter;
class QWidget;

// Offers the page set-up before a report is written as a PDF. The margins chosen become the
// report margins of the settings, offered again next time; the printer is left writing a PDF on
// the page chosen. False when the set-up was turned down: nothing is to be written then.
bool askReportPageSetup(QPrinter &printer, CAppSettings *settings, QWidget *parent);
