// Shared machinery of the instrument's transistor circuits: device models,
// the limited junction exponential, trapezoidal capacitor companions and a
// damped Newton-Raphson solver with a retry ladder.
//
// A circuit is described once by a netlist (NetlistBuilder) and compiled into
// a Topology: a fixed vector of unknowns (solved node voltages, junction
// voltages and capacitor branch voltages), the residual rows (Kirchhoff's
// current law at every solved node, one definition row per junction and
// branch unknown), and a fixed-pattern sparse LU elimination of the reduced
// nodal system. The definition rows are linear, so the Newton step of every
// junction and branch unknown follows from the node steps and the rows'
// residuals; the elimination only works on the node voltages.
//
// A CircuitEngine holds one circuit's solver state (unknowns, histories,
// previous unknowns, fallback point, failure count, converged flag) and the
// scratch space of the solve. Nothing on the per-sample path allocates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// exp(x) from a degree-8 polynomial of the fractional part of x·log2(e),
// scaled by the integer part through the exponent field: 0 below -708, the
// library exponential from 709 on.
double fastExp(double x);

namespace circuit {

inline constexpr double kThermalVoltage = 1.0 / 38.66350114911384;
inline constexpr double kGmin = 1e-12;
inline constexpr double kExpFloor = 4.248354255291589e-18; // exp(-40)
// A Newton solve whose iterate leaves +-kDivergenceLimit volts has failed.
inline constexpr double kDivergenceLimit = 1e4;

// Critical voltage nVt·ln(nVt / (sqrt(2)·Ij)) above which a junction
// exponential is continued by its tangent.
double criticalVoltage(double nvt, double ij);

struct DiodeModel;
struct BjtModel;

struct LimitedExp {
    double value; // E(v)
    double slope; // dE/dv, taken at the clamped voltage
};
// The limited junction exponential of a junction with product nvt, critical
// voltage vc and expVc = exp(vc / nvt).
LimitedExp limitedExp(double v, double nvt, double vc, double expVc);

struct DiodeModel {
    double is = 0.0;
    double n = 1.0;
};

struct BjtModel {
    bool pnp = false;
    double is = 0.0;
    double betaF = 1.0;
    double betaR = 1.0;
    double earlyVoltage = 0.0; // 0: none
    double leakageIs = 0.0;    // ISE; 0: no base leakage
    double leakageN = 1.0;     // NE
};

// Critical voltages of a device's junctions. Without an Early voltage Ij is
// Is (base-emitter) and Is·(1 + 1/betaR) (base-collector); with one it is
// Is/betaF and Is/betaR.
double diodeCriticalVoltage(const DiodeModel& model);
double bjtCriticalVoltageBE(const BjtModel& model);
double bjtCriticalVoltageBC(const BjtModel& model);

// How a junction voltage is represented.
enum class JunctionForm : std::uint8_t {
    Unknown, // its own unknown with a definition row
    Derived, // computed from the two node voltages, no unknown
};

class NetlistBuilder;

// How a device's junction is made: its own unknown, derived from the node
// voltages, or an existing junction (id from NetlistBuilder::junction).
struct JunctionChoice {
    JunctionForm form = JunctionForm::Unknown;
    int shared = -1;
};

// The compiled form of a netlist. Node indices are elimination positions.
struct Topology {
    struct Conductor {
        int a, b;               // voltage slots
        double g;               // constant conductance (control < 0)
        int control;            // index of an input-controlled conductance, or -1
        int saa, sab, sba, sbb; // matrix slots
    };
    struct Capacitor {
        int a, b;
        double farads;
        int branch; // branch unknown, or -1 when the branch voltage is V(a) - V(b)
        int saa, sab, sba, sbb;
    };
    struct Junction {
        int unknown; // -1 when derived
        int a, b;    // junction voltage = V(a) - V(b)
        double nvt, vc, expVc;
    };
    struct Diode {
        int junction;
        int anode, cathode;
        double is;
        int slots[2][2]; // [terminal][a/b of the junction]
    };
    struct Bjt {
        int be, bc; // junctions (EB and CB for a PNP)
        int base, collector, emitter;
        double sign; // +1 NPN, -1 PNP
        double is, invBetaF, invBetaR, invEarly;
        double leakIs, leakNvt, leakVc, leakExpVc; // leakIs 0: none
        int leakSlot;                              // exponential slot of the leakage term, or -1
        int slots[3][2][2];                        // [terminal b/c/e][junction be/bc][a/b]
    };
    // The step test of unknown k uses y[k] - (minus >= 0 ? slot value : 0)
    // when an entry overrides it (an unknown that stands for another one).
    struct TestOverride {
        int unknown;
        int minus; // voltage slot subtracted (solved or fixed)
    };

    int nodes = 0;      // solved nodes = KCL rows = reduced system size
    int fixedCount = 0; // fixed voltages; voltage slots nodes .. nodes+fixedCount-1
    int junctionUnknowns = 0;
    int branchUnknowns = 0;
    int unknowns = 0; // nodes + junctionUnknowns + branchUnknowns
    int controls = 0;

    std::vector<Conductor> conductors;
    std::vector<Capacitor> capacitors;
    std::vector<Junction> junctions;
    // Exponential slots for the vector loop: one per junction, then one per
    // base leakage term (a mirror of its transistor's base-emitter voltage
    // with the leakage's own emission coefficient).
    std::vector<double> junctionNvt, junctionVc, junctionExpVc;
    std::vector<double> junctionSlopeVc, junctionSlopeFloor; // expVc / nvt, exp(-40) / nvt
    std::vector<double> junctionInvNvt;                      // 1 / nvt, correctly rounded
    std::vector<double> junctionFloorV;                      // -40 nvt: below it the exponential is its floor
    std::vector<int> leakSource; // [m]: junction mirrored by slot junctions.size() + m
    std::vector<Diode> diodes;
    std::vector<Bjt> bjts;
    std::vector<TestOverride> testOverrides;
    std::vector<std::int8_t> overridden; // per unknown: 1 when in testOverrides
    // Per unknown: all bits set when the plain step test counts it, 0 when
    // an override measures it instead (a lane mask for the vector loops).
    std::vector<std::uint64_t> testMask;
    // Unknowns whose Newton step follows from the node steps: junction and
    // branch unknowns, d[unknown] = d[a] - d[b] - definition residual[def].
    struct DefinedStep {
        int unknown, a, b, def;
    };
    std::vector<DefinedStep> junctionSteps; // def indexes the junction residuals
    std::vector<DefinedStep> branchSteps;   // def indexes the capacitor residuals

    std::vector<std::string> nodeNames;  // by node index
    std::vector<std::string> fixedNames; // by fixed index

    // Sparse LU without pivoting, in elimination order (node i is the i-th
    // pivot). Value slot nnz is a scratch cell that absorbs stamps into
    // rows or columns of fixed voltages.
    int nnz = 0;
    std::vector<int> diagSlot;                        // [node]
    std::vector<int> lowerStart, lowerRow, lowerSlot; // column k below the pivot
    std::vector<int> upperStart, upperCol, upperSlot; // row k right of the pivot
    std::vector<int> updateSlot;                      // flattened targets of the rank-one updates
    std::vector<int> updateStart;                     // [k]: first target of pivot k
    // The elimination's updates and substitutions as fused multiply-adds
    // (one rounding each) instead of a multiplication and a subtraction.
    bool fusedUpdates = false;
    // The exponentials' slopes in the normal range are E times the
    // reciprocal of nVt (junctionInvNvt) instead of E divided by nVt: the
    // Jacobian moves by up to an ulp, the residuals not at all.
    bool reciprocalSlopes = false;
    std::uint64_t structureHash = 0; // of the elimination structure above
    int generatedLu = -1;            // index of a straight-line build of this elimination, or -1

    int nodeIndex(const std::string& name) const;  // -1 when unknown
    int fixedIndex(const std::string& name) const; // -1 when unknown
};

class NetlistBuilder {
public:
    // Node references returned by node() and fixed() are opaque ids.
    int node(const std::string& name);
    int fixed(const std::string& name);

    void resistor(int a, int b, double ohms);
    void conductance(int a, int b, double siemens);
    void controlledConductance(int a, int b, int control);
    // ownBranch: the branch voltage is an unknown of its own; otherwise the
    // branch voltage is V(a) - V(b) (used for capacitors to ground).
    void capacitor(int a, int b, double farads, bool ownBranch);

    // Junction ids, for sharing one junction unknown between devices.
    int junction(int a, int b, double nvt, double vc, JunctionForm form);
    int diode(int anode, int cathode, const DiodeModel& model, double vc,
              JunctionForm form = JunctionForm::Unknown);
    void bjt(const BjtModel& model, int base, int collector, int emitter, double vcBE, double vcBC,
             JunctionChoice be = {}, JunctionChoice bc = {});
    // The step test of node n measures V(n) - V(minus) instead of V(n).
    void testNodeAs(int n, int minus);
    // The elimination of this circuit fuses its updates (Topology::fusedUpdates).
    void fuseUpdates() { fused_ = true; }
    // Its exponentials' slopes multiply by 1 / nVt (Topology::reciprocalSlopes).
    void reciprocalSlopes() { reciprocalSlopes_ = true; }

    Topology build() const;

private:
    // The steps of build().
    struct Numbering;
    std::vector<std::pair<int, int>> nodalEntries(const Numbering& num) const;
    void placeUnknowns(Topology& t, const Numbering& num) const;
    void placeDiodes(Topology& t, const Numbering& num) const;
    void placeBjts(Topology& t, const Numbering& num) const;

    struct Ref {
        bool fixed;
        int index;
    };
    struct Elem {
        int kind; // 0 conductor, 1 capacitor
        int a, b;
        double value;
        int control;
        bool ownBranch;
    };
    struct JunctionDef {
        int a, b;
        double nvt, vc;
        JunctionForm form;
    };
    struct DiodeDef {
        int junction, anode, cathode;
        double is;
    };
    struct BjtDef {
        BjtModel model;
        int base, collector, emitter;
        int be, bc;
        double vcBE;
    };
    std::vector<Ref> refs_;
    std::vector<std::string> nodeNames_, fixedNames_;
    std::vector<Elem> elems_;
    std::vector<JunctionDef> junctions_;
    std::vector<DiodeDef> diodes_;
    std::vector<BjtDef> bjts_;
    std::vector<std::pair<int, int>> testAs_;
    int controls_ = 0;
    bool fused_ = false;
    bool reciprocalSlopes_ = false;
};

inline constexpr int kMaxUnknowns = 96;
inline constexpr int kMaxNodes = 56;
inline constexpr int kMaxFixed = 12;
inline constexpr int kMaxJunctions = 48;
inline constexpr int kMaxCapacitors = 12;
inline constexpr int kMaxControls = 12;
inline constexpr int kMaxNnz = 640;

struct SolverOptions {
    bool predictor = false;
    bool looseFirstTest = false;
};

// Counters of solver work, for tests and diagnostics.
struct SolverStats {
    std::uint64_t samples = 0;
    std::uint64_t iterations = 0;
    std::uint64_t failedAttempts = 0;
    std::uint64_t failedSamples = 0;
    std::uint64_t rescued = 0; // samples only the damped rescue attempts converged
    std::uint64_t resets = 0;
    std::uint64_t steps = 0; // Newton steps solved (factorisations)
    // Evaluations a settled circuit skipped: the rows of the same inputs
    // were found small before (counted among the iterations).
    std::uint64_t settledSkips = 0;
    // Converged solves by the test that ended them (residual, tight step,
    // loose step) and by iteration index (0, 1, 2, 3 or later).
    std::uint64_t endings[3][4] = {};
};

// The solver state of one circuit and the scratch space of its solve.
struct CircuitEngine {
    const Topology* topology = nullptr;
    SolverOptions options;

    double rate = 44100.0;
    double ratio = 1.0;

    std::array<double, kMaxUnknowns> x{};           // unknowns
    std::array<double, kMaxCapacitors> s{};         // capacitor histories
    std::array<double, kMaxUnknowns> p{};           // previous unknowns (predictor)
    std::array<double, kMaxUnknowns> fallback{};    // fallback point
    std::array<double, kMaxCapacitors> fallbackS{}; // capacitor voltages at the fallback point
    std::array<double, kMaxUnknowns> resetX{};      // reset point
    std::array<double, kMaxCapacitors> resetS{};
    int failures = 0;
    int converged = 1;
    // Predicting circuits: 1 when p is the solution of the sample before the
    // last one (so x and p are two consecutive solutions); 0 after an
    // operating point was installed and after a failed sample.
    int previousSolved = 0;

    // Voltage slots: solved nodes (copied from x) then fixed voltages.
    std::array<double, kMaxNodes + kMaxFixed> volt{};
    std::array<double, kMaxControls> control{};

    SolverStats stats;

    struct Scratch {
        std::array<double, kMaxUnknowns> snapX;
        std::array<double, kMaxCapacitors> snapS;
        std::array<double, kMaxNodes + kMaxFixed> f; // KCL residuals (fixed rows absorb)
        std::array<double, kMaxJunctions> jw, jdef, je, jde;
        std::array<double, kMaxCapacitors> brdef;
        std::array<double, kMaxNnz + 1> staticValues, values;
        std::array<double, kMaxUnknowns> d;
        // device linearisation: diode conductance, BJT current derivatives
        std::array<double, kMaxJunctions> diodeG;
        std::array<double, kMaxJunctions * 6> bjtG;
        // What a straight-line step takes from the static values alone
        // (pivots and multipliers no device stamp reaches), built with them.
        std::array<double, kMaxNnz + kMaxNodes> staticLu;
        double staticGcScale = -1.0; // 2·rate·m the static values were built for
        std::array<double, kMaxControls> staticControl;
        // What each device adds to the KCL rows (diodes, then three terminal
        // currents per transistor), and the unknowns and fixed voltages the
        // devices were last evaluated at. A circuit without a predictor
        // starts each sample where the last one converged, so its first
        // evaluation finds the devices as the last residual test left them.
        // Only such a circuit keeps the currents.
        std::array<double, kMaxJunctions * 3> devI;
        std::array<double, kMaxUnknowns> devX;
        std::array<double, kMaxFixed> devFixed;
        int devValid = 0;
        // The KCL rows of the last evaluation with only the conductor
        // currents summed, and the controls they were computed with.
        std::array<double, kMaxNodes + kMaxFixed> rowsConductors;
        std::array<double, kMaxControls> rowsControl;
        int rowsValid = 0;
        // A circuit that reuses those rows and its device currents: the
        // histories and capacitor scales of its last (up to two)
        // evaluations that found every row small, all at the unknowns,
        // fixed voltages and controls the reused rows were computed with.
        std::array<std::array<double, kMaxCapacitors>, 2> settledS;
        std::array<double, 2> settledGcScale;
        int settledCount = 0;
        int settledNext = 0;
    } scratch{};
};

// Installs a topology and options and zeroes the state.
void initEngine(CircuitEngine& engine, const Topology& topology, const SolverOptions& options);

// Sets x := point, histories := the capacitor voltages of the point, previous
// unknowns := point; also the fallback point, and the reset point when
// resetToPoint (otherwise the reset point is all zeros).
void installOperatingPoint(CircuitEngine& engine, const double* point, bool resetToPoint);

// The full unknown vector of a node-voltage assignment: junction and branch
// unknowns are set from the node voltages and the engine's fixed voltages.
void expandNodeVoltages(const CircuitEngine& engine, const double* nodeVoltages, double* unknowns);

// One node voltage of a stored operating point, by node name.
struct NamedVoltage {
    const char* name;
    double volts;
};

// expandNodeVoltages of a table of named node voltages; nodes the table does
// not name are 0 V, names the topology does not know are ignored.
void expandNamedVoltages(const CircuitEngine& engine, const NamedVoltage* table, size_t count,
                         double* unknowns);

// Solves one sample (predictor, attempts 0..13, failure handling). The fixed
// voltages (engine.volt beyond the nodes) and controls must be set. Returns
// true when an attempt succeeded; on failure x holds the restored snapshot
// (or the reset point).
bool solveSample(CircuitEngine& engine);

// One Newton solve at capacitor scale 2·rate·m (m substeps). Exposed for
// tests; solveSample uses it.
bool newtonSolve(CircuitEngine& engine, double gcScale, bool allowLoose, int* iterations = nullptr);

// Residual rows at x for capacitor scale gcScale (0 for DC): KCL rows first
// (amperes), then junction and branch definition rows (volts). Returns the
// largest magnitude; rows may be null.
double residual(CircuitEngine& engine, double gcScale, double* rows = nullptr);

// DC operating point from all-zero unknowns by stepping the fixed voltages
// from 0 to their values (capacitors open). Returns false when a step did not
// converge. Offline use only: it is slow and not bound by the per-sample
// rules.
bool solveDcBySourceStepping(CircuitEngine& engine, int steps = 200);

// C++ source of a straight-line build of the topology's elimination (for
// circuit_solver_generated.inc); the generated functions compute exactly
// what the table-driven elimination computes.
std::string generateEliminationCode(const std::vector<const Topology*>& topologies);

// Whether solveSample uses an AVX2/FMA build of the kernel (AVX2 or AVX-512).
bool usingAvx2Kernel();

// The builds of the per-sample kernel; all compute the same bits.
enum class KernelBuild { Portable, Avx2, Avx512 };
// The build solveSample uses: the widest this machine runs.
KernelBuild activeKernel();
bool kernelAvailable(KernelBuild build);
// solveSample with the given build (the portable one when the machine
// cannot run it).
bool solveSampleWith(KernelBuild build, CircuitEngine& engine);
// solveSample with the portable build of the kernel, whatever the machine.
bool solveSamplePortable(CircuitEngine& engine);
// The limited exponentials and their slopes of every exponential slot of t
// (junctions, then base leakage terms) at the voltages v, with the given
// build (the portable one when the machine cannot run it).
void junctionExponentials(KernelBuild build, const Topology& t, const double* v, double* e, double* de);

// One Newton step at x without applying it: d receives the step of every
// unknown. Returns false when the linear solve breaks down.
bool newtonStep(CircuitEngine& engine, double gcScale, double* d);

} // namespace circuit
} // namespace ostrel
