#pragma once

#include "CReportCreatorPane.h"

// The creator window's right pane: the tool box and the property table.
class CReportCreatorW3 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};
