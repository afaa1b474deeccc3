/*
 * Offers selected text as MIME data, either from bytes given at once or from ranges read out of
 * the editor on request. While `edit_` is set, each request reads the ranges afresh, shifted by
 * `moved_`; the editor's notices of coming edits either adjust that shift or make `beforeEdit`
 * copy the text. From then on `edit_` is null and requests are answered from `bytes_`.
 */
#include "editor/SelectionData.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

const char* const kPlainText = "text/plain";
const char* const kUtf8Text = "text/plain;charset=utf-8";

} // namespace

// `edit_` stays null here, so `bytes` returns this copy and no edits are followed.
SelectionData::SelectionData(QByteArray bytes, bool rectangular)
    : rectangular_(rectangular), bytes_(std::move(bytes)) {}

// There must be at least one range, since the span starts from the front one.
SelectionData::SelectionData(QsciScintillaBase& edit, std::vector<std::pair<long, long>> ranges,
                             bool rectangular, bool rowEnds)
    : edit_(&edit), ranges_(std::move(ranges)), rectangular_(rectangular), rowEnds_(rowEnds) {
    first_ = ranges_.front().first;
    last_ = ranges_.front().second;
    // Ranges may come in the order they were selected, so the span needs both a minimum and a
    // maximum over all of them.
    for (auto [from, to] : ranges_) {
        first_ = std::min(first_, from);
        last_ = std::max(last_, to);
    }
    // The notice comes before the text changes: the selected bytes are still there.
    following_ = connect(&edit, &QsciScintillaBase::SCN_MODIFIED, this,
                         [this](int position, int type, const char*, int length) {
                             if (type & Sci::SC_MOD_BEFOREINSERT)
                                 beforeEdit(position, length, true);
                             else if (type & Sci::SC_MOD_BEFOREDELETE)
                                 beforeEdit(position, length, false);
                         });
}

SelectionData* SelectionData::ofSelection(QsciScintillaBase& edit) {
    const auto count = static_cast<unsigned long>(edit.SendScintilla(Sci::SCI_GETSELECTIONS));
    std::vector<std::pair<long, long>> ranges;
    ranges.reserve(count);
    for (unsigned long i = 0; i < count; ++i)
        ranges.emplace_back(edit.SendScintilla(Sci::SCI_GETSELECTIONNSTART, i),
                            edit.SendScintilla(Sci::SCI_GETSELECTIONNEND, i));
    // A column block is copied row by row in text order, each row ending in a line end;
    // other selections in the order they were made, as they are.
    const bool block = edit.SendScintilla(Sci::SCI_GETSELECTIONMODE) == Sci::SC_SEL_RECTANGLE;
    // Pairs sort by their start, which puts the rows in text order.
    if (block)
        std::sort(ranges.begin(), ranges.end());
    const bool rectangular = edit.SendScintilla(Sci::SCI_SELECTIONISRECTANGLE) != 0;
    // The object has no parent, so ownership passes to the caller.
    return new SelectionData(edit, std::move(ranges), rectangular, block);
}

// Sorts a coming edit into before, after or touching the selected span. For a selection at [100,
// 120), inserting 5 bytes at 40 sets `moved_` to 5, and later edits are compared with [105, 125).
// An insertion exactly at the start pushes the text along, and one exactly at the end leaves it
// alone. An edit in a gap between two ranges counts as touching.
void SelectionData::beforeEdit(long position, long length, bool insertion) {
    if (!edit_)
        return;
    const long from = first_ + moved_;
    if (insertion ? position <= from : position + length <= from) {
        moved_ += insertion ? length : -length; // wholly before the selected text
        return;
    }
    if (position >= last_ + moved_)
        return; // after it
    // The read needs `edit_`, `ranges_` and `moved_`, so it has to come before they are given up.
    bytes_ = read();
    edit_ = nullptr;
    ranges_ = {};
    disconnect(following_);
}

QByteArray SelectionData::read() const {
    qsizetype size = 0;
    for (auto [from, to] : ranges_)
        size += to - from + (rowEnds_ ? 1 : 0);
    QByteArray bytes;
    bytes.reserve(size);
    for (auto [from, to] : ranges_) {
        // An empty range adds no text, but in a column block it still gets its line end below.
        if (to > from) {
            // Scintilla's pointer is good only until the buffer changes, so the bytes are appended
            // at once.
            const auto* text = reinterpret_cast<const char*>(edit_->SendScintilla(
                Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from + moved_), to - from));
            bytes.append(text, to - from);
        }
        if (rowEnds_)
            bytes.append('\n');
    }
    return bytes;
}

QByteArray SelectionData::bytes() const {
    if (edit_)
        return read();
    return bytes_;
}

QStringList SelectionData::formats() const {
    QStringList list{kBytesMime, kPlainText, kUtf8Text};
    if (rectangular_)
        list << kRectangularMime;
    return list;
}

bool SelectionData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant SelectionData::retrieveData(const QString& mimeType, QMetaType type) const {
    // The mark's presence is the message: a valid variant says column block, an invalid one says
    // the format is not offered.
    if (mimeType == kRectangularMime)
        return rectangular_ ? QVariant(QByteArray()) : QVariant();
    // Unknown formats are turned away before `bytes`, which may have to read the whole selection
    // from the editor.
    if (mimeType != kBytesMime && mimeType != kPlainText && mimeType != kUtf8Text)
        return {};
    const QByteArray data = bytes();
    // Qt asks for a string where a program wants text (QMimeData::text()); everywhere
    // else, other programs included, the bytes go out as they are.
    if (type.id() == QMetaType::QString)
        return QString::fromUtf8(data);
    return data;
}
