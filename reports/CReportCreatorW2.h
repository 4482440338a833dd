#pragma once

#include "CReportCreatorPane.h"

// The creator window's centre pane: the tool bar, the page view, Save and Close.
class CReportCreatorW2 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};
