#pragma once
// Text gathered in a control's document of its own, outside the editor: a hidden control
// with no undo history and no notices takes the text as it comes, and the editor's
// Document takes the whole of it at the end without a copy. Until then the editor shows,
// untouched, the document it had; dropped, this throws away what it gathered.

#include <cstddef>
#include <cstdint>
#include <memory>

class QsciScintillaBase;

class DetachedText {
public:
    DetachedText();
    ~DetachedText();
    DetachedText(const DetachedText&) = delete;
    DetachedText& operator=(const DetachedText&) = delete;

    // Room for a text of `bytes`, with room for edits beside it, allocated at once rather
    // than grown piece by piece; without room for edits, the first key typed would move
    // the text after it to make some. The control does not clear it: room costs no time,
    // and no memory until it is written.
    void reserveFor(std::uint64_t bytes);
    void append(const char* data, std::size_t size);
    // Bytes gathered so far.
    std::uint64_t length() const;
    // The control's document holding the text, with one reference for the caller;
    // nothing is left here.
    void* take();

private:
    std::unique_ptr<QsciScintillaBase> host_;
};
