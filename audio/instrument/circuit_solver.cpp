#include "audio/instrument/circuit_solver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/c_numbers.h"

namespace ostrel::circuit::detail {
// The portable build of the solver kernel (circuit_solver_portable.cpp), the
// AVX2 build (circuit_solver_avx2.cpp) and the AVX-512 build
// (circuit_solver_avx512.cpp).
bool solveSampleAvx2(CircuitEngine& engine);
bool solveSampleAvx512(CircuitEngine& engine);
bool solveSampleBaseline(CircuitEngine& engine);
void junctionExpsAvx2(const Topology& t, const double* v, double* e, double* de, int count);
void junctionExpsAvx512(const Topology& t, const double* v, double* e, double* de, int count);
void junctionExpsBaseline(const Topology& t, const double* v, double* e, double* de, int count);
int generatedEliminationIndex(std::uint64_t hash);
double fastExpBaseline(double x);
LimitedExp limitedExpBaseline(double v, double nvt, double vc, double expVc);
double evaluateBaseline(CircuitEngine& engine, double gcScale);
bool stepBaseline(CircuitEngine& engine, double gcScale);
bool newtonBaseline(CircuitEngine& engine, double gcScale, bool loose, int& iterations);
} // namespace ostrel::circuit::detail

namespace ostrel {

double fastExp(double x) {
    return circuit::detail::fastExpBaseline(x);
}

namespace circuit {

namespace {

bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool detectAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return detectAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

using SampleFn = bool (*)(CircuitEngine&);

SampleFn kernelFunction(KernelBuild build) {
    switch (build) {
    case KernelBuild::Avx512:
        return &detail::solveSampleAvx512;
    case KernelBuild::Avx2:
        return &detail::solveSampleAvx2;
    case KernelBuild::Portable:
        break;
    }
    return &detail::solveSampleBaseline;
}

KernelBuild chooseKernel() {
    // KMO_CIRCUIT_KERNEL=baseline or avx2 caps the build used (for comparing).
    const char* force = std::getenv("KMO_CIRCUIT_KERNEL");
    if (force && std::strcmp(force, "baseline") == 0) return KernelBuild::Portable;
    if (detectAvx512() && !(force && std::strcmp(force, "avx2") == 0)) return KernelBuild::Avx512;
    return detectAvx2() ? KernelBuild::Avx2 : KernelBuild::Portable;
}

KernelBuild activeBuild() {
    static const KernelBuild build = chooseKernel();
    return build;
}

SampleFn sampleKernel() {
    static const SampleFn kernel = kernelFunction(activeBuild());
    return kernel;
}

} // namespace

KernelBuild activeKernel() {
    return activeBuild();
}

bool kernelAvailable(KernelBuild build) {
    switch (build) {
    case KernelBuild::Avx512:
        return detectAvx512();
    case KernelBuild::Avx2:
        return detectAvx2();
    case KernelBuild::Portable:
        break;
    }
    return true;
}

void junctionExponentials(KernelBuild build, const Topology& t, const double* v, double* e, double* de) {
    const int count = static_cast<int>(t.junctionNvt.size());
    if (!kernelAvailable(build)) build = KernelBuild::Portable;
    switch (build) {
    case KernelBuild::Avx512:
        return detail::junctionExpsAvx512(t, v, e, de, count);
    case KernelBuild::Avx2:
        return detail::junctionExpsAvx2(t, v, e, de, count);
    case KernelBuild::Portable:
        break;
    }
    detail::junctionExpsBaseline(t, v, e, de, count);
}

bool solveSampleWith(KernelBuild build, CircuitEngine& engine) {
    return kernelAvailable(build) ? kernelFunction(build)(engine)
                                  : kernelFunction(KernelBuild::Portable)(engine);
}

bool usingAvx2Kernel() {
    return activeBuild() != KernelBuild::Portable;
}

namespace {

template <typename... Args> std::string formatted(const char* fmt, Args... a) {
    char buf[256];
    jx::snprintfC(buf, sizeof buf, fmt, a...);
    return buf;
}

// The terms the device and branch stamps add to each matrix slot and
// right-hand-side row, in the order the table-driven stamps add them.
using StampTerms = std::vector<std::pair<int, std::vector<std::string>>>;

void addTerm(StampTerms& list, int at, const std::string& term) {
    for (auto& e : list)
        if (e.first == at) {
            e.second.push_back(term);
            return;
        }
    list.push_back({at, {term}});
}

void collectStampTerms(const Topology& t, StampTerms& matrix, StampTerms& rows) {
    const int n = t.nodes;
    for (std::size_t k = 0; k < t.capacitors.size(); ++k) {
        const auto& c = t.capacitors[k];
        if (c.branch < 0) continue;
        const std::string r = formatted("gcScale * %.17g * brdef[%zu]", c.farads, k);
        if (c.a < n) addTerm(rows, c.a, " - " + r);
        if (c.b < n) addTerm(rows, c.b, " + " + r);
    }
    for (std::size_t k = 0; k < t.diodes.size(); ++k) {
        const auto& d = t.diodes[k];
        const char* sign[2][2] = {{" + ", " - "}, {" - ", " + "}};
        for (int tt = 0; tt < 2; ++tt)
            for (int ab = 0; ab < 2; ++ab)
                if (d.slots[tt][ab] != t.nnz)
                    addTerm(matrix, d.slots[tt][ab], formatted("%sdiodeG[%zu]", sign[tt][ab], k));
        const std::string r = formatted("diodeG[%zu] * jdef[%d]", k, d.junction);
        if (d.anode < n) addTerm(rows, d.anode, " - " + r);
        if (d.cathode < n) addTerm(rows, d.cathode, " + " + r);
    }
    for (std::size_t k = 0; k < t.bjts.size(); ++k) {
        const auto& q = t.bjts[k];
        const int terminal[3] = {q.base, q.collector, q.emitter};
        for (int tt = 0; tt < 3; ++tt) {
            const std::size_t g1 = 6 * k + 2 * tt, g2 = g1 + 1;
            const char* signs[4] = {" + ", " - ", " + ", " - "};
            const int slots[4] = {q.slots[tt][0][0], q.slots[tt][0][1], q.slots[tt][1][0], q.slots[tt][1][1]};
            for (int i = 0; i < 4; ++i)
                if (slots[i] != t.nnz)
                    addTerm(matrix, slots[i], formatted("%sbjtG[%zu]", signs[i], i < 2 ? g1 : g2));
            if (terminal[tt] < n)
                addTerm(rows, terminal[tt],
                        formatted(" - (bjtG[%zu] * jdef[%d] + bjtG[%zu] * jdef[%d])", g1, q.be, g2, q.bc));
        }
    }
}

// Statement target = value, wrapped between terms.
void appendSum(std::string& s, std::string line, const std::vector<std::string>& terms) {
    for (const std::string& piece : terms) {
        if (line.size() + piece.size() > 116) {
            s += line + "\n";
            line = "       ";
        }
        line += piece;
    }
    s += line + ";\n";
}

// The locals of a straight-line Newton step: matrix slot k is aK, row r of
// the right-hand side rR. A slot or row without stamps is read from the
// static values (sv) or from rhs until its first assignment declares its
// local; one with stamps is declared, static value plus stamps, where it is
// first used, which keeps the locals' lives short.
class StepLocals {
public:
    StepLocals(const Topology& t, std::string& out) : out_(out) {
        slotLive_.assign(static_cast<std::size_t>(t.nnz) + 1, 0);
        rowLive_.assign(static_cast<std::size_t>(t.nodes), 0);
        slotStamps_.resize(slotLive_.size());
        rowStamps_.resize(rowLive_.size());
        StampTerms matrix, rows;
        collectStampTerms(t, matrix, rows);
        for (auto& e : matrix) slotStamps_[e.first] = std::move(e.second);
        for (auto& e : rows) rowStamps_[e.first] = std::move(e.second);
    }
    std::string slot(int k) { return use(slotLive_[k], slotStamps_[k], "a", "sv", k); }
    std::string row(int r) { return use(rowLive_[r], rowStamps_[r], "r", "rhs", r); }
    // "aK = " or "double aK = " at the first assignment.
    std::string setSlot(int k) { return declare(slotLive_[k], "a", k); }
    std::string setRow(int r) { return declare(rowLive_[r], "r", r); }

private:
    std::string use(char& live, const std::vector<std::string>& stamps, const char* prefix, const char* array,
                    int k) {
        if (!live && !stamps.empty())
            appendSum(out_, declare(live, prefix, k) + formatted("%s[%d]", array, k), stamps);
        return live ? formatted("%s%d", prefix, k) : formatted("%s[%d]", array, k);
    }
    static std::string declare(char& live, const char* prefix, int k) {
        const std::string s = formatted(live ? "    %s%d = " : "    double %s%d = ", prefix, k);
        live = 1;
        return s;
    }
    std::string& out_;
    std::vector<char> slotLive_, rowLive_;
    std::vector<std::vector<std::string>> slotStamps_, rowStamps_;
};

// A statement of a straight-line step: "    [const ][double ]name = expression;"
// over locals named a<slot>, r<row> and i<pivot>.
struct StepStatement {
    std::string text; // without a declaration
    std::string def;  // the local assigned, empty for a store
    std::string decl; // "double " or "const double " when it declared def
    std::vector<std::string> uses;
};

bool isLocalName(const std::string& s, std::size_t at, std::size_t& end) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_')) return false;
    if (s[at] != 'a' && s[at] != 'r' && s[at] != 'i') return false;
    end = at + 1;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    return end > at + 1 && (end == s.size() || !(std::isalnum(static_cast<unsigned char>(s[end])) ||
                                                 s[end] == '_' || s[end] == '.'));
}

std::vector<StepStatement> parseStatements(const std::string& body) {
    std::vector<StepStatement> list;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find(";\n", pos) + 2;
        StepStatement st;
        std::string text = body.substr(pos, end - pos);
        pos = end;
        for (const char* d : {"    const double ", "    double "})
            if (text.rfind(d, 0) == 0) {
                st.decl = d + 4;
                text = "    " + text.substr(std::strlen(d));
            }
        const std::size_t eq = text.find(" = ");
        std::size_t e = 0;
        if (isLocalName(text, 4, e) && e == eq) st.def = text.substr(4, e - 4);
        for (std::size_t i = eq + 3; i < text.size(); ++i)
            if (isLocalName(text, i, e)) {
                st.uses.push_back(text.substr(i, e - i));
                i = e;
            }
        st.text = std::move(text);
        list.push_back(std::move(st));
    }
    return list;
}

// The statements in an order that keeps few values live at a time (so
// the compiler spills less): a ready statement that ends the lives of
// the most values goes first, ties in the order given. Every statement
// still follows those it reads from and those whose value it replaces,
// so the order computes the same values.
std::string scheduledStatements(std::vector<StepStatement> list) {
    const std::size_t count = list.size();
    // Versions: the value statement k assigns is version k.
    std::vector<std::vector<int>> after(count);
    std::vector<int> waiting(count, 0), usesLeft(count, 0);
    std::vector<std::vector<int>> reads(count); // versions statement k reads
    std::unordered_map<std::string, int> lastDef;
    std::unordered_map<std::string, std::vector<int>> readers;
    auto edge = [&](int from, int to) {
        after[from].push_back(to);
        ++waiting[to];
    };
    for (std::size_t k = 0; k < count; ++k) {
        const int at = static_cast<int>(k);
        for (const std::string& u : list[k].uses) {
            const auto d = lastDef.find(u);
            if (d == lastDef.end()) continue;
            if (std::find(reads[k].begin(), reads[k].end(), d->second) == reads[k].end()) {
                reads[k].push_back(d->second);
                ++usesLeft[d->second];
                edge(d->second, at);
            }
            readers[u].push_back(at);
        }
        if (list[k].def.empty()) continue;
        for (int r : readers[list[k].def])
            if (r != at) edge(r, at);
        readers[list[k].def].clear();
        const auto d = lastDef.find(list[k].def);
        if (d != lastDef.end() && std::find(reads[k].begin(), reads[k].end(), d->second) == reads[k].end())
            edge(d->second, at);
        lastDef[list[k].def] = at;
    }
    std::vector<int> ready;
    for (std::size_t k = 0; k < count; ++k)
        if (waiting[k] == 0) ready.push_back(static_cast<int>(k));
    std::string out;
    std::unordered_map<std::string, bool> declared;
    while (!ready.empty()) {
        std::size_t best = 0;
        int bestScore = -1000;
        for (std::size_t c = 0; c < ready.size(); ++c) {
            const int k = ready[c];
            int score = 0;
            for (int v : reads[k]) score += usesLeft[v] == 1;
            if (!list[k].def.empty() && usesLeft[k] > 0) --score;
            if (score > bestScore || (score == bestScore && k < ready[best])) {
                best = c;
                bestScore = score;
            }
        }
        const int k = ready[best];
        ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(best));
        for (int v : reads[k]) --usesLeft[v];
        const StepStatement& st = list[k];
        if (!st.def.empty() && !declared[st.def]) {
            declared[st.def] = true;
            out += "    " + (st.decl.empty() ? std::string("double ") : st.decl) + st.text.substr(4);
        } else {
            out += st.text;
        }
        for (int next : after[k])
            if (--waiting[next] == 0) ready.push_back(next);
    }
    return out;
}

// The part of a straight-line step that depends on the static matrix values
// alone (pivots, multipliers and fill of nodes no device touches) moves to
// a function of its own, run only when the static values are built again.
// A static statement reads no stamp, no right-hand side and only locals
// whose current values are static. The step's statements read each static
// value they use from pre (the same bits) where they use it.
struct StaticSplit {
    std::string code;                // the static statements, each needed value stored to pre
    std::vector<StepStatement> step; // the step's statements
    int stored = 0;
};

// Statement text with every read of local name (after the " = ") replaced.
std::string withReadReplaced(const std::string& text, const std::string& name, const std::string& by) {
    const std::size_t eq = text.find(" = ") + 3;
    std::string out = text.substr(0, eq);
    std::size_t e = 0;
    for (std::size_t i = eq; i < text.size(); ++i) {
        if (isLocalName(text, i, e) && text.compare(i, e - i, name) == 0) {
            out += by;
            i = e - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

StaticSplit splitStatic(const std::vector<StepStatement>& list) {
    static const char* const kDynamic[] = {"bjtG[", "diodeG[", "jdef[", "brdef[", "rhs[", "gcScale", "d["};
    const std::size_t count = list.size();
    std::vector<char> isStatic(count, 0);
    std::vector<int> needed(count, -1);           // pre index of a static value a dynamic statement reads
    std::unordered_map<std::string, int> current; // local -> statement of its current value
    std::vector<std::vector<int>> reads(count);
    for (std::size_t k = 0; k < count; ++k) {
        const StepStatement& st = list[k];
        bool stat = !st.def.empty() && st.def[0] != 'r';
        for (const char* d : kDynamic) stat = stat && st.text.find(d, 4) == std::string::npos;
        for (const std::string& u : st.uses) {
            const auto c = current.find(u);
            const int from = c == current.end() ? -1 : c->second;
            reads[k].push_back(from);
            stat = stat && from >= 0 && isStatic[from];
        }
        isStatic[k] = stat;
        if (!st.def.empty()) current[st.def] = static_cast<int>(k);
    }
    StaticSplit out;
    for (std::size_t k = 0; k < count; ++k)
        if (!isStatic[k])
            for (int from : reads[k])
                if (from >= 0 && isStatic[from] && needed[from] < 0) needed[from] = out.stored++;
    std::unordered_map<std::string, bool> declared;
    for (std::size_t k = 0; k < count; ++k) {
        const StepStatement& st = list[k];
        if (isStatic[k]) {
            const std::string decl = declared[st.def] ? "" : (st.decl.empty() ? "double " : st.decl);
            declared[st.def] = true;
            out.code += "    " + decl + st.text.substr(4);
            if (needed[k] >= 0) out.code += formatted("    pre[%d] = ", needed[k]) + st.def + ";\n";
            continue;
        }
        // A dynamic statement reads its static values from pre where it uses them.
        StepStatement dyn = st;
        dyn.uses.clear();
        for (std::size_t u = 0; u < st.uses.size(); ++u) {
            const int from = reads[k][u];
            if (from >= 0 && isStatic[from])
                dyn.text = withReadReplaced(dyn.text, st.uses[u], formatted("pre[%d]", needed[from]));
            else
                dyn.uses.push_back(st.uses[u]);
        }
        out.step.push_back(std::move(dyn));
    }
    return out;
}

// The steps of the junction and branch unknowns from the nodes' locals,
// with the branch steps' finiteness test. The locals hold the negated
// solution (see generatedStepCode), and a fixed voltage, which does not
// move, is -0.0 there: -(sb - sa) is -(ya - yb) of the table-driven loop bit
// for bit, as IEEE subtraction is x + (-y).
std::string definedStepsCode(const Topology& t, StepLocals& loc) {
    auto node = [&](int slot) { return slot < t.nodes ? loc.row(slot) : std::string("-0.0"); };
    std::string s;
    if (t.junctionSteps.empty()) s += "    (void)jdef;\n";
    if (t.branchSteps.empty()) s += "    (void)bad;\n";
    for (const auto& st : t.junctionSteps)
        s += formatted("    d[%d] = -(", st.unknown) + node(st.b) + " - " + node(st.a) +
             formatted(") - jdef[%d];\n", st.def);
    for (const auto& st : t.branchSteps) {
        s += formatted("    d[%d] = -(", st.unknown) + node(st.b) + " - " + node(st.a) +
             formatted(") - brdef[%d];\n", st.def);
        s += formatted("    bad |= !(kernelAbs(d[%d]) < 1e300);\n", st.unknown);
    }
    return s;
}

// One function per circuit that does the work of a Newton step's linear
// solve: the static matrix values plus the device and branch stamps, the
// factorisation in elimination order and both substitutions, on locals, so
// that only the solution is stored. Every value goes through exactly the
// operations of the table-driven solver, in the same order, with one
// difference of sign: the reciprocal of each pivot, and with it every
// multiplier and the solution, is kept negated, so that each update is
// target + factor * known in place of target - factor * known. IEEE
// arithmetic rounds a negated product to the negated value and defines
// x - y as x + (-y), so every value comes out bit for bit the same (the
// solution's signs of zero included), and no negation is left to compute.
//
// The steps and the evaluations stay functions of their own (noinline):
// inlined into one dispatch they share a stack frame sized for the largest
// circuit, where more spill slots lie beyond one-byte displacements, and
// the straight-line code, far larger than the instruction cache, grows.
std::string generatedStepCode(const Topology& t, std::size_t g, std::string& staticCode) {
    const int n = t.nodes;
    std::string s =
        formatted("[[gnu::noinline]] inline void generatedStep%zu(const double* sv, const double* pre, ", g);
    s += "const double* jdef, const double* diodeG,\n"
         "                          const double* bjtG, const double* brdef, double gcScale, const double* "
         "rhs, double* d,\n"
         "                          int& bad) {\n";
    if (t.diodes.empty()) s += "    (void)diodeG;\n";
    if (std::none_of(t.capacitors.begin(), t.capacitors.end(), [](const auto& c) { return c.branch >= 0; }))
        s += "    (void)brdef;\n    (void)gcScale;\n";
    std::string body;
    StepLocals loc(t, body);
    auto statement = [&](const std::string& target, const std::string& value) { body += target + value; };
    // target + factor * known with a negated factor or known, fused when
    // the circuit's elimination is.
    auto update = [&](const std::string& target, const std::string& factor, const std::string& known) {
        if (t.fusedUpdates) return "std::fma(" + factor + ", " + known + ", " + target + ");\n";
        return target + " + " + factor + " * " + known + ";\n";
    };
    for (int k = 0; k < n; ++k) {
        const std::string pivot = loc.slot(t.diagSlot[k]);
        body += formatted("    const double i%d = -1.0 / ", k) + pivot + ";\n";
        int tgt = t.updateStart[k];
        for (int li = t.lowerStart[k]; li < t.lowerStart[k + 1]; ++li) {
            const int l = t.lowerSlot[li];
            const std::string lv = loc.slot(l);
            statement(loc.setSlot(l), lv + formatted(" * i%d;\n", k));
            for (int ui = t.upperStart[k]; ui < t.upperStart[k + 1]; ++ui, ++tgt) {
                const int u = t.updateSlot[tgt];
                const std::string target = loc.slot(u), factor = loc.slot(t.upperSlot[ui]);
                statement(loc.setSlot(u), update(target, loc.slot(l), factor));
            }
        }
        // The forward substitution of column k right away: row k of the
        // right-hand side is final (its updates come from earlier columns),
        // every row still takes its updates in column order, and the
        // column's factors need not be kept for a later pass.
        for (int li = t.lowerStart[k]; li < t.lowerStart[k + 1]; ++li) {
            const int r = t.lowerRow[li];
            const std::string target = loc.row(r), known = loc.row(k);
            statement(loc.setRow(r), update(target, loc.slot(t.lowerSlot[li]), known));
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        for (int ui = t.upperStart[k]; ui < t.upperStart[k + 1]; ++ui) {
            const std::string target = loc.row(k), known = loc.row(t.upperCol[ui]);
            statement(loc.setRow(k), update(target, loc.slot(t.upperSlot[ui]), known));
        }
        const std::string target = loc.row(k);
        statement(loc.setRow(k), target + formatted(" * i%d;\n", k));
    }
    for (int k = 0; k < n; ++k) body += formatted("    d[%d] = r%d;\n", k, k);
    StaticSplit split = splitStatic(parseStatements(body));
    if (split.stored == 0) s += "    (void)pre;\n";
    s += scheduledStatements(std::move(split.step));
    staticCode =
        formatted("[[gnu::noinline]] inline void generatedStatic%zu(const double* sv, double* pre) {\n", g);
    if (split.stored == 0) staticCode += "    (void)sv;\n    (void)pre;\n";
    staticCode += split.code + "}\n\n";
    s += definedStepsCode(t, loc);
    s += "}\n\n";
    return s;
}

// Whether transistors k .. k+3 share one model without Early voltage or base
// leakage, so that kernelBjt4 evaluates them together.
bool quadFrom(const Topology& t, std::size_t k) {
    if (k + 4 > t.bjts.size()) return false;
    const auto& a = t.bjts[k];
    for (std::size_t l = k; l < k + 4; ++l) {
        const auto& q = t.bjts[l];
        if (q.invEarly != 0.0 || q.leakIs != 0.0 || q.sign != a.sign || q.is != a.is ||
            q.invBetaF != a.invBetaF || q.invBetaR != a.invBetaR)
            return false;
    }
    return true;
}

// The transistor evaluations of a generated evaluation, in device order:
// runs of four of one plain model through kernelBjt4, the rest one by one.
std::string bjtCalls(const Topology& t) {
    std::string s;
    const std::size_t nd = t.diodes.size();
    std::size_t k = 0;
    while (k < t.bjts.size()) {
        const auto& q = t.bjts[k];
        if (quadFrom(t, k)) {
            auto list = [&](int Topology::Bjt::*field) {
                std::string out;
                for (std::size_t l = k; l < k + 4; ++l)
                    out += formatted(l == k ? "%d" : ", %d", t.bjts[l].*field);
                return "{" + out + "}";
            };
            s += formatted("    static constexpr BjtQuad kQuad%zu = {%s, %s, %s, %s, %s};\n", k,
                           list(&Topology::Bjt::be).c_str(), list(&Topology::Bjt::bc).c_str(),
                           list(&Topology::Bjt::base).c_str(), list(&Topology::Bjt::collector).c_str(),
                           list(&Topology::Bjt::emitter).c_str());
            s += formatted(
                "    kernelBjt4(f, jw, je, jde, &w.bjtG[%zu], devI ? devI + %zu : nullptr, kQuad%zu, "
                "%.17g,\n",
                6 * k, nd + 3 * k, k, q.sign);
            s += formatted("               %.17g, %.17g, %.17g);\n", q.is, q.invBetaF, q.invBetaR);
            k += 4;
            continue;
        }
        s += formatted(
            "    kernelBjt(f, jw, je, jde, &w.bjtG[%zu], devI ? devI + %zu : nullptr, %d, %d, %d, %d, "
            "%d, %.17g,\n",
            6 * k, nd + 3 * k, q.be, q.bc, q.base, q.collector, q.emitter, q.sign);
        s += formatted("              %.17g, %.17g, %.17g, %.17g,\n", q.is, q.invBetaF, q.invBetaR,
                       q.invEarly);
        s += formatted("              %.17g, %d);\n", q.leakIs, q.leakSlot);
        ++k;
    }
    return s;
}

} // namespace

std::string generateEliminationCode(const std::vector<const Topology*>& topologies) {
    std::string s;
    char buf[160];
    auto put = [&](const char* fmt, auto... a) {
        jx::snprintfC(buf, sizeof buf, fmt, a...);
        s += buf;
    };
    s += "// A fragment, not a header: circuit_solver_kernel.h pastes it in its middle\n"
         "// (inside the anonymous namespace the kernel is included in), and it uses\n"
         "// the kernel's and the solver's names without including anything.\n"
         "// Generated, do not edit: written by circuit_operating_point --elimination\n"
         "// (tools/circuit_operating_point).\n"
         "//\n"
         "// Straight-line builds of the circuits' sparse eliminations. Each function\n"
         "// performs exactly the operations of the table-driven solver, in the same\n"
         "// order, with the pivots' reciprocals, the multipliers and the solution\n"
         "// negated (the same bits).\n\n";
    s += "inline constexpr std::uint64_t kGeneratedHashes[] = {";
    for (const Topology* t : topologies)
        put("0x%016llxull, ", static_cast<unsigned long long>(t->structureHash));
    s += "0};\n\n";
    std::string statics;
    for (std::size_t g = 0; g < topologies.size(); ++g) {
        std::string staticCode;
        s += generatedStepCode(*topologies[g], g, staticCode);
        statics += staticCode;
    }
    s += statics;
    for (std::size_t g = 0; g < topologies.size(); ++g) {
        const Topology& t = *topologies[g];
        const int n = t.nodes;
        put("[[gnu::noinline]] inline void generatedEvaluate%zu(ostrel::circuit::CircuitEngine& en, "
            "double gcScale, int mode, bool save) {\n",
            g);
        s += "    auto& w = en.scratch;\n    double* volt = en.volt.data();\n    const double* x = "
             "en.x.data();\n"
             "    const double* ctl = en.control.data();\n    double* f = w.f.data();\n"
             "    double* jw = w.jw.data();\n    double* je = w.je.data();\n    double* jde = w.jde.data();\n"
             "    // Only a circuit that replays its devices (save) keeps their currents.\n"
             "    double* devI = save ? w.devI.data() : nullptr;\n";
        if (t.controls == 0) s += "    (void)ctl;\n";
        if (t.capacitors.empty()) s += "    (void)gcScale;\n";
        put("    for (int i = 0; i < %d; ++i) volt[i] = x[i];\n", n);
        s += "    if (mode == kEvaluateReuse) {\n        kernelRestoreRows(en);\n    } else {\n";
        put("        for (int i = 0; i < %d; ++i) f[i] = 0.0;\n", n + t.fixedCount);
        for (const auto& c : t.conductors) {
            if (c.control < 0)
                put("        kernelConductor(f, volt, %.17g, %d, %d);\n", c.g, c.a, c.b);
            else
                put("        kernelConductor(f, volt, ctl[%d], %d, %d);\n", c.control, c.a, c.b);
        }
        s += "        if (save) kernelSaveRows(en);\n    }\n";
        for (std::size_t k = 0; k < t.capacitors.size(); ++k) {
            const auto& c = t.capacitors[k];
            put("    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * %.17g, %zu, %d, %d, "
                "%d);\n",
                c.farads, k, c.a, c.b, c.branch);
        }
        s +=
            "    if (mode != kEvaluateFull) {\n        kernelReplayDevices(*en.topology, f, w.devI.data());\n"
            "        return;\n    }\n";
        for (std::size_t j = 0; j < t.junctions.size(); ++j) {
            const auto& jn = t.junctions[j];
            put("    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), %zu, %d, %d, %d);\n", j, jn.unknown,
                jn.a, jn.b);
        }
        for (std::size_t m = 0; m < t.leakSource.size(); ++m)
            put("    jw[%zu] = jw[%d];\n", t.junctions.size() + m, t.leakSource[m]);
        put("    kernelJunctionExps(*en.topology, jw, je, jde, %zu);\n",
            t.junctions.size() + t.leakSource.size());
        for (std::size_t k = 0; k < t.diodes.size(); ++k) {
            const auto& d = t.diodes[k];
            put("    kernelDiode(f, jw, je, jde, w.diodeG.data(), devI, %zu, %d, %d, %d, %.17g);\n", k,
                d.junction, d.anode, d.cathode, d.is);
        }
        s += bjtCalls(t);
        s += "}\n\n";
    }
    s += "inline bool generatedEvaluate(int index, ostrel::circuit::CircuitEngine& en, double gcScale, "
         "int mode, bool save) {\n"
         "    switch (index) {\n";
    for (std::size_t g = 0; g < topologies.size(); ++g)
        put("    case %zu: generatedEvaluate%zu(en, gcScale, mode, save); return true;\n", g, g);
    s += "    default: return false;\n    }\n}\n\n";
    s += "inline bool generatedStatic(int index, const double* sv, double* pre) {\n"
         "    switch (index) {\n";
    for (std::size_t g = 0; g < topologies.size(); ++g)
        put("    case %zu: generatedStatic%zu(sv, pre); return true;\n", g, g);
    s += "    default: return false;\n    }\n}\n\n";
    s += "inline bool generatedStep(int index, const double* sv, const double* pre, const double* jdef,\n"
         "                          const double* diodeG, const double* bjtG, const double* brdef, double "
         "gcScale,\n"
         "                          const double* rhs, double* d, int& bad) {\n"
         "    switch (index) {\n";
    for (std::size_t g = 0; g < topologies.size(); ++g)
        put("    case %zu: generatedStep%zu(sv, pre, jdef, diodeG, bjtG, brdef, gcScale, rhs, d, bad); "
            "return true;\n",
            g, g);
    s += "    default: return false;\n    }\n}\n";
    return s;
}

double criticalVoltage(double nvt, double ij) {
    return nvt * std::log(nvt / (std::sqrt(2.0) * ij));
}

double diodeCriticalVoltage(const DiodeModel& model) {
    return criticalVoltage(model.n * kThermalVoltage, model.is);
}

double bjtCriticalVoltageBE(const BjtModel& model) {
    const double ij = model.earlyVoltage > 0.0 ? model.is / model.betaF : model.is;
    return criticalVoltage(kThermalVoltage, ij);
}

double bjtCriticalVoltageBC(const BjtModel& model) {
    const double ij =
        model.earlyVoltage > 0.0 ? model.is / model.betaR : model.is * (1.0 + 1.0 / model.betaR);
    return criticalVoltage(kThermalVoltage, ij);
}

LimitedExp limitedExp(double v, double nvt, double vc, double expVc) {
    return detail::limitedExpBaseline(v, nvt, vc, expVc);
}

// ---------------------------------------------------------------------------
// Netlist builder

int NetlistBuilder::node(const std::string& name) {
    refs_.push_back({false, static_cast<int>(nodeNames_.size())});
    nodeNames_.push_back(name);
    return static_cast<int>(refs_.size()) - 1;
}

int NetlistBuilder::fixed(const std::string& name) {
    refs_.push_back({true, static_cast<int>(fixedNames_.size())});
    fixedNames_.push_back(name);
    return static_cast<int>(refs_.size()) - 1;
}

void NetlistBuilder::resistor(int a, int b, double ohms) {
    elems_.push_back({0, a, b, 1.0 / ohms, -1, false});
}

void NetlistBuilder::conductance(int a, int b, double siemens) {
    elems_.push_back({0, a, b, siemens, -1, false});
}

void NetlistBuilder::controlledConductance(int a, int b, int control) {
    elems_.push_back({0, a, b, 0.0, control, false});
    controls_ = std::max(controls_, control + 1);
}

void NetlistBuilder::capacitor(int a, int b, double farads, bool ownBranch) {
    elems_.push_back({1, a, b, farads, -1, ownBranch});
}

int NetlistBuilder::junction(int a, int b, double nvt, double vc, JunctionForm form) {
    junctions_.push_back({a, b, nvt, vc, form});
    return static_cast<int>(junctions_.size()) - 1;
}

int NetlistBuilder::diode(int anode, int cathode, const DiodeModel& model, double vc, JunctionForm form) {
    const int j = junction(anode, cathode, model.n * kThermalVoltage, vc, form);
    diodes_.push_back({j, anode, cathode, model.is});
    return j;
}

void NetlistBuilder::bjt(const BjtModel& model, int base, int collector, int emitter, double vcBE,
                         double vcBC, JunctionChoice be, JunctionChoice bc) {
    // NPN: vBE = VB - VE, vBC = VB - VC; PNP: vEB = VE - VB, vCB = VC - VB.
    auto make = [&](JunctionChoice ch, int other, double vc) {
        if (ch.shared >= 0) return ch.shared;
        return model.pnp ? junction(other, base, kThermalVoltage, vc, ch.form)
                         : junction(base, other, kThermalVoltage, vc, ch.form);
    };
    const int jbe = make(be, emitter, vcBE);
    const int jbc = make(bc, collector, vcBC);
    bjts_.push_back({model, base, collector, emitter, jbe, jbc, vcBE});
}

void NetlistBuilder::testNodeAs(int n, int minus) {
    testAs_.push_back({n, minus});
}

int Topology::nodeIndex(const std::string& name) const {
    for (std::size_t i = 0; i < nodeNames.size(); ++i)
        if (nodeNames[i] == name) return static_cast<int>(i);
    return -1;
}

int Topology::fixedIndex(const std::string& name) const {
    for (std::size_t i = 0; i < fixedNames.size(); ++i)
        if (fixedNames[i] == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Symmetric adjacency of the nodal pattern, for the ordering.
std::vector<std::uint64_t> nodalAdjacency(const std::vector<std::pair<int, int>>& entries, int n) {
    std::vector<std::uint64_t> adj(n, 0);
    for (const auto& [r, c] : entries)
        if (r != c) {
            adj[r] |= std::uint64_t{1} << c;
            adj[c] |= std::uint64_t{1} << r;
        }
    return adj;
}

// Minimum-degree ordering; among nodes of equal degree the one lowest in
// the elimination tree so far goes first. That keeps the tree shallow, so
// the chain of dependent pivots (a division each) through the
// factorisation is short. order[k] is the node eliminated k-th.
std::vector<int> minimumDegreeOrder(std::vector<std::uint64_t> g, int n) {
    std::vector<int> order;
    std::uint64_t remaining = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1);
    std::vector<int> height(n, 0);
    for (int k = 0; k < n; ++k) {
        int best = -1, bestDeg = 1 << 30, bestHeight = 1 << 30;
        for (int v = 0; v < n; ++v) {
            if (!((remaining >> v) & 1)) continue;
            const int deg = std::popcount(g[v] & remaining);
            if (deg < bestDeg || (deg == bestDeg && height[v] < bestHeight)) {
                bestDeg = deg;
                bestHeight = height[v];
                best = v;
            }
        }
        order.push_back(best);
        remaining &= ~(std::uint64_t{1} << best);
        const std::uint64_t nb = g[best] & remaining;
        for (int v = 0; v < n; ++v)
            if ((nb >> v) & 1) {
                g[v] |= nb & ~(std::uint64_t{1} << v);
                height[v] = std::max(height[v], height[best] + 1);
            }
    }
    return order;
}

// Symbolic factorisation on row masks (elimination order): the rows of the
// pattern with the fill-in of every elimination step.
std::vector<std::uint64_t> factorPattern(const std::vector<std::pair<int, int>>& entries,
                                         const std::vector<int>& pos, int n) {
    std::vector<std::uint64_t> rows(n, 0);
    for (const auto& [r, c] : entries) rows[pos[r]] |= std::uint64_t{1} << pos[c];
    for (int k = 0; k < n; ++k) {
        const std::uint64_t above = (k + 1 >= 64) ? 0 : (~std::uint64_t{0} << (k + 1));
        const std::uint64_t uk = rows[k] & above;
        for (int i = k + 1; i < n; ++i)
            if ((rows[i] >> k) & 1) rows[i] |= uk;
    }
    return rows;
}

// The matrix slots of the factor pattern, row by row.
struct MatrixSlots {
    int n = 0;
    int nnz = 0;
    std::vector<int> slotOf; // n x n, -1 outside the pattern

    // The slot of entry (r, c); nnz (the scratch cell) when either is fixed.
    int operator()(int r, int c) const {
        if (r >= n || c >= n) return nnz;
        const int s = slotOf[static_cast<std::size_t>(r) * n + c];
        assert(s >= 0);
        return s;
    }
};

MatrixSlots numberMatrix(const std::vector<std::uint64_t>& rows, int n) {
    MatrixSlots m;
    m.n = n;
    m.slotOf.assign(static_cast<std::size_t>(n) * n, -1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if ((rows[r] >> c) & 1) m.slotOf[static_cast<std::size_t>(r) * n + c] = m.nnz++;
    if (m.nnz > kMaxNnz) {
        std::fprintf(stderr, "circuit netlist exceeds the solver's matrix capacity (%d)\n", m.nnz);
        std::abort();
    }
    return m;
}

// The elimination's lists: each pivot's diagonal slot, its upper and lower
// entries, and the slots its updates write.
void listElimination(Topology& t, const std::vector<std::uint64_t>& rows, const MatrixSlots& mslot) {
    const int n = t.nodes;
    t.diagSlot.resize(n);
    t.lowerStart.push_back(0);
    t.upperStart.push_back(0);
    for (int k = 0; k < n; ++k) {
        t.diagSlot[k] = mslot(k, k);
        t.updateStart.push_back(static_cast<int>(t.updateSlot.size()));
        std::vector<int> cols;
        for (int j = k + 1; j < n; ++j)
            if ((rows[k] >> j) & 1) {
                cols.push_back(j);
                t.upperCol.push_back(j);
                t.upperSlot.push_back(mslot(k, j));
            }
        for (int i = k + 1; i < n; ++i)
            if ((rows[i] >> k) & 1) {
                t.lowerRow.push_back(i);
                t.lowerSlot.push_back(mslot(i, k));
                for (int j : cols) t.updateSlot.push_back(mslot(i, j));
            }
        t.lowerStart.push_back(static_cast<int>(t.lowerRow.size()));
        t.upperStart.push_back(static_cast<int>(t.upperCol.size()));
    }
    t.updateStart.push_back(static_cast<int>(t.updateSlot.size()));
}

// FNV-1a over everything a generated elimination is built from: a
// generated function serves a topology only when the hashes agree.
std::uint64_t structureHash(const Topology& t) {
    std::uint64_t hsh = 1469598103934665603ull;
    auto mix = [&](int v) {
        hsh ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
        hsh *= 1099511628211ull;
    };
    auto mixAll = [&](const std::vector<int>& a) {
        mix(static_cast<int>(a.size()));
        for (int v : a) mix(v);
    };
    mix(t.nodes);
    mix(t.nnz);
    for (const auto* a : {&t.diagSlot, &t.lowerStart, &t.lowerRow, &t.lowerSlot, &t.upperStart, &t.upperCol,
                          &t.upperSlot, &t.updateStart, &t.updateSlot})
        mixAll(*a);
    for (const auto& d : t.diodes) {
        for (int v :
             {d.junction, d.anode, d.cathode, d.slots[0][0], d.slots[0][1], d.slots[1][0], d.slots[1][1]})
            mix(v);
    }
    for (const auto& q : t.bjts) {
        for (int v : {q.be, q.bc, q.base, q.collector, q.emitter}) mix(v);
        for (int tt = 0; tt < 3; ++tt)
            for (int jj = 0; jj < 2; ++jj)
                for (int ab = 0; ab < 2; ++ab) mix(q.slots[tt][jj][ab]);
    }
    auto mixD = [&](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        mix(static_cast<int>(b & 0xffffffffu));
        mix(static_cast<int>(b >> 32));
    };
    for (const auto& cd : t.conductors) {
        mix(cd.a), mix(cd.b), mix(cd.control);
        mixD(cd.g);
    }
    for (const auto& cp : t.capacitors) {
        mix(cp.a), mix(cp.b), mix(cp.branch);
        mixD(cp.farads);
    }
    for (const auto& jn : t.junctions) mix(jn.unknown), mix(jn.a), mix(jn.b);
    for (const auto& d : t.diodes) mixD(d.is);
    for (const auto& q : t.bjts)
        for (double v :
             {q.sign, q.is, q.invBetaF, q.invBetaR, q.invEarly, q.leakIs, q.leakNvt, q.leakVc, q.leakExpVc})
            mixD(v);
    for (const auto& q : t.bjts) mix(q.leakSlot);
    for (int src : t.leakSource) mix(src);
    mix(t.fixedCount);
    if (t.fusedUpdates) mix(1);
    return hsh;
}

// The vector builds evaluate the exponential slots four at a time. Benign
// slots (nVt and vc 1 V) round their number up to a multiple of four, so
// that no slot is left to a scalar tail; their results land in the scratch
// space beyond the real slots, which nothing reads.
void padExponentialSlots(Topology& t) {
    while (t.junctionNvt.size() % 4 != 0) {
        const double expVc = detail::fastExpBaseline(1.0);
        t.junctionNvt.push_back(1.0);
        t.junctionVc.push_back(1.0);
        t.junctionExpVc.push_back(expVc);
        t.junctionSlopeVc.push_back(expVc);
        t.junctionSlopeFloor.push_back(kExpFloor);
        t.junctionInvNvt.push_back(1.0);
        t.junctionFloorV.push_back(-40.0);
    }
    if (t.junctionNvt.size() > static_cast<std::size_t>(kMaxJunctions)) {
        std::fprintf(stderr, "circuit netlist exceeds the solver's junction capacity (%d)\n", kMaxJunctions);
        std::abort();
    }
}

// The step test's lane masks (after the overrides) and the unknowns whose
// Newton steps follow from the node steps.
void listDefinedSteps(Topology& t) {
    t.testMask.assign(t.unknowns, ~std::uint64_t{0});
    for (int u = 0; u < t.unknowns; ++u)
        if (t.overridden[u]) t.testMask[u] = 0;
    for (int j = 0; j < static_cast<int>(t.junctions.size()); ++j) {
        const auto& jn = t.junctions[j];
        if (jn.unknown >= 0) t.junctionSteps.push_back({jn.unknown, jn.a, jn.b, j});
    }
    for (int k = 0; k < static_cast<int>(t.capacitors.size()); ++k) {
        const auto& c = t.capacitors[k];
        if (c.branch >= 0) t.branchSteps.push_back({c.branch, c.a, c.b, k});
    }
}

} // namespace

// How build() numbers the netlist: a reference's provisional slot (builder
// node order, then fixed), its elimination position, and the matrix slots.
struct NetlistBuilder::Numbering {
    const NetlistBuilder& builder;
    int n;
    std::vector<int> pos; // provisional slot -> elimination position
    MatrixSlots matrix;

    int provisional(int ref) const {
        const Ref& r = builder.refs_[ref];
        return r.fixed ? n + r.index : r.index;
    }
    int slot(int ref) const { return pos[provisional(ref)]; }
};

// The entries of the nodal matrix in provisional numbering: the diagonal,
// each element's four, and each device terminal against its junctions'
// terminals.
std::vector<std::pair<int, int>> NetlistBuilder::nodalEntries(const Numbering& num) const {
    const int n = num.n;
    std::vector<std::pair<int, int>> entries; // (row, col)
    auto addEntry = [&](int r, int c) {
        if (r < n && c < n) entries.push_back({r, c});
    };
    for (int i = 0; i < n; ++i) addEntry(i, i);
    for (const auto& e : elems_) {
        const int a = num.provisional(e.a), b = num.provisional(e.b);
        addEntry(a, a);
        addEntry(a, b);
        addEntry(b, a);
        addEntry(b, b);
    }
    auto addDevice = [&](std::initializer_list<int> terms, std::initializer_list<int> js) {
        for (int tm : terms)
            for (int j : js) {
                addEntry(num.provisional(tm), num.provisional(junctions_[j].a));
                addEntry(num.provisional(tm), num.provisional(junctions_[j].b));
            }
    };
    for (const auto& d : diodes_) addDevice({d.anode, d.cathode}, {d.junction});
    for (const auto& q : bjts_) addDevice({q.base, q.collector, q.emitter}, {q.be, q.bc});
    return entries;
}

// Unknowns: nodes, junction unknowns, branch unknowns; the junctions'
// exponential slots, the conductors and the capacitors.
void NetlistBuilder::placeUnknowns(Topology& t, const Numbering& num) const {
    const int n = num.n;
    const MatrixSlots& mslot = num.matrix;
    int next = n;
    t.junctions.reserve(junctions_.size());
    for (const auto& j : junctions_) {
        Topology::Junction jn{};
        jn.a = num.slot(j.a);
        jn.b = num.slot(j.b);
        jn.nvt = j.nvt;
        jn.vc = j.vc;
        jn.expVc = detail::fastExpBaseline(j.vc / j.nvt);
        jn.unknown = j.form == JunctionForm::Unknown ? next++ : -1;
        t.junctions.push_back(jn);
        t.junctionNvt.push_back(jn.nvt);
        t.junctionVc.push_back(jn.vc);
        t.junctionExpVc.push_back(jn.expVc);
        t.junctionSlopeVc.push_back(jn.expVc / jn.nvt);
        t.junctionSlopeFloor.push_back(kExpFloor / jn.nvt);
        t.junctionInvNvt.push_back(1.0 / jn.nvt);
        t.junctionFloorV.push_back(-40.0 * jn.nvt);
    }
    t.junctionUnknowns = next - n;
    for (const auto& e : elems_) {
        const int a = num.slot(e.a), b = num.slot(e.b);
        if (e.kind == 0) {
            Topology::Conductor c{a,           b,           e.value,     e.control,
                                  mslot(a, a), mslot(a, b), mslot(b, a), mslot(b, b)};
            t.conductors.push_back(c);
        } else {
            Topology::Capacitor c{a,           b,           e.value,     e.ownBranch ? next++ : -1,
                                  mslot(a, a), mslot(a, b), mslot(b, a), mslot(b, b)};
            t.capacitors.push_back(c);
        }
    }
    t.branchUnknowns = next - n - t.junctionUnknowns;
    t.unknowns = next;
    if (t.unknowns > kMaxUnknowns || static_cast<int>(t.capacitors.size()) > kMaxCapacitors) {
        std::fprintf(stderr, "circuit netlist exceeds the solver's capacity\n");
        std::abort();
    }
}

void NetlistBuilder::placeDiodes(Topology& t, const Numbering& num) const {
    for (const auto& d : diodes_) {
        Topology::Diode dd{};
        dd.junction = d.junction;
        dd.anode = num.slot(d.anode);
        dd.cathode = num.slot(d.cathode);
        dd.is = d.is;
        const auto& jn = t.junctions[d.junction];
        const int term[2] = {dd.anode, dd.cathode};
        for (int tt = 0; tt < 2; ++tt) {
            dd.slots[tt][0] = num.matrix(term[tt], jn.a);
            dd.slots[tt][1] = num.matrix(term[tt], jn.b);
        }
        t.diodes.push_back(dd);
    }
}

// The transistors, with an exponential slot of its own for each base
// leakage term.
void NetlistBuilder::placeBjts(Topology& t, const Numbering& num) const {
    for (const auto& q : bjts_) {
        Topology::Bjt b{};
        b.be = q.be;
        b.bc = q.bc;
        b.base = num.slot(q.base);
        b.collector = num.slot(q.collector);
        b.emitter = num.slot(q.emitter);
        b.sign = q.model.pnp ? -1.0 : 1.0;
        b.is = q.model.is;
        b.invBetaF = 1.0 / q.model.betaF;
        b.invBetaR = 1.0 / q.model.betaR;
        b.invEarly = q.model.earlyVoltage > 0.0 ? 1.0 / q.model.earlyVoltage : 0.0;
        b.leakIs = q.model.leakageIs;
        b.leakNvt = q.model.leakageN * kThermalVoltage;
        b.leakVc = q.vcBE;
        b.leakExpVc = b.leakIs != 0.0 ? detail::fastExpBaseline(b.leakVc / b.leakNvt) : 0.0;
        b.leakSlot = -1;
        if (b.leakIs != 0.0) {
            b.leakSlot = static_cast<int>(t.junctionNvt.size());
            t.junctionNvt.push_back(b.leakNvt);
            t.junctionVc.push_back(b.leakVc);
            t.junctionExpVc.push_back(b.leakExpVc);
            t.junctionSlopeVc.push_back(b.leakExpVc / b.leakNvt);
            t.junctionSlopeFloor.push_back(kExpFloor / b.leakNvt);
            t.junctionInvNvt.push_back(1.0 / b.leakNvt);
            t.junctionFloorV.push_back(-40.0 * b.leakNvt);
            t.leakSource.push_back(b.be);
        }
        const int term[3] = {b.base, b.collector, b.emitter};
        const int js[2] = {b.be, b.bc};
        for (int tt = 0; tt < 3; ++tt)
            for (int jj = 0; jj < 2; ++jj) {
                b.slots[tt][jj][0] = num.matrix(term[tt], t.junctions[js[jj]].a);
                b.slots[tt][jj][1] = num.matrix(term[tt], t.junctions[js[jj]].b);
            }
        t.bjts.push_back(b);
    }
}

Topology NetlistBuilder::build() const {
    Topology t;
    const int n = static_cast<int>(nodeNames_.size());
    const int nf = static_cast<int>(fixedNames_.size());
    int leaks = 0;
    for (const auto& q : bjts_) leaks += q.model.leakageIs != 0.0;
    if (n > kMaxNodes || nf > kMaxFixed || static_cast<int>(junctions_.size()) + leaks > kMaxJunctions ||
        controls_ > kMaxControls) {
        std::fprintf(stderr, "circuit netlist exceeds the solver's capacity\n");
        std::abort();
    }
    t.nodes = n;
    t.fixedCount = nf;
    t.controls = controls_;
    t.fusedUpdates = fused_;
    t.reciprocalSlopes = reciprocalSlopes_;

    Numbering num{*this, n, {}, {}};
    const std::vector<std::pair<int, int>> entries = nodalEntries(num);
    const std::vector<int> order = minimumDegreeOrder(nodalAdjacency(entries, n), n);
    num.pos.resize(n + nf);
    for (int k = 0; k < n; ++k) num.pos[order[k]] = k;
    for (int i = 0; i < nf; ++i) num.pos[n + i] = n + i;

    t.nodeNames.resize(n);
    for (int i = 0; i < n; ++i) t.nodeNames[num.pos[i]] = nodeNames_[i];
    t.fixedNames = fixedNames_;

    const std::vector<std::uint64_t> rows = factorPattern(entries, num.pos, n);
    num.matrix = numberMatrix(rows, n);
    t.nnz = num.matrix.nnz;
    listElimination(t, rows, num.matrix);
    placeUnknowns(t, num);
    placeDiodes(t, num);
    placeBjts(t, num);
    padExponentialSlots(t);
    t.structureHash = structureHash(t);
    t.generatedLu = detail::generatedEliminationIndex(t.structureHash);
    t.overridden.assign(t.unknowns, 0);
    for (const auto& [nd, minus] : testAs_) {
        const int u = num.slot(nd);
        t.testOverrides.push_back({u, num.slot(minus)});
        t.overridden[u] = 1;
    }
    listDefinedSteps(t);
    return t;
}

// ---------------------------------------------------------------------------
// Engine

void initEngine(CircuitEngine& engine, const Topology& topology, const SolverOptions& options) {
    engine = CircuitEngine{};
    engine.topology = &topology;
    engine.options = options;
}

void expandNodeVoltages(const CircuitEngine& engine, const double* nodeVoltages, double* unknowns) {
    const Topology& t = *engine.topology;
    auto v = [&](int s) { return s < t.nodes ? nodeVoltages[s] : engine.volt[s]; };
    for (int i = 0; i < t.nodes; ++i) unknowns[i] = nodeVoltages[i];
    for (const auto& j : t.junctions)
        if (j.unknown >= 0) unknowns[j.unknown] = v(j.a) - v(j.b);
    for (const auto& c : t.capacitors)
        if (c.branch >= 0) unknowns[c.branch] = v(c.a) - v(c.b);
}

void expandNamedVoltages(const CircuitEngine& engine, const NamedVoltage* table, size_t count,
                         double* unknowns) {
    std::array<double, kMaxNodes> nodes{};
    for (size_t k = 0; k < count; ++k) {
        const int i = engine.topology->nodeIndex(table[k].name);
        if (i >= 0) nodes[i] = table[k].volts;
    }
    expandNodeVoltages(engine, nodes.data(), unknowns);
}

void installOperatingPoint(CircuitEngine& engine, const double* point, bool resetToPoint) {
    const Topology& t = *engine.topology;
    for (int k = 0; k < t.unknowns; ++k) {
        engine.x[k] = point[k];
        engine.p[k] = point[k];
        engine.fallback[k] = point[k];
        engine.resetX[k] = resetToPoint ? point[k] : 0.0;
    }
    for (int i = 0; i < t.nodes; ++i) engine.volt[i] = point[i];
    for (std::size_t k = 0; k < t.capacitors.size(); ++k) {
        const auto& c = t.capacitors[k];
        const double v = c.branch >= 0 ? point[c.branch] : engine.volt[c.a] - engine.volt[c.b];
        engine.s[k] = v;
        engine.fallbackS[k] = v;
        engine.resetS[k] = resetToPoint ? v : 0.0;
    }
    engine.failures = 0;
    engine.converged = 1;
    engine.previousSolved = 0;
    engine.scratch.staticGcScale = -1.0;
}

bool solveSample(CircuitEngine& engine) {
    return sampleKernel()(engine);
}

bool solveSamplePortable(CircuitEngine& engine) {
    return detail::solveSampleBaseline(engine);
}

bool newtonStep(CircuitEngine& engine, double gcScale, double* d) {
    if (!detail::stepBaseline(engine, gcScale)) return false;
    for (int k = 0; k < engine.topology->unknowns; ++k) d[k] = engine.scratch.d[k];
    return true;
}

bool newtonSolve(CircuitEngine& engine, double gcScale, bool allowLoose, int* iterations) {
    int it = 0;
    const bool ok = detail::newtonBaseline(engine, gcScale, allowLoose, it);
    if (iterations) *iterations = it;
    return ok;
}

double residual(CircuitEngine& engine, double gcScale, double* rows) {
    const double worst = detail::evaluateBaseline(engine, gcScale);
    if (rows) {
        const Topology& t = *engine.topology;
        int r = 0;
        for (int i = 0; i < t.nodes; ++i) rows[r++] = engine.scratch.f[i];
        for (std::size_t j = 0; j < t.junctions.size(); ++j)
            if (t.junctions[j].unknown >= 0) rows[r++] = engine.scratch.jdef[j];
        for (std::size_t k = 0; k < t.capacitors.size(); ++k)
            if (t.capacitors[k].branch >= 0) rows[r++] = engine.scratch.brdef[k];
    }
    return worst;
}

bool solveDcBySourceStepping(CircuitEngine& engine, int steps) {
    const Topology& t = *engine.topology;
    std::array<double, kMaxFixed> target{};
    for (int i = 0; i < t.fixedCount; ++i) target[i] = engine.volt[t.nodes + i];
    for (int k = 0; k < t.unknowns; ++k) engine.x[k] = 0.0;
    double lambda = 0.0;
    double step = 1.0 / steps;
    std::array<double, kMaxUnknowns> good{};
    while (lambda < 1.0) {
        const double next = std::min(1.0, lambda + step);
        for (int i = 0; i < t.fixedCount; ++i) engine.volt[t.nodes + i] = next * target[i];
        good = engine.x;
        int it = 0;
        if (detail::newtonBaseline(engine, 0.0, false, it)) {
            lambda = next;
            if (it < 10) step = std::min(step * 1.5, 0.05);
        } else {
            engine.x = good;
            step *= 0.25;
            if (step < 1e-9) return false;
        }
    }
    // Polish: Newton steps until the residual rows stop improving.
    for (int i = 0; i < t.fixedCount; ++i) engine.volt[t.nodes + i] = target[i];
    for (int i = 0; i < 8; ++i) {
        int it = 0;
        if (!detail::newtonBaseline(engine, 0.0, false, it)) return false;
        if (it == 1) break; // residual already below the threshold
    }
    return true;
}

} // namespace circuit
} // namespace ostrel
