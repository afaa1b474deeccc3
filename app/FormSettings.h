#pragma once
// The main window's settings between runs: which of its properties the settings file
// keeps (`kSessionProperties`), reading them while the window is created and writing them
// once when it closes, or when it is destroyed without having closed.
//
// Reading applies the stored window place and size, editor background and highlighter
// attributes; a file that cannot be read is reported in a message box and the window keeps
// its form's values. A stored size below the window's least usable one is raised to it,
// and a window lying wholly off every screen is moved onto the primary screen.

#include "XMLPropStorage.h"

#include <QRect>

class QWidget;
class TSynEdit;
class TSynPHPSyn;

class TFormSettings {
public:
    static constexpr const char* kSessionProperties =
        "Height;Left;Top;Width;SynPHPSyn1.CommentAttri;SynPHPSyn1.IdentifierAttri;"
        "SynPHPSyn1.InvalidSymbolAttri;SynPHPSyn1.KeyAttri;SynPHPSyn1.NumberAttri;"
        "SynPHPSyn1.StringAttri;SynPHPSyn1.SymbolAttri;SynPHPSyn1.VariableAttri;"
        "editWindow.Color";
    // The least size in which the window's parts stay usable.
    static constexpr QSize kLeastSize{320, 200};

    TFormSettings(QWidget& form, TSynEdit& editWindow, TSynPHPSyn& highlighter);

    settings::TXMLPropStorage& storage() { return storage_; }
    const std::vector<settings::StoredValue>& values() const { return values_; }

    // Reads the file named by the storage and applies it.
    void restore();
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
