// One display attribute of a highlighter: colours, frame and font style of a token kind.
#pragma once

#include "highlighter/SynHighlighterTypes.h"

#include <functional>
#include <string>

// The seven properties of an attribute, for asking which differ from the recorded defaults.
enum class AttributeProperty : std::uint8_t {
    Background,
    Foreground,
    FrameColor,
    FrameStyle,
    FrameEdges,
    Style,
    StyleMask,
};

class TSynHighlighterAttributes {
public:
    // Called after any property took a new value (setting the value it already has is no
    // change and reports nothing).
    using ChangeHandler = std::function<void(TSynHighlighterAttributes&)>;

    // A fresh attribute: clNone in all three colours, slsSolid, sfeAround, empty styles.
    // The recorded defaults are these fresh values until SaveDefaultValues is called.
    TSynHighlighterAttributes(std::string caption, std::string storedName);

    TSynHighlighterAttributes(const TSynHighlighterAttributes&) = delete;
    TSynHighlighterAttributes& operator=(const TSynHighlighterAttributes&) = delete;

    // Shown where attributes are listed to a user.
    const std::string& Caption() const { return caption_; }
    // The key under which the highlighter registers the attribute.
    const std::string& StoredName() const { return storedName_; }

    TColor Background() const { return values_.background; }
    TColor Foreground() const { return values_.foreground; }
    TColor FrameColor() const { return values_.frameColor; }
    LineStyle FrameStyle() const { return values_.frameStyle; }
    FrameSides FrameEdges() const { return values_.frameEdges; }
    FontStyles Style() const { return values_.style; }
    FontStyles StyleMask() const { return values_.styleMask; }

    void SetBackground(TColor value) { set(values_.background, value); }
    void SetForeground(TColor value) { set(values_.foreground, value); }
    void SetFrameColor(TColor value) { set(values_.frameColor, value); }
    void SetFrameStyle(LineStyle value) { set(values_.frameStyle, value); }
    void SetFrameEdges(FrameSides value) { set(values_.frameEdges, value); }
    void SetStyle(FontStyles value) { set(values_.style, value); }
    void SetStyleMask(FontStyles value) { set(values_.styleMask, value); }

    // Copies the seven property values of `other` (not its caption, name or defaults);
    // reports one change if anything differed.
    void Assign(const TSynHighlighterAttributes& other);

    // Records the current values as this attribute's defaults.
    void SaveDefaultValues();
    // True when the property's current value differs from its recorded default, that is,
    // when it has to be written out.
    bool DiffersFromDefault(AttributeProperty property) const;

    // One handler at a time; an empty handler disconnects.
    void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

private:
    struct Values {
        TColor background = clNone;
        TColor foreground = clNone;
        TColor frameColor = clNone;
        LineStyle frameStyle = slsSolid;
        FrameSides frameEdges = sfeAround;
        FontStyles style;
        FontStyles styleMask;
        friend bool operator==(const Values&, const Values&) = default;
    };

    template <typename T> void set(T& field, T value) {
        if (field == value)
            return;
        field = value;
        changed();
    }
    void changed();

    std::string caption_;
    std::string storedName_;
    Values values_;
    Values defaults_;
    ChangeHandler onChange_;
};
