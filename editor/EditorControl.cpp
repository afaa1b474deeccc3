/*
 * Reads the control's buffer as raw bytes.
 */
#include "editor/EditorControl.h"

long EditorControl::bufferLength() const {
    return SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

std::string EditorControl::byteRange(long from, long to) const {
    if (to <= from)
        return {};
    const char* range = reinterpret_cast<const char*>(SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    // The control's pointer holds only until the buffer changes, so the bytes are copied out.
    return std::string(range, static_cast<std::size_t>(to - from));
}
