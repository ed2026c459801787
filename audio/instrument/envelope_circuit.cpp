/*
 * Describes a two-channel envelope generator as a netlist and runs it sample by sample to turn a
 * gate voltage into two output voltages. buildEnvelope creates the topology and looks up the
 * slots; envelope() pairs it with the stored rest voltages and serves reset, process and topology.
 * For each sample, inputs reach the engine through applyInputs and the gate slot, and the solved
 * node voltages come back less their rest values. The order of the fixed nodes and the control
 * numbers are shared between buildEnvelope and applyInputs, so both must change together.
 */
#include "audio/instrument/envelope_circuit.h"

namespace ostrel {

namespace {

using circuit::BjtModel;
using circuit::DiodeModel;
using circuit::JunctionForm;

using circuit::NamedVoltage;

// DC solution of the netlist with the gate at 0 V and the default inputs,
// computed by the circuit_operating_point tool (source stepping from zero).
// BEGIN OPERATING POINT
// envelope: 54 nodes, 96 unknowns, 292 matrix entries, 301 update operations; DC residual 1.78e-15
constexpr NamedVoltage kOperatingPoint[] = {
    {"G1", 9.8116508077697783e-08}, {"B1", 1.4717476211654668e-07},  {"X2", 7.6898203909833471},
    {"B2", 0.67441321381953312},    {"K3", 1.1752044468156559},      {"K5", 1.1752240778810388},
    {"C3", 0.03736576657011776},    {"C5", 0.03734337903356378},     {"Y4", 0.066227681228392135},
    {"Y6", 0.066227681228392135},   {"X3", 0.066228558528437717},    {"B7", 9.8621642009904544},
    {"C7", 0.67657921562963785},    {"AL", 0.67657921414204203},     {"E8", 8.3030267138019695},
    {"B10", 4.9999999869948768},    {"C10", 2.8549118654385865e-10}, {"FL", -3.2946953093190978},
    {"C13", 5.4399999932331182},    {"E13", -0.10989009342371915},   {"B13", -0.44495789592376206},
    {"B14", 9.8541766309691869},    {"C14", 0.61757810839203653},    {"AF", 0.61757810684003944},
    {"E15", 8.3496369301598143},    {"B17", 4.3129770861169465},     {"C17", 2.4973871657119005e-10},
    {"E19", 9.7187705299302252},    {"C18", 9.0744026519527239},     {"B18", 0.61723940340541006},
    {"OUTF", 0.11305915379606024},  {"FF", -2.6361116862136362},     {"C1", 3.256210418276305},
    {"B4", 0.037365856035953424},   {"B6", 0.037343468745377841},    {"S", 0.65109525558949388},
    {"B9", 1.3334803927212577},     {"C9", 0.67772013237217155},     {"E9", 0.67792737339320286},
    {"B11", 0.67631039693661321},   {"C11", 9.7653307645335747},     {"E11", 0.17811648635049321},
    {"OUTL", -0.44495797868646625}, {"B16", 1.215709711180142},      {"C16", 0.61890104167154936},
    {"E16", 0.61910321165351156},   {"C4", 8.9702855146602314},      {"B3", 0.66218001489594569},
    {"C6", 8.9948603623811199},     {"X", 0.066227681228392135},     {"B5", 0.66220007342602849},
    {"Y", 0.066227681228392135},    {"TL", 0.67657851497198718},     {"TF", 0.61757737740137741},
};
// END OPERATING POINT

// Control slots: the input-controlled conductances, numbered like the inputs.
enum Control {
    kLoudnessAttack = 0,
    kLoudnessDecay = 1,
    // Slots 2 and 6 are skipped: those positions in EnvelopeInputs are the level voltages, which
    // drive fixed nodes instead of conductances.
    kLoudnessLevelConductance = 3,
    kFilterAttack = 4,
    kFilterDecay = 5,
    kFilterLevelConductance = 7,
    kDecaySwitch = 8,
};

// The slots stay -1 until buildEnvelope looks them up. gate indexes the engine's volt array, while
// outL and outF index its solution x, so the two kinds must not be mixed.
struct Envelope : circuit::StoredCircuit {
    int gate = -1, loudnessLevel = -1, filterLevel = -1, outL = -1, outF = -1;
};

Envelope buildEnvelope() {
    const BjtModel typeEN{false, 1.434e-14, 124.0, 1.0, 0.0, 0.0, 1.0};
    const BjtModel typeEP{true, 7.541e-15, 118.8, 2.3, 0.0, 0.0, 1.0};
    const BjtModel typeN1{false, 2e-13, 5000.0, 5.0, 0.0, 0.0, 1.0};
    const DiodeModel typeD{2.52e-9, 1.752};

    circuit::NetlistBuilder nb;
    // applyInputs passes eight unnamed values in exactly this order, from GND to E13SRC. Adding or
    // moving a fixed node here means changing that list too.
    const int gnd = nb.fixed("GND");
    const int v10 = nb.fixed("V+10");
    const int vm10 = nb.fixed("V-10");
    const int gate = nb.fixed("GATE");
    const int llev = nb.fixed("LLEVEL");
    const int flev = nb.fixed("FLEVEL");
    const int s544 = nb.fixed("C13SRC");
    const int se13 = nb.fixed("E13SRC");

    // Gate and trigger stage.
    const int g1 = nb.node("G1"), b1 = nb.node("B1"), c1 = nb.node("C1"), b2 = nb.node("B2"),
              x = nb.node("X"), k3 = nb.node("K3"), k5 = nb.node("K5"), b3 = nb.node("B3"),
              c3 = nb.node("C3"), b4 = nb.node("B4"), c4 = nb.node("C4"), b5 = nb.node("B5"),
              c5 = nb.node("C5"), b6 = nb.node("B6"), c6 = nb.node("C6"), y = nb.node("Y"),
              y4 = nb.node("Y4"), y6 = nb.node("Y6"), x2 = nb.node("X2"), x3 = nb.node("X3"),
              s = nb.node("S");
    // Loudness channel.
    const int b7 = nb.node("B7"), c7 = nb.node("C7"), al = nb.node("AL"), tl = nb.node("TL"),
              e8 = nb.node("E8"), b9 = nb.node("B9"), c9 = nb.node("C9"), e9 = nb.node("E9"),
              b10 = nb.node("B10"), c10 = nb.node("C10"), b11 = nb.node("B11"), c11 = nb.node("C11"),
              e11 = nb.node("E11"), outl = nb.node("OUTL"), fl = nb.node("FL"), b13 = nb.node("B13"),
              c13 = nb.node("C13"), e13 = nb.node("E13");
    // Filter channel.
    const int b14 = nb.node("B14"), c14 = nb.node("C14"), af = nb.node("AF"), tf = nb.node("TF"),
              e15 = nb.node("E15"), b16 = nb.node("B16"), c16 = nb.node("C16"), e16 = nb.node("E16"),
              b17 = nb.node("B17"), c17 = nb.node("C17"), b18 = nb.node("B18"), c18 = nb.node("C18"),
              e19 = nb.node("E19"), outf = nb.node("OUTF"), ff = nb.node("FF");

    using Choice = circuit::JunctionChoice;
    // Takes the nodes as base, collector, emitter. Only the base-emitter junction form can be
    // chosen; the base-collector one keeps its default.
    auto q = [&](const BjtModel& m, int b, int c, int e, Choice be = {}) {
        nb.bjt(m, b, c, e, circuit::bjtCriticalVoltageBE(m), circuit::bjtCriticalVoltageBC(m), be, {});
    };
    // A grounded emitter: the base voltage is the base-emitter voltage.
    const Choice grounded{JunctionForm::Derived, -1};
    // Only valid for transistors whose emitter is gnd, which applyInputs holds at 0.0. The
    // transistors with emitters on V+10 or on a free node keep the default form.
    q(typeEN, b1, c1, gnd, grounded);
    q(typeEN, b2, x, gnd, grounded);
    q(typeEN, b3, c3, gnd, grounded);
    q(typeEN, b4, c4, gnd, grounded);
    q(typeEN, b5, c5, gnd, grounded);
    q(typeEN, b6, c6, gnd, grounded);
    q(typeEP, b7, c7, v10);
    q(typeEN, c4, v10, e8);
    q(typeEN, b9, c9, e9);
    q(typeEP, b10, c10, c9);
    // Two transistors in cascade with a common collector. At rest B11 is 0.676 V, E11 0.178 V and
    // OUTL -0.445 V, so the output sits two base-emitter drops below the base.
    q(typeEN, b11, c11, e11);
    q(typeEN, e11, c11, outl);
    q(typeN1, b13, c13, e13);
    q(typeEP, b14, c14, v10);
    q(typeEN, c6, v10, e15);
    q(typeEN, b16, c16, e16);
    q(typeEP, b17, c17, c16);
    // The filter buffer pairs opposite polarities, so OUTF lies only one drop below B18: 0.617 V
    // against 0.113 V at rest. This is why the two channels have different rest voltages.
    q(typeEN, b18, c18, outf);
    q(typeEP, c18, outf, e19);

    const double vcd = circuit::diodeCriticalVoltage(typeD);
    nb.diode(k3, b3, typeD, vcd);
    nb.diode(k5, b5, typeD, vcd);
    // While X is low this diode holds C9 down, 0.678 V at rest, although B10 is at 5 V. Once X
    // rises, C9 can climb to about one emitter-base drop above B10, which sets the sustain level.
    // The next diode does the same for the filter.
    nb.diode(c9, x, typeD, vcd);
    nb.diode(c16, x, typeD, vcd);
    // Ends the attack: when the output has risen far enough, FL feeds B3 and turns that transistor
    // on. Ignoring diode current, FL = OUTL * 16/22.8 - 2.98, so FL reaches 1.175 V, the rest
    // level of K3, at OUTL near 5.9 V.
    nb.diode(fl, b3, typeD, vcd);
    nb.diode(ff, b5, typeD, vcd);
    // Lets the timing capacitor discharge into S, and through the decay switch to X when X is low.
    // Separate diodes keep the two capacitors from charging each other through S.
    nb.diode(tl, s, typeD, vcd);
    nb.diode(tf, s, typeD, vcd);

    nb.resistor(gate, g1, 30e3);
    nb.resistor(g1, b1, 15e3);
    // With the gate at 0 V, C1 rests at 3.26 V and feeds B2, K3 and K5, which keeps X low and both
    // attacks off. A high gate pulls C1 down and releases all three.
    nb.resistor(c1, v10, 10e3);
    nb.resistor(c1, b2, 10e3);
    nb.resistor(c1, k3, 10e3);
    nb.resistor(c1, k5, 10e3);
    nb.resistor(c3, v10, 10e3);
    nb.resistor(c3, b4, 10e3);
    nb.resistor(c5, v10, 10e3);
    nb.resistor(c5, b6, 10e3);
    // Feedback that makes each pair of transistors a latch: a high C4 keeps B3 on, which keeps B4
    // low and C4 high. A rising X, coupled through the capacitor at B4, flips it and starts the
    // attack.
    nb.resistor(c4, b3, 33e3);
    nb.resistor(c6, b5, 33e3);
    // Divider for the charging transistor: with C4 at 8.97 V, B7 is 10 - 1.03 * 510/3810 = 9.86 V,
    // too close to its emitter at 10 V to conduct.
    nb.resistor(c4, b7, 3.3e3);
    nb.resistor(c6, b14, 3.3e3);
    nb.resistor(b7, v10, 510.0);
    nb.resistor(b14, v10, 560.0);
    nb.resistor(x, y, 1.0);
    nb.resistor(y, y4, 10e3);
    nb.resistor(y, y6, 10e3);
    nb.resistor(x, x2, 33e3);
    nb.resistor(x2, v10, 10e3);
    nb.resistor(x, x3, 1.5e3);
    nb.resistor(c7, al, 100.0);
    nb.resistor(c14, af, 100.0);
    nb.resistor(e8, b9, 4.7e3);
    nb.resistor(e15, b16, 47e3);
    nb.resistor(e8, gnd, 10e3);
    nb.resistor(e15, gnd, 10e3);
    nb.resistor(c9, v10, 27e3);
    nb.resistor(c16, v10, 27e3);
    nb.resistor(c10, gnd, 100.0);
    nb.resistor(c17, gnd, 100.0);
    // Pulls the filter's sustain level below its input: with 5 V through 1/7200 S, B17 settles at
    // 4.313 V. B10 has no such resistor and stays at 5 V.
    nb.resistor(b17, vm10, 150e3);
    nb.resistor(tl, b11, 10e3);
    nb.resistor(tf, b18, 10e3);
    nb.resistor(c11, v10, 560.0);
    nb.resistor(e19, v10, 560.0);
    nb.resistor(outl, fl, 6.8e3);
    nb.resistor(fl, vm10, 16e3);
    nb.resistor(outf, ff, 5.6e3);
    nb.resistor(ff, vm10, 15e3);
    nb.resistor(outf, gnd, 10e3);
    nb.resistor(outl, b13, 68e3);
    nb.resistor(c13, s544, 1e3);
    // 3 kOhm to ground and 270 kOhm to -10 V, seen as one Thevenin branch.
    nb.conductance(e13, se13, 1.0 / 3000.0 + 1.0 / 270000.0);

    // The default 1/47000 S with the 10 uF capacitor at TL gives a time constant of about 0.47 s.
    nb.controlledConductance(al, tl, kLoudnessAttack);
    nb.controlledConductance(e9, tl, kLoudnessDecay);
    nb.controlledConductance(b10, llev, kLoudnessLevelConductance);
    nb.controlledConductance(af, tf, kFilterAttack);
    nb.controlledConductance(e16, tf, kFilterDecay);
    nb.controlledConductance(b17, flev, kFilterLevelConductance);
    nb.controlledConductance(s, x3, kDecaySwitch);

    // The last argument is false for the capacitors with one end at ground and true for the two
    // between free nodes.
    nb.capacitor(g1, gnd, 33e-9, false);
    nb.capacitor(b4, y4, 15e-9, true);
    nb.capacitor(b6, y6, 15e-9, true);
    nb.capacitor(tl, gnd, 10e-6, false);
    nb.capacitor(tf, gnd, 10e-6, false);

    Envelope env;
    env.topology = nb.build();
    // Lookups go through env, so its topology must be assigned first. The names must match those
    // given to the builder above.
    env.gate = env.fixedSlot("GATE");
    env.loudnessLevel = env.fixedSlot("LLEVEL");
    env.filterLevel = env.fixedSlot("FLEVEL");
    env.outL = env.nodeSlot("OUTL");
    env.outF = env.nodeSlot("OUTF");
    return env;
}

const Envelope& envelope() {
    return circuit::storedCircuit<EnvelopeCircuit>(buildEnvelope, kOperatingPoint);
}

} // namespace

const circuit::Topology& EnvelopeCircuit::topology() {
    return envelope().topology;
}

void EnvelopeCircuit::applyInputs(circuit::CircuitEngine& engine, const Inputs& in, double gate) {
    // The last value is the open-circuit voltage of the branch at E13: 3 kOhm to ground and 270
    // kOhm to -10 V give -10 * 3/273 = -10/91, about -0.11 V.
    circuit::setFixedVoltages(
        engine, {0.0, 10.0, -10.0, gate, in.loudnessLevelVoltage, in.filterLevelVoltage, 5.44, -10.0 / 91.0});
    engine.control[kLoudnessAttack] = in.loudnessAttack;
    engine.control[kLoudnessDecay] = in.loudnessDecay;
    engine.control[kLoudnessLevelConductance] = in.loudnessLevelConductance;
    engine.control[kFilterAttack] = in.filterAttack;
    engine.control[kFilterDecay] = in.filterDecay;
    engine.control[kFilterLevelConductance] = in.filterLevelConductance;
    engine.control[kDecaySwitch] = in.decaySwitch;
}

EnvelopeCircuit::EnvelopeCircuit() {
    reset();
}

void EnvelopeCircuit::reset() {
    resetEngine(envelope(), {false, false}, applyInputs, true);
    // Zero matches the stored operating point, because process subtracts the rest voltages.
    lastLoudness_ = 0.0;
    lastFilter_ = 0.0;
}

void EnvelopeCircuit::process(const double* gate, double* loudness, double* filter, int count,
                              const InputArrays* arrays) {
    // A new input needs a row here, a member in both structs and an assignment in applyInputs.
    static constexpr InputLink<InputArrays> kLinks[] = {
        {&InputArrays::loudnessAttack, &Inputs::loudnessAttack},
        {&InputArrays::loudnessDecay, &Inputs::loudnessDecay},
        {&InputArrays::loudnessLevelVoltage, &Inputs::loudnessLevelVoltage},
        {&InputArrays::loudnessLevelConductance, &Inputs::loudnessLevelConductance},
        {&InputArrays::filterAttack, &Inputs::filterAttack},
        {&InputArrays::filterDecay, &Inputs::filterDecay},
        {&InputArrays::filterLevelVoltage, &Inputs::filterLevelVoltage},
        {&InputArrays::filterLevelConductance, &Inputs::filterLevelConductance},
        {&InputArrays::decaySwitch, &Inputs::decaySwitch},
    };
    const Envelope& env = envelope();
    // Taken once for the whole run, so volt must not be reallocated while samples are processed.
    double* v = engine_.volt.data();
    runSamples(
        count, applyInputs, arrays, kLinks, [&](int i) { v[env.gate] = gate[i]; },
        [&](int i, bool solved) {
            // A sample that was not solved repeats the previous outputs. They are kept in members,
            // so this also works for the first sample of a call; right after reset it yields 0.
            double l = lastLoudness_;
            double f = lastFilter_;
            if (solved) {
                // At the stored operating point OUTL and the rest constant differ by about 4.5e-14
                // V, so an idle circuit outputs practically 0. A change to the netlist that moves
                // the rest point needs new constants and a new voltage table.
                l = engine_.x[env.outL] - kLoudnessRest;
                f = engine_.x[env.outF] - kFilterRest;
            }
            loudness[i] = l;
            filter[i] = f;
            lastLoudness_ = l;
            lastFilter_ = f;
        });
}

} // namespace ostrel
