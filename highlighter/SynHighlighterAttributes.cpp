#include "highlighter/SynHighlighterAttributes.h"

#include <utility>

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string caption, std::string storedName)
    : caption_(std::move(caption)), storedName_(std::move(storedName)) {}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes& other) {
    if (values_ == other.values_)
        return;
    values_ = other.values_;
    changed();
}

void TSynHighlighterAttributes::SaveDefaultValues() {
    defaults_ = values_;
}

bool TSynHighlighterAttributes::DiffersFromDefault(TSynAttributeProperty property) const {
    switch (property) {
    case TSynAttributeProperty::Background:
        return values_.background != defaults_.background;
    case TSynAttributeProperty::Foreground:
        return values_.foreground != defaults_.foreground;
    case TSynAttributeProperty::FrameColor:
        return values_.frameColor != defaults_.frameColor;
    case TSynAttributeProperty::FrameStyle:
        return values_.frameStyle != defaults_.frameStyle;
    case TSynAttributeProperty::FrameEdges:
        return values_.frameEdges != defaults_.frameEdges;
    case TSynAttributeProperty::Style:
        return values_.style != defaults_.style;
    case TSynAttributeProperty::StyleMask:
        return values_.styleMask != defaults_.styleMask;
    }
    return false;
}

void TSynHighlighterAttributes::changed() {
    if (onChange_)
        onChange_(*this);
}
