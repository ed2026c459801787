/*
 * Checks the order in which ProcessingGraph calls its nodes: whole blocks where there is no cycle,
 * sample by sample inside one. Each test adds nodes and edges, compiles, evaluates and compares
 * the calls the Recorder logged; changed edges count only after another compile().
 */
#include "audio/instrument/processing_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// Records every body call as "name:start+count".
struct Recorder {
    std::vector<std::string> calls;
    ProcessingGraph g;
    // The body keeps the name pointer and the Recorder's address, so the string must outlive the
    // graph and the Recorder must not be moved.
    int32_t add(const char* name) {
        return g.addNode(name, [this, name](uint32_t s, uint32_t n) {
            calls.push_back(std::string(name) + ":" + std::to_string(s) + "+" + std::to_string(n));
        });
    }
};

TEST(ProcessingGraph, AcyclicNodesRunOnceInReadyOrder) {
    Recorder r;
    const int a = r.add("a"), b = r.add("b"), c = r.add("c"), d = r.add("d");
    r.g.addEdge(c, a); // c must run before a although its index is higher
    r.g.addEdge(a, d);
    r.g.addEdge(b, d);
    r.g.compile();
    r.g.evaluate(8);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b:0+8", "c:0+8", "a:0+8", "d:0+8"}));
}

TEST(ProcessingGraph, CycleRunsSampleBySampleLowerIndexFirst) {
    Recorder r;
    const int a = r.add("a"), x = r.add("x"), y = r.add("y");
    r.g.addEdge(y, x);
    r.g.addEdge(x, y);
    r.g.addEdge(a, y);
    r.g.compile();
    EXPECT_EQ(r.g.componentCount(), 2);
    EXPECT_EQ(r.g.componentOf(x), r.g.componentOf(y));
    r.g.evaluate(2);
    // x runs before y in each sample, so it can only see what y made one sample earlier.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:0+2", "x:0+1", "y:0+1", "x:1+1", "y:1+1"}));
    r.calls.clear();
    r.g.evaluate(0);
    // With no frames a plain node is still called once, a cycle not at all.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:0+0"}));
}

TEST(ProcessingGraph, SelfLoopAndDisabledEdges) {
    Recorder r;
    const int a = r.add("a"), b = r.add("b");
    r.g.addEdge(a, a);
    r.g.addEdge(b, a);
    // Edges are numbered in the order added, so 1 is b to a. Without it a no longer waits for b.
    r.g.setEdgeEnabled(1, false);
    r.g.compile();
    r.g.evaluate(2);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:0+1", "a:1+1", "b:0+2"}));
}

TEST(ProcessingGraph, LongChainAndRecompile) {
    Recorder r;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("n" + std::to_string(i));
    // A separate loop, because growing the vector could move the strings and leave earlier c_str()
    // pointers dangling.
    for (int i = 0; i < 200; ++i) r.add(names[i].c_str());
    for (int i = 199; i > 0; --i) r.g.addEdge(i, i - 1); // reverse chain
    r.g.addEdge(0, 199);                                 // closes one big cycle
    r.g.compile();
    EXPECT_EQ(r.g.componentCount(), 1);
    r.g.setEdgeEnabled(r.g.edges().size() - 1, false);
    r.g.compile();
    EXPECT_EQ(r.g.componentCount(), 200);
    r.g.evaluate(1);
    ASSERT_EQ(r.calls.size(), 200u);
    EXPECT_EQ(r.calls.front(), "n199:0+1");
    EXPECT_EQ(r.calls.back(), "n0:0+1");
}

} // namespace
} // namespace ostrel
