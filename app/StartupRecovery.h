#pragma once
// What the program finds at start from runs that ended badly, put to the user in modal
// boxes over the main window:
//
// - an in-place save that a kill cut short (SaveJournal): the file is named and the copy
//   of its content from before that save is offered for restoring. Restore (the default)
//   writes it back byte for byte and removes it; Keep File leaves the file as it is and
//   the copy where the box says it is; closing the box asks again at the next start.
// - unsaved changes of a program that is gone (RecoveryCopy): "Recover unsaved changes to
//   …?". Recover (the default) hands the copy back to be opened; Discard removes it;
//   closing the box keeps it for the next start.

#include "RecoveryCopy.h"

#include <optional>

class QWidget;

namespace startup {

// Offers every interrupted save, one box each.
void offerInterruptedSaves(QWidget* parent);

// Offers the copies left behind, one at a time, until the user recovers one, which is
// returned (still claimed, for the caller to open and then remove). Copies not offered
// stay for the next start.
std::optional<torvane::FoundRecoveryCopy> offerRecoveryCopies(QWidget* parent);

} // namespace startup
