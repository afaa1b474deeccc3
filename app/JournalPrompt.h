#pragma once
// What Save asks when a file has to be written in place (it has other hard links, say)
// and no journal of the save can be kept in the cache folder: without one, a kill during
// the save would leave the file cut short with nothing offered at the next start.

#include "files/AtomicFile.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace torvane {

// The question asked, with the reason no journal can be kept.
QString noJournalText(const std::string& path, const std::string& reason);

// Runs `save` with the journal required. When it raises EJournalError, asks in a modal
// box, caption "Save", whether to save without a journal (Save anyway) or not (Cancel,
// the default, Escape), and runs `save` again without one when the user agrees. True when
// `save` ran to its end; false when the user declined. Other errors pass through.
bool saveAskingForJournal(QWidget* parent, const std::string& path,
                          const std::function<void(AtomicFile::Journal)>& save);

} // namespace torvane
