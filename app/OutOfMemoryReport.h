#pragma once
// The report shown when the editor control ran out of memory, after which the program ends
// (see editor/OutOfMemory.h): a modal box in plain words, naming the document's file.

#include <QString>

#include <functional>
#include <string>

namespace torvane {

class EControlOutOfMemory;

// Address space kept back for the report.
inline constexpr std::size_t kMemoryReserve = 64u << 20;

// Makes the report the one shown, and keeps the memory reserve.
void installOutOfMemoryReport();

// Where the report finds the file name of the document being edited (empty: untitled).
void setReportedDocumentName(std::function<std::string()> name);

// The report's text: what could not be done, that the program ends, and `rescueNote`.
QString outOfMemoryText(const EControlOutOfMemory& failure, const std::string& documentName,
                        const std::string& rescueNote);

} // namespace torvane
