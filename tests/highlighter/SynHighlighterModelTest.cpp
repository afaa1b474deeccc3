// The highlighter model: attributes, their defaults and change reports, the registry, and what
// the editor relies on from each operation of TSynPHPSyn.
#include "highlighter/SynHighlighterPHP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SynHighlighterAttributes, FreshValuesDefaultsAndChangeReports) {
    TSynHighlighterAttributes a("Caption", "Name");
    EXPECT_EQ(a.Caption(), "Caption");
    EXPECT_EQ(a.StoredName(), "Name");
    EXPECT_EQ(a.Background(), clNone);
    EXPECT_EQ(a.Foreground(), 0x1FFFFFFF);
    EXPECT_EQ(a.FrameColor(), clNone);
    EXPECT_EQ(a.FrameStyle(), slsSolid);
    EXPECT_EQ(a.FrameEdges(), sfeAround);
    EXPECT_TRUE(a.Style().empty());
    EXPECT_TRUE(a.StyleMask().empty());

    int reports = 0;
    a.SetOnChange([&](TSynHighlighterAttributes& changed) {
        EXPECT_EQ(&changed, &a);
        ++reports;
    });
    // The setters compare with the current value first, so storing the same value again does not
    // call the handler.
    a.SetBackground(clNone); // same value: no change
    a.SetStyle({});
    EXPECT_EQ(reports, 0);

    a.SetBackground(clYellow);
    a.SetForeground(clRed);
    a.SetFrameColor(clBlue);
    a.SetFrameStyle(slsWaved);
    a.SetFrameEdges(sfeLeft);
    a.SetStyle({fsBold, fsUnderline});
    a.SetStyleMask({fsStrikeOut});
    // Seven setters with seven new values: a lost report and a doubled one would both show in the
    // count.
    EXPECT_EQ(reports, 7);

    const AttributeProperty all[] = {AttributeProperty::Background, AttributeProperty::Foreground,
                                     AttributeProperty::FrameColor, AttributeProperty::FrameStyle,
                                     AttributeProperty::FrameEdges, AttributeProperty::Style,
                                     AttributeProperty::StyleMask};
    for (auto p : all)
        EXPECT_TRUE(a.DiffersFromDefault(p)) << static_cast<int>(p);
    // Makes the current values the defaults, so the differences vanish although the values stay. A
    // later change then marks its own property alone, as the green foreground shows.
    a.SaveDefaultValues();
    for (auto p : all)
        EXPECT_FALSE(a.DiffersFromDefault(p)) << static_cast<int>(p);
    a.SetForeground(clGreen);
    EXPECT_TRUE(a.DiffersFromDefault(AttributeProperty::Foreground));
    EXPECT_FALSE(a.DiffersFromDefault(AttributeProperty::Background));

    TSynHighlighterAttributes copy("Other", "Other");
    // Colours and styles are taken over, but the stored name is not: `copy` stays "Other".
    copy.Assign(a);
    EXPECT_EQ(copy.Foreground(), clGreen);
    EXPECT_EQ(copy.Style(), (FontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(copy.StoredName(), "Other");
}

TEST(TSynPHPSyn, ConstructionAttributesAndSettings) {
    TSynPHPSyn hl;
    struct Expected {
        TSynHighlighterAttributes* attribute;
        const char* name;
        FontStyles style;
    };
    // In the order of Attribute(i), so the position in this table is also the index being tested.
    const std::vector<Expected> expected = {
        {hl.CommentAttri(), "Comment", {fsItalic}},
        {hl.IdentifierAttri(), "Identifier", {}},
        {hl.InvalidSymbolAttri(), "Invalid symbol", {}},
        {hl.KeyAttri(), "Reserved word", {fsBold}},
        {hl.NumberAttri(), "Number", {}},
        {hl.SpaceAttri(), "Space", {}},
        {hl.StringAttri(), "String", {}},
        {hl.SymbolAttri(), "Symbol", {}},
        {hl.VariableAttri(), "Variable", {}},
    };
    // Fatal on a wrong count, because the loop below pairs the two lists by index.
    ASSERT_EQ(hl.AttrCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(hl.Attribute(i), e.attribute);
        EXPECT_EQ(hl.AttributeByName(e.name), e.attribute);
        EXPECT_EQ(e.attribute->Caption(), e.name);
        EXPECT_EQ(e.attribute->StoredName(), e.name);
        EXPECT_EQ(e.attribute->Style(), e.style);
        EXPECT_EQ(e.attribute->Foreground(), clNone);
        // The constructor's styles are the recorded defaults.
        EXPECT_FALSE(e.attribute->DiffersFromDefault(AttributeProperty::Style));
    }
    // One past the last of the nine attributes: an index out of range gives null instead of
    // failing.
    EXPECT_EQ(hl.Attribute(9), nullptr);
    // The lookup by name is case-sensitive; "Comment" is found above.
    EXPECT_EQ(hl.AttributeByName("comment"), nullptr);

    EXPECT_EQ(hl.DefaultFilter(),
              "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
    EXPECT_FALSE(hl.Enabled());
    EXPECT_EQ(hl.LanguageName(), "PHP");
    EXPECT_EQ(hl.LineState(), 0);

    const std::string sample = hl.SampleSource();
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // starts-with test.
    EXPECT_EQ(sample.rfind("// Syntax highlighting\r\nfunction printNumber()\r\n", 0), 0u);
    // The sample has no line break after its closing brace, so the 12 breaks counted below make 13
    // lines.
    EXPECT_EQ(sample.substr(sample.size() - 3), "\r\n}");
    std::size_t breaks = 0;
    for (std::size_t p = sample.find("\r\n"); p != std::string::npos;
         p = sample.find("\r\n", p + 2))
        ++breaks;
    EXPECT_EQ(breaks, 12u);
}

TEST(TSynPHPSyn, DefaultAndTokenAttributes) {
    TSynPHPSyn hl;
    // These indices are a numbering of their own, not that of Attribute(i): 3 is the string
    // attribute here but the keyword attribute there. The gaps at 7 and 8 and the values outside
    // the range give null.
    const std::vector<std::pair<std::int32_t, TSynHighlighterAttributes*>> defaults = {
        {-1, nullptr},         {0, hl.CommentAttri()},  {1, hl.IdentifierAttri()},
        {2, hl.KeyAttri()},    {3, hl.StringAttri()},   {4, hl.SpaceAttri()},
        {5, hl.SymbolAttri()}, {6, hl.NumberAttri()},   {7, nullptr},
        {8, nullptr},          {9, hl.VariableAttri()}, {10, nullptr}};
    for (auto [index, attribute] : defaults)
        EXPECT_EQ(hl.DefaultAttribute(index), attribute) << index;

    // One token of each kind, in kind order, and the attribute the editor paints it with.
    struct KindCase {
        const char* text;
        PhpTokenKind kind;
        TSynHighlighterAttributes* attribute;
    };
    // A lone backslash has a kind of its own but shares the identifier attribute, so kinds and
    // attributes do not pair off one to one.
    const std::vector<KindCase> cases = {
        {"// c", PhpTokenKind::Comment, hl.CommentAttri()},
        {"name", PhpTokenKind::Identifier, hl.IdentifierAttri()},
        {"@", PhpTokenKind::InvalidSymbol, hl.InvalidSymbolAttri()},
        {"while", PhpTokenKind::Key, hl.KeyAttri()},
        {"12", PhpTokenKind::Number, hl.NumberAttri()},
        {"  ", PhpTokenKind::Space, hl.SpaceAttri()},
        {"'s'", PhpTokenKind::String, hl.StringAttri()},
        {"+=", PhpTokenKind::Symbol, hl.SymbolAttri()},
        {"\\", PhpTokenKind::Unclassified, hl.IdentifierAttri()},
        {"$v", PhpTokenKind::Variable, hl.VariableAttri()},
    };
    for (const KindCase& c : cases) {
        const std::string text = c.text;
        // The line state outlives a line, so it is reset to keep one case from deciding how the
        // next is read.
        hl.ResetLineState();
        hl.StartLine(text.c_str(), static_cast<std::int32_t>(text.size()), 3);
        EXPECT_EQ(hl.TokenKind(), static_cast<std::int32_t>(c.kind)) << c.text;
        EXPECT_EQ(hl.TokenAttribute(), c.attribute) << c.text;
        EXPECT_EQ(hl.TokenText(), text);
        // One step must reach the line's end, which proves that the whole text was a single token.
        // There the attribute is null, not that of the last token.
        hl.NextToken();
        EXPECT_TRUE(hl.AtLineEnd()) << c.text;
        EXPECT_EQ(hl.TokenAttribute(), nullptr) << c.text;
    }
}

TEST(TSynPHPSyn, TokensPointIntoTheLineAndStopAtItsEnd) {
    TSynPHPSyn hl;
    const std::string line = "a";
    hl.ResetLineState();
    hl.StartLine(line.c_str(), 1, 0);
    const char* text = nullptr;
    // Starts at a value no token can have, so that a TokenSpan that leaves it alone is noticed.
    std::int32_t length = -1;
    hl.TokenSpan(text, length);
    // For two char pointers EXPECT_EQ compares addresses, so this shows that the span points into
    // the caller's line and not into a copy.
    EXPECT_EQ(text, line.c_str());
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(hl.AtLineEnd());
    // NextToken may be called again at the end: it stays on the same empty Null token, whose span
    // points at the line's zero byte.
    for (int i = 0; i < 5; ++i) {
        hl.NextToken();
        EXPECT_TRUE(hl.AtLineEnd());
        EXPECT_EQ(hl.TokenKind(), static_cast<std::int32_t>(PhpTokenKind::Null));
        EXPECT_EQ(hl.TokenStart(), 1);
        hl.TokenSpan(text, length);
        EXPECT_EQ(text, line.c_str() + 1);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(hl.TokenText(), "");
    }

    // An empty line (also given as a null text) is at its end right after StartLine.
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        hl.StartLine(empty, 0, 1);
        EXPECT_TRUE(hl.AtLineEnd());
        EXPECT_EQ(hl.TokenStart(), 0);
        EXPECT_EQ(hl.TokenText(), "");
    }
}

TEST(TSynCustomHighlighter, AttributeChangesReachHookedEditors) {
    TSynPHPSyn hl;
    std::vector<std::string> seenA, seenB;
    auto a =
        hl.HookAttrChanged([&](TSynHighlighterAttributes& x) { seenA.push_back(x.StoredName()); });
    auto b =
        hl.HookAttrChanged([&](TSynHighlighterAttributes& x) { seenB.push_back(x.StoredName()); });
    hl.KeyAttri()->SetForeground(0x123456);
    hl.KeyAttri()->SetForeground(0x123456); // unchanged: no report
    hl.UnhookAttrChanged(a);
    // Hook `a` is gone by now, so this change reaches `b` alone.
    hl.CommentAttri()->SetStyle({fsBold});
    EXPECT_EQ(seenA, (std::vector<std::string>{"Reserved word"}));
    EXPECT_EQ(seenB, (std::vector<std::string>{"Reserved word", "Comment"}));

    // A handler may unhook itself and a later one while being notified; the later one is then
    // not called.
    hl.UnhookAttrChanged(b);
    int calls = 0, lateCalls = 0;
    // Captured by reference, because each id exists only once HookAttrChanged has returned, after
    // the handler that uses it was made.
    TSynCustomHighlighter::HookId self = 0, late = 0;
    self = hl.HookAttrChanged([&](TSynHighlighterAttributes&) {
        ++calls;
        hl.UnhookAttrChanged(self);
        hl.UnhookAttrChanged(late);
    });
    late = hl.HookAttrChanged([&](TSynHighlighterAttributes&) { ++lateCalls; });
    hl.NumberAttri()->SetBackground(clWhite);
    // Both hooks were removed during the first change, so this one must leave the counts at 1 and
    // 0.
    hl.NumberAttri()->SetBackground(clGray);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lateCalls, 0);
}

TEST(TSynPHPSyn, AssignCopiesAttributesButNotEnabled) {
    TSynPHPSyn hl;
    hl.SymbolAttri()->SetForeground(16448250);
    hl.InvalidSymbolAttri()->SetBackground(clYellow);

    TSynPHPSyn other;
    // Enabled beforehand, so that the check after Assign sees a change: `other` ends up disabled,
    // as `hl` is.
    other.SetEnabled(true);
    other.Assign(hl);
    EXPECT_FALSE(other.Enabled());
    EXPECT_EQ(other.SymbolAttri()->Foreground(), 16448250);
    EXPECT_EQ(other.InvalidSymbolAttri()->Background(), clYellow);
}

} // namespace
