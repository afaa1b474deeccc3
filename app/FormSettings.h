#pragma once
// The main window's settings between runs: which of its properties the settings file
// keeps (`kSessionProperties`), reading them while the window is created and writing them
// once when it closes, or when it is destroyed without having closed.
//
// Reading applies the stored window place and size, editor background and highlighter
// attributes; a file that cannot be read is reported in a message box and the window keeps
// its form's values. The stored geometry is made usable both ways: a size below the
// window's least usable one is raised to it, one larger than its screen's free area is cut
// to that area, and a window that was cut or whose title bar lies on no screen is moved,
// by the least distance, wholly onto its screen (the one it overlaps most, else the
// primary one).

#include "settings/XMLPropStorage.h"

#include <QRect>
#include <QString>

class QWidget;
class TSynEdit;
class TSynPHPSyn;

class FormSettings {
public:
    static constexpr const char* kSessionProperties =
        "Height;Left;Top;Width;SynPHPSyn1.CommentAttri;SynPHPSyn1.IdentifierAttri;"
        "SynPHPSyn1.InvalidSymbolAttri;SynPHPSyn1.KeyAttri;SynPHPSyn1.NumberAttri;"
        "SynPHPSyn1.StringAttri;SynPHPSyn1.SymbolAttri;SynPHPSyn1.VariableAttri;"
        "editWindow.Color";
    // The least size in which the window's parts stay usable.
    static constexpr QSize kLeastSize{320, 200};
    // Room left on the screen for the window manager's frame around the client area.
    static constexpr QSize kFrameAllowance{16, 48};
    // How much of the title bar must be on a screen: its height, and as much width.
    static constexpr int kTitleBarGrip = 24;

    FormSettings(QWidget& form, TSynEdit& editWindow, TSynPHPSyn& highlighter);

    settings::TXMLPropStorage& storage() { return storage_; }
    const std::vector<settings::StoredValue>& values() const { return values_; }

    // Reads the file named by the storage and applies it.
    void restore();
    // For the status bar, once, after restore(): why the settings are not kept this run
    // (their place is shared with other users); empty when they are.
    QString note() const;
    // Writes the file, the first time only. Raises what the storage raises.
    void save();
    bool saved() const { return saved_; }

private:
    void placeWindow();

    QWidget& form_;
    settings::TXMLPropStorage storage_;
    std::vector<settings::StoredValue> values_;
    QRect stored_; // the window geometry values as read
    bool saved_ = false;
};
