#pragma once
// What the program finds at start from runs that ended badly, put to the user in modal
// boxes over the main window:
//
// - an in-place save that a kill cut short (SaveJournal). A file that holds a whole
//   content again (the save had written it all, or had not changed it yet) is only tidied
//   up. A file left part-written is named and the copy of its content from before that
//   save is offered for restoring, one box per file: Restore (the default) writes it back
//   byte for byte and removes it; Keep File leaves the file as it is and the copy where the
//   box says it is; closing the box (Escape, or the window's close) asks again at the next
//   start. When that copy is lost, or the file was replaced since, the box says so.
// - unsaved changes of a program that is gone (RecoveryCopy): "Recover unsaved changes to
//   …?". Recover (the default) hands the copy back to be opened; Discard removes it;
//   closing the box (Escape, or the window's close) keeps it for the next start. A copy cut
//   short offers what it holds and says how much that is.
// - entries of the program's own that it cannot trust or use (planted, damaged, of
//   another user): left as they are, and named once, with the reason.

#include "files/CacheFiles.h"
#include "files/RecoveryCopy.h"

#include <optional>
#include <vector>

class QWidget;

namespace startup {

using LeftAlone = std::vector<torvane::cachefiles::UntrustedEntry>;

// Deals with every interrupted save, one box per file where the user has a choice; what
// it leaves as it is goes to `leftAlone`.
void offerInterruptedSaves(QWidget* parent, LeftAlone& leftAlone);

// Offers the copies left behind, one at a time, until the user recovers one, which is
// returned (still claimed, for the caller to open and then remove). Copies not offered
// stay for the next start; what cannot be used goes to `leftAlone`.
std::optional<torvane::FoundRecoveryCopy> offerRecoveryCopies(QWidget* parent,
                                                              LeftAlone& leftAlone);

// Names, in one box, the entries left alone that were not named before.
void reportLeftAlone(QWidget* parent, const LeftAlone& leftAlone);

} // namespace startup
