#pragma once

#include "CReportCreatorPane.h"

// The creator window's left pane: the pages and blocks panel.
class CReportCreatorW1 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};
