#pragma once
// What Save asks before it writes over the document's file.

#include "files/FileIdentity.h"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace torvane {

// The question asked when another program changed the file.
QString changedFileText(const std::string& path);

// The question asked when another program deleted or moved the file away.
QString goneFileText(const std::string& path);

// Before Save writes `path`: when another program changed that file, or deleted or moved
// it, since the document was loaded from it or saved to it (`remembered`), asks in a modal
// box, caption "Save", whether to write it all the same (Save anyway) or not (Cancel,
// Escape, closing the box). True when the save may go on: the file is as remembered, or
// the user chose Save anyway.
bool mayWriteOver(QWidget* parent, const std::string& path,
                  const std::optional<RememberedFile>& remembered);

} // namespace torvane
