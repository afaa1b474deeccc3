/*
 * Copies and compares an attribute's property values and reports changes. Current values and
 * recorded defaults are two blocks of the same type, so one can be copied to the other whole. New
 * values are stored before the handler is called, so it reads the new state.
 */
#include "highlighter/SynHighlighterAttributes.h"

#include <utility>

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string caption, std::string storedName)
    : caption_(std::move(caption)), storedName_(std::move(storedName)) {}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes& other) {
    if (values_ == other.values_)
        return;
    // Replacing the whole block at once means the handler cannot see a half-copied attribute.
    values_ = other.values_;
    changed();
}

// Only the baseline for DiffersFromDefault moves; the visible values stay, so nothing is reported.
void TSynHighlighterAttributes::SaveDefaultValues() {
    defaults_ = values_;
}

bool TSynHighlighterAttributes::DiffersFromDefault(AttributeProperty property) const {
    switch (property) {
    case AttributeProperty::Background:
        return values_.background != defaults_.background;
    case AttributeProperty::Foreground:
        return values_.foreground != defaults_.foreground;
    case AttributeProperty::FrameColor:
        return values_.frameColor != defaults_.frameColor;
    case AttributeProperty::FrameStyle:
        return values_.frameStyle != defaults_.frameStyle;
    case AttributeProperty::FrameEdges:
        return values_.frameEdges != defaults_.frameEdges;
    case AttributeProperty::Style:
        return values_.style != defaults_.style;
    case AttributeProperty::StyleMask:
        return values_.styleMask != defaults_.styleMask;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void TSynHighlighterAttributes::changed() {
    if (onChange_)
        onChange_(*this);
}
