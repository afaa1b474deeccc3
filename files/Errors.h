#pragma once
// The error kinds the editor raises. Each carries the message the user sees in the
// application's error report; nothing in the program catches them on the way there.

#include <stdexcept>
#include <string>

namespace torvane {

// Base of every error the program raises on purpose.
class EditorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's reason for a failed call: ": " and its text for `errnum` ("No space left
// on device"), or nothing for 0.
std::string systemReason(int errnum);

// Each file error's message is followed by the system's reason when there is one:
// "Stream write error: No space left on device".

// A file to load cannot be opened (missing, unreadable, a folder, no regular file, too
// big for the memory left). The reason is an errno value, or its text.
class EFOpenError : public EditorError {
public:
    explicit EFOpenError(const std::string& path, int errnum = 0)
        : EditorError("Unable to open file \"" + path + "\"" + systemReason(errnum)) {}
    EFOpenError(const std::string& path, const std::string& reason)
        : EditorError("Unable to open file \"" + path + "\": " + reason) {}
};

// A file to save cannot be created or replaced (missing folder, no permission).
class EFCreateError : public EditorError {
public:
    explicit EFCreateError(const std::string& path, int errnum = 0)
        : EditorError("Unable to create file \"" + path + "\"" + systemReason(errnum)) {}
    EFCreateError(const std::string& path, const std::string& reason)
        : EditorError("Unable to create file \"" + path + "\": " + reason) {}
};

// Reading failed after the file was opened.
class EReadError : public EditorError {
public:
    explicit EReadError(int errnum = 0) : EditorError("Stream read error" + systemReason(errnum)) {}
    // With a reason that is not the system's.
    explicit EReadError(const std::string& reason) : EditorError("Stream read error: " + reason) {}
};

// Writing failed part-way (full disk, file size limit).
class EWriteError : public EditorError {
public:
    // `note` follows the reason, for what the user must know besides (where a copy is).
    explicit EWriteError(int errnum = 0, const std::string& note = {})
        : EditorError("Stream write error" + systemReason(errnum) + note) {}
};

// The record of an in-place save (or another file of the program's own) cannot be
// written in the cache folder.
class EJournalError : public EditorError {
public:
    EJournalError(const std::string& folder, const std::string& reason)
        : EditorError("No record of the save can be kept in \"" + folder + "\": " + reason) {}
};

// A line index outside the document was written.
class EStringListError : public EditorError {
public:
    explicit EStringListError(long index)
        : EditorError("Invalid stringlist index " + std::to_string(index)) {}
};

} // namespace torvane
