#pragma once
// A shown editor set up as the main window sets it up (PHP highlighter, colours, gutter),
// 900 x 700 pixels, active and holding the keyboard, idle.

#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QTest>

#include "CpuAndIdle.h"

struct ShownEditor {
    ShownEditor() {
        edit.SetHighlighter(&highlighter);
        configureEditor(edit);
        edit.resize(900, 700);
        edit.show();
        (void)QTest::qWaitForWindowExposed(&edit);
        edit.activateWindow();
        edit.setFocus();
        settle();
    }
    ~ShownEditor() { edit.SetHighlighter(nullptr); }
    TSynPHPSyn highlighter;
    TSynEdit edit;
};
