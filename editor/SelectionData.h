#pragma once
// Selected text as clipboard data: for the clipboard (copy, cut), the X11 primary
// selection and drags. Other programs get the bytes exactly as they are in the buffer
// under text/plain (invalid UTF-8 and NUL bytes included); the editor pastes them back
// from its own format, which also carries them unchanged.
//
// The primary selection is claimed on every change of a selection, so that data is made
// without copying anything: it keeps where the selected text lies and reads the bytes
// only when a program asks for them. It follows the editor's edits: when one is about to
// touch the selected text, the bytes are copied first, so a paste always gets the text
// that was selected, as it was then.

#include <QByteArray>
#include <QMimeData>
#include <QPointer>

#include <utility>
#include <vector>

class QsciScintillaBase;

class SelectionData : public QMimeData {
    Q_OBJECT
public:
    // Format that carries the bytes unchanged within the editor.
    static constexpr char kBytesMime[] = "application/x-torvane-bytes";
    // The control's own mark of a column block.
    static constexpr char kRectangularMime[] = "text/x-qscintilla-rectangular";

    // The given bytes, copied now.
    explicit SelectionData(QByteArray bytes, bool rectangular = false);

    // The current selection of `edit` as the control copies it: the selected ranges one
    // after another; of a column block the rows in text order, each ending in LF. Read
    // when asked. The selection must not be empty.
    static SelectionData* ofSelection(QsciScintillaBase& edit);

    // The bytes, read from the editor if not copied yet.
    QByteArray bytes() const;
    bool rectangular() const { return rectangular_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    SelectionData(QsciScintillaBase& edit, std::vector<std::pair<long, long>> ranges,
                  bool rectangular, bool rowEnds);
    // The editor is about to change [position, position + length), or to insert `length`
    // bytes at `position`.
    void beforeEdit(long position, long length, bool insertion);
    QByteArray read() const;

    QPointer<QsciScintillaBase> edit_;          // null once the bytes are copied
    QMetaObject::Connection following_;         // to the editor's edits
    std::vector<std::pair<long, long>> ranges_; // [from, to) when the selection was made
    long moved_ = 0;                            // how far edits before them moved the ranges
    long first_ = 0, last_ = 0;                 // the span of the ranges, moved
    bool rectangular_ = false;
    bool rowEnds_ = false; // each range ends in LF
    QByteArray bytes_;
};
