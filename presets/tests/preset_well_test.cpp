// The preset pieces' edit field (Enter, Esc and focus loss as callbacks,
// keys posted through the input queue) and the well's drawing rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/font_description.h"
#include "base/font_registry.h"
#include "presets/pm_field.h"
#include "presets/preset_bank.h"
#include "presets/preset_field.h"
#include "ui/core/widget_event.h"
#include "ui/menus/tests/menu_fixture.h"

namespace qv::test {
namespace {

class PmFieldTest : public MenuTest {
protected:
    // Gives the new field the focus at once, because typeText and tap name no target. Only the
    // height depends on the mode: 60 for multi-line, 24 otherwise.
    qva::PmField* field(bool multiline) {
        auto* f = place<qva::PmField>(panel, {10, 10, 200, multiline ? 60 : 24});
        f->setMultiline(multiline);
        QVWidget::setFocusedWidget(f, 2);
        return f;
    }
    // Counts key-downs only, so the release half of a tap adds nothing. The count runs over all
    // the panel has recorded since its events were last cleared.
    int enterReachedPanel() const {
        int n = 0;
        for (const auto& e : panel->events) n += e.type == kEventKeyDown && e.key == key::kEnter;
        return n;
    }
    // Posts one byte per character, cast to uint8_t so that a byte above 0x7F does not turn
    // negative. A multi-byte character would arrive as several separate values, so this suits
    // ASCII text. The queue is drained after each post, so the field has handled the whole text on
    // return.
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, uint8_t(*p), 0, 0);
            core.drainInputQueue();
        }
    }
    void tap(int32_t k, int32_t mods, int32_t character = 0) {
        key(k, true, mods, character);
        key(k, false, mods, character);
    }
    std::string textOf(qva::PmField* f) const { return std::string(f->getText().sv()); }
};

TEST_F(PmFieldTest, EnterCommitsOrStaysInTheField) {
    struct Case {
        const char* name;
        // withCommit false leaves onCommit unset, which is a behaviour of its own: the same Enter
        // then breaks the line in a multi-line field and does nothing in a single-line one.
        bool multiline, withCommit;
        int32_t mods;
        int commits;
        bool lineBreak, reachesParent;
    };
    const Case cases[] = {
        {"single line without callback swallows Enter", false, false, 0, 0, false, false},
        {"single line commits", false, true, 0, 1, false, false},
        {"multi-line commits without a line break", true, true, 0, 1, false, false},
        // The document takes no Ctrl+Enter either, so it bubbles on.
        {"Ctrl+Enter stays with the document", true, true, kModCtrl, 0, false, true},
        {"multi-line without callback breaks the line", true, false, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel outlives the cases, so an Enter that bubbled in an earlier one would otherwise
        // count again here.
        panel->events.clear();
        qva::PmField* f = field(c.multiline);
        int commits = 0;
        if (c.withCommit) f->onCommit = [&] { ++commits; };
        f->setText(jx::ImmutableString("ab"));
        tap(key::kEnter, c.mods);
        EXPECT_EQ(commits, c.commits);
        // Looked for anywhere in the text, so the case does not depend on where setText leaves the
        // caret.
        EXPECT_EQ(textOf(f).find('\n') != std::string::npos, c.lineBreak) << textOf(f);
        if (!c.lineBreak) {
            EXPECT_EQ(textOf(f), "ab");
        }
        EXPECT_EQ(enterReachedPanel() > 0, c.reachesParent);
        // Taken off the panel before the delete, so the panel keeps no pointer to it. The field
        // also has to go before the iteration ends, since its callback refers to the local
        // counter.
        panel->removeChild(f, 0);
        delete f;
    }
}

TEST_F(PmFieldTest, EscapeRunsItsCallbackOrReachesTheParent) {
    qva::PmField* f = field(false);
    // No callback is set yet, so this press has to reach the panel, exactly once.
    tap(key::kEsc, 0);
    int escapes = 0;
    for (const auto& e : panel->events) escapes += e.type == kEventKeyDown && e.key == key::kEsc;
    EXPECT_EQ(escapes, 1);
    panel->events.clear();
    int ran = 0;
    f->onEscape = [&](WidgetEvent& e) {
        EXPECT_EQ(e.key, key::kEsc);
        ++ran;
    };
    tap(key::kEsc, 0);
    EXPECT_EQ(ran, 1);
    // The callback leaves the event as it was, so merely having one must be enough to keep Escape
    // from the panel.
    for (const auto& e : panel->events) EXPECT_FALSE(e.type == kEventKeyDown && e.key == key::kEsc);
}

TEST_F(PmFieldTest, LosingFocusCommitsOnlyWhenAsked) {
    for (const bool asked : {false, true}) {
        qva::PmField* f = field(true);
        int commits = 0;
        f->onCommit = [&] { ++commits; };
        f->commitOnFocusLoss = asked;
        // Typed rather than set, so the focus loss follows a real edit. The text has to survive it
        // whether or not a commit runs.
        typeText("x");
        auto* other = place<qva::PmField>(panel, {10, 100, 100, 24});
        QVWidget::setFocusedWidget(other, 2);
        EXPECT_EQ(commits, asked ? 1 : 0);
        EXPECT_EQ(textOf(f), "x");
        for (QVWidget* w : {static_cast<QVWidget*>(f), static_cast<QVWidget*>(other)}) {
            panel->removeChild(w, 0);
            delete w;
        }
    }
}

// One unit per code point.
float codePoints(std::string_view s) {
    float n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "Ё" count as
    // one unit.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(PresetWellText, LongNamesEndInDotsBeforeTheMarkAndKeepACopysNumber) {
    struct Case {
        const char* name;
        const char* suffix;
        // The width for the whole result, with the dots, a kept number and the suffix included, in
        // the units of the measuring function.
        float room;
        const char* shown;
    };
    // "Warm Pad Deep" in 10 units: the mark takes 2 and the dots 3, which leaves "Warm " and,
    // without its space, "Warm... *". "Warm Pad (12)" in 10 units: the number takes 5 and the dots
    // 3, which leaves "Wa"; in 8 units nothing would be left of the name, so the number is dropped
    // instead. Dots and mark stay even where they exceed the room, as with "Name" in 2 units.
    const Case cases[] = {
        {"Warm Pad", " *", 10, "Warm Pad *"},
        {"Warm Pad", "", 8, "Warm Pad"},
        {"Warm Pad Deep", " *", 10, "Warm... *"},
        {"Ab cdefgh", "", 6, "Ab..."},
        {"Ёлочка зелёная", " *", 10, "Ёлочк... *"},
        {"Name", " *", 2, "... *"},
        {"", " *", 1, "... *"},
        // A copy's number stays, so that it reads apart from its source,
        // and the cut takes the room there is.
        {"05 Trombone (Тромбон) (2)", " *", 26, "05 Trombone (Тром... (2) *"},
        {"05 Trombone (Тромбон)", " *", 20, "05 Trombone (Тр... *"},
        {"Warm Pad (12)", "", 10, "Wa... (12)"},
        {"Warm Pad (12)", "", 8, "Warm..."},
        {"Pad (x)", "", 6, "Pad..."},
        {" (2)", "", 3, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qva::shortenWellText(c.name, c.suffix, c.room, codePoints), c.shown);
    }
}

TEST(PresetWellText, NeverCutsAMultiByteCharacter) {
    // Measured in bytes, so that a cut inside a sequence would be tempting.
    const auto bytes = [](std::string_view s) { return float(s.size()); };
    const std::string name = "Пад Пад";
    // The name is 13 bytes long, so the rooms below 13 force a cut at every possible width, and
    // from 13 on it fits whole and no dots are found.
    for (float room = 0; room < 20; room += 1) {
        const std::string shown = qva::shortenWellText(name, "", room, bytes);
        // Written as i + 3 <= size because size() - 3 would wrap around for a text shorter than
        // the dots.
        for (size_t i = 0; i + 3 <= shown.size(); ++i)
            if (shown.compare(i, 3, "...") == 0) {
                const std::string head = shown.substr(0, i);
                EXPECT_EQ(name.compare(0, head.size(), head), 0) << shown;
                // name[head.size()] is the first byte cut away. Were it a continuation byte, the
                // head would end in the middle of a character.
                EXPECT_TRUE(head.empty() || (static_cast<unsigned char>(name[head.size()]) & 0xC0) != 0x80)
                    << "room " << room << ": " << shown;
                EXPECT_TRUE(head.empty() || head.back() != ' ') << shown;
                // The name holds no dots of its own, so the first ones found mark the cut.
                break;
            }
    }
}

TEST(PresetWellLayout, TheNameSitsAtTheStylesFactors) {
    qva::PresetField well;
    well.wellStyle = &presetFieldStyle();
    well.setRect({0, 0, 440, 38});
    const qva::PresetField::Layout l = well.layout();
    ASSERT_TRUE(l.drawn);
    EXPECT_FLOAT_EQ(l.fontSize, 26.0f); // 38 x 0.6842105, in quarter pixels
    EXPECT_FLOAT_EQ(l.textX, 9.5f);     // 0.25 h
    EXPECT_FLOAT_EQ(l.limit, 430.5f);   // w - 0.25 h
    EXPECT_STREQ(presetFieldStyle().fontFamily, "DejaVu Sans Mono");

    // The minimum width and the minimum height are two limits: a well of
    // 440 x 38 draws at a minimum of 40 x 0 and not at 441 x 0 or 0 x 40.
    PresetFieldStyle small = presetFieldStyle();
    // The well holds a pointer to the style, so the limits written to small in the loop take
    // effect at the next layout() without being handed over again. The style has to outlive that
    // use.
    well.wellStyle = &small;
    struct Case {
        float minWidth, minHeight;
        bool drawn;
    };
    // A well exactly as large as the minimum is still drawn, so both comparisons include equality.
    for (Case c : {Case{40, 0, true}, Case{440, 38, true}, Case{441, 0, false}, Case{0, 40, false}}) {
        small.f11 = c.minWidth;
        small.f12 = c.minHeight;
        EXPECT_EQ(well.layout().drawn, c.drawn) << c.minWidth << " x " << c.minHeight;
    }
    well.wellStyle = nullptr;
    EXPECT_FALSE(well.layout().drawn);
}

TEST(PresetWellLayout, AChevronMovesTheLimit) {
    PresetFieldStyle chevron = presetFieldStyle();
    // Without the flag the limit would be 200 - 0.25 x 20 = 195. The 184.4 expected below
    // therefore shows that the chevron's place was taken off.
    chevron.flag2 = 1;
    qva::PresetField well;
    well.wellStyle = &chevron;
    well.setRect({0, 0, 200, 20});
    // c = 200 - 20 x 0.42; limit = c - 2 x 20 x 0.18
    EXPECT_FLOAT_EQ(well.layout().limit, 200 - 8.4f - 7.2f);
}

// The record's bold flag picks the family's bold face; without it no
// weight is asked for.
TEST(PresetWellLayout, TheBoldFlagAsksForTheBoldFace) {
    PresetFieldStyle style = presetFieldStyle();
    qva::PresetField well;
    well.wellStyle = &style;
    // Both rounds use one well, so a font key kept from the first round would fail the second. The
    // family must stay the same while the weight changes.
    for (const bool bold : {false, true}) {
        style.flag0 = bold ? 1 : 0;
        jx::FontDescription d;
        d.setFromPacked(well.fontKey());
        EXPECT_EQ(d.weightCode(), bold ? uint32_t(jx::FontDescription::codeOfWeight(700)) : 0u) << bold;
        EXPECT_EQ(d.familyId, processFontRegistry().familyIdOf(jx::StringView(style.fontFamily))) << bold;
    }
}

TEST(PresetWellEvents, MenuIdsComeBackAsClicks) {
    qva::PresetBank bank;
    bank.firstItemId = 44560;
    qva::PresetField well;
    WidgetEvent click(kEventClick);
    // One below firstItemId: this id stands for the library entry and runs the bank's onLibrary,
    // while the ids from firstItemId up stand for rows.
    click.refId = 44559;
    EXPECT_FALSE(well.onEvent(click)) << "no owner: nothing is handled";
    well.owner = &bank;
    int library = 0;
    bank.onLibrary = [&] { ++library; };
    EXPECT_TRUE(well.onEvent(click));
    EXPECT_EQ(library, 1);
    // An id in the row range counts as handled even when there is no such row, so the click does
    // not travel on.
    click.refId = 44560 + 3; // no runtime: no rows, consumed
    EXPECT_TRUE(well.onEvent(click));
    // Below both the rows and the library entry, so the well leaves it to others although it has
    // an owner.
    click.refId = 0;
    EXPECT_FALSE(well.onEvent(click));
}

} // namespace
} // namespace qv::test
