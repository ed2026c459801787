// The Events page: one line per event of the application's widgets while
// the page is shown, in the page's own log; pointer presses, releases and
// moves, the debug tools' widgets and widgets outside any viewport left out;
// Pause and Clear.
#include "devtools/pages/events_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/pages/tests/pages_fixture.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"
#include "ui/widgets/check_box.h"

namespace qv::test {
namespace {

class EventsPageTest : public DebugPagesTest {
protected:
    // Gives null when the tab can't be opened, which each test asserts on. The caller must store
    // the result in events, since log() reads that member.
    PageEventViewer* open() {
        if (!openOn("Events")) return nullptr;
        return page<PageEventViewer>();
    }
    std::vector<std::string> log() { return shown(events ? events->log : nullptr); }
    // Offers an event to a widget as the framework delivers it.
    static void send(QVWidget* target, uint32_t type, uint32_t refId = 0) {
        WidgetEvent e(type);
        e.refId = refId;
        QVWidget::invokeEvent(target, e);
    }
    // Placed in the application's panel and not in the debug window, so its events qualify for the
    // log. A null id leaves the button without one, which the page writes as an empty id.
    QVButton* button(const char* id) {
        auto* b = place<QVButton>(panel, {20, 20, 100, 30});
        if (id) b->setId(QVID(id));
        b->setText(jx::ImmutableString("Probe"));
        return b;
    }
    PageEventViewer* events = nullptr;
};

TEST_F(EventsPageTest, AClickLogsOneLineWithTheClassAndNotItsPressAndRelease) {
    EXPECT_EQ(titleOf(eventsPageLayoutText()), "Events");
    events = open();
    ASSERT_NE(events, nullptr);
    EXPECT_STREQ(events->getClassName(), "PageEventViewer");
    EXPECT_GT(events->log->getRect().width, 300) << "the log fills the page";
    EXPECT_GT(events->log->getRect().height, 300);
    QVButton* probe = button("probe");
    frames();
    // Taken after the frames have run, so lines caused by setting up are not counted with the
    // click.
    const size_t before = log().size();
    // The centre of the button: 20 + 100 / 2 is 70 and 20 + 30 / 2 is 35.
    click(70, 35);
    const std::vector<std::string> lines = log();
    std::vector<std::string> clicks;
    // Other kinds of line may come with a click, so the loop counts those with "Click" and rejects
    // just the mouse ones.
    for (size_t i = before; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find("Mouse"), std::string::npos) << lines[i];
        if (lines[i].find("Click") != std::string::npos) clicks.push_back(lines[i]);
    }
    ASSERT_EQ(clicks.size(), 1u);
    // The text is compared from the first colon on, since the number before it depends on how many
    // events came earlier.
    EXPECT_EQ(clicks[0].substr(clicks[0].find(':')), ": Click (QVButton) id: (unavailable)");
    (void)probe;
}

TEST_F(EventsPageTest, LinePiecesForIdsReferencesValuesAndUnknownTypes) {
    events = open();
    ASSERT_NE(events, nullptr);
    QVButton* plainButton = button(nullptr);
    auto* field = place<QVEditField>(panel, {20, 80, 200, 24});
    field->setId(QVID("name"));
    // Thirty characters, more than a line shows: the first 24, a to x, are kept and followed by
    // three dots. The other field's "short" appears whole.
    field->setText(jx::ImmutableString("abcdefghijklmnopqrstuvwxyz0123"));
    auto* shortField = place<QVEditField>(panel, {20, 120, 200, 24});
    shortField->setText(jx::ImmutableString("short"));
    frames();
    const uint32_t first = events->counter;
    send(plainButton, kEventClick);
    send(plainButton, kEventClick, 7);
    send(field, kEventChanged);
    send(shortField, kEventChanged);
    // Key events are logged too, but under a placeholder name, and each still uses up a number.
    send(plainButton, kEventKeyPressed);
    send(plainButton, kEventKeyChar);
    const std::string n = std::to_string(first);
    const std::vector<std::string> expected = {
        std::to_string(first) + ": Click (QVButton) id: ",
        std::to_string(first + 1) + ": Click (QVButton) id: , refId: (unavailable)",
        std::to_string(first + 2) +
            ": Changed (QVEditField) id: (unavailable), value: 0.00 ('abcdefghijklmnopqrstuvwx...')",
        std::to_string(first + 3) + ": Changed (QVEditField) id: , value: 0.00 ('short')",
        std::to_string(first + 4) + ": [UNKNOWN] (QVButton) id: ",
        std::to_string(first + 5) + ": [UNKNOWN] (QVButton) id: ",
    };
    std::vector<std::string> lines = log();
    // Guards the erase below: with fewer lines than expected, end() minus the count would lie
    // before begin().
    ASSERT_GE(lines.size(), expected.size());
    lines.erase(lines.begin(), lines.end() - expected.size());
    EXPECT_EQ(lines, expected);
}

TEST_F(EventsPageTest, PauseHoldsTheLogAndClearEmptiesItKeepingTheNumbers) {
    events = open();
    ASSERT_NE(events, nullptr);
    QVButton* probe = button("probe");
    frames();
    send(probe, kEventClick);
    // Read before Pause is clicked, so it shows later whether the click or the paused events used
    // up a number.
    const uint32_t afterOne = events->counter;
    auto* pause = events->getWidget(QVID("pause"));
    ASSERT_NE(pause, nullptr);
    clickOn(pause);
    EXPECT_TRUE(events->paused);
    const size_t held = log().size();
    send(probe, kEventClick);
    send(probe, kEventClick);
    EXPECT_EQ(log().size(), held) << "paused: nothing logged";
    EXPECT_EQ(events->counter, afterOne) << "the page's own controls add no line";
    clickOn(pause);
    EXPECT_FALSE(events->paused);
    send(probe, kEventClick);
    // The first line after resuming takes the very number saved before the pause: the two events
    // sent while paused were dropped, not counted or queued.
    EXPECT_EQ(log().back(), std::to_string(afterOne) + ": Click (QVButton) id: (unavailable)");

    // Clear empties the text but leaves the counter, so the next line is afterOne + 1 and not the
    // first number again.
    clickOn(events->getWidget(QVID("clear")));
    EXPECT_TRUE(log().empty());
    send(probe, kEventClick);
    EXPECT_EQ(log(), std::vector<std::string>{std::to_string(afterOne + 1) +
                                              ": Click (QVButton) id: (unavailable)"});
}

TEST_F(EventsPageTest, DebugWidgetsOrphansAndUnshownWidgetsAreNeverLogged) {
    events = open();
    ASSERT_NE(events, nullptr);
    frames();
    const uint32_t start = events->counter;
    // A tab button belongs to the debug window, as does the log in the next send; neither may add
    // a line.
    send(window->tabs.getTabButton(0), kEventClick);
    send(events->log, kEventClick);
    QVWidget orphan;
    send(&orphan, kEventClick);
    // Having a parent is not enough: this pair hangs together but is attached to no viewport.
    QVWidget detachedParent;
    auto* detachedChild = new QVWidget();
    detachedParent.insertChild(detachedChild, 0, nullptr, 0);
    send(detachedChild, kEventClick);
    // One check for all four sends, since a logged event would have raised the counter.
    EXPECT_EQ(events->counter, start);
    EXPECT_FALSE(PageEventViewer::acceptsWidget(events, nullptr));
    EXPECT_FALSE(PageEventViewer::acceptsWidget(events, events));
    // The accepted case, without which a filter that refused everything would pass.
    EXPECT_TRUE(PageEventViewer::acceptsWidget(events, panel));
}

TEST_F(EventsPageTest, HiddenThePageListensToNothing) {
    events = open();
    ASSERT_NE(events, nullptr);
    QVButton* probe = button("probe");
    frames();
    EXPECT_TRUE(events->eventSlot.isConnected());
    show("Log");
    EXPECT_FALSE(events->eventSlot.isConnected());
    const uint32_t before = events->counter;
    send(probe, kEventClick);
    EXPECT_EQ(events->counter, before);
    show("Events");
    EXPECT_TRUE(events->eventSlot.isConnected());
    send(probe, kEventClick);
    // Exactly one more: the event sent while hidden isn't made up for, and showing the page again
    // has not connected it twice.
    EXPECT_EQ(events->counter, before + 1);
    events->setOpacity(0);
    // Called by hand after the opacity change, so the result doesn't wait for a frame to notice
    // it.
    events->onVisibilityChanged();
    EXPECT_FALSE(events->eventSlot.isConnected()) << "transparent counts as hidden";
}

} // namespace
} // namespace qv::test
