#pragma once
// What a settings write killed part-way leaves beside the settings file. The new content
// is written to an unnamed file, which is named ".TorvaneSettings.xml.XXXXXX" only to be
// renamed over the file at once (AtomicFile); a kill between the two leaves that name
// for good. Later runs remove such leftovers of their own, and nothing else.

#include <string>

namespace settings {

// Removes, beside `settingsFile`, the entries named as its writes name their new content
// ("." + its name + "." + six letters or digits) that are regular files of this user's
// with one link, last written at least a second before this process started: another
// process's write under way is newer. Errors are ignored (a leftover costs a few bytes).
void removeLeftovers(const std::string& settingsFile);

} // namespace settings
