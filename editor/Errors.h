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

// A file to load cannot be opened (missing, unreadable, a folder).
class EFOpenError : public EditorError {
public:
    explicit EFOpenError(const std::string& path)
        : EditorError("Unable to open file \"" + path + "\"") {}
};

// A file to save cannot be created or replaced (missing folder, no permission).
class EFCreateError : public EditorError {
public:
    explicit EFCreateError(const std::string& path)
        : EditorError("Unable to create file \"" + path + "\"") {}
};

// Reading failed after the file was opened.
class EReadError : public EditorError {
public:
    EReadError() : EditorError("Stream read error") {}
};

// Writing failed part-way (full disk, file size limit).
class EWriteError : public EditorError {
public:
    EWriteError() : EditorError("Stream write error") {}
};

// A line index outside the document was written.
class EStringListError : public EditorError {
public:
    explicit EStringListError(long index)
        : EditorError("Invalid stringlist index " + std::to_string(index)) {}
};

} // namespace torvane
