#include "audio/instrument/amplifier_circuit.h"

namespace ostrel {

namespace {

using circuit::BjtModel;
using circuit::DiodeModel;
using circuit::JunctionForm;

using circuit::NamedVoltage;

// DC solution of the netlist for a control voltage of 6.0 V and no input,
// computed by the circuit_operating_point tool (source stepping from zero).
// BEGIN OPERATING POINT
// amplifier: 21 nodes, 37 unknowns, 97 matrix entries, 82 update operations; DC residual 5.58e-13
constexpr NamedVoltage kOperatingPoint[] = {
    {"INC", 0},
    {"OUT", 0},
    {"OUTC", 0},
    {"B1", 4.0954750002906843},
    {"E1", 3.5099349433936755},
    {"C1", 3.5689546832775516},
    {"L2", 6.448430556208848},
    {"L3", 6.4489369713223779},
    {"E4", 9.1496346991173709},
    {"B4", 8.4254138874162994},
    {"C5", 3.1943559471345857},
    {"E5", 7.099258361058447},
    {"C6", 3.1877361389823102},
    {"E6", 7.0999266168087365},
    {"B3", 5.3251403627964224},
    {"TAIL", 4.7609620732447926},
    {"B2", 5.3252379033759993},
    {"C2", 6.3931824271456108},
    {"C3", 6.3939043380521321},
    {"BIAS", 6.5782636595074546},
    {"PT", 7.4217217811763261},
};
// END OPERATING POINT

struct Amplifier : circuit::StoredCircuit {
    int ctl = -1, in = -1, out = -1;
};

Amplifier buildAmplifier() {
    const BjtModel n1{false, 2e-13, 5000.0, 5.0, 0.0, 0.0, 1.0};
    const BjtModel p1{true, 6.545e-15, 105.5, 1.62, 0.0, 0.0, 1.0};
    const DiodeModel dd{2.52e-9, 1.752};

    circuit::NetlistBuilder nb;
    const int gnd = nb.fixed("GND");
    const int v98 = nb.fixed("V+9.8");
    const int se1 = nb.fixed("E1SRC");
    const int ctl = nb.fixed("CTL");
    const int in = nb.fixed("IN");

    const int b1 = nb.node("B1"), c1 = nb.node("C1"), e1 = nb.node("E1"), b2 = nb.node("B2"),
              b3 = nb.node("B3"), c2 = nb.node("C2"), c3 = nb.node("C3"), tail = nb.node("TAIL"),
              l2 = nb.node("L2"), l3 = nb.node("L3"), bias = nb.node("BIAS"), b4 = nb.node("B4"),
              e4 = nb.node("E4"), pt = nb.node("PT"), e5 = nb.node("E5"), e6 = nb.node("E6"),
              c5 = nb.node("C5"), c6 = nb.node("C6"), inc = nb.node("INC"), outc = nb.node("OUTC"),
              out = nb.node("OUT");

    auto q = [&](const BjtModel& m, int b, int c, int e) {
        nb.bjt(m, b, c, e, circuit::bjtCriticalVoltageBE(m), circuit::bjtCriticalVoltageBC(m));
    };
    q(n1, b1, c1, e1);
    q(n1, b2, c2, tail);
    q(n1, b3, c3, tail);
    q(p1, b4, pt, e4);
    q(p1, c2, c5, e5);
    q(p1, c3, c6, e6);
    const double vcd = circuit::diodeCriticalVoltage(dd);
    nb.diode(c6, v98, dd, vcd, JunctionForm::Unknown);
    nb.diode(gnd, c6, dd, vcd, JunctionForm::Derived); // junction voltage -C6

    nb.resistor(ctl, b1, 68e3);
    // 3 kOhm to ground and 270 kOhm to -10 V, seen as one Thevenin branch.
    nb.conductance(e1, se1, 1.0 / 3000.0 + 1.0 / 270000.0);
    nb.resistor(c1, tail, 1e3);
    nb.resistor(in, inc, 33e3);
    nb.resistor(b3, b2, 820.0);
    nb.resistor(b2, gnd, 510.0);
    nb.resistor(b2, bias, 120.0);
    nb.resistor(bias, b4, 160.0);
    nb.resistor(bias, l3, 235.0);
    nb.resistor(bias, l2, 235.0);
    nb.resistor(l3, c3, 100.0);
    nb.resistor(l2, c2, 100.0);
    nb.resistor(b4, v98, 120.0);
    nb.resistor(e4, v98, 68.0);
    nb.resistor(pt, e5, 68.0);
    nb.resistor(pt, e6, 68.0);
    nb.resistor(c5, gnd, 680.0);
    nb.resistor(c6, gnd, 680.0);
    nb.resistor(outc, out, 1e3);
    nb.resistor(out, gnd, 4.7e3);

    nb.capacitor(b3, inc, 220e-9, true);
    nb.capacitor(b2, gnd, 200e-6, false);
    nb.capacitor(b4, v98, 200e-6, true);
    nb.capacitor(c6, outc, 10e-6, true);

    Amplifier a;
    // Fused updates move the amplifier's solutions by last bits only (its
    // predictor and loose step test make first attempts converge alike);
    // the envelope keeps separate ones, see kernelTableElimination.
    nb.fuseUpdates();
    nb.reciprocalSlopes();
    a.topology = nb.build();
    a.ctl = a.fixedSlot("CTL");
    a.in = a.fixedSlot("IN");
    a.out = a.nodeSlot("OUT");
    return a;
}

const Amplifier& amplifier() {
    return circuit::storedCircuit<AmplifierCircuit>(buildAmplifier, kOperatingPoint);
}

} // namespace

const circuit::Topology& AmplifierCircuit::topology() {
    return amplifier().topology;
}

void AmplifierCircuit::applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double in) {
    circuit::setFixedVoltages(engine, {0.0, 9.8, -10.0 / 91.0, inputs.controlVoltage, in});
}

AmplifierCircuit::AmplifierCircuit() {
    reset();
}

void AmplifierCircuit::reset() {
    resetEngine(amplifier(), {true, true}, applyInputs, true);
    lastOutput_ = 0.0;
}

void AmplifierCircuit::process(double* audio, int count, const Controls* controls) {
    static constexpr InputLink<Controls> kLinks[] = {{&Controls::controlVoltage, &Inputs::controlVoltage}};
    const Amplifier& a = amplifier();
    double* v = engine_.volt.data();
    runSamples(
        count, applyInputs, controls, kLinks, [&](int i) { v[a.in] = audio[i]; },
        [&](int i, bool solved) {
            const double out = solved ? engine_.x[a.out] : lastOutput_;
            audio[i] = out;
            lastOutput_ = out;
        });
}

} // namespace ostrel
