#include "audio/instrument/filter_circuit.h"

namespace ostrel {

namespace {

using circuit::BjtModel;
using circuit::JunctionForm;

using circuit::NamedVoltage;

// DC solution of the netlist with the default inputs and no input signal,
// computed by the circuit_operating_point tool (source stepping from zero).
// BEGIN OPERATING POINT
// filter: 37 nodes, 70 unknowns, 223 matrix entries, 283 update operations; DC residual 7.81e-14
constexpr NamedVoltage kOperatingPoint[] = {
    {"BUS", 0},
    {"SUP1", 9.5327635382471332},
    {"LD2", 0},
    {"LD1", 1.1745167557638112},
    {"FBD", 1.9215550576437805},
    {"RES", 1.9215495831651845},
    {"XC", 1.3445958964406701},
    {"XN", -9.9862608771745229},
    {"XV", 0.0014572473230904056},
    {"XB", 0.57516326370942128},
    {"OA", -0.012877894412014316},
    {"OB", -0.0081493419844829666},
    {"QO2B", -0.013288891042184985},
    {"QO4B", -0.53444962111698602},
    {"OE2", -0.52851290817392638},
    {"SUP2", 6.8603989207184517},
    {"LB0", 1.9215574664143626},
    {"LB4", 7.6862627076991696},
    {"QO1B", -0.0084094273669664647},
    {"QO3B", -0.51780681996464328},
    {"OE1", -0.50798930387024321},
    {"OT", -1.1397153580590198},
    {"OUT", 1.1745167557638112},
    {"TAIL", 1.419069186440918},
    {"A4", 7.1838030003802142},
    {"B4", 7.1838002636854483},
    {"LB3", 6.24508147238513},
    {"A3", 5.7426165922982886},
    {"B3", 5.742613855603568},
    {"LB2", 4.8039035199619082},
    {"A2", 4.301433467662612},
    {"B2", 4.3014307309678799},
    {"LB1", 3.3627288510860822},
    {"A1", 2.8602536265743099},
    {"B1", 2.8602508898795662},
    {"INB", 1.9215523198599416},
    {"FB", 1.9215495831651845},
};
// END OPERATING POINT

enum Control { kSharpness = 0, kCutoffConductance = 2, kBiasConductance = 4, kBusConductance = 5 };

struct Filter : circuit::StoredCircuit {
    int in = -1, cv = -1, bv = -1, out = -1;
};

Filter buildFilter() {
    const BjtModel typeL{false, 2e-13, 5000.0, 5.0, 0.0, 0.0, 1.0};
    const BjtModel typeO{false, 2e-13, 5000.0, 5.0, 100.0, 1e-13, 1.35};
    const BjtModel typeX{false, 2.39e-14, 5000.0, 5.0, 100.0, 1.195e-14, 1.35};
    const BjtModel typeF{true, 7.541e-15, 118.8, 2.3, 115.0, 6.146e-14, 1.382};

    circuit::NetlistBuilder nb;
    const int gnd = nb.fixed("GND");
    const int v98 = nb.fixed("V+9.8");
    const int vm10 = nb.fixed("V-10");
    const int in = nb.fixed("IN");
    const int cv = nb.fixed("CV");
    const int bv = nb.fixed("BV");

    const int lb0 = nb.node("LB0"), lb1 = nb.node("LB1"), lb2 = nb.node("LB2"), lb3 = nb.node("LB3"),
              lb4 = nb.node("LB4"), tail = nb.node("TAIL"), a1 = nb.node("A1"), a2 = nb.node("A2"),
              a3 = nb.node("A3"), a4 = nb.node("A4"), b1 = nb.node("B1"), b2 = nb.node("B2"),
              b3 = nb.node("B3"), b4 = nb.node("B4");
    const int bus = nb.node("BUS"), inb = nb.node("INB"), fb = nb.node("FB"), fbd = nb.node("FBD"),
              res = nb.node("RES");
    const int xb = nb.node("XB"), xc = nb.node("XC"), xn = nb.node("XN"), xv = nb.node("XV");
    const int oa = nb.node("OA"), ob = nb.node("OB"), qo1b = nb.node("QO1B"), qo2b = nb.node("QO2B"),
              qo3b = nb.node("QO3B"), qo4b = nb.node("QO4B"), oe1 = nb.node("OE1"), oe2 = nb.node("OE2"),
              ot = nb.node("OT"), out = nb.node("OUT"), sup1 = nb.node("SUP1"), sup2 = nb.node("SUP2");
    const int ld1 = nb.node("LD1"), ld2 = nb.node("LD2");

    using Choice = circuit::JunctionChoice;
    auto q = [&](const BjtModel& m, int b, int c, int e, Choice be = {}, Choice bc = {}) {
        nb.bjt(m, b, c, e, circuit::bjtCriticalVoltageBE(m), circuit::bjtCriticalVoltageBC(m), be, bc);
    };
    const Choice derived{JunctionForm::Derived, -1};
    q(typeL, fb, a1, tail);
    q(typeL, inb, b1, tail);
    q(typeL, lb1, a2, a1);
    q(typeL, lb1, b2, b1);
    q(typeL, lb2, a3, a2);
    q(typeL, lb2, b3, b2);
    q(typeL, lb3, a4, a3);
    q(typeL, lb3, b4, b3);
    // The two top ladder transistors share their base-collector voltage.
    const int top = nb.junction(lb4, v98, circuit::kThermalVoltage, circuit::bjtCriticalVoltageBC(typeL),
                                JunctionForm::Unknown);
    q(typeL, lb4, v98, a4, {}, Choice{JunctionForm::Unknown, top});
    q(typeL, lb4, v98, b4, {}, Choice{JunctionForm::Unknown, top});
    q(typeX, xb, xc, gnd, derived);
    q(typeF, xv, xn, xb);
    // Output stage: the base nodes stand for their base-collector voltages.
    q(typeO, qo1b, out, oe1, {}, derived);
    q(typeO, qo2b, v98, oe2, {}, derived);
    q(typeO, qo3b, out, ot, derived, derived);
    q(typeO, qo4b, v98, ot, derived, derived);
    nb.testNodeAs(qo1b, out);
    nb.testNodeAs(qo2b, v98);
    nb.testNodeAs(qo3b, out);
    nb.testNodeAs(qo4b, v98);

    nb.resistor(lb4, v98, 220.0);
    nb.resistor(lb4, lb3, 150.0);
    nb.resistor(lb3, lb2, 150.0);
    nb.resistor(lb2, lb1, 150.0);
    nb.resistor(lb1, lb0, 150.0);
    nb.resistor(lb0, gnd, 200.0);
    nb.resistor(lb0, inb, 470.0);
    nb.resistor(lb0, fbd, 220.0);
    nb.resistor(fbd, fb, 500.0);
    nb.resistor(tail, xc, 680.0);
    nb.resistor(xn, vm10, 390.0);
    nb.resistor(ob, gnd, 47e3);
    nb.resistor(oa, gnd, 47e3);
    nb.resistor(ob, qo1b, 1.5e3);
    nb.resistor(oa, qo2b, 1.5e3);
    nb.resistor(oe1, vm10, 220e3);
    nb.resistor(oe2, vm10, 100e3);
    nb.resistor(oe1, qo3b, 1.5e3);
    nb.resistor(oe2, qo4b, 1.5e3);
    nb.resistor(ot, vm10, 1e3);
    nb.resistor(out, sup2, 1e3);
    nb.resistor(sup2, sup1, 470.0);
    nb.resistor(sup1, v98, 47.0);
    nb.resistor(out, ld1, 33e3);
    nb.resistor(ld2, gnd, 820.0);

    nb.controlledConductance(in, bus, kBusConductance);
    nb.controlledConductance(fb, res, kSharpness);
    nb.controlledConductance(xv, cv, kCutoffConductance);
    nb.controlledConductance(xb, bv, kBiasConductance);

    nb.capacitor(a1, b1, 100e-9, true);
    nb.capacitor(a2, b2, 100e-9, true);
    nb.capacitor(a3, b3, 100e-9, true);
    nb.capacitor(a4, b4, 100e-9, true);
    nb.capacitor(lb0, gnd, 200e-6, false);
    nb.capacitor(sup1, gnd, 50e-6, false);
    nb.capacitor(xv, gnd, 470e-12, false);
    nb.capacitor(bus, inb, 10e-6, true);
    nb.capacitor(sup2, res, 10e-6, true);
    nb.capacitor(a4, oa, 220e-9, true);
    nb.capacitor(b4, ob, 220e-9, true);
    nb.capacitor(ld1, ld2, 220e-9, true);

    Filter f;
    // Fused updates move the filter's solutions by last bits only (its
    // predictor and loose step test make first attempts converge alike);
    // the envelope keeps separate ones, see kernelTableElimination.
    nb.fuseUpdates();
    nb.reciprocalSlopes();
    f.topology = nb.build();
    f.in = f.fixedSlot("IN");
    f.cv = f.fixedSlot("CV");
    f.bv = f.fixedSlot("BV");
    f.out = f.nodeSlot("OUT");
    return f;
}

const Filter& filter() {
    return circuit::storedCircuit<FilterCircuit>(buildFilter, kOperatingPoint);
}

} // namespace

const circuit::Topology& FilterCircuit::topology() {
    return filter().topology;
}

void FilterCircuit::applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double in) {
    circuit::setFixedVoltages(engine, {0.0, 9.8, -10.0, in, inputs.cutoffVoltage, inputs.biasVoltage});
    engine.control[kSharpness] = inputs.sharpness;
    engine.control[kCutoffConductance] = inputs.cutoffConductance;
    engine.control[kBiasConductance] = inputs.biasConductance;
    engine.control[kBusConductance] = inputs.busConductance;
}

FilterCircuit::FilterCircuit() {
    reset();
}

void FilterCircuit::reset() {
    resetEngine(filter(), {true, true}, applyInputs, false);
    lastOutput_ = 0.0;
}

void FilterCircuit::process(double* audio, int count, const InputArrays* arrays) {
    static constexpr InputLink<InputArrays> kLinks[] = {
        {&InputArrays::sharpness, &Inputs::sharpness},
        {&InputArrays::cutoffVoltage, &Inputs::cutoffVoltage},
        {&InputArrays::cutoffConductance, &Inputs::cutoffConductance},
        {&InputArrays::biasVoltage, &Inputs::biasVoltage},
        {&InputArrays::biasConductance, &Inputs::biasConductance},
        {&InputArrays::busConductance, &Inputs::busConductance},
    };
    const Filter& f = filter();
    double* v = engine_.volt.data();
    runSamples(
        count, applyInputs, arrays, kLinks, [&](int i) { v[f.in] = audio[i]; },
        [&](int i, bool solved) {
            const double out = solved ? engine_.x[f.out] : lastOutput_;
            audio[i] = out;
            lastOutput_ = out;
        });
}

} // namespace ostrel
