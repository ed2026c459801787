// The log widget in a viewport: rows at the bottom that stay there, zoom
// with Ctrl and the wheel, word wrap, colorize, the shared context menu,
// the pointer's cursor and the resource text keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/node_tree.h"
#include "base/string_table.h"
#include "log_view_fixture.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"

namespace qv::test {
namespace {

// Adds wheel input that goes in through the core, at a point in the main viewport, instead of
// calling the log directly, so a test also covers the way the event reaches the widget.
class LogWidget : public LogViewTest {
protected:
    // Posting only queues the turn. Draining the queue here means that its effect on zoom or
    // scroll state can be checked as soon as the helper returns, while anything that depends on
    // fonts or row positions still needs frames().
    void wheel(int32_t x, int32_t y, float dy, int32_t mods) {
        core.postWheel(main, x, y, 0, dy, mods);
        core.drainInputQueue();
    }
};

TEST_F(LogWidget, NewestRowSitsAtTheBottomAndStaysThereAsEntriesArrive) {
    LOG_VIEW_NEEDS_FONTS();
    // The records are in the sink before the log exists, so the first check covers attaching to a
    // full sink and the second one covers records that arrive while the view is open.
    writeInfo(300);
    makeLog(400, 300);
    frames();
    ASSERT_NE(rowWidget(299), nullptr) << "a new view opens on the newest row";
    const int32_t viewport = log->rowContainer.viewportHeight();
    // The row's top plus its height is its bottom edge, which has to meet the viewport's lower
    // edge; one unit of slack allows for rounding.
    EXPECT_NEAR(topOf(299) + rowWidget(299)->rect.height, viewport, 1);
    writeInfo(200, "more ");
    frames();
    const int32_t last = log->rowSource().rowCount() - 1;
    ASSERT_NE(rowWidget(last), nullptr) << "the newest row is realised";
    EXPECT_NEAR(topOf(last) + rowWidget(last)->rect.height, viewport, 1) << "stick to bottom";
    EXPECT_EQ(rowText(last), "more 199");
}

TEST_F(LogWidget, CtrlWheelZoomsInPowersOfTwoWithinLimits) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    const float base = log->effectiveFontSize();
    ASSERT_GT(base, 0.0f);
    // The factor is 2^(-dy/24): a turn of -120 gives 2^5 = 32, and 1 times 32 is cut to the upper
    // limit of 8. The next turn starts from that cut value, so 8 / 32 gives 0.25.
    wheel(50, 50, -120, kModCtrl);
    EXPECT_FLOAT_EQ(log->zoom(), 8.0f) << "2^5 stops at 8";
    wheel(50, 50, 120, kModCtrl);
    EXPECT_FLOAT_EQ(log->zoom(), 0.25f) << "times 2^-5";
    // 0.25 / 32 would be about 0.008, so the lower limit applies. From 0.125 a turn of -24 then
    // doubles the zoom to 0.25, which shows that no overshoot is remembered.
    wheel(50, 50, 120, kModCtrl);
    EXPECT_FLOAT_EQ(log->zoom(), 0.125f) << "stops at 0.125";
    wheel(50, 50, -24, kModCtrl);
    EXPECT_FLOAT_EQ(log->zoom(), 0.25f);
    frames();
    // The zoomed size has a floor of 1, so a small base font does not shrink below that even
    // though zoom() itself stays at 0.25.
    EXPECT_FLOAT_EQ(log->effectiveFontSize(), std::max(1.0f, base * 0.25f)) << "the fonts resolve again";
    ASSERT_NE(rowArea(2), nullptr);
    // Sizes are stored in quarters, so a row's size can differ from the exact product by up to one
    // step, hence the tolerance of 0.25.
    EXPECT_NEAR(rowArea(2)->resolvedFont.sizeQuarters() / 4.0f, std::max(1.0f, base * 0.25f), 0.25f)
        << "rows inherit the zoomed size";
    // Switching wheel zoom off keeps the zoom already reached; it is not put back to 1.
    log->setWheelZoom(false);
    wheel(50, 50, -120, kModCtrl);
    EXPECT_FLOAT_EQ(log->zoom(), 0.25f) << "off: Ctrl+wheel goes to the list view";
}

TEST_F(LogWidget, TheShownFontBecomesTheWidgetsOwnAtDesignSize) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    struct Case {
        float scale;
        float wheel; // a Ctrl+wheel turn, so the shown font changes
    };
    // The zoom runs through 0.125, 4 and 8 (4 times 32, cut to the limit), so the shown font is a
    // new one in each pass. The last pass repeats scale 2 to catch a scale that is applied twice.
    for (const Case c : {Case{1.0f, 120}, Case{2.0f, -120}, Case{2.0f, -120}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", wheel " << c.wheel);
        log->setScale(c.scale, true);
        wheel(50, 50, c.wheel, kModCtrl);
        frames();
        const jx::FontDescription shown = log->resolvedFont;
        ASSERT_GT(shown.sizeQuarters(), 0u);
        const jx::FontDescription own = log->fontDescription;
        // The own size is the shown size with the scale divided out: 96 quarters shown at scale 2
        // must be stored as 48.
        EXPECT_EQ(own.sizeQuarters(), uint32_t(std::lround(shown.sizeQuarters() / c.scale)));
        // With the sizes made equal, the comparison can only fail on the other parts of the
        // description.
        jx::FontDescription sameSize = own;
        sameSize.setSizeQuarters(shown.sizeQuarters());
        EXPECT_TRUE(sameSize == shown) << "family, weight and style as shown";
        // If the stored size were taken as a new base and zoomed again, further layouts would make
        // the font grow or shrink; it has to stay put.
        frames();
        EXPECT_TRUE(log->resolvedFont == shown) << "the own size does not feed back";
    }
}

TEST_F(LogWidget, PlainWheelScrolls) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(300);
    makeLog(400, 200);
    frames();
    const int64_t before = log->getScrollInfo().y;
    ASSERT_GT(before, 0) << "pinned to the bottom of a long log";
    // Without Ctrl the same sign of dy that zooms in scrolls towards older rows. The turn must
    // also win over sticking to the bottom, or the following frames would pull the view back down.
    wheel(50, 50, -1, 0);
    frames();
    EXPECT_LT(log->getScrollInfo().y, before) << "a turn up scrolls up from the bottom";
    EXPECT_FLOAT_EQ(log->zoom(), 1.0f);
}

TEST_F(LogWidget, WordWrapOffMakesSingleLinesAndOnWrapsWithoutRebuilding) {
    LOG_VIEW_NEEDS_FONTS();
    // Ten words of 6 characters and fifty of 7, spaces included, make 410 characters, far more
    // than a view 300 wide can show on one line.
    std::string longLine;
    for (int i = 0; i < 60; ++i) longLine += "word" + std::to_string(i) + " ";
    write(jx::kLogInfo, longLine);
    write(jx::kLogInfo, "short");
    deliver();
    makeLog(300, 300);
    frames();
    QVTextArea* area = rowArea(0);
    ASSERT_NE(area, nullptr);
    const int32_t lh = area->lineHeight();
    EXPECT_GT(area->rect.height, 2 * lh) << "wrapped";
    EXPECT_EQ(log->getScrollInfo().xMax, 0) << "wrapped rows fit the width";
    log->setWordWrap(false);
    frames();
    // Comparing pointers proves that the rows were kept, and it is also what allows the test to go
    // on using area after the switch.
    ASSERT_EQ(rowArea(0), area) << "the same row widgets";
    EXPECT_FALSE(area->getWrap());
    // One line's height plus the area's vertical padding, with one unit for rounding.
    EXPECT_LE(area->rect.height, lh + area->padding[1] + area->padding[3] + 1) << "one line";
    EXPECT_GT(log->getScrollInfo().xMax, 0) << "the row is wider than the view";
    log->setWordWrap(true);
    frames();
    EXPECT_EQ(rowArea(0), area);
    EXPECT_TRUE(area->getWrap());
    EXPECT_GT(area->rect.height, 2 * lh);
}

TEST_F(LogWidget, ColorizeRebuildsRowsAndSwitchesTheSinksColours) {
    LOG_VIEW_NEEDS_FONTS();
    // This record is written before the log attaches to the sink, the next two while it is
    // attached, with colours on and then off.
    write(jx::kLogError, "bad");
    deliver();
    makeLog();
    frames();
    EXPECT_TRUE(sink.colorEnabled()) << "attaching gives the sink the widget's flag";
    ASSERT_NE(rowArea(0), nullptr);
    EXPECT_EQ(rowArea(0)->getTextFormat(), uint32_t(kTextFormatAnsi));
    write(jx::kLogError, "stored coloured");
    deliver();
    // The sequences become part of the text when the sink stores the record, so a row has to show
    // such text as it is instead of colouring it again.
    EXPECT_EQ(std::string(sink.entry(1)->text.sv()), "\x1b[31;1mstored coloured\x1b[0m");
    frames();
    EXPECT_EQ(rowText(1), "\x1b[31;1mstored coloured\x1b[0m") << "the row adds no second sequence";
    log->setColorize(false);
    frames();
    EXPECT_FALSE(sink.colorEnabled());
    // The areas have to be fetched anew here, since the change of colorize replaces the row
    // widgets.
    ASSERT_NE(rowArea(0), nullptr);
    EXPECT_EQ(rowArea(0)->getTextFormat(), uint32_t(kTextFormatNone)) << "every row rebuilt";
    EXPECT_EQ(rowText(0), "bad");
    write(jx::kLogError, "plain now");
    deliver();
    EXPECT_EQ(std::string(sink.entry(2)->text.sv()), "plain now");
}

TEST_F(LogWidget, TheContextMenuIsBuiltOncePerContextAndShared) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    MenuItemSource* items = logContextMenuState();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->childCount(items->rootIndex()), 0) << "empty until the first menu";
    WidgetEvent menu(kEventContextMenu);
    menu.target = log;
    menu.x = 20, menu.y = 20;
    EXPECT_TRUE(QVWidget::invokeEvent(log, menu));
    ASSERT_EQ(items->childCount(items->rootIndex()), 3);
    // The expected label is whatever the string table returns for the id, so the check holds
    // whether or not the table has a text for it.
    const jx::ImmutableString missing = processStringTable().getString(QVID("copy"));
    EXPECT_EQ(items->getItemId(items->childAt(0, items->rootIndex())), QVID("copy"));
    EXPECT_EQ(std::string(items->getItemString(items->childAt(0, items->rootIndex()), 1).sv()),
              std::string(missing.sv()));
    EXPECT_EQ(items->getItemId(items->childAt(2, items->rootIndex())), QVID("selectall"));
    // This log has no sink and no rows, and must still get the same three items. The fixture's
    // dropLog() knows only the log from makeLog(), so this one is removed and deleted by hand
    // below.
    auto* second = new QVLogWidget;
    panel->insertChild(second, 0, nullptr, 0);
    second->setRect({0, 0, 200, 100});
    WidgetEvent again(kEventContextMenu);
    again.target = second;
    EXPECT_TRUE(QVWidget::invokeEvent(second, again));
    EXPECT_EQ(logContextMenuState(), items);
    EXPECT_EQ(items->childCount(items->rootIndex()), 3) << "filled once";
    panel->removeChild(second, 0);
    delete second;
}

TEST_F(LogWidget, TheMenusCommandsCopyAndSelectAll) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    // No menu is opened: a click whose target has the popup's id and whose refId names the item is
    // all the log needs to run the command.
    QVWidget popup;
    popup.id = QVID("popupmenu");
    WidgetEvent choose(kEventClick);
    choose.target = &popup;
    choose.refId = QVID("selectall").value;
    EXPECT_TRUE(log->onEvent(choose));
    // The same event is sent again with another item. The order matters, because copy takes the
    // selection that select all has just made.
    choose.refId = QVID("copy").value;
    EXPECT_TRUE(log->onEvent(choose));
    // Rows are joined by line breaks, with none after the last.
    EXPECT_EQ(clipboard.text, "line 0\nline 1\nline 2");
}

TEST_F(LogWidget, RowsShowTheTextCursorAndHeaderDividersTheListBoxs) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    makeLog();
    frames();
    EXPECT_EQ(log->getCursor().kind, 10);
    // Setting the field by hand puts the log into a header divider drag. The qualified call gets
    // the list view's own answer, so the test needs no fixed number for that cursor.
    log->resizing = 1;
    const CursorInfo resize = log->QVListViewVirtual::getCursor();
    EXPECT_EQ(log->getCursor().kind, resize.kind);
    log->resizing = 0;
}

TEST_F(LogWidget, ResourceTextAppliesThroughTheSetters) {
    LOG_VIEW_NEEDS_FONTS();
    ASSERT_NE(processWidgetFactories().findFactory("QVLogWidget"), nullptr);
    // Each key is given the opposite of the fresh log's value checked further down, so a key that
    // was ignored would show.
    QVWidget* w = load("QVLogWidget\n\tword-wrap 0\n\tcolorize 0\n\twheel-zoom 0\n\tstick-to-bottom 0\n");
    auto* made = jx::typedObjectCast<QVLogWidget>(w);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->getWordWrap());
    EXPECT_FALSE(made->getColorize());
    // The setter has to pass the flag on to the row source, which keeps its own copy.
    EXPECT_FALSE(made->rowSource().colorize);
    EXPECT_FALSE(made->wheelZoom());
    EXPECT_FALSE(made->getStickToBottom()) << "the list view's keys follow";
    QVWidget* plain = load("QVLogWidget\n");
    auto* fresh = jx::typedObjectCast<QVLogWidget>(plain);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getWordWrap());
    EXPECT_TRUE(fresh->getColorize());
    EXPECT_TRUE(fresh->wheelZoom());
    EXPECT_TRUE(fresh->getStickToBottom());
    PropertyTable* table = fresh->getProperties();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, logWidgetPropertyTable());
    EXPECT_EQ(table->category(), PropertyTable::kCategoryNone); // not the list's choice
    {
        // Its three rows declare no defaults: the fresh log's true is a value.
        const auto& own = table->ownProperties();
        PropertyContext at;
        at.initForWidget(fresh, nullptr, nullptr, 0);
        // The log's three properties are found by counting from the end of the table, so they have
        // to stay the last ones in it.
        for (size_t i = own.size() - 3; i < own.size(); ++i)
            EXPECT_FALSE(own[i].property->isDefaultValue(at.withProperty(own[i].property, 0)))
                << own[i].property->key().sv();
    }
    EXPECT_EQ(std::string(fresh->getClassName()), "QVLogWidget");
    QVID css;
    EXPECT_EQ(fresh->getCssTypeId(css), QVID("QVLogWidget"));
}

} // namespace
} // namespace qv::test
