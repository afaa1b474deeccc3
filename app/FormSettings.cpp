/*
 * Binds the stored settings to the live window, the editor and the highlighter through one table
 * of getters and setters, built in the constructor and used for both reading and writing. On
 * reading, the four geometry values go no further than stored_; placeWindow() then corrects them
 * together and applies them. On saving, the getters ask the window itself, so stored_ plays no
 * part. The table's closures hold this object's address and references to the editor and
 * highlighter, so all of them must stay in place while the table is in use.
 */
#include "app/FormSettings.h"

#include "app/ModalRun.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>

using settings::StoredComponent;
using settings::StoredValue;
using settings::ValueKind;

namespace {

StoredValue integer(const std::string& key, std::function<std::int32_t()> get,
                    std::function<void(std::int32_t)> set) {
    return {key, ValueKind::Integer, {}, std::move(get), std::move(set)};
}

} // namespace

// The storage's element path is the window's owner chain: the application, which has no
// name and is named by its class, then the window.
FormSettings::FormSettings(QWidget& form, TSynEdit& editWindow, TSynPHPSyn& highlighter)
    : form_(form), storage_({"TApplication", "Form1"}) {
    std::vector<StoredComponent> components;
    components.push_back({"Form1", [this](std::string_view property, const std::string& key) {
                              // The setters fill stored_ and leave the window alone. moveLeft()
                              // and moveTop() shift the rectangle whole, where setLeft() would
                              // drag one edge and change the width, so the four values can come in
                              // any order.
                              std::vector<StoredValue> v;
                              if (property == "Height")
                                  v.push_back(integer(
                                      key, [this] { return form_.height(); },
                                      [this](std::int32_t h) { stored_.setHeight(h); }));
                              else if (property == "Left")
                                  v.push_back(integer(
                                      key, [this] { return form_.x(); },
                                      [this](std::int32_t x) { stored_.moveLeft(x); }));
                              else if (property == "Top")
                                  v.push_back(integer(
                                      key, [this] { return form_.y(); },
                                      [this](std::int32_t y) { stored_.moveTop(y); }));
                              else if (property == "Width")
                                  v.push_back(integer(
                                      key, [this] { return form_.width(); },
                                      [this](std::int32_t w) { stored_.setWidth(w); }));
                              return v;
                          }});
    components.push_back(
        {"editWindow", [&editWindow](std::string_view property, const std::string& key) {
             std::vector<StoredValue> v;
             if (property == "Color")
                 v.push_back(integer(
                     key, [&editWindow] { return editWindow.Color(); },
                     [&editWindow](std::int32_t c) { editWindow.SetColor(c); }));
             return v;
         }});
    components.push_back(
        {"SynPHPSyn1", [&highlighter](std::string_view property, const std::string& key) {
             const std::pair<std::string_view, TSynHighlighterAttributes*> attributes[] = {
                 {"CommentAttri", highlighter.CommentAttri()},
                 {"IdentifierAttri", highlighter.IdentifierAttri()},
                 {"InvalidSymbolAttri", highlighter.InvalidSymbolAttri()},
                 {"KeyAttri", highlighter.KeyAttri()},
                 {"NumberAttri", highlighter.NumberAttri()},
                 {"SpaceAttri", highlighter.SpaceAttri()},
                 {"StringAttri", highlighter.StringAttri()},
                 {"SymbolAttri", highlighter.SymbolAttri()},
                 {"VariableAttri", highlighter.VariableAttri()},
             };
             for (auto [name, attribute] : attributes)
                 if (name == property)
                     return settings::attributeValues(*attribute, key);
             return std::vector<StoredValue>{};
         }});
    values_ = settings::resolveSessionProperties(kSessionProperties, components, "Form1");
}

void FormSettings::restore() {
    // Seeds stored_ with the present geometry, so that a value that is not read stays as the
    // window has it.
    stored_ = form_.geometry();
    // The frame's place: what Left and Top keep.
    stored_.moveTopLeft(form_.pos());
    try {
        storage_.Restore(values_);
    } catch (const torvane::EditorError& e) {
        QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationName(),
                        QString::fromUtf8(e.what()), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("settingsError"));
        torvane::execModal(box);
        // Leaves before placeWindow(), so the window is neither moved nor resized, whatever
        // stored_ holds by then.
        return;
    }
    placeWindow();
}

QString FormSettings::note() const {
    return QFile::decodeName(storage_.NotKept().c_str());
}

namespace {

// The screen a stored place belongs to: the one it overlaps most, else the primary one.
QScreen* screenFor(const QRect& place) {
    QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(place);
        // A screen apart from the place gives an empty rectangle and area 0, which is not chosen;
        // on a tie the earlier screen stays. The product is taken in 64 bits so that it does not
        // overflow int.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// The title bar, its top strip of the frame, lies on some screen with enough of it to
// take hold of.
bool titleBarOnScreen(const QRect& frame) {
    const QRect strip(frame.left(), frame.top(), frame.width(), FormSettings::kTitleBarGrip);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(strip);
        // One screen alone has to hold the strip's full height and 24 pixels of its width. With a
        // screen starting at 0, a frame 336 wide at left -300 shows 36 and passes; at -320 it
        // shows 16 and fails.
        if (common.height() == strip.height() && common.width() >= FormSettings::kTitleBarGrip)
            return true;
    }
    return false;
}

} // namespace

void FormSettings::placeWindow() {
    const QSize least = kLeastSize.expandedTo(form_.minimumSizeHint());
    QRect place(stored_.topLeft(), stored_.size().expandedTo(least));
    if (QScreen* screen = screenFor(place)) {
        const QRect room = screen->availableGeometry();
        // The client area plus the frame the window manager adds fits the screen's room.
        const QSize most = (room.size() - kFrameAllowance).expandedTo(least);
        // Noted before the cut hides it. In a room of 1920 by 1040, most is 1904 by 992: a stored
        // width of 2000 becomes 1904, and the frame, 1920 wide, then fits only at the room's left
        // edge.
        const bool tooBig = place.width() > most.width() || place.height() > most.height();
        place.setSize(place.size().boundedTo(most));
        QRect frame(place.topLeft(), place.size() + kFrameAllowance);
        if (tooBig || !titleBarOnScreen(frame)) {
            // The least move that brings the whole window onto the screen.
            frame.moveLeft(std::clamp(frame.left(), room.left(),
                                      std::max(room.left(), room.right() + 1 - frame.width())));
            // right() and bottom() name the last pixel inside, hence the + 1. A frame larger than
            // the room would put the upper limit below the lower, which std::clamp leaves
            // undefined; std::max prevents that, and the frame then starts at the room's edge.
            frame.moveTop(std::clamp(frame.top(), room.top(),
                                     std::max(room.top(), room.bottom() + 1 - frame.height())));
            place.moveTopLeft(frame.topLeft());
        }
    }
    // resize() takes the client size and move() the frame's corner, the same mix that stored_
    // holds.
    form_.resize(place.size());
    form_.move(place.topLeft());
}

void FormSettings::save() {
    if (saved_)
        return;
    // Set before writing, so a save that throws is not tried again by a later call.
    saved_ = true;
    storage_.Save(values_);
}
