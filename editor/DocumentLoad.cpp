#include "editor/DocumentLoad.h"

namespace {

// How long one slice reads before the event loop has its turn: short enough that the
// window answers at once, long enough that the loop costs nothing beside the read.
constexpr int kSliceMilliseconds = 20;

} // namespace

DocumentLoad::DocumentLoad(const std::string& path) : path_(path), reader_(path) {
    // Not 0: a loop that always has a timer due never waits, and the window system's
    // requests (painting) would not be sent while the file loads.
    slices_.setInterval(1);
    connect(&slices_, &QTimer::timeout, this, &DocumentLoad::slice);
}

DocumentLoad::~DocumentLoad() = default;

bool DocumentLoad::readFor(int budget) {
    if (over_)
        return true;
    QElapsedTimer clock;
    clock.start();
    auto append = [this](const char* data, std::size_t size) { text_.append(data, size); };
    try {
        if (!allocated_) {
            allocated_ = true;
            text_.reserveFor(reader_.size());
        }
        while (budget < 0 || clock.elapsed() < budget)
            if (!reader_.readPiece(append)) {
                over_ = true;
                break;
            }
    } catch (...) {
        failure_ = std::current_exception();
        over_ = true;
    }
    return over_;
}

void DocumentLoad::start() {
    if (!over_)
        slices_.start();
}

void DocumentLoad::cancel() {
    slices_.stop();
}

void DocumentLoad::slice() {
    if (!readFor(kSliceMilliseconds)) {
        emit progressed();
        return;
    }
    slices_.stop();
    emit finished(); // last: a receiver may drop this load
}

void* DocumentLoad::takeDocument() {
    return text_.take();
}
