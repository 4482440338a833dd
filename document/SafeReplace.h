#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Putting a freshly written file in the place of a collection file without the name ever
// standing empty, and finding what is left beside a name after a save that was cut off.
namespace SafeReplace {

// The steps of a replacement, in their order.
enum Step {
    StepCopyOwnership, // the new file takes the mode and owner of the one it replaces
    StepDropPrevious,  // the old previous version goes
    StepLinkPrevious,  // the file under the name is kept as the previous version
    StepSwap,          // the new file is renamed over the name
    StepSyncFolder,    // the folder's entries reach the disk
};

// What a test lets a step do: run, fail as a real error would, or stop the replacement
// there as if the process were killed (nothing after it runs, nothing is cleaned up).
enum StepAction { Run, Fail, Stop };
using StepHook = std::function<StepAction(Step)>;
// Installs a hook for the steps (an empty one removes it); returns the previous one.
StepHook setStepHook(StepHook hook);

// Makes `temporary` the file under `target`, keeping what was there as `previous` (one
// generation; a hard link, or a copy where the file system has none). The name holds the
// old file until one rename puts the new one there. The new file keeps the old one's mode
// and (where allowed) owner, and the folder is synced after the rename. On failure
// `failedPath` names what could not be done; the name still holds the old file and the
// temporary file is removed.
bool replaceKeepingPrevious(const QString &target, const QString &temporary, const QString &previous,
                            QString *failedPath = nullptr);

// Flushes the folder's entries (renames, links) to the disk.
bool syncFolder(const QString &folder);

// The copies a cut-off save may have left beside `target` (its ".tmp" and ".000"), newest
// first by modification time. Only entries that exist as files are listed; whether they are
// whole is the caller's question.
QStringList leftoverCopies(const QString &target);

} // namespace SafeReplace
