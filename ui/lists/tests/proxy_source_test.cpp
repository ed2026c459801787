#include "ui/lists/proxy_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <strings.h>

#include "ui/lists/tests/proxy_fixture.h"

namespace qv {
namespace {

using testing::NumberedStringSource;
using testing::proxyTexts;
using testing::RecordingViewer;
using Strings = std::vector<std::string>;

struct ProxyFixture : ::testing::Test {
    NumberedStringSource input;
    ProxySourceFilterSort proxy;
    RecordingViewer viewer;

    void SetUp() override { viewer.setSource(&proxy); }
    Strings top() { return proxyTexts(proxy, proxy.rootIndex()); }
    void fill(std::initializer_list<const char*> texts) {
        for (const char* t : texts) input.add(&input.rootItem(), t);
    }
    void filter(const char* t) { proxy.setFilterText(jx::ImmutableString(t)); }
};

TEST_F(ProxyFixture, FiltersInInputOrder) {
    fill({"Apple", "banana", "Cherry", "apricot"});
    proxy.setInput(&input);
    filter("AP");
    EXPECT_EQ(top(), (Strings{"Apple", "apricot"}));
    EXPECT_EQ(std::string(proxy.getFilterText().sv()), "AP");
    EXPECT_EQ(proxy.parentOf(proxy.childAt(0, proxy.rootIndex())), proxy.rootIndex());
    EXPECT_FALSE(proxy.previousSibling(proxy.childAt(0, proxy.rootIndex())).isValid());
    EXPECT_EQ(std::string(proxy.typeNameChain().back()), "ProxySourceFilterSort");
}

TEST_F(ProxyFixture, MatchRules) {
    fill({"xABCy", "abc", "a", "\xC3\x89t\xC3\xA9"}); // Été: É is C3 89, é is C3 A9
    auto* number = new StringItem;
    number->value.setDouble(4);
    input.appendItem(input.rootIndex(), number, false);
    proxy.setInput(&input);
    auto accepts = [&](int row) { return proxy.filterAcceptsItem(input.childAt(row, input.rootIndex())); };
    filter("abc");
    EXPECT_TRUE(accepts(0));
    EXPECT_TRUE(accepts(1));
    filter("ab");
    EXPECT_FALSE(accepts(2));
    filter("\xC3\xA9");
    EXPECT_TRUE(accepts(3));
    filter("\xC3\x89t\xC3\x89");
    EXPECT_FALSE(accepts(3)) << "bytes outside ASCII letters compare exactly";
    filter("4");
    EXPECT_FALSE(accepts(4)) << "an item without text never matches";
    filter("");
    EXPECT_EQ(top().size(), 5u);
}

TEST(ProxyFilterRule, MatchesStrcasestrInTheCLocale) {
    // Ten thousand texts, each checked against a filter of its own. They
    // sit in inputs of a hundred rows, each under a proxy of its own: a new
    // filter refilters only its proxy's hundred rows, not all ten thousand.
    constexpr int kTexts = 10000, kRowsPerInput = 100;
    std::mt19937 rng(17);
    std::vector<std::unique_ptr<NumberedStringSource>> inputs;
    for (int i = 0; i < kTexts; ++i) {
        std::string s(1 + rng() % 12, ' ');
        for (char& c : s) c = char(1 + rng() % 255);
        // Mostly letters, so that matches happen.
        for (char& c : s)
            if (rng() % 3) c = "aAbBzZ"[rng() % 6];
        if (i % kRowsPerInput == 0) inputs.push_back(std::make_unique<NumberedStringSource>());
        inputs.back()->add(&inputs.back()->rootItem(), s.c_str());
    }
    std::vector<std::unique_ptr<ProxySourceFilterSort>> proxies;
    for (auto& input : inputs) {
        proxies.push_back(std::make_unique<ProxySourceFilterSort>());
        proxies.back()->setInput(input.get());
    }
    int matches = 0;
    for (int i = 0; i < kTexts; ++i) {
        std::string f(1 + rng() % 3, ' ');
        for (char& c : f) c = rng() % 4 ? "aAbBzZ"[rng() % 6] : char(1 + rng() % 255);
        NumberedStringSource& input = *inputs[size_t(i / kRowsPerInput)];
        ProxySourceFilterSort& proxy = *proxies[size_t(i / kRowsPerInput)];
        proxy.setFilterText(jx::ImmutableString(f.c_str()));
        const ItemIndex item = input.childAt(int32_t(i % kRowsPerInput), input.rootIndex());
        const std::string text(input.getItemString(item, 0).sv());
        const bool expect = strcasestr(text.c_str(), f.c_str()) != nullptr;
        ASSERT_EQ(proxy.filterAcceptsItem(item), expect) << "'" << text << "' / '" << f << "'";
        matches += expect;
    }
    EXPECT_GT(matches, 1000);
}

TEST_F(ProxyFixture, RefilterKindsTouchOnlyTheRowsThatCanChange) {
    fill({"apple", "apricot", "cherry", "happy", "chap"});
    proxy.setInput(&input);
    filter("ap");
    viewer.log.clear();
    filter("app");
    EXPECT_EQ(viewer.log, (Strings{"remove root 1:1,3:3"})) << "narrowing only removes";
    viewer.log.clear();
    filter("ap");
    EXPECT_EQ(viewer.log, (Strings{"insert root 1:1,2:1"})) << "widening only inserts";
    viewer.log.clear();
    filter("ap");
    EXPECT_TRUE(viewer.log.empty());
    filter("ch");
    EXPECT_EQ(top(), (Strings{"cherry", "chap"}));
}

TEST_F(ProxyFixture, FilterBeforeInputAndDetaching) {
    fill({"one", "two", "three"});
    filter("t");
    proxy.setInput(&input);
    EXPECT_EQ(top(), (Strings{"two", "three"}));
    viewer.log.clear();
    proxy.setInput(nullptr);
    EXPECT_EQ(viewer.log, (Strings{"reset"}));
    EXPECT_EQ(proxy.childCount(proxy.rootIndex()), 0);
    EXPECT_EQ(proxy.rowMapCount(), 0u);
}

TEST_F(ProxyFixture, AnInputDestroyedFirstLeavesAnEmptyProxy) {
    auto temp = std::make_unique<NumberedStringSource>();
    temp->add(&temp->rootItem(), "a");
    proxy.setInput(temp.get());
    const ItemRef held(proxy.childAt(0, proxy.rootIndex()));
    ASSERT_TRUE(held.index().isValid());
    viewer.log.clear();
    temp.reset();
    EXPECT_EQ(proxy.input(), nullptr);
    EXPECT_EQ(proxy.childCount(proxy.rootIndex()), 0);
    EXPECT_FALSE(held.index().isValid());
    EXPECT_FALSE(viewer.log.empty());
    EXPECT_EQ(viewer.log.front(), "reset");
}

TEST_F(ProxyFixture, SortByColumnsAndDirections) {
    for (uint64_t v : {3, 1, 3, 2}) input.add(&input.rootItem(), std::to_string(v).c_str(), v);
    proxy.setInput(&input);
    auto rows = [&] {
        std::vector<int32_t> out;
        for (ItemIndex i = proxy.firstChild(proxy.rootIndex()); i.isValid(); i = proxy.nextSibling(i))
            out.push_back(proxy.mapRowToSource(i).row);
        return out;
    };
    viewer.log.clear();
    EXPECT_TRUE(proxy.sort(2, -7));
    EXPECT_EQ(proxy.sortColumn(), -1);
    EXPECT_EQ(rows(), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(viewer.log, (Strings{"reorder 0"}));
    EXPECT_TRUE(proxy.sort(2, -1));
    EXPECT_EQ(viewer.log.size(), 1u) << "the same sort again sends nothing";
    proxy.sort(1, 1);
    EXPECT_EQ(rows(), (std::vector<int32_t>{1, 3, 0, 2})) << "equal keys keep input order";
    proxy.sort(2, 1);
    EXPECT_EQ(rows(), (std::vector<int32_t>{2, 0, 3, 1})) << "and reverse it descending";
    ProxySourceFilterSort detached;
    EXPECT_FALSE(detached.sort(1, 0));
}

TEST_F(ProxyFixture, SortsLongTextsAndMixedValuesByByteOrder) {
    fill({"prefix-long-b", "prefix-long-a", "prefix-l", "prefix-long", "prefix-l"});
    proxy.setInput(&input);
    proxy.sort(1, 0);
    EXPECT_EQ(top(), (Strings{"prefix-l", "prefix-l", "prefix-long", "prefix-long-a", "prefix-long-b"}));
    proxy.sort(2, 0);
    EXPECT_EQ(top(), (Strings{"prefix-long-b", "prefix-long-a", "prefix-long", "prefix-l", "prefix-l"}));
    // Short texts only, with a text that is a prefix of another.
    NumberedStringSource shortTexts;
    for (const char* t : {"ab", "a", "b", "abc", "a"}) shortTexts.add(&shortTexts.rootItem(), t);
    ProxySourceFilterSort p2;
    p2.setInput(&shortTexts);
    p2.sort(1, 0);
    EXPECT_EQ(proxyTexts(p2, p2.rootIndex()), (Strings{"a", "a", "ab", "abc", "b"}));
}

// Texts around the packed words' edges (8 and 16 bytes) over a small
// alphabet, high bytes among them: both directions agree with a stable
// byte-wise sort of the same texts.
TEST_F(ProxyFixture, SortsTextsAcrossThePackedWordsLikeAByteWiseSort) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\x7f', '\xc3'};
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i) {
        std::string t(size_t(random() % 25), 'a');
        for (char& c : t) c = alphabet[random() % 4];
        texts.push_back(t);
    }
    for (const std::string& t : texts) input.add(&input.rootItem(), t.c_str());
    proxy.setInput(&input);
    auto unsignedLess = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    std::vector<int32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    auto rows = [&] {
        std::vector<int32_t> out;
        for (ItemIndex i = proxy.firstChild(proxy.rootIndex()); i.isValid(); i = proxy.nextSibling(i))
            out.push_back(proxy.mapRowToSource(i).row);
        return out;
    };
    std::vector<int32_t> up = order;
    std::stable_sort(up.begin(), up.end(),
                     [&](int32_t a, int32_t b) { return unsignedLess(texts[a], texts[b]); });
    proxy.sort(1, 0);
    EXPECT_EQ(rows(), up);
    // Descending: equal texts in reverse input order.
    std::vector<int32_t> down(up.rbegin(), up.rend());
    proxy.sort(2, 0);
    EXPECT_EQ(rows(), down);
}

TEST_F(ProxyFixture, MappingBothWays) {
    StringItem* a = input.add(&input.rootItem(), "a folder");
    input.add(a, "a1");
    input.add(a, "b2");
    StringItem* b = input.add(&input.rootItem(), "b folder");
    input.add(b, "a3");
    proxy.setInput(&input);
    filter("a");
    EXPECT_EQ(proxy.mapFromSource(input.rootIndex()), proxy.rootIndex());
    const ItemIndex ia = input.indexOfItem(a), ib = input.indexOfItem(b);
    EXPECT_FALSE(proxy.mapFromSource(ib).isValid()) << "hidden";
    EXPECT_FALSE(proxy.mapFromSource(input.childAt(0, ib)).isValid()) << "under a hidden parent";
    NumberedStringSource other;
    other.add(&other.rootItem(), "a");
    EXPECT_FALSE(proxy.mapFromSource(other.childAt(0, other.rootIndex())).isValid());
    const ItemIndex pa = proxy.mapFromSource(ia);
    ASSERT_TRUE(pa.isValid());
    EXPECT_EQ(proxy.mapRowToSource(pa), ia);
    const ItemIndex child = proxy.mapFromSource(input.childAt(0, ia));
    EXPECT_EQ(proxy.mapRowToSource(child), input.childAt(0, ia));
    EXPECT_EQ(proxy.parentOf(child), pa);
    EXPECT_EQ(proxy.childCount(pa), 1);
    filter("folder");
    EXPECT_EQ(proxy.childCount(proxy.childAt(0, proxy.rootIndex())), 0) << "all children filtered";
    EXPECT_FALSE(proxy.hasChildren(proxy.childAt(1, proxy.rootIndex())));
    EXPECT_EQ(ProxySourceFilterSort::rowMapKey({0x1000, nullptr, 3, 0}), 0x18e0edcfc8c74159ull);
}

TEST_F(ProxyFixture, KeepAncestorsOfMatches) {
    StringItem* t = input.add(&input.rootItem(), "top");
    StringItem* mid = input.add(t, "mid");
    input.add(mid, "x marks");
    input.add(t, "other");
    input.add(&input.rootItem(), "sibling");
    proxy.setInput(&input);
    filter("x");
    EXPECT_TRUE(top().empty());
    proxy.setFilterMode(true);
    ASSERT_EQ(proxyTexts(proxy, proxy.rootIndex()), (Strings{"top"}));
    const ItemIndex pt = proxy.childAt(0, proxy.rootIndex());
    EXPECT_EQ(proxyTexts(proxy, pt), (Strings{"mid"}));
    EXPECT_EQ(proxyTexts(proxy, proxy.childAt(0, pt)), (Strings{"x marks"}));
    proxy.setFilterMode(false);
    EXPECT_TRUE(top().empty());

    // Inserting a match under a hidden folder shows the folder and its
    // hidden ancestors; removing it hides them again.
    proxy.setFilterMode(true);
    filter("m");
    StringItem* folder = input.add(&input.rootItem(), "folder");
    StringItem* inner = input.add(folder, "inner");
    EXPECT_FALSE(proxy.mapFromSource(input.indexOfItem(folder)).isValid());
    viewer.log.clear();
    input.add(inner, "m");
    const ItemIndex pf = proxy.mapFromSource(input.indexOfItem(folder));
    ASSERT_TRUE(pf.isValid());
    EXPECT_EQ(proxyTexts(proxy, pf), (Strings{"inner"}));
    EXPECT_EQ(proxyTexts(proxy, proxy.childAt(0, pf)), (Strings{"m"}));
    input.removeItem(input.childAt(0, input.indexOfItem(inner)), false);
    EXPECT_FALSE(proxy.mapFromSource(input.indexOfItem(folder)).isValid());
}

TEST_F(ProxyFixture, LiveUpdatesOffAndDescendantsOfMatches) {
    StringItem* a = input.add(&input.rootItem(), "ab");
    input.add(a, "child");
    input.add(&input.rootItem(), "ab2");
    proxy.setInput(&input);
    filter("ab");
    proxy.setShowDescendantsOfMatches(true);
    EXPECT_EQ(proxyTexts(proxy, proxy.childAt(0, proxy.rootIndex())), (Strings{"child"}));
    proxy.setShowDescendantsOfMatches(false);
    EXPECT_TRUE(proxyTexts(proxy, proxy.childAt(0, proxy.rootIndex())).empty());
    proxy.setLiveUpdates(false);
    viewer.log.clear();
    input.setText(input.rootItem().childAt(1), "xy");
    EXPECT_EQ(viewer.log, (Strings{"changed root 1:1"})) << "reported, never hidden";
    EXPECT_EQ(top().size(), 2u);
}

TEST_F(ProxyFixture, DeferredFilter) {
    MessageQueue queue;
    MessageQueue* before = currentMessageQueue();
    setCurrentMessageQueue(&queue);
    {
        ProxySourceFilterSort deferred;
        fill({"ab", "cd"});
        deferred.setInput(&input);
        deferred.setFilterTextDeferred(jx::ImmutableString("c"), 0);
        EXPECT_EQ(std::string(deferred.getFilterText().sv()), "c") << "the pending text";
        EXPECT_EQ(proxyTexts(deferred, deferred.rootIndex()).size(), 2u);
        queue.processMessages();
        EXPECT_EQ(proxyTexts(deferred, deferred.rootIndex()), (Strings{"cd"}));
    }
    setCurrentMessageQueue(before);
}

} // namespace
} // namespace qv
