#include "TemplateWalk.h"

#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"

namespace {

// A repeat count of 0 means "while records remain"; this bounds it all the same.
constexpr int kUnlimitedRepeats = 1000000;

// The block references of the page whose block uses records, by ascending order; equal orders
// keep page order. The others are bound at once to the run's first record.
QList<CREPageItem *> pendingReferences(CREPage *page, int firstRecord, int pageNumber)
{
    QList<CREPageItem *> pending;
    for (CREPageItem *frame : qAsConst(page->items)) {
        CREPageItem *ref = frame ? frame->partner : nullptr;
        if (!ref || ref->kind != REKindBlock || !ref->block)
            continue;
        if (!pageConsumesRecord(ref->block)) {
            ref->recordIndex = firstRecord;
            ref->pageNumber = pageNumber;
            ref->listIndex = 0;
            continue;
        }
        int at = pending.size();
        while (at > 0 && pending.at(at - 1)->order > ref->order)
            --at;
        pending.insert(at, ref);
    }
    return pending;
}

} // namespace

bool pageConsumesRecord(const CREPage *page)
{
    if (!page)
        return false;
    for (const CREPageItem *frame : page->items) {
        const CREPageItem *content = frame ? frame->partner : nullptr;
        if (!content)
            continue;
        if (content->kind == REKindField || content->kind == REKindImageField || content->kind == REKindBarcode)
            return true;
    }
    return false;
}

namespace {

void walkPages(CReportPE *report, const QList<int> &records, BlockBinding blocks,
               const std::function<bool(CREPage *page, int recordsUsed)> &output,
               const std::function<void(CREPage *page)> &preparePage)
{
    if (!report || records.isEmpty())
        return;
    const int count = records.size();
    int cursor = 0;
    int pageNumber = 1;
    for (const QList<CREPage *> &group : qAsConst(report->pageGroups)) {
        for (CREPage *page : group) {
            if (!page)
                continue;
            if (preparePage)
                preparePage(page);
            const int repeats = page->repeatCount == 0 ? kUnlimitedRepeats : page->repeatCount;
            for (int i = 0; i < repeats; ++i) {
                const int before = cursor;
                if (cursor >= count)
                    break;
                page->recordIndex = records.at(cursor);
                page->pageNumber = pageNumber;
                page->bindRecord();
                const QList<CREPageItem *> pending = pendingReferences(page, records.first(), pageNumber);
                // On a printed sheet whose block references list the records, the page's own
                // values (a barcode beside a checklist, say) show the sheet's first record
                // without using it up: the list starts with that record and none is left out.
                if (pageConsumesRecord(page) && (blocks == BlockBinding::Collect || pending.isEmpty()))
                    ++cursor;

                for (CREPageItem *ref : pending) {
                    ref->pageNumber = pageNumber;
                    if (blocks == BlockBinding::Collect) {
                        // A block left bound to no record would still hold the values of the
                        // record it showed last, which on a card is another item's.
                        ref->recordIndex = -1;
                        ref->listIndex = -1;
                    } else if (cursor < count) {
                        ref->listIndex = 0;
                        ref->recordIndex = records.at(cursor++);
                    } else {
                        ref->recordIndex = records.first();
                        ref->listIndex = -1;
                    }
                }

                // A stopped run moves the cursor past the last record, which ends the walk.
                if (output && !output(page, cursor))
                    cursor = count;
                ++pageNumber;
                if (cursor == before)
                    break;
            }
            if (cursor >= count)
                return;
        }
    }
}

} // namespace

void walkTemplatePages(CReportPE *report, const QList<int> &records, BlockBinding blocks,
                       const std::function<void(CREPage *page)> &output,
                       const std::function<void(CREPage *page)> &preparePage)
{
    walkPages(
        report, records, blocks,
        [&output](CREPage *page, int) {
            if (output)
                output(page);
            return true;
        },
        preparePage);
}

void walkTemplatePages(CReportPE *report, const QList<int> &records, BlockBinding blocks,
                       const std::function<bool(CREPage *page, int recordsUsed)> &output)
{
    walkPages(report, records, blocks, output, {});
}
