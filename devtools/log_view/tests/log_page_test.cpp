// The Log page: the UI context's sink through the composition root's hook,
// the Clear and Wrap buttons, and its window information.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/node_tree.h"
#include "devtools/log_view/log_page.h"
#include "log_view_fixture.h"
#include "ui/widgets/button.h"

namespace qv::test {
namespace {

jx::LogSinkMemory* gPageSink = nullptr;

class LogPage : public LogViewTest {
protected:
    LogPage() {
        gPageSink = &sink;
        installLogView({[]() { return gPageSink; }});
    }
    ~LogPage() override {
        for (PageDebugLog*& p : pages)
            if (p) {
                panel->removeChild(p, 0);
                delete p;
            }
        installLogView({});
        gPageSink = nullptr;
    }
    PageDebugLog* open() {
        PageDebugLog* page = createLogPage();
        panel->insertChild(page, 0, nullptr, 0);
        page->setRect({0, 0, 550, 430});
        pages.push_back(page);
        frames(4);
        return page;
    }
    bool click(PageDebugLog* page, const char* id) {
        WidgetEvent e(kEventClick);
        e.target = page->getWidget(QVID(id));
        return e.target && page->onEvent(e);
    }
    std::vector<PageDebugLog*> pages;
};

TEST_F(LogPage, ShowsEveryEntryOfTheContextsSinkNewestAtTheBottom) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(500, "early ");
    PageDebugLog* page = open();
    ASSERT_NE(page->log, nullptr);
    EXPECT_EQ(page->log->logSink(), &sink);
    EXPECT_EQ(page->log->rowSource().rowCount(), 500);
    EXPECT_NE(page->log->rowContainer.rowWidgetAt(499), nullptr) << "the newest row is in view";
    EXPECT_EQ(std::string(page->getClassName()), "PageDebugLog");
    EXPECT_TRUE(page->isOfTypeId(QVWindowPanel::staticTypeId()));
}

TEST_F(LogPage, ClearEmptiesTheViewAndNotTheSink) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(20);
    PageDebugLog* page = open();
    EXPECT_TRUE(click(page, "clear"));
    EXPECT_EQ(page->log->rowSource().rowCount(), 0);
    EXPECT_EQ(sink.count(), 20);
    writeInfo(1, "new ");
    EXPECT_EQ(page->log->rowSource().rowCount(), 1);
    PageDebugLog* later = open();
    EXPECT_EQ(later->log->rowSource().rowCount(), 21) << "a page opened later shows them again";
}

TEST_F(LogPage, WrapStartsOnAndSwitchesWordWrap) {
    LOG_VIEW_NEEDS_FONTS();
    PageDebugLog* page = open();
    QVWidget* wrap = page->getWidget(QVID("wrap"));
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->getValue(), 1);
    EXPECT_TRUE(page->log->getWordWrap());
    wrap->setValue(0);
    WidgetEvent changed(kEventChanged);
    changed.target = wrap;
    EXPECT_TRUE(page->onEvent(changed));
    EXPECT_FALSE(page->log->getWordWrap());
    WidgetEvent other(kEventClick);
    other.target = page;
    EXPECT_FALSE(page->onEvent(other));
}

TEST_F(LogPage, WithoutAHookThePageShowsAnEmptyLog) {
    LOG_VIEW_NEEDS_FONTS();
    writeInfo(3);
    installLogView({});
    PageDebugLog* page = open();
    ASSERT_NE(page->log, nullptr);
    EXPECT_EQ(page->log->logSink(), nullptr);
    EXPECT_EQ(page->log->rowSource().rowCount(), 0);
}

TEST(LogPageLayout, TheWindowInformationNamesTheDebugLog) {
    std::unique_ptr<QVNode> root(QVNode::create(jx::StringView("")));
    const std::string text = debugLogPageLayoutText();
    ASSERT_TRUE(root->readData(jx::StringView(text.data(), text.size()), QVNode::kReadStrict));
    EXPECT_EQ(std::string(root->getString("WindowInfo>title").sv()), "Debug Log");
    for (auto [path, a, b] :
         {std::tuple{"WindowInfo>position", 180, 100}, std::tuple{"WindowInfo>size", 550, 430}}) {
        QVNode* n = root->getNodeByPath(path);
        ASSERT_NE(n, nullptr) << path;
        const jx::VariantArray* v = n->value().getArray();
        ASSERT_NE(v, nullptr) << path;
        ASSERT_EQ(v->count(), 2u) << path;
        EXPECT_EQ(v->get(0)->getString().sv(), std::to_string(a)) << path;
        EXPECT_EQ(v->get(1)->getString().sv(), std::to_string(b)) << path;
    }
}

} // namespace
} // namespace qv::test
