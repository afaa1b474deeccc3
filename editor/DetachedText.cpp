/*
 * Fills a hidden Scintilla control and hands over its document. take comes last: it destroys the
 * control, so append and length have nothing to work on afterwards.
 */
#include "editor/DetachedText.h"

#include "files/OutOfMemory.h"

#include <Qsci/qsciscintillabase.h>

namespace {
using Sci = QsciScintillaBase;
}

DetachedText::DetachedText() : host_(std::make_unique<QsciScintillaBase>()) {
    auto send = [this](auto... args) {
        return torvane::intoControl([&] { return host_->SendScintilla(args...); });
    };
    send(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    send(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    send(Sci::SCI_SETMODEVENTMASK, 0UL);
}

DetachedText::~DetachedText() = default;

void DetachedText::reserveFor(std::uint64_t bytes) {
    // For 800,000 bytes this asks for 904,096; the fixed 4096 gives a small or empty text some
    // room too.
    const std::uint64_t room = bytes + bytes / 8 + 4096;
    torvane::intoControl(
        [&] { return host_->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(room)); });
}

void DetachedText::append(const char* data, std::size_t size) {
    torvane::intoControl([&] {
        return host_->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(size), data);
    });
}

std::uint64_t DetachedText::length() const {
    return static_cast<std::uint64_t>(host_->SendScintilla(Sci::SCI_GETLENGTH));
}

void* DetachedText::take() {
    void* document = host_->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
    // Added before the control goes, or the document would be freed with it and the returned
    // pointer would dangle.
    host_->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, document);
    host_.reset(); // gives up the hidden control's own reference
    return document;
}
