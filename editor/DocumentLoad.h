#pragma once
// A file read into a buffer of its own beside the event loop, while the editor goes on
// showing, untouched, the document it has: the window repaints and its menus answer
// between slices of the read. The text goes once, as it is read, into a DetachedText;
// Document::load(DocumentLoad&) then hands that buffer to the editor whole, without a
// copy. Cancelling the load, or dropping it, throws away what was read.
//
// The file is opened and checked when the load is made (EFOpenError); the read's other
// failures end it and are raised by Document::load.

#include "editor/DetachedText.h"
#include "files/LineReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <string>

class DocumentLoad : public QObject {
    Q_OBJECT
public:
    explicit DocumentLoad(const std::string& path);
    ~DocumentLoad() override;

    const std::string& path() const { return path_; }
    // The file's size as found when it was opened (0 for /proc files), and how much of it
    // was read so far.
    std::uint64_t fileSize() const { return reader_.size(); }
    std::uint64_t bytesRead() const { return reader_.bytesRead(); }

    // Reads for about `budget` milliseconds (a negative budget: to the end); true once the
    // read is over, whole or failed.
    bool readFor(int budget);
    // Goes on reading beside the event loop, a slice at a time, until the read is over;
    // then `finished`, once.
    void start();
    // Stops reading: no more slices, no `finished`.
    void cancel();
    bool over() const { return over_; }

    // What the read raised, if it failed.
    std::exception_ptr failure() const { return failure_; }
    const torvane::LineReadResult& result() const { return reader_.result(); }
    // The buffer read, as a control's document holding one reference for the caller;
    // nothing is left here. Only once the read is over.
    void* takeDocument();

signals:
    // After each slice read beside the event loop.
    void progressed();
    // The read is over (see `failure`).
    void finished();

private:
    void slice();

    std::string path_;
    torvane::LineReader reader_;
    DetachedText text_;
    QTimer slices_;
    bool allocated_ = false;
    bool over_ = false;
    std::exception_ptr failure_;
};
