#pragma once
// The processing graph: the dataflow engine that orders the instrument's
// nodes and runs feedback cycles sample by sample.

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel {

// Dataflow engine of the instrument: named nodes whose bodies process a
// range of samples of shared buffers, and edges that fix the order. Compiling
// groups the nodes into strongly connected components and orders them; an
// acyclic node runs once over a whole block, the members of a feedback cycle
// run interleaved sample by sample.
class ProcessingGraph {
public:
    using Body = std::function<void(uint32_t start, uint32_t count)>;

    struct Node {
        const char* name;
        Body body;
    };
    struct Edge {
        int32_t from;
        int32_t to;
        bool enabled;
    };

    int32_t addNode(const char* name, Body body);
    void addEdge(int32_t from, int32_t to) { edges_.push_back({from, to, true}); }
    void setEdgeEnabled(size_t edge, bool enabled) { edges_[edge].enabled = enabled; }

    void compile();
    void evaluate(uint32_t count);

    int32_t nodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    const Node& node(int32_t i) const { return nodes_[i]; }
    const std::vector<Edge>& edges() const { return edges_; }
    int32_t componentCount() const { return componentCount_; }
    int32_t componentOf(int32_t node) const { return component_[node]; }
    const std::vector<int32_t>& evaluationOrder() const { return order_; }
    // Members of a component in ascending node index.
    std::vector<int32_t> members(int32_t component) const;

private:
    struct Frame {
        int32_t node;
        uint64_t next;
    };

    void strongConnect(int32_t v);
    void visit(int32_t v);
    int32_t componentSize(int32_t c) const;

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::vector<std::vector<int32_t>> successors_;
    std::vector<int32_t> visitIndex_;
    std::vector<int32_t> lowLink_;
    std::vector<int32_t> tarjanStack_;
    std::vector<bool> onStack_;
    std::vector<int32_t> component_;
    std::vector<int32_t> componentStart_;
    std::vector<int32_t> memberList_;
    std::vector<int32_t> order_;
    std::vector<bool> selfLoop_;
    std::vector<int32_t> inDegree_;
    std::vector<int32_t> smallestMember_;
    std::vector<bool> scheduled_;
    int32_t nextVisit_ = 0;
    int32_t componentCount_ = 0;
    std::vector<Frame> dfs_;
};

} // namespace ostrel
