#include "CReportCreator.h"

// The element property sheet and the page and block commands act through these members. Until
// they are built the panel's buttons, its tile lists and the property table do nothing here, and
// no page, block or element is touched.

void CReportCreator::updateButtonStates() {}

void CReportCreator::refreshPanels() {}

void CReportCreator::OnBlockItemDropped(CILItem *, QPoint) {}

void CReportCreator::OnPageSelectionChanged() {}

void CReportCreator::OnPropertyChanged() {}

void CReportCreator::OnAddBlock() {}

void CReportCreator::OnDelBlock() {}

void CReportCreator::OnBlockProp() {}

void CReportCreator::OnAddPage() {}

void CReportCreator::OnDelPage() {}

void CReportCreator::OnPageProp() {}

void CReportCreator::OnListDrop() {}

void CReportCreator::OnBlockDrop() {}

void CReportCreator::OnPageSelected(CILItem *) {}
