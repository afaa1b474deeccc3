/*
 * Walks the fixed colour table, looks each attribute up by stored name, skips names the
 * highlighter lacks, and sets the background only where one is given.
 */
#include "PhpFormColours.h"

#include "SynHighlighterPHP.h"

void applyFormColours(TSynPHPSyn& highlighter) {
    for (const PhpFormColour& entry : phpFormColours) {
        TSynHighlighterAttributes* attribute = highlighter.AttributeByName(entry.attribute);
        if (attribute == nullptr)
            continue;
        if (entry.background != clNone)
            attribute->SetBackground(entry.background);
        attribute->SetForeground(entry.foreground);
    }
}
