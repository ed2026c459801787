// The per-sample solver kernel. This header is included by exactly two
// translation units, circuit_solver.cpp (baseline instruction set) and
// circuit_solver_avx2.cpp (AVX2 with hardware fused multiply-add), inside an
// anonymous namespace, so each gets its own copy compiled for its target.
// Both copies compute bit-identical results: the only fused operations are
// the explicit std::fma calls, which are exactly rounded either way.
//
// Include only after <cmath>, <cstring>, <cstdint> and circuit_solver.h.

inline double kernelFastExp(double x) {
    if (x < -708.0) return 0.0;
    if (x >= 709.0) return std::exp(x);
    constexpr double kLog2e = 1.4426950408889634;
    const double y = x * kLog2e;
    const double k = std::floor(y);
    const double f = std::fma(x, kLog2e, -k);
    double q = 1.8751971559402026e-06;
    q = std::fma(f, q, 1.4159959063044145e-05);
    q = std::fma(f, q, 0.0001551512513777938);
    q = std::fma(f, q, 0.001332710794729864);
    q = std::fma(f, q, 0.009618340748125816);
    q = std::fma(f, q, 0.05550407167452827);
    q = std::fma(f, q, 0.24022650988318256);
    q = std::fma(f, q, 0.6931471804918367);
    q = std::fma(f, q, 1.0);
    std::int64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits += static_cast<std::int64_t>(k) * (std::int64_t{1} << 52);
    double r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

// invNvt: 0 to divide the normal range's slope by nvt, else 1 / nvt to
// multiply it by (a topology's reciprocalSlopes).
inline void kernelLimitedExp(double v, double nvt, double vc, double expVc, double& e, double& de,
                             double invNvt = 0.0) {
    if (v < -40.0 * nvt) {
        e = ostrel::circuit::kExpFloor;
        de = ostrel::circuit::kExpFloor / nvt;
    } else if (v < vc) {
        e = kernelFastExp(v / nvt);
        de = invNvt != 0.0 ? e * invNvt : e / nvt;
    } else {
        e = expVc * (1.0 + (v - vc) / nvt);
        de = expVc / nvt;
    }
}

#if defined(__AVX2__) && defined(__FMA__)
// The AVX2 loop of kernelJunctionExps over whole vectors of four slots;
// returns the first slot it left. With kReciprocal the normal range's
// slopes multiply by 1 / nvt.
template <bool kReciprocal>
inline int kernelJunctionExpVectors(const ostrel::circuit::Topology& t, const double* v, double* e,
                                    double* de, int nj) {
    const double* nvt = t.junctionNvt.data();
    const double* vc = t.junctionVc.data();
    const double* expVc = t.junctionExpVc.data();
    const double* slopeVc = t.junctionSlopeVc.data();
    const double* slopeFloor = t.junctionSlopeFloor.data();
    const double* invNvt = t.junctionInvNvt.data();
    const double* floorAt = t.junctionFloorV.data();
    int j = 0;
    const __m256d floorV = _mm256_set1_pd(ostrel::circuit::kExpFloor);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d log2e = _mm256_set1_pd(1.4426950408889634);
    const __m256d magic = _mm256_set1_pd(6755399441055744.0); // 2^52 + 2^51
    const __m256d c8 = _mm256_set1_pd(1.8751971559402026e-06), c7 = _mm256_set1_pd(1.4159959063044145e-05),
                  c6 = _mm256_set1_pd(0.0001551512513777938), c5 = _mm256_set1_pd(0.001332710794729864),
                  c4 = _mm256_set1_pd(0.009618340748125816), c3 = _mm256_set1_pd(0.05550407167452827),
                  c2 = _mm256_set1_pd(0.24022650988318256), c1 = _mm256_set1_pd(0.6931471804918367);
    // The topology pads its slots to a multiple of four (benign slots whose
    // results go to scratch beyond the real ones): no scalar tail is left.
    const int vectorEnd = std::min((nj + 3) & ~3, static_cast<int>(t.junctionNvt.size()));
    for (; j + 4 <= vectorEnd; j += 4) {
        const __m256d vv = _mm256_loadu_pd(v + j);
        const __m256d n = _mm256_loadu_pd(nvt + j);
        const __m256d c = _mm256_loadu_pd(vc + j);
        const __m256d ec = _mm256_loadu_pd(expVc + j);
        // Normal range: fastExp(v / nvt); the arguments there lie within
        // [-40, vc / nvt], far from fastExp's special cases.
        const __m256d xx = _mm256_div_pd(vv, n);
        const __m256d y = _mm256_mul_pd(xx, log2e);
        const __m256d kf = _mm256_floor_pd(y);
        const __m256d f = _mm256_fmsub_pd(xx, log2e, kf);
        __m256d q = _mm256_fmadd_pd(f, c8, c7);
        q = _mm256_fmadd_pd(f, q, c6);
        q = _mm256_fmadd_pd(f, q, c5);
        q = _mm256_fmadd_pd(f, q, c4);
        q = _mm256_fmadd_pd(f, q, c3);
        q = _mm256_fmadd_pd(f, q, c2);
        q = _mm256_fmadd_pd(f, q, c1);
        q = _mm256_fmadd_pd(f, q, one);
        const __m256i kbits = _mm256_slli_epi64(_mm256_castpd_si256(_mm256_add_pd(kf, magic)), 52);
        const __m256d en = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(q), kbits));
        const __m256d den =
            kReciprocal ? _mm256_mul_pd(en, _mm256_loadu_pd(invNvt + j)) : _mm256_div_pd(en, n);
        // expVc / nvt and exp(-40) / nvt, divided once when the circuit was built.
        const __m256d del = _mm256_loadu_pd(slopeVc + j);
        const __m256d dfl = _mm256_loadu_pd(slopeFloor + j);
        const __m256d low = _mm256_cmp_pd(vv, _mm256_loadu_pd(floorAt + j), _CMP_LT_OQ);
        const __m256d high = _mm256_cmp_pd(vv, c, _CMP_GE_OQ);
        __m256d ev = en;
        if (_mm256_movemask_pd(high) != 0) {
            // Above vc: tangent continuation (rare; its division is skipped
            // when no lane needs it).
            const __m256d el = _mm256_mul_pd(ec, _mm256_add_pd(one, _mm256_div_pd(_mm256_sub_pd(vv, c), n)));
            ev = _mm256_blendv_pd(en, el, high);
        }
        __m256d dv = _mm256_blendv_pd(den, del, high);
        ev = _mm256_blendv_pd(ev, floorV, low);
        dv = _mm256_blendv_pd(dv, dfl, low);
        _mm256_storeu_pd(e + j, ev);
        _mm256_storeu_pd(de + j, dv);
    }
    return j;
}
#endif

// Limited exponentials of all junctions. The AVX2 build works on four
// junctions at a time with the same operations per lane, so both builds
// give identical values.
inline void kernelJunctionExps(const ostrel::circuit::Topology& t, const double* v, double* e, double* de,
                               int nj) {
    int j = 0;
#if defined(__AVX2__) && defined(__FMA__)
    j = t.reciprocalSlopes ? kernelJunctionExpVectors<true>(t, v, e, de, nj)
                           : kernelJunctionExpVectors<false>(t, v, e, de, nj);
#endif
    const double* nvt = t.junctionNvt.data();
    const double* vc = t.junctionVc.data();
    const double* expVc = t.junctionExpVc.data();
    const double* invNvt = t.junctionInvNvt.data();
    for (; j < nj; ++j)
        kernelLimitedExp(v[j], nvt[j], vc[j], expVc[j], e[j], de[j], t.reciprocalSlopes ? invNvt[j] : 0.0);
}

inline double kernelAbs(double v) {
    return __builtin_fabs(v);
}

#if defined(__AVX2__) && defined(__FMA__)
// Lane mask of the first count (0..3) lanes, for the masked loads that
// finish a vector loop: masked lanes read as zero and touch no memory.
inline __m256i kernelTailMask(int count) {
    static const std::int64_t kLanes[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 4 - count));
}

// Accumulates the residual classes of r[0..count) into ns (some |r| not
// below 1e-11) and hg (some |r| not below 1e300; a NaN sets both).
inline void kernelScanRowsInto(const double* r, int count, __m256d& ns, __m256d& hg) {
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d small = _mm256_set1_pd(1e-11), big = _mm256_set1_pd(1e300);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d a = _mm256_and_pd(_mm256_loadu_pd(r + i), absMask);
        ns = _mm256_or_pd(ns, _mm256_cmp_pd(a, small, _CMP_NLT_UQ));
        hg = _mm256_or_pd(hg, _mm256_cmp_pd(a, big, _CMP_NLT_UQ));
    }
    if (i < count) {
        const __m256d a = _mm256_and_pd(_mm256_maskload_pd(r + i, kernelTailMask(count - i)), absMask);
        ns = _mm256_or_pd(ns, _mm256_cmp_pd(a, small, _CMP_NLT_UQ));
        hg = _mm256_or_pd(hg, _mm256_cmp_pd(a, big, _CMP_NLT_UQ));
    }
}
#endif

// Residual rows of up to three arrays (a count may be 0): bit 0 when some
// |r| is not below 1e-11, bit 1 when some |r| is not below 1e300 (a NaN
// sets both).
inline int kernelScanRows(const double* r0, int n0, const double* r1 = nullptr, int n1 = 0,
                          const double* r2 = nullptr, int n2 = 0) {
#if defined(__AVX2__) && defined(__FMA__)
    __m256d ns = _mm256_setzero_pd(), hg = _mm256_setzero_pd();
    kernelScanRowsInto(r0, n0, ns, hg);
    kernelScanRowsInto(r1, n1, ns, hg);
    kernelScanRowsInto(r2, n2, ns, hg);
    return (_mm256_movemask_pd(ns) != 0) | ((_mm256_movemask_pd(hg) != 0) << 1);
#else
    int notSmall = 0, huge = 0;
    const double* rows[3] = {r0, r1, r2};
    const int counts[3] = {n0, n1, n2};
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < counts[a]; ++i) {
            const double v = kernelAbs(rows[a][i]);
            notSmall |= !(v < 1e-11);
            huge |= !(v < 1e300);
        }
    return notSmall | (huge << 1);
#endif
}

// The plain step tests over all unknowns, on x before the update: bit 0 when
// the tight test fails for a counted unknown, bit 1 when the loose test
// does (always set without kLoose, which does not compute it: most steps
// want only the tight test). Once every wanted test has failed the rest of
// the unknowns cannot change the outcome, and the scan may stop early. The
// divergence limit matters only when a test holds: kernelLeavesLimit checks
// it then.
template <bool kLoose>
inline int kernelStepTestsOf(const double* x, const double* d, const std::uint64_t* mask, int nu) {
#if defined(__AVX2__) && defined(__FMA__)
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d rt = _mm256_set1_pd(1e-5), at = _mm256_set1_pd(1e-9);
    const __m256d rl = _mm256_set1_pd(5e-4), al = _mm256_set1_pd(5e-5);
    __m256d tf = _mm256_setzero_pd(), lf = _mm256_setzero_pd();
    // Masked lanes of the last vector read x = d = 0 and an uncounted mask,
    // which passes every test.
    auto lanes = [&](__m256d xv, __m256d dv, __m256d counted) {
        const __m256d a = _mm256_and_pd(dv, absMask);
        const __m256d xa = _mm256_and_pd(xv, absMask);
        // Separate multiply and add, as the scalar loop rounds them.
        const __m256d tightBound = _mm256_add_pd(_mm256_mul_pd(rt, xa), at);
        tf = _mm256_or_pd(tf, _mm256_and_pd(counted, _mm256_cmp_pd(a, tightBound, _CMP_NLT_UQ)));
        if constexpr (kLoose) {
            const __m256d looseBound = _mm256_add_pd(_mm256_mul_pd(rl, xa), al);
            lf = _mm256_or_pd(lf, _mm256_and_pd(counted, _mm256_cmp_pd(a, looseBound, _CMP_NLT_UQ)));
        }
    };
    auto block = [&](int k) {
        lanes(_mm256_loadu_pd(x + k), _mm256_loadu_pd(d + k),
              _mm256_castsi256_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + k))));
    };
    int k = 0;
    // Sixteen unknowns between the checks for an early end.
    for (; k + 16 <= nu; k += 16) {
        block(k);
        block(k + 4);
        block(k + 8);
        block(k + 12);
        if (_mm256_movemask_pd(tf) != 0 && (kLoose ? _mm256_movemask_pd(lf) != 0 : true)) return 1 | 2;
    }
    for (; k + 4 <= nu; k += 4) block(k);
    if (k < nu) {
        const __m256i tail = kernelTailMask(nu - k);
        lanes(_mm256_maskload_pd(x + k, tail), _mm256_maskload_pd(d + k, tail),
              _mm256_castsi256_pd(_mm256_maskload_epi64(reinterpret_cast<const long long*>(mask + k), tail)));
    }
    return (_mm256_movemask_pd(tf) != 0) | (kLoose ? ((_mm256_movemask_pd(lf) != 0) << 1) : 2);
#else
    int tightFail = 0, looseFail = 0;
    for (int k = 0; k < nu; ++k) {
        const double a = kernelAbs(d[k]);
        const double xa = kernelAbs(x[k]);
        const int counted = mask[k] != 0;
        tightFail |= counted & !(a < 1e-5 * xa + 1e-9);
        if constexpr (kLoose) looseFail |= counted & !(a < 5e-4 * xa + 5e-5);
    }
    return tightFail | (kLoose ? looseFail << 1 : 2);
#endif
}

// Whether some x + d leaves the divergence limit (or is NaN).
inline bool kernelLeavesLimit(const double* x, const double* d, int nu) {
#if defined(__AVX2__) && defined(__FMA__)
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d lim = _mm256_set1_pd(ostrel::circuit::kDivergenceLimit);
    __m256d ub = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= nu; k += 4) {
        const __m256d y = _mm256_add_pd(_mm256_loadu_pd(x + k), _mm256_loadu_pd(d + k));
        ub = _mm256_or_pd(ub, _mm256_cmp_pd(_mm256_and_pd(y, absMask), lim, _CMP_NLT_UQ));
    }
    if (k < nu) {
        // Masked lanes read x = d = 0, within the limit.
        const __m256i tail = kernelTailMask(nu - k);
        const __m256d y = _mm256_add_pd(_mm256_maskload_pd(x + k, tail), _mm256_maskload_pd(d + k, tail));
        ub = _mm256_or_pd(ub, _mm256_cmp_pd(_mm256_and_pd(y, absMask), lim, _CMP_NLT_UQ));
    }
    return _mm256_movemask_pd(ub) != 0;
#else
    int unbounded = 0;
    for (int k = 0; k < nu; ++k) unbounded |= !(kernelAbs(x[k] + d[k]) < ostrel::circuit::kDivergenceLimit);
    return unbounded != 0;
#endif
}

inline int kernelStepTests(const double* x, const double* d, const std::uint64_t* mask, int nu,
                           bool wantLoose) {
    return wantLoose ? kernelStepTestsOf<true>(x, d, mask, nu) : kernelStepTestsOf<false>(x, d, mask, nu);
}

enum ResidualClass { kResidualSmall, kResidualLarge, kResidualBad };

// Element evaluations, shared by the table-driven evaluation and the
// straight-line builds (which call them with constant arguments).
inline void kernelConductor(double* f, const double* volt, double g, int a, int b) {
    const double i = g * (volt[a] - volt[b]);
    f[a] += i;
    f[b] -= i;
}

inline void kernelCapacitor(double* f, const double* volt, const double* x, const double* s, double* brdef,
                            double gc, int k, int a, int b, int branch) {
    const double vd = volt[a] - volt[b];
    double v = vd;
    double def = 0.0;
    if (branch >= 0) {
        v = x[branch];
        def = v - vd;
    }
    brdef[k] = def;
    const double i = gc * (v - s[k]);
    f[a] += i;
    f[b] -= i;
}

inline void kernelJunctionVoltage(const double* volt, const double* x, double* jw, double* jdef, int j,
                                  int unknown, int a, int b) {
    const double vd = volt[a] - volt[b];
    double v = vd;
    double def = 0.0;
    if (unknown >= 0) {
        v = x[unknown];
        def = v - vd;
    }
    jw[j] = v;
    jdef[j] = def;
}

inline void kernelDiode(double* f, const double* jw, const double* je, const double* jde, double* diodeG,
                        double* devI, int k, int j, int anode, int cathode, double is) {
    const double v = jw[j];
    const double i = is * (je[j] - 1.0) + ostrel::circuit::kGmin * v;
    diodeG[k] = is * jde[j] + ostrel::circuit::kGmin;
    if (devI) devI[k] = i;
    f[anode] += i;
    f[cathode] -= i;
}

inline void kernelBjt(double* f, const double* jw, const double* je, const double* jde, double* g,
                      double* cur, int be, int bc, int base, int collector, int emitter, double sign,
                      double is, double invBetaF, double invBetaR, double invEarly, double leakIs,
                      int leakSlot) {
    using ostrel::circuit::kGmin;
    const double w1 = jw[be];
    const double w2 = jw[bc];
    const double iF = is * (je[be] - 1.0) + kGmin * w1;
    const double gF = is * jde[be] + kGmin;
    const double iR = is * (je[bc] - 1.0) + kGmin * w2;
    const double gR = is * jde[bc] + kGmin;
    double ic, ie, dic1, dic2, die1, die2;
    if (invEarly == 0.0) {
        const double cr = 1.0 + invBetaR;
        const double cf = 1.0 + invBetaF;
        ic = iF - cr * iR;
        dic1 = gF;
        dic2 = -cr * gR;
        ie = -cf * iF + iR;
        die1 = -cf * gF;
        die2 = gR;
    } else {
        const double kE = 1.0 - w2 * invEarly;
        const double tr = iF - iR;
        ic = tr * kE - iR * invBetaR;
        dic1 = gF * kE;
        dic2 = -gR * kE - tr * invEarly - gR * invBetaR;
        ie = -tr * kE - iF * invBetaF;
        die1 = -gF * kE - gF * invBetaF;
        die2 = gR * kE + tr * invEarly;
    }
    double ib = iF * invBetaF + iR * invBetaR;
    double dib1 = gF * invBetaF;
    const double dib2 = gR * invBetaR;
    if (leakIs != 0.0) {
        const double il = leakIs * (je[leakSlot] - 1.0);
        const double gl = leakIs * jde[leakSlot];
        ib += il;
        dib1 += gl;
        ie -= il;
        die1 -= gl;
    }
    const double cb = sign * ib, cc = sign * ic, ce = sign * ie;
    if (cur) {
        cur[0] = cb;
        cur[1] = cc;
        cur[2] = ce;
    }
    f[base] += cb;
    f[collector] += cc;
    f[emitter] += ce;
    g[0] = sign * dib1;
    g[1] = sign * dib2;
    g[2] = sign * dic1;
    g[3] = sign * dic2;
    g[4] = sign * die1;
    g[5] = sign * die2;
}

// Four consecutive transistors of one model without Early voltage or base
// leakage: their junctions and terminals, lane by lane.
struct BjtQuad {
    int be[4], bc[4];
    int base[4], collector[4], emitter[4];
};

#if defined(__AVX2__) && defined(__FMA__)
// Writes the six derivatives of four transistors, one vector per derivative
// with a lane per transistor, device by device (six each) from g: a 4 x 4
// transpose of the first four and pairs of the last two.
inline void kernelBjt4Derivatives(double* g, __m256d g0, __m256d g1, __m256d g2, __m256d g3, __m256d g4,
                                  __m256d g5) {
    const __m256d t0 = _mm256_unpacklo_pd(g0, g1); // lanes 0 and 2
    const __m256d t1 = _mm256_unpackhi_pd(g0, g1); // lanes 1 and 3
    const __m256d t2 = _mm256_unpacklo_pd(g2, g3);
    const __m256d t3 = _mm256_unpackhi_pd(g2, g3);
    const __m256d u0 = _mm256_unpacklo_pd(g4, g5);
    const __m256d u1 = _mm256_unpackhi_pd(g4, g5);
    _mm256_storeu_pd(g, _mm256_permute2f128_pd(t0, t2, 0x20));
    _mm_storeu_pd(g + 4, _mm256_castpd256_pd128(u0));
    _mm256_storeu_pd(g + 6, _mm256_permute2f128_pd(t1, t3, 0x20));
    _mm_storeu_pd(g + 10, _mm256_castpd256_pd128(u1));
    _mm256_storeu_pd(g + 12, _mm256_permute2f128_pd(t0, t2, 0x31));
    _mm_storeu_pd(g + 16, _mm256_extractf128_pd(u0, 1));
    _mm256_storeu_pd(g + 18, _mm256_permute2f128_pd(t1, t3, 0x31));
    _mm_storeu_pd(g + 22, _mm256_extractf128_pd(u1, 1));
}
#endif

// kernelBjt for the four transistors of q, whose derivatives follow each
// other from g (six each) and whose currents follow each other from cur. The
// AVX2 build computes the four at once with the same operations per lane;
// the rows receive the currents device by device, terminal by terminal, as
// four calls of kernelBjt would add them, so both give identical values.
inline void kernelBjt4(double* f, const double* jw, const double* je, const double* jde, double* g,
                       double* cur, const BjtQuad& q, double sign, double is, double invBetaF,
                       double invBetaR) {
#if defined(__AVX2__) && defined(__FMA__)
    auto lanes = [](const double* a, const int* at) {
        return _mm256_set_pd(a[at[3]], a[at[2]], a[at[1]], a[at[0]]);
    };
    const __m256d vis = _mm256_set1_pd(is);
    const __m256d gmin = _mm256_set1_pd(ostrel::circuit::kGmin);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d iF = _mm256_add_pd(_mm256_mul_pd(vis, _mm256_sub_pd(lanes(je, q.be), one)),
                                     _mm256_mul_pd(gmin, lanes(jw, q.be)));
    const __m256d gF = _mm256_add_pd(_mm256_mul_pd(vis, lanes(jde, q.be)), gmin);
    const __m256d iR = _mm256_add_pd(_mm256_mul_pd(vis, _mm256_sub_pd(lanes(je, q.bc), one)),
                                     _mm256_mul_pd(gmin, lanes(jw, q.bc)));
    const __m256d gR = _mm256_add_pd(_mm256_mul_pd(vis, lanes(jde, q.bc)), gmin);
    const __m256d cr = _mm256_set1_pd(1.0 + invBetaR);
    const __m256d negCr = _mm256_set1_pd(-(1.0 + invBetaR));
    const __m256d negCf = _mm256_set1_pd(-(1.0 + invBetaF));
    const __m256d bf = _mm256_set1_pd(invBetaF);
    const __m256d br = _mm256_set1_pd(invBetaR);
    const __m256d s = _mm256_set1_pd(sign);
    const __m256d ic = _mm256_sub_pd(iF, _mm256_mul_pd(cr, iR));
    const __m256d ie = _mm256_add_pd(_mm256_mul_pd(negCf, iF), iR);
    const __m256d ib = _mm256_add_pd(_mm256_mul_pd(iF, bf), _mm256_mul_pd(iR, br));
    alignas(32) double cb[4], cc[4], ce[4];
    _mm256_store_pd(cb, _mm256_mul_pd(s, ib));
    _mm256_store_pd(cc, _mm256_mul_pd(s, ic));
    _mm256_store_pd(ce, _mm256_mul_pd(s, ie));
    kernelBjt4Derivatives(g, _mm256_mul_pd(s, _mm256_mul_pd(gF, bf)), _mm256_mul_pd(s, _mm256_mul_pd(gR, br)),
                          _mm256_mul_pd(s, gF), _mm256_mul_pd(s, _mm256_mul_pd(negCr, gR)),
                          _mm256_mul_pd(s, _mm256_mul_pd(negCf, gF)), _mm256_mul_pd(s, gR));
    for (int l = 0; l < 4; ++l) {
        if (cur) {
            cur[3 * l] = cb[l];
            cur[3 * l + 1] = cc[l];
            cur[3 * l + 2] = ce[l];
        }
        f[q.base[l]] += cb[l];
        f[q.collector[l]] += cc[l];
        f[q.emitter[l]] += ce[l];
    }
#else
    for (int l = 0; l < 4; ++l)
        kernelBjt(f, jw, je, jde, g + 6 * l, cur ? cur + 3 * l : nullptr, q.be[l], q.bc[l], q.base[l],
                  q.collector[l], q.emitter[l], sign, is, invBetaF, invBetaR, 0.0, 0.0, -1);
#endif
}

// Adds the device currents of the last evaluation to the KCL rows, in the
// order the evaluation adds them, so the rows come out bit for bit the same.
inline void kernelReplayDevices(const ostrel::circuit::Topology& t, double* f, const double* devI) {
    const int nd = static_cast<int>(t.diodes.size());
    for (int k = 0; k < nd; ++k) {
        const auto& d = t.diodes[k];
        f[d.anode] += devI[k];
        f[d.cathode] -= devI[k];
    }
    const double* cur = devI + nd;
    for (const auto& q : t.bjts) {
        f[q.base] += cur[0];
        f[q.collector] += cur[1];
        f[q.emitter] += cur[2];
        cur += 3;
    }
}

// How an evaluation finds the conductor and device currents: all evaluated
// at x; the device currents replayed from the last evaluation (x and the
// fixed voltages unchanged); or, when the controls are unchanged too, the
// conductor currents' sums reused as well. The rows are summed in the same
// order in every mode (conductors, capacitors, devices), so all three give
// the same bits.
enum EvaluateMode { kEvaluateFull, kEvaluateReplay, kEvaluateReuse };

// The KCL rows after the conductor currents, kept for kEvaluateReuse.
inline void kernelSaveRows(ostrel::circuit::CircuitEngine& en) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    std::memcpy(w.rowsConductors.data(), w.f.data(),
                sizeof(double) * static_cast<std::size_t>(t.nodes + t.fixedCount));
    std::memcpy(w.rowsControl.data(), en.control.data(),
                sizeof(double) * static_cast<std::size_t>(t.controls));
    w.rowsValid = 1;
}

inline void kernelRestoreRows(ostrel::circuit::CircuitEngine& en) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    std::memcpy(w.f.data(), w.rowsConductors.data(),
                sizeof(double) * static_cast<std::size_t>(t.nodes + t.fixedCount));
}

// The straight-line eliminations, generated from the circuits' topologies: a
// fragment that uses the names above.
#include "audio/instrument/circuit_solver_generated.inc"

// Every circuit the instrument plays has a straight-line build: the tables
// serve other structures only, out of line so the hot path stays small.
[[gnu::noinline, gnu::cold]] inline void kernelEvaluateTables(ostrel::circuit::CircuitEngine& en,
                                                              double gcScale, int mode, bool save) {
    using namespace ostrel::circuit;
    const Topology& t = *en.topology;
    auto& w = en.scratch;
    double* volt = en.volt.data();
    const double* x = en.x.data();
    const int n = t.nodes;
    for (int i = 0; i < n; ++i) volt[i] = x[i];
    double* f = w.f.data();
    if (mode == kEvaluateReuse) {
        kernelRestoreRows(en);
    } else {
        for (int i = 0, e = n + t.fixedCount; i < e; ++i) f[i] = 0.0;
        for (const auto& c : t.conductors)
            kernelConductor(f, volt, c.control < 0 ? c.g : en.control[c.control], c.a, c.b);
        if (save) kernelSaveRows(en);
    }
    const int nc = static_cast<int>(t.capacitors.size());
    for (int k = 0; k < nc; ++k) {
        const auto& c = t.capacitors[k];
        kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * c.farads, k, c.a, c.b, c.branch);
    }
    if (mode != kEvaluateFull) {
        kernelReplayDevices(t, f, w.devI.data());
        return;
    }
    const int nj = static_cast<int>(t.junctions.size());
    for (int j = 0; j < nj; ++j) {
        const auto& jn = t.junctions[j];
        kernelJunctionVoltage(volt, x, w.jw.data(), w.jdef.data(), j, jn.unknown, jn.a, jn.b);
    }
    const int nl = static_cast<int>(t.leakSource.size());
    for (int m = 0; m < nl; ++m) w.jw[nj + m] = w.jw[t.leakSource[m]];
    kernelJunctionExps(t, w.jw.data(), w.je.data(), w.jde.data(), nj + nl);
    const int nd = static_cast<int>(t.diodes.size());
    for (int k = 0; k < nd; ++k) {
        const auto& d = t.diodes[k];
        kernelDiode(f, w.jw.data(), w.je.data(), w.jde.data(), w.diodeG.data(),
                    save ? w.devI.data() : nullptr, k, d.junction, d.anode, d.cathode, d.is);
    }
    const int nq = static_cast<int>(t.bjts.size());
    for (int k = 0; k < nq; ++k) {
        const auto& q = t.bjts[k];
        kernelBjt(f, w.jw.data(), w.je.data(), w.jde.data(), &w.bjtG[static_cast<std::size_t>(k) * 6],
                  save ? &w.devI[static_cast<std::size_t>(nd + 3 * k)] : nullptr, q.be, q.bc, q.base,
                  q.collector, q.emitter, q.sign, q.is, q.invBetaF, q.invBetaR, q.invEarly, q.leakIs,
                  q.leakSlot);
    }
}

// Whether a settled circuit (kEvaluateReuse) was evaluated before at the
// present histories and capacitor scale and found every row small.
inline bool kernelSettledBefore(const ostrel::circuit::CircuitEngine& en, double gcScale) {
    const auto& w = en.scratch;
    const std::size_t sBytes = sizeof(double) * en.topology->capacitors.size();
    for (int e = 0; e < w.settledCount; ++e)
        if (w.settledGcScale[e] == gcScale && std::memcmp(w.settledS[e].data(), en.s.data(), sBytes) == 0)
            return true;
    return false;
}

// Keeps the settled circuit's histories and capacitor scale of an
// evaluation that found every row small; any other evaluation forgets them.
inline void kernelNoteSettled(ostrel::circuit::CircuitEngine& en, double gcScale, bool settled) {
    auto& w = en.scratch;
    if (!settled) {
        w.settledCount = 0;
        return;
    }
    std::memcpy(w.settledS[w.settledNext].data(), en.s.data(),
                sizeof(double) * en.topology->capacitors.size());
    w.settledGcScale[w.settledNext] = gcScale;
    w.settledNext ^= 1;
    w.settledCount = std::min(w.settledCount + 1, 2);
}

// Evaluates every device at x and fills the KCL residuals (scratch.f), the
// junction and branch definition residuals and the device derivatives.
// Returns whether every row is below 1e-11, or some row is not finite.
//
// A settled circuit (kEvaluateReuse: unknowns, fixed voltages and controls
// as at the rows kept for reuse) whose histories and capacitor scale are
// those of one of its last two evaluations, which found every row small,
// would find them small again: its histories alternate between two values
// while it rests. With skipSettled the evaluation then ends at once with
// that result and leaves the rows as they were (the Newton iteration reads
// none of them after a small result).
inline int kernelEvaluate(ostrel::circuit::CircuitEngine& en, double gcScale, bool skipSettled = false) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    // Devices are evaluated again unless a circuit without a predictor is
    // still at the unknowns and fixed voltages of their last evaluation.
    bool devices = true;
    int mode = kEvaluateFull;
    if (!en.options.predictor) {
        const std::size_t xBytes = sizeof(double) * static_cast<std::size_t>(t.unknowns);
        const std::size_t fixedBytes = sizeof(double) * static_cast<std::size_t>(t.fixedCount);
        const double* fixed = en.volt.data() + t.nodes;
        devices = !(w.devValid && std::memcmp(w.devX.data(), en.x.data(), xBytes) == 0 &&
                    std::memcmp(w.devFixed.data(), fixed, fixedBytes) == 0);
        if (devices) {
            std::memcpy(w.devX.data(), en.x.data(), xBytes);
            std::memcpy(w.devFixed.data(), fixed, fixedBytes);
            w.devValid = 1;
        }
    }
    if (!devices) {
        mode = kEvaluateReplay;
        const std::size_t controlBytes = sizeof(double) * static_cast<std::size_t>(t.controls);
        if (w.rowsValid && std::memcmp(w.rowsControl.data(), en.control.data(), controlBytes) == 0)
            mode = kEvaluateReuse;
    }
    if (skipSettled && mode == kEvaluateReuse && kernelSettledBefore(en, gcScale)) {
        ++en.stats.settledSkips;
        return kResidualSmall;
    }
    const bool save = !en.options.predictor;
    if (!generatedEvaluate(t.generatedLu, en, gcScale, mode, save)) [[unlikely]]
        kernelEvaluateTables(en, gcScale, mode, save);
    // Classify the rows: all below the residual tolerance, or any
    // non-finite (or absurdly large).
    const int flags = kernelScanRows(w.f.data(), t.nodes, w.jdef.data(), static_cast<int>(t.junctions.size()),
                                     w.brdef.data(), static_cast<int>(t.capacitors.size()));
    const int rows = (flags & 2) ? kResidualBad : (flags & 1) ? kResidualLarge : kResidualSmall;
    kernelNoteSettled(en, gcScale, mode == kEvaluateReuse && rows == kResidualSmall);
    return rows;
}

// Out of line: it runs only when the controls or the capacitor scale move.
[[gnu::noinline]] inline void kernelBuildStatic(ostrel::circuit::CircuitEngine& en, double gcScale) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    double* v = w.staticValues.data();
    for (int i = 0; i <= t.nnz; ++i) v[i] = 0.0;
    for (const auto& c : t.conductors) {
        const double g = c.control < 0 ? c.g : en.control[c.control];
        v[c.saa] += g;
        v[c.sab] -= g;
        v[c.sba] -= g;
        v[c.sbb] += g;
    }
    for (const auto& c : t.capacitors) {
        const double g = gcScale * c.farads;
        v[c.saa] += g;
        v[c.sab] -= g;
        v[c.sba] -= g;
        v[c.sbb] += g;
    }
    w.staticGcScale = gcScale;
    for (int i = 0; i < t.controls; ++i) w.staticControl[i] = en.control[i];
    generatedStatic(t.generatedLu, v, w.staticLu.data());
}

// The matrix values of a Newton step from the topology's tables (for
// structures without a straight-line build): the static values plus the
// device stamps; the right-hand side is the KCL residuals less the
// companions' definition terms.
inline void kernelTableStamps(ostrel::circuit::CircuitEngine& en, double gcScale, double* val, double* rhs) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    std::memcpy(val, w.staticValues.data(), sizeof(double) * static_cast<std::size_t>(t.nnz + 1));
    const int nc = static_cast<int>(t.capacitors.size());
    for (int k = 0; k < nc; ++k) {
        const auto& c = t.capacitors[k];
        if (c.branch < 0) continue;
        const double r = gcScale * c.farads * w.brdef[k];
        rhs[c.a] -= r;
        rhs[c.b] += r;
    }
    const int nd = static_cast<int>(t.diodes.size());
    for (int k = 0; k < nd; ++k) {
        const auto& d = t.diodes[k];
        const double g = w.diodeG[k];
        val[d.slots[0][0]] += g;
        val[d.slots[0][1]] -= g;
        val[d.slots[1][0]] -= g;
        val[d.slots[1][1]] += g;
        const double r = g * w.jdef[d.junction];
        rhs[d.anode] -= r;
        rhs[d.cathode] += r;
    }
    const int nq = static_cast<int>(t.bjts.size());
    for (int k = 0; k < nq; ++k) {
        const auto& q = t.bjts[k];
        const double* g = &w.bjtG[static_cast<std::size_t>(k) * 6];
        const double def1 = w.jdef[q.be];
        const double def2 = w.jdef[q.bc];
        const int term[3] = {q.base, q.collector, q.emitter};
        for (int tt = 0; tt < 3; ++tt) {
            const double g1 = g[2 * tt];
            const double g2 = g[2 * tt + 1];
            val[q.slots[tt][0][0]] += g1;
            val[q.slots[tt][0][1]] -= g1;
            val[q.slots[tt][1][0]] += g2;
            val[q.slots[tt][1][1]] -= g2;
            rhs[term[tt]] -= g1 * def1 + g2 * def2;
        }
    }
}

// v - l * u, or fused with one rounding where the circuit's elimination is.
inline double kernelUpdate(bool fused, double v, double l, double u) {
    return fused ? std::fma(-l, u, v) : v - l * u;
}

// Factorisation in elimination order, then the two substitutions, from the
// topology's tables. The updates are separate multiplications and
// subtractions unless the topology fuses them: a fused update rounds
// differently, and the envelope's gate edges, where a first attempt may or
// may not converge within its 100 iterations, turn a last-bit difference
// into a different attempt and an audibly different attack.
inline void kernelTableElimination(const ostrel::circuit::Topology& t, double* val, double* rhs) {
    const bool fused = t.fusedUpdates;
    const int n = t.nodes;
    double invDiag[ostrel::circuit::kMaxNodes];
    const int* lStart = t.lowerStart.data();
    const int* lSlot = t.lowerSlot.data();
    const int* lRow = t.lowerRow.data();
    const int* uStart = t.upperStart.data();
    const int* uSlot = t.upperSlot.data();
    const int* uCol = t.upperCol.data();
    const int* upd = t.updateSlot.data();
    for (int k = 0; k < n; ++k) {
        // A zero or non-finite pivot shows up as a non-finite step below.
        const double inv = 1.0 / val[t.diagSlot[k]];
        invDiag[k] = inv;
        const int u0 = uStart[k], u1 = uStart[k + 1];
        int tgt = t.updateStart[k];
        for (int li = lStart[k], le = lStart[k + 1]; li < le; ++li) {
            const double l = val[lSlot[li]] * inv;
            val[lSlot[li]] = l;
            for (int ui = u0; ui < u1; ++ui, ++tgt)
                val[upd[tgt]] = kernelUpdate(fused, val[upd[tgt]], l, val[uSlot[ui]]);
        }
    }
    for (int k = 0; k < n; ++k) {
        const double r = rhs[k];
        for (int li = lStart[k], le = lStart[k + 1]; li < le; ++li)
            rhs[lRow[li]] = kernelUpdate(fused, rhs[lRow[li]], val[lSlot[li]], r);
    }
    for (int k = n - 1; k >= 0; --k) {
        double r = rhs[k];
        for (int ui = uStart[k], ue = uStart[k + 1]; ui < ue; ++ui)
            r = kernelUpdate(fused, r, val[uSlot[ui]], rhs[uCol[ui]]);
        rhs[k] = r * invDiag[k];
    }
}

// kernelStep from the topology's tables, for structures without a
// straight-line build (out of line, as kernelEvaluateTables).
[[gnu::noinline, gnu::cold]] inline bool kernelStepTables(ostrel::circuit::CircuitEngine& en,
                                                          double gcScale) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    const int n = t.nodes;
    double* rhs = w.f.data();
    double* d = w.d.data();
    kernelTableStamps(en, gcScale, w.values.data(), rhs);
    kernelTableElimination(t, w.values.data(), rhs);
    // Fixed voltages do not move.
    for (int i = n, e = n + t.fixedCount; i < e; ++i) rhs[i] = 0.0;
    for (int i = 0; i < n; ++i) d[i] = -rhs[i];
    int bad = kernelScanRows(rhs, n) >> 1;
    const double* jdef = w.jdef.data();
    const double* brdef = w.brdef.data();
    for (const auto& st : t.junctionSteps) d[st.unknown] = -(rhs[st.a] - rhs[st.b]) - jdef[st.def];
    for (const auto& st : t.branchSteps) {
        d[st.unknown] = -(rhs[st.a] - rhs[st.b]) - brdef[st.def];
        bad |= !(kernelAbs(d[st.unknown]) < 1e300);
    }
    return !bad; // false for NaN or an exploded step
}

// Assembles and solves the reduced nodal system; d receives the Newton step
// of every unknown. Returns false on a zero or non-finite pivot.
inline bool kernelStep(ostrel::circuit::CircuitEngine& en, double gcScale) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    const int n = t.nodes;
    bool fresh = w.staticGcScale == gcScale;
    for (int i = 0; fresh && i < t.controls; ++i) fresh = w.staticControl[i] == en.control[i];
    if (!fresh) kernelBuildStatic(en, gcScale);

    // The system is solved for y = -d in place of the KCL residuals: J·y = F
    // takes the operations of J·d = -F with every sign flipped, which IEEE
    // arithmetic rounds symmetrically, so d = -y comes out bit for bit the
    // same, and F needs no negated copy. The straight-line build for this
    // structure, when there is one, does the stamps, the factorisation, the
    // substitutions and the steps in one pass on local values.
    double* rhs = w.f.data();
    double* d = w.d.data();
    int bad = 0;
    if (generatedStep(t.generatedLu, w.staticValues.data(), w.staticLu.data(), w.jdef.data(), w.diodeG.data(),
                      w.bjtG.data(), w.brdef.data(), gcScale, rhs, d, bad)) [[likely]]
        return !(bad | (kernelScanRows(d, n) >> 1)); // false for NaN or an exploded step
    return kernelStepTables(en, gcScale);
}

// The largest junction voltage change of one rescue iteration (see
// kernelRescue): four thermal voltages.
inline constexpr double kRescueJunctionStep = 4.0 / 38.66350114911384;

// The factor that scales a step so that no junction unknown moves by more
// than kRescueJunctionStep.
inline double kernelRescueScale(const ostrel::circuit::Topology& t, const double* d) {
    double largest = 0.0;
    for (int k = t.nodes, e = t.nodes + t.junctionUnknowns; k < e; ++k)
        largest = std::max(largest, kernelAbs(d[k]));
    return largest > kRescueJunctionStep ? kRescueJunctionStep / largest : 1.0;
}

// One Newton solve (the rules' iteration). Rescue solves scale every step
// that does not end the solve down by kernelRescueScale: a damped Newton
// that cannot jump between the far sides of a junction's exponential.
template <bool Rescue = false>
inline bool kernelNewton(ostrel::circuit::CircuitEngine& en, double gcScale, bool allowLoose,
                         int& iterations) {
    const auto& t = *en.topology;
    const int nu = t.unknowns;
    double* x = en.x.data();
    const double* d = en.scratch.d.data();
    const std::uint64_t* mask = t.testMask.data();
    for (int l = 0; l < 100; ++l) {
        ++iterations;
        const int rows = kernelEvaluate(en, gcScale, true);
        if (rows == kResidualSmall) {
            ++en.stats.endings[0][l < 3 ? l : 3];
            return true;
        }
        if (rows == kResidualBad) return false;
        ++en.stats.steps;
        if (!kernelStep(en, gcScale)) return false;
        // Step tests, branch-free so the loop vectorises. Divergence guard:
        // the step tests are relative, so an iterate that has run off to
        // kilovolts would pass them without being a solution. No voltage of
        // these circuits comes near the limit in operation.
        const bool wantLoose = allowLoose && l == 0;
        const int tests = kernelStepTests(x, d, mask, nu, wantLoose);
        int tightFail = tests & 1, looseFail = (tests >> 1) & 1;
        for (std::size_t i = 0, e = (tightFail && looseFail) ? 0 : t.testOverrides.size(); i < e; ++i) {
            const auto& o = t.testOverrides[i];
            // The slot subtracted is a node (its step is d of that node) or a
            // fixed voltage (no step).
            const double dm = o.minus < t.nodes ? d[o.minus] : 0.0;
            const double a = kernelAbs(d[o.unknown] - dm);
            const double xa = kernelAbs(x[o.unknown] - en.volt[o.minus]);
            tightFail |= !(a < 1e-5 * xa + 1e-9);
            looseFail |= !(a < 5e-4 * xa + 5e-5);
        }
        const bool tight = !tightFail;
        const bool loose = wantLoose && !looseFail;
        if (tight || loose) {
            if (kernelLeavesLimit(x, d, nu)) return false;
            for (int k = 0; k < nu; ++k) x[k] += d[k];
            ++en.stats.endings[tight ? 1 : 2][l < 3 ? l : 3];
            return true;
        }
        if constexpr (Rescue) {
            const double f = (l < 8 ? 1.0 : 0.5) * kernelRescueScale(t, d);
            for (int k = 0; k < nu; ++k) x[k] += f * d[k];
        } else if (l < 8) {
            for (int k = 0; k < nu; ++k) x[k] += d[k];
        } else {
            for (int k = 0; k < nu; ++k) x[k] += 0.5 * d[k];
        }
    }
    return false;
}

// The node voltages are read from x: every evaluation copies them into volt
// before it reads them, so volt's node slots need no copy here.
inline void kernelUpdateHistories(ostrel::circuit::CircuitEngine& en) {
    const auto& t = *en.topology;
    auto slot = [&](int i) { return i < t.nodes ? en.x[i] : en.volt[i]; };
    const int nc = static_cast<int>(t.capacitors.size());
    for (int k = 0; k < nc; ++k) {
        const auto& c = t.capacitors[k];
        const double v = c.branch >= 0 ? en.x[c.branch] : slot(c.a) - slot(c.b);
        en.s[k] = 2.0 * v - en.s[k];
    }
}

// The attempts of one sample: j = 0 .. 13, stopping at the first that
// succeeds. The rules' attempts take the snapshot before attempt 1; rescue
// attempts start from it (the caller restored it) and keep it.
template <bool Rescue> inline bool kernelAttempts(ostrel::circuit::CircuitEngine& en, int& iterations) {
    const auto& t = *en.topology;
    const int nu = t.unknowns;
    const int nc = static_cast<int>(t.capacitors.size());
    auto& w = en.scratch;
    const double base = 2.0 * en.rate;
    const bool loose = en.options.looseFirstTest;
    bool ok = false;
    int m = 1;
    // Whether the restart from the fallback point also takes the capacitor
    // voltages of that point (see below).
    bool wholeRestart = false;
    for (int j = 0; j < 14 && !ok; ++j) {
        if (j == 1 && !Rescue) {
            for (int k = 0; k < nu; ++k) w.snapX[k] = en.x[k];
            for (int k = 0; k < nc; ++k) w.snapS[k] = en.s[k];
        } else if (j >= 1) {
            if (j == 7) {
                for (int k = 0; k < nu; ++k) en.x[k] = en.fallback[k];
                // A circuit whose capacitors are still those of a discharged
                // reset point (the filter's all-zero reset) restarts from the
                // fallback point as a whole. The stored point with empty
                // capacitors is no consistent start: from it the iteration
                // runs off at most rates, every sample fails, and the
                // 64-failure reset brings the same state back for ever.
                bool discharged = false;
                for (int k = 0; k < nc; ++k) discharged |= en.resetS[k] != en.fallbackS[k];
                for (int k = 0; k < nc; ++k) discharged &= w.snapS[k] == en.resetS[k];
                wholeRestart = discharged;
            }
            const double* from = wholeRestart ? en.fallbackS.data() : w.snapS.data();
            for (int k = 0; k < nc; ++k) en.s[k] = from[k];
        }
        m = (j == 0 || j == 7) ? 1 : 2 * m;
        ok = true;
        for (int sub = 0; sub < m; ++sub) {
            if (!kernelNewton<Rescue>(en, base * m, loose, iterations)) {
                ok = false;
                break;
            }
            kernelUpdateHistories(en);
        }
        if (!ok && !Rescue) ++en.stats.failedAttempts;
    }
    return ok;
}

// Every attempt failed: the iteration circles (a junction walks down its
// exponential by a thermal voltage a step, then jumps volts past the
// solution). Only then the attempts run once more from the snapshot with
// damped steps, so every sample the rules converge keeps its bits. Rare,
// and out of line.
[[gnu::noinline, gnu::cold]] inline bool kernelRescue(ostrel::circuit::CircuitEngine& en, int& iterations) {
    const auto& t = *en.topology;
    auto& w = en.scratch;
    for (int k = 0; k < t.unknowns; ++k) en.x[k] = w.snapX[k];
    for (int k = 0, nc = static_cast<int>(t.capacitors.size()); k < nc; ++k) en.s[k] = w.snapS[k];
    const bool ok = kernelAttempts<true>(en, iterations);
    if (ok) ++en.stats.rescued;
    return ok;
}

inline bool kernelSolveSample(ostrel::circuit::CircuitEngine& en) {
    const auto& t = *en.topology;
    const int nu = t.unknowns;
    const int nc = static_cast<int>(t.capacitors.size());
    auto& w = en.scratch;
    ++en.stats.samples;
    if (en.options.predictor) {
        // Extrapolate only from two solutions: x solved the last sample and
        // p the one before. After a reset or a failed sample p is a restart
        // or an abandoned iterate, and a line through it aims far off; the
        // first converged sample after that predicts its own solution.
        if (en.converged && en.previousSolved) {
            for (int k = 0; k < nu; ++k) {
                const double old = en.x[k];
                en.x[k] = 2.0 * old - en.p[k];
                en.p[k] = old;
            }
        } else {
            for (int k = 0; k < nu; ++k) en.p[k] = en.x[k];
        }
        en.previousSolved = en.converged;
    }
    int iterations = 0;
    bool ok = kernelAttempts<false>(en, iterations);
    if (!ok) [[unlikely]]
        ok = kernelRescue(en, iterations);
    en.stats.iterations += static_cast<std::uint64_t>(iterations);
    if (ok) {
        en.failures = 0;
        en.converged = 1;
        return true;
    }
    ++en.stats.failedSamples;
    for (int k = 0; k < nu; ++k) en.x[k] = w.snapX[k];
    for (int k = 0; k < nc; ++k) en.s[k] = w.snapS[k];
    en.converged = 0;
    if (++en.failures >= 64) {
        en.failures = 0;
        ++en.stats.resets;
        for (int k = 0; k < nu; ++k) en.x[k] = en.resetX[k];
        for (int k = 0; k < nc; ++k) en.s[k] = en.resetS[k];
    }
    return false;
}
