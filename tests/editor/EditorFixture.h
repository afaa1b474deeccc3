#pragma once
// A configured, shown editor and a small notation for its state: the text with "|" at
// the caret and "^" at the anchor of a selection; a leading "#" marks a column block,
// "~" a column of virtual space before the caret.

#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <string>

class EditorTest : public ::testing::Test {
protected:
    using Base = QsciScintillaBase;

    void SetUp() override {
        configureEditor(edit);
        edit.resize(500, 300);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }

    // Loads `text` as a file and places caret and anchor where its marks say.
    void load(std::string text) {
        long caret = -1;
        long anchor = -1;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '|' || text[i] == '^') {
                (text[i] == '|' ? caret : anchor) = static_cast<long>(i);
                text.erase(i, 1);
            } else {
                ++i;
            }
        }
        std::string path = dir.filePath("doc").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        edit.Lines().LoadFromFile(path);
        if (caret < 0)
            caret = 0;
        edit.SendScintilla(Base::SCI_SETSEL,
                           static_cast<unsigned long>(anchor < 0 ? caret : anchor), caret);
        edit.SendScintilla(Base::SCI_CHOOSECARETX); // up and down keep this column
    }

    // The buffer as it is (held blanks included) with the marks of `load`.
    std::string state() {
        bool rectangular = edit.SendScintilla(Base::SCI_SELECTIONISRECTANGLE) != 0;
        long caret = edit.SendScintilla(rectangular ? Base::SCI_GETRECTANGULARSELECTIONCARET
                                                    : Base::SCI_GETCURRENTPOS);
        long anchor = edit.SendScintilla(rectangular ? Base::SCI_GETRECTANGULARSELECTIONANCHOR
                                                     : Base::SCI_GETANCHOR);
        long virtualSpace =
            edit.SendScintilla(rectangular ? Base::SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE
                                           : Base::SCI_GETSELECTIONNCARETVIRTUALSPACE,
                               0UL);
        std::string text = edit.byteRange(0, edit.bufferLength());
        std::string out;
        for (long i = 0; i <= static_cast<long>(text.size()); ++i) {
            if (i == anchor && anchor != caret)
                out += '^';
            if (i == caret)
                out += std::string(static_cast<std::size_t>(virtualSpace), '~') + '|';
            if (i < static_cast<long>(text.size()))
                out += text[static_cast<std::size_t>(i)];
        }
        return (rectangular ? "#" : "") + out;
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&edit, Qt::Key(k), mods);
    }
    void type(const char* text) { QTest::keyClicks(&edit, QString::fromUtf8(text)); }

    QTemporaryDir dir;
    TSynEdit edit;
};
