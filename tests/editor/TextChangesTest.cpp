// The stored text's changes told from the edit log: applied to the text as it was when
// marked, they give the text as it is, whatever the keys did to held blanks on the way.

#include "editor/TextChanges.h"
#include "EditorFixture.h"

#include <random>

namespace {

std::string applied(std::string text, const std::vector<torvane::TextReplacement>& changes) {
    for (const torvane::TextReplacement& r : changes) {
        EXPECT_LE(r.at + r.removed, text.size());
        if (r.at + r.removed > text.size())
            return "(out of range)";
        text.replace(r.at, r.removed, r.inserted);
    }
    return text;
}

} // namespace

TEST_F(EditorTest, ChangesFromTheLogRebuildTheTextAfterAnyKeys) {
    // Keys that type, hold blanks at a line end, drop them by moving away, delete across
    // lines, and undo and redo.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } keys[] = {
        {0, {}, "x"},
        {0, {}, " "},
        {0, {}, "  "},
        {0, {}, "\t"},
        {Qt::Key_Return, {}, nullptr},
        {Qt::Key_Up, {}, nullptr},
        {Qt::Key_Down, {}, nullptr},
        {Qt::Key_End, {}, nullptr},
        {Qt::Key_Home, {}, nullptr},
        {Qt::Key_Left, {}, nullptr},
        {Qt::Key_Right, {}, nullptr},
        {Qt::Key_Backspace, {}, nullptr},
        {Qt::Key_Delete, {}, nullptr},
        {Qt::Key_Z, Qt::ControlModifier, nullptr},
        {Qt::Key_Y, Qt::ControlModifier, nullptr},
        {Qt::Key_Right, Qt::ShiftModifier, nullptr},
        {Qt::Key_Down, Qt::ShiftModifier, nullptr},
        {Qt::Key_End, Qt::ControlModifier, nullptr},
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        load("<?php\n  echo 'a';  \n|\n\tif ($b) {}\nend");
        std::mt19937 random(seed);
        const Document& document = edit.document();
        auto text = [&] {
            edit.followEdits();
            return document.textBetween(0, edit.bufferLength());
        };
        TextChanges changes;
        std::string marked = text();
        changes.mark(document);
        for (int step = 0; step < 200; ++step) {
            const auto& k = keys[random() % std::size(keys)];
            if (k.text)
                type(k.text);
            else
                key(k.key, k.mods);
            if (random() % 5 != 0)
                continue;
            const std::string now = text();
            auto replacements = changes.since(document);
            ASSERT_TRUE(replacements) << "seed " << seed << ", step " << step;
            ASSERT_EQ(applied(marked, *replacements), now) << "seed " << seed << ", step " << step;
            if (random() % 2) {
                marked = now;
                changes.mark(document);
            }
        }
    }
}

TEST_F(EditorTest, ChangesCannotBeToldAcrossALoad) {
    load("abc|");
    TextChanges changes;
    EXPECT_FALSE(changes.since(edit.document())) << "nothing marked";
    changes.mark(edit.document());
    type("d");
    EXPECT_TRUE(changes.since(edit.document()));
    load("xyz");
    EXPECT_FALSE(changes.since(edit.document())) << "the text was replaced as a whole";
}
