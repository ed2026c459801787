// Straight-line builds of the circuits' sparse eliminations, written by
// circuit_operating_point --elimination. Each function performs exactly the
// operations of the table-driven elimination, in the same order.
// Included inside an anonymous namespace by the solver kernel.

inline constexpr std::uint64_t kGeneratedHashes[] = {0x92758b6937a057ebull, 0x4aa7a650f2ee85daull, 0xc6045cb781dbb875ull, 0};

// Solves a sparse system of 21 unknowns in place. v packs the 97 stored entries row by row with
// columns ascending, so v[45] is row 14, column 0 and v[46] is its diagonal. On return rhs holds
// the solution and v holds the factors: multipliers below the diagonal, the reduced matrix on and
// above it. The matrix is used up, so v must be refilled before another call.
inline void generatedElimination0(double* v, double* rhs) {
    // One reciprocal for each pivot, so the 21 divisions happen once and both the scaling of
    // multipliers and the back substitution multiply instead. Multiplying by a rounded reciprocal
    // can differ in the last bit from dividing directly, so swapping one for the other changes
    // results.
    double inv[21];
    // Pivots are taken in fixed order down the diagonal, without row exchange and without a zero
    // test. A zero pivot gives an infinite reciprocal that spreads through later rows as
    // infinities or NaNs. Example: v[0]=2, v[1]=-1, v[45]=-1, v[46]=3 gives inv[0]=0.5, multiplier
    // v[45]=-0.5 and a reduced diagonal v[46]=3-0.5=2.5.
    inv[0] = 1.0 / v[0];
    v[45] *= inv[0];
    // std::fma rounds once, after the exact product is added. Writing v[46] - v[45] * v[1] could
    // round twice and move the last bit, which would end the exact agreement with the table-driven
    // elimination.
    v[46] = std::fma(-v[45], v[1], v[46]);
    // Unknowns 1, 2 and 12 form a chain. Pivot 1 changes only row 2, and pivot 2 changes only row
    // 12, so v[5] must be reduced before its reciprocal is taken two lines further down.
    inv[1] = 1.0 / v[2];
    v[4] *= inv[1];
    v[5] = std::fma(-v[4], v[3], v[5]);
    inv[2] = 1.0 / v[5];
    v[37] *= inv[2];
    v[38] = std::fma(-v[37], v[6], v[38]);
    // Rows 3, 4 and 5 form a full three by three block, v[7] to v[9], v[10] to v[12] and v[13] to
    // v[15]. Its one link to the other unknowns is between rows 5 and 15, through v[16] and v[50].
    // After pivot 5 the whole block therefore survives as a single correction to v[52].
    inv[3] = 1.0 / v[7];
    v[10] *= inv[3];
    v[11] = std::fma(-v[10], v[8], v[11]);
    v[12] = std::fma(-v[10], v[9], v[12]);
    v[13] *= inv[3];
    v[14] = std::fma(-v[13], v[8], v[14]);
    v[15] = std::fma(-v[13], v[9], v[15]);
    inv[4] = 1.0 / v[11];
    // v[14] was already changed by pivot 3, and only now becomes a multiplier. Scaling it any
    // earlier would divide an entry that is not yet reduced, so each multiplier is formed after
    // the pivots with lower numbers have acted on its row.
    v[14] *= inv[4];
    v[15] = std::fma(-v[14], v[12], v[15]);
    inv[5] = 1.0 / v[15];
    v[50] *= inv[5];
    v[52] = std::fma(-v[50], v[16], v[52]);
    // Pivots 6 and 7 do not touch each other's rows. They meet only in row 20, where both subtract
    // from v[96]. Swapping them would be the same algebra but would round v[96] in a different
    // order.
    inv[6] = 1.0 / v[17];
    v[70] *= inv[6];
    v[76] = std::fma(-v[70], v[18], v[76]);
    v[78] = std::fma(-v[70], v[19], v[78]);
    v[89] *= inv[6];
    v[94] = std::fma(-v[89], v[18], v[94]);
    v[96] = std::fma(-v[89], v[19], v[96]);
    inv[7] = 1.0 / v[20];
    v[79] *= inv[7];
    v[87] = std::fma(-v[79], v[21], v[87]);
    v[88] = std::fma(-v[79], v[22], v[88]);
    v[90] *= inv[7];
    v[95] = std::fma(-v[90], v[21], v[95]);
    v[96] = std::fma(-v[90], v[22], v[96]);
    // Pivot 8 updates v[63], the entry of row 17 in column 10, before pivot 10 turns it into a
    // multiplier. The same holds in row 10, where v[30] gets its correction here and its
    // reciprocal is taken at inv[10].
    inv[8] = 1.0 / v[23];
    v[29] *= inv[8];
    v[30] = std::fma(-v[29], v[24], v[30]);
    v[31] = std::fma(-v[29], v[25], v[31]);
    v[62] *= inv[8];
    v[63] = std::fma(-v[62], v[24], v[63]);
    v[66] = std::fma(-v[62], v[25], v[66]);
    inv[9] = 1.0 / v[26];
    v[33] *= inv[9];
    v[34] = std::fma(-v[33], v[27], v[34]);
    v[36] = std::fma(-v[33], v[28], v[36]);
    v[71] *= inv[9];
    v[72] = std::fma(-v[71], v[27], v[72]);
    v[76] = std::fma(-v[71], v[28], v[76]);
    // Row 10 now reaches columns 17 and 20, so pivot 10 corrects rows 17 and 20. In row 20 the
    // slots are v[93] and v[96]; the column in between, 18, is skipped because row 10 has no entry
    // there.
    inv[10] = 1.0 / v[30];
    v[63] *= inv[10];
    v[66] = std::fma(-v[63], v[31], v[66]);
    v[69] = std::fma(-v[63], v[32], v[69]);
    v[91] *= inv[10];
    v[93] = std::fma(-v[91], v[31], v[93]);
    v[96] = std::fma(-v[91], v[32], v[96]);
    inv[11] = 1.0 / v[34];
    v[64] *= inv[11];
    v[66] = std::fma(-v[64], v[35], v[66]);
    v[67] = std::fma(-v[64], v[36], v[67]);
    v[72] *= inv[11];
    v[75] = std::fma(-v[72], v[35], v[75]);
    v[76] = std::fma(-v[72], v[36], v[76]);
    // Pivots 12 and 13 pass the branch of unknowns 12 and 13 on to rows 17 and 19. They also
    // create coupling where no circuit element joins two nodes: v[68], row 17 and column 19, gets
    // its first contribution from pivot 13. Such a slot adds onto whatever it held before, so it
    // must be zero when the function is entered.
    inv[12] = 1.0 / v[38];
    v[41] *= inv[12];
    v[42] = std::fma(-v[41], v[39], v[42]);
    v[44] = std::fma(-v[41], v[40], v[44]);
    v[80] *= inv[12];
    v[81] = std::fma(-v[80], v[39], v[81]);
    v[87] = std::fma(-v[80], v[40], v[87]);
    inv[13] = 1.0 / v[42];
    v[65] *= inv[13];
    v[66] = std::fma(-v[65], v[43], v[66]);
    v[68] = std::fma(-v[65], v[44], v[68]);
    v[81] *= inv[13];
    v[85] = std::fma(-v[81], v[43], v[85]);
    v[87] = std::fma(-v[81], v[44], v[87]);
    // Pivot 14 works on three rows, 15, 16 and 19, and in each on columns 15, 16 and 19. The
    // stored positions are symmetric but the values are not: generatedStamps0 adds different
    // conductances to v[48] and v[56]'s neighbours, so both triangles are computed and neither can
    // be copied from the other.
    inv[14] = 1.0 / v[46];
    v[51] *= inv[14];
    v[52] = std::fma(-v[51], v[47], v[52]);
    v[53] = std::fma(-v[51], v[48], v[53]);
    v[55] = std::fma(-v[51], v[49], v[55]);
    v[56] *= inv[14];
    v[57] = std::fma(-v[56], v[47], v[57]);
    v[58] = std::fma(-v[56], v[48], v[58]);
    v[60] = std::fma(-v[56], v[49], v[60]);
    v[82] *= inv[14];
    v[83] = std::fma(-v[82], v[47], v[83]);
    v[84] = std::fma(-v[82], v[48], v[84]);
    v[87] = std::fma(-v[82], v[49], v[87]);
    // By now v[52] carries the corrections of pivots 5 and 14, which are all the lower entries
    // that row 15 has. That is the general rule for a pivot: its reciprocal may be taken once
    // every lower slot in its row has been used.
    inv[15] = 1.0 / v[52];
    v[57] *= inv[15];
    v[58] = std::fma(-v[57], v[53], v[58]);
    v[59] = std::fma(-v[57], v[54], v[59]);
    v[60] = std::fma(-v[57], v[55], v[60]);
    v[73] *= inv[15];
    v[74] = std::fma(-v[73], v[53], v[74]);
    v[76] = std::fma(-v[73], v[54], v[76]);
    v[77] = std::fma(-v[73], v[55], v[77]);
    v[83] *= inv[15];
    v[84] = std::fma(-v[83], v[53], v[84]);
    v[86] = std::fma(-v[83], v[54], v[86]);
    v[87] = std::fma(-v[83], v[55], v[87]);
    // Row 17 has no entry in column 16, so pivot 16 leaves it alone and goes to rows 18, 19 and
    // 20. Row 16 likewise has no entry in column 17, which is why column 17 is missing from the
    // updates below.
    inv[16] = 1.0 / v[58];
    v[74] *= inv[16];
    v[76] = std::fma(-v[74], v[59], v[76]);
    v[77] = std::fma(-v[74], v[60], v[77]);
    v[78] = std::fma(-v[74], v[61], v[78]);
    v[84] *= inv[16];
    v[86] = std::fma(-v[84], v[59], v[86]);
    v[87] = std::fma(-v[84], v[60], v[87]);
    v[88] = std::fma(-v[84], v[61], v[88]);
    v[92] *= inv[16];
    v[94] = std::fma(-v[92], v[59], v[94]);
    v[95] = std::fma(-v[92], v[60], v[95]);
    v[96] = std::fma(-v[92], v[61], v[96]);
    // From here the remaining rows 17 to 20 form a completely filled four by four block: v[66] to
    // v[69], v[75] to v[78], v[85] to v[88] and v[93] to v[96]. The last steps are therefore
    // ordinary dense elimination, with one row fewer to treat after each pivot.
    inv[17] = 1.0 / v[66];
    v[75] *= inv[17];
    v[76] = std::fma(-v[75], v[67], v[76]);
    v[77] = std::fma(-v[75], v[68], v[77]);
    v[78] = std::fma(-v[75], v[69], v[78]);
    v[85] *= inv[17];
    v[86] = std::fma(-v[85], v[67], v[86]);
    v[87] = std::fma(-v[85], v[68], v[87]);
    v[88] = std::fma(-v[85], v[69], v[88]);
    v[93] *= inv[17];
    v[94] = std::fma(-v[93], v[67], v[94]);
    v[95] = std::fma(-v[93], v[68], v[95]);
    v[96] = std::fma(-v[93], v[69], v[96]);
    inv[18] = 1.0 / v[76];
    v[86] *= inv[18];
    v[87] = std::fma(-v[86], v[77], v[87]);
    v[88] = std::fma(-v[86], v[78], v[88]);
    v[94] *= inv[18];
    v[95] = std::fma(-v[94], v[77], v[95]);
    v[96] = std::fma(-v[94], v[78], v[96]);
    inv[19] = 1.0 / v[87];
    v[95] *= inv[19];
    v[96] = std::fma(-v[95], v[88], v[96]);
    // v[96] has by now been reduced by pivots 6, 7, 10, 16, 17, 18 and 19, one for each lower
    // entry in row 20. No row lies below, so this reciprocal serves only the back substitution.
    inv[20] = 1.0 / v[96];
    // Forward substitution replays on rhs the row operations already done on the matrix, using the
    // multipliers left in v. The lower factor has an implied unit diagonal, so nothing is divided
    // here. With v[45]=-0.5, rhs[0]=4 and rhs[14]=1, this line gives rhs[14]=1+0.5*4=3.
    rhs[14] = std::fma(-v[45], rhs[0], rhs[14]);
    rhs[2] = std::fma(-v[4], rhs[1], rhs[2]);
    // The source entry must be final before it is used. rhs[2] received its only correction, from
    // rhs[1], on the line above, and may now be passed on to rhs[12]. Running these two lines the
    // other way round would lose the contribution of unknown 1 to row 12.
    rhs[12] = std::fma(-v[37], rhs[2], rhs[12]);
    rhs[4] = std::fma(-v[10], rhs[3], rhs[4]);
    rhs[5] = std::fma(-v[13], rhs[3], rhs[5]);
    rhs[5] = std::fma(-v[14], rhs[4], rhs[5]);
    rhs[15] = std::fma(-v[50], rhs[5], rhs[15]);
    rhs[18] = std::fma(-v[70], rhs[6], rhs[18]);
    // rhs[20] collects seven corrections on its way down, from sources 6, 7, 10, 16, 17, 18 and
    // 19. They arrive in pivot order, and that order fixes the rounding.
    rhs[20] = std::fma(-v[89], rhs[6], rhs[20]);
    rhs[19] = std::fma(-v[79], rhs[7], rhs[19]);
    rhs[20] = std::fma(-v[90], rhs[7], rhs[20]);
    rhs[10] = std::fma(-v[29], rhs[8], rhs[10]);
    rhs[17] = std::fma(-v[62], rhs[8], rhs[17]);
    rhs[11] = std::fma(-v[33], rhs[9], rhs[11]);
    rhs[18] = std::fma(-v[71], rhs[9], rhs[18]);
    rhs[17] = std::fma(-v[63], rhs[10], rhs[17]);
    rhs[20] = std::fma(-v[91], rhs[10], rhs[20]);
    rhs[17] = std::fma(-v[64], rhs[11], rhs[17]);
    rhs[18] = std::fma(-v[72], rhs[11], rhs[18]);
    rhs[13] = std::fma(-v[41], rhs[12], rhs[13]);
    rhs[19] = std::fma(-v[80], rhs[12], rhs[19]);
    rhs[17] = std::fma(-v[65], rhs[13], rhs[17]);
    rhs[19] = std::fma(-v[81], rhs[13], rhs[19]);
    rhs[15] = std::fma(-v[51], rhs[14], rhs[15]);
    rhs[16] = std::fma(-v[56], rhs[14], rhs[16]);
    rhs[19] = std::fma(-v[82], rhs[14], rhs[19]);
    rhs[16] = std::fma(-v[57], rhs[15], rhs[16]);
    rhs[18] = std::fma(-v[73], rhs[15], rhs[18]);
    rhs[19] = std::fma(-v[83], rhs[15], rhs[19]);
    rhs[18] = std::fma(-v[74], rhs[16], rhs[18]);
    rhs[19] = std::fma(-v[84], rhs[16], rhs[19]);
    rhs[20] = std::fma(-v[92], rhs[16], rhs[20]);
    rhs[18] = std::fma(-v[75], rhs[17], rhs[18]);
    rhs[19] = std::fma(-v[85], rhs[17], rhs[19]);
    rhs[20] = std::fma(-v[93], rhs[17], rhs[20]);
    rhs[19] = std::fma(-v[86], rhs[18], rhs[19]);
    rhs[20] = std::fma(-v[94], rhs[18], rhs[20]);
    rhs[20] = std::fma(-v[95], rhs[19], rhs[20]);
    {
        // Back substitution starts at the last unknown, which has no coupling left to its right.
        // From here on each rhs entry changes from a reduced right-hand side into a solved value,
        // and the rows above read only solved values.
        double r = rhs[20];
        rhs[20] = r * inv[20];
    }
    {
        // Each row subtracts its upper entries times the unknowns already solved, then multiplies
        // by the stored reciprocal. Using r keeps the row's running value apart from rhs, which is
        // written once when the row is finished.
        double r = rhs[19];
        r = std::fma(-v[88], rhs[20], r);
        rhs[19] = r * inv[19];
    }
    {
        double r = rhs[18];
        r = std::fma(-v[77], rhs[19], r);
        r = std::fma(-v[78], rhs[20], r);
        rhs[18] = r * inv[18];
    }
    {
        double r = rhs[17];
        r = std::fma(-v[67], rhs[18], r);
        r = std::fma(-v[68], rhs[19], r);
        r = std::fma(-v[69], rhs[20], r);
        rhs[17] = r * inv[17];
    }
    {
        // Unknown 16 depends on 18, 19 and 20 but not on 17, matching the slots v[59] to v[61].
        // Adding or removing an entry of the sparse pattern shifts the v indexes after it, so
        // these numbers cannot be edited one at a time.
        double r = rhs[16];
        r = std::fma(-v[59], rhs[18], r);
        r = std::fma(-v[60], rhs[19], r);
        r = std::fma(-v[61], rhs[20], r);
        rhs[16] = r * inv[16];
    }
    {
        double r = rhs[15];
        r = std::fma(-v[53], rhs[16], r);
        r = std::fma(-v[54], rhs[18], r);
        r = std::fma(-v[55], rhs[19], r);
        rhs[15] = r * inv[15];
    }
    {
        double r = rhs[14];
        r = std::fma(-v[47], rhs[15], r);
        r = std::fma(-v[48], rhs[16], r);
        r = std::fma(-v[49], rhs[19], r);
        rhs[14] = r * inv[14];
    }
    {
        double r = rhs[13];
        r = std::fma(-v[43], rhs[17], r);
        r = std::fma(-v[44], rhs[19], r);
        rhs[13] = r * inv[13];
    }
    {
        double r = rhs[12];
        r = std::fma(-v[39], rhs[13], r);
        r = std::fma(-v[40], rhs[19], r);
        rhs[12] = r * inv[12];
    }
    {
        double r = rhs[11];
        r = std::fma(-v[35], rhs[17], r);
        r = std::fma(-v[36], rhs[18], r);
        rhs[11] = r * inv[11];
    }
    {
        double r = rhs[10];
        r = std::fma(-v[31], rhs[17], r);
        r = std::fma(-v[32], rhs[20], r);
        rhs[10] = r * inv[10];
    }
    {
        double r = rhs[9];
        r = std::fma(-v[27], rhs[11], r);
        r = std::fma(-v[28], rhs[18], r);
        rhs[9] = r * inv[9];
    }
    {
        double r = rhs[8];
        r = std::fma(-v[24], rhs[10], r);
        r = std::fma(-v[25], rhs[17], r);
        rhs[8] = r * inv[8];
    }
    {
        double r = rhs[7];
        r = std::fma(-v[21], rhs[19], r);
        r = std::fma(-v[22], rhs[20], r);
        rhs[7] = r * inv[7];
    }
    {
        double r = rhs[6];
        r = std::fma(-v[18], rhs[18], r);
        r = std::fma(-v[19], rhs[20], r);
        rhs[6] = r * inv[6];
    }
    {
        // Unknown 5 takes in the outside world through rhs[15] alone. Unknowns 4 and 3 then need
        // only values from within their own block of three, which is why the next two rows read
        // nothing but rhs[4] and rhs[5].
        double r = rhs[5];
        r = std::fma(-v[16], rhs[15], r);
        rhs[5] = r * inv[5];
    }
    {
        double r = rhs[4];
        r = std::fma(-v[12], rhs[5], r);
        rhs[4] = r * inv[4];
    }
    {
        double r = rhs[3];
        r = std::fma(-v[8], rhs[4], r);
        r = std::fma(-v[9], rhs[5], r);
        rhs[3] = r * inv[3];
    }
    {
        double r = rhs[2];
        r = std::fma(-v[6], rhs[12], r);
        rhs[2] = r * inv[2];
    }
    {
        double r = rhs[1];
        r = std::fma(-v[3], rhs[2], r);
        rhs[1] = r * inv[1];
    }
    {
        // Completes the small example from the first pivot: with rhs[14] solved as 3/2.5=1.2 when
        // its other couplings are zero, r becomes 4+1.2=5.2 and rhs[0] becomes 2.6. Check:
        // 2*2.6-1.2=4 and -2.6+3*1.2=1, the two original equations.
        double r = rhs[0];
        r = std::fma(-v[1], rhs[14], r);
        rhs[0] = r * inv[0];
    }
}

// The same in-place factor, forward and back solve for 37 unknowns and 223 stored entries, v[0] to
// v[222]. Slot numbers mean something different from those in generatedElimination0, so v has to
// be filled by generatedStamps1 or with the same layout. Nothing checks this; a matrix laid out
// for another circuit would be reduced without complaint and give a meaningless result.
inline void generatedElimination1(double* v, double* rhs) {
    double inv[37];
    inv[0] = 1.0 / v[0];
    v[94] *= inv[0];
    v[96] = std::fma(-v[94], v[1], v[96]);
    inv[1] = 1.0 / v[2];
    v[42] *= inv[1];
    v[44] = std::fma(-v[42], v[3], v[44]);
    // Unknowns 2 and 3 hang as a chain on row 22: pivot 2 reduces v[7], whose reciprocal then
    // feeds the correction of v[90]. The chain leaves no new entries behind, since each step
    // changes only a diagonal that is already stored.
    inv[2] = 1.0 / v[4];
    v[6] *= inv[2];
    v[7] = std::fma(-v[6], v[5], v[7]);
    inv[3] = 1.0 / v[7];
    v[84] *= inv[3];
    v[90] = std::fma(-v[84], v[8], v[90]);
    // Pivot 4 is the first to reach row 36, the last row, whose lower entries fill v[204] to
    // v[221]. That row couples to 18 earlier unknowns, so its diagonal v[222] receives 18
    // corrections before its reciprocal is taken at the end.
    inv[4] = 1.0 / v[9];
    v[60] *= inv[4];
    v[61] = std::fma(-v[60], v[10], v[61]);
    v[64] = std::fma(-v[60], v[11], v[64]);
    v[204] *= inv[4];
    v[207] = std::fma(-v[204], v[10], v[207]);
    v[222] = std::fma(-v[204], v[11], v[222]);
    inv[5] = 1.0 / v[12];
    v[43] *= inv[5];
    v[44] = std::fma(-v[43], v[13], v[44]);
    v[46] = std::fma(-v[43], v[14], v[46]);
    v[205] *= inv[5];
    v[206] = std::fma(-v[205], v[13], v[206]);
    v[222] = std::fma(-v[205], v[14], v[222]);
    // Pivots 6 to 9 remove a small cluster whose only way out is row 24. Pivot 6 also fills
    // v[102], row 24 and column 9, although no element of generatedEvaluate1 joins nodes 9 and 24.
    // After pivot 9 the four unknowns remain only as corrections inside v[104].
    inv[6] = 1.0 / v[15];
    v[24] *= inv[6];
    v[27] = std::fma(-v[24], v[16], v[27]);
    v[28] = std::fma(-v[24], v[17], v[28]);
    v[101] *= inv[6];
    v[102] = std::fma(-v[101], v[16], v[102]);
    v[104] = std::fma(-v[101], v[17], v[104]);
    inv[7] = 1.0 / v[18];
    v[21] *= inv[7];
    v[22] = std::fma(-v[21], v[19], v[22]);
    v[23] = std::fma(-v[21], v[20], v[23]);
    v[25] *= inv[7];
    v[26] = std::fma(-v[25], v[19], v[26]);
    v[27] = std::fma(-v[25], v[20], v[27]);
    inv[8] = 1.0 / v[22];
    v[26] *= inv[8];
    v[27] = std::fma(-v[26], v[23], v[27]);
    // v[27] has been corrected by pivots 6, 7 and 8 in turn, and the multiplier v[102] by pivot 6.
    // Both must be complete here, since the product of v[102] and v[28] is the last thing this
    // cluster adds to row 24.
    inv[9] = 1.0 / v[27];
    v[102] *= inv[9];
    v[104] = std::fma(-v[102], v[28], v[104]);
    // Pivot 10 couples rows 13 and 26 by filling v[41] and v[116]. Pivot 13 then hands the
    // coupling on to row 15 through v[51], and pivot 15 to row 21 through v[82]. A chain of
    // elements thus spreads to the right as its inner nodes are removed, and the pattern already
    // reserves a slot for each such step.
    inv[10] = 1.0 / v[29];
    v[38] *= inv[10];
    v[39] = std::fma(-v[38], v[30], v[39]);
    v[41] = std::fma(-v[38], v[31], v[41]);
    v[115] *= inv[10];
    v[116] = std::fma(-v[115], v[30], v[116]);
    v[121] = std::fma(-v[115], v[31], v[121]);
    inv[11] = 1.0 / v[32];
    v[65] *= inv[11];
    v[66] = std::fma(-v[65], v[33], v[66]);
    v[69] = std::fma(-v[65], v[34], v[69]);
    v[144] *= inv[11];
    v[146] = std::fma(-v[144], v[33], v[146]);
    v[151] = std::fma(-v[144], v[34], v[151]);
    inv[12] = 1.0 / v[35];
    v[47] *= inv[12];
    v[49] = std::fma(-v[47], v[36], v[49]);
    v[50] = std::fma(-v[47], v[37], v[50]);
    v[76] *= inv[12];
    v[77] = std::fma(-v[76], v[36], v[77]);
    v[80] = std::fma(-v[76], v[37], v[80]);
    inv[13] = 1.0 / v[39];
    v[48] *= inv[13];
    v[49] = std::fma(-v[48], v[40], v[49]);
    v[51] = std::fma(-v[48], v[41], v[51]);
    v[116] *= inv[13];
    v[117] = std::fma(-v[116], v[40], v[117]);
    v[121] = std::fma(-v[116], v[41], v[121]);
    // Row 14 had lower entries in columns 1 and 5, and both pivots have been applied to v[44] by
    // now. Its own corrections go to row 22 and to the last row, 36.
    inv[14] = 1.0 / v[44];
    v[85] *= inv[14];
    v[90] = std::fma(-v[85], v[45], v[90]);
    v[93] = std::fma(-v[85], v[46], v[93]);
    v[206] *= inv[14];
    v[208] = std::fma(-v[206], v[45], v[208]);
    v[222] = std::fma(-v[206], v[46], v[222]);
    inv[15] = 1.0 / v[49];
    v[77] *= inv[15];
    v[80] = std::fma(-v[77], v[50], v[80]);
    v[82] = std::fma(-v[77], v[51], v[82]);
    v[117] *= inv[15];
    v[119] = std::fma(-v[117], v[50], v[119]);
    v[121] = std::fma(-v[117], v[51], v[121]);
    // Node 16 is joined to rows 26, 29 and 30, so one pivot writes a full three by three set of
    // corrections. Row 16 has no lower entries, so v[52] is still exactly as it was stamped when
    // it is inverted here.
    inv[16] = 1.0 / v[52];
    v[118] *= inv[16];
    v[121] = std::fma(-v[118], v[53], v[121]);
    v[122] = std::fma(-v[118], v[54], v[122]);
    v[123] = std::fma(-v[118], v[55], v[123]);
    v[145] *= inv[16];
    v[150] = std::fma(-v[145], v[53], v[150]);
    v[151] = std::fma(-v[145], v[54], v[151]);
    v[152] = std::fma(-v[145], v[55], v[152]);
    v[156] *= inv[16];
    v[157] = std::fma(-v[156], v[53], v[157]);
    v[158] = std::fma(-v[156], v[54], v[158]);
    v[159] = std::fma(-v[156], v[55], v[159]);
    inv[17] = 1.0 / v[56];
    v[70] *= inv[17];
    v[72] = std::fma(-v[70], v[57], v[72]);
    v[73] = std::fma(-v[70], v[58], v[73]);
    v[74] = std::fma(-v[70], v[59], v[74]);
    v[78] *= inv[17];
    v[79] = std::fma(-v[78], v[57], v[79]);
    v[80] = std::fma(-v[78], v[58], v[80]);
    v[81] = std::fma(-v[78], v[59], v[81]);
    v[86] *= inv[17];
    v[88] = std::fma(-v[86], v[57], v[88]);
    v[89] = std::fma(-v[86], v[58], v[89]);
    v[90] = std::fma(-v[86], v[59], v[90]);
    // Shows how fill travels. Pivot 18 writes v[135], row 28 and column 23, and pivot 23 later
    // turns that into a multiplier and writes v[136], row 28 and column 24. No element of
    // generatedEvaluate1 joins node 28 to node 23 or 24, so both slots must start at zero.
    inv[18] = 1.0 / v[61];
    v[95] *= inv[18];
    v[96] = std::fma(-v[95], v[62], v[96]);
    v[99] = std::fma(-v[95], v[63], v[99]);
    v[100] = std::fma(-v[95], v[64], v[100]);
    v[134] *= inv[18];
    v[135] = std::fma(-v[134], v[62], v[135]);
    v[139] = std::fma(-v[134], v[63], v[139]);
    v[143] = std::fma(-v[134], v[64], v[143]);
    v[207] *= inv[18];
    v[209] = std::fma(-v[207], v[62], v[209]);
    v[214] = std::fma(-v[207], v[63], v[214]);
    v[222] = std::fma(-v[207], v[64], v[222]);
    inv[19] = 1.0 / v[66];
    v[71] *= inv[19];
    v[72] = std::fma(-v[71], v[67], v[72]);
    v[74] = std::fma(-v[71], v[68], v[74]);
    v[75] = std::fma(-v[71], v[69], v[75]);
    v[87] *= inv[19];
    v[88] = std::fma(-v[87], v[67], v[88]);
    v[90] = std::fma(-v[87], v[68], v[90]);
    v[92] = std::fma(-v[87], v[69], v[92]);
    v[146] *= inv[19];
    v[147] = std::fma(-v[146], v[67], v[147]);
    v[149] = std::fma(-v[146], v[68], v[149]);
    v[151] = std::fma(-v[146], v[69], v[151]);
    // Row 20 was corrected by pivots 17 and 19 before this reciprocal. The two earlier pivots also
    // wrote into rows 21, 22 and 29, so the multipliers v[79], v[88] and v[147] are only now ready
    // to be scaled.
    inv[20] = 1.0 / v[72];
    v[79] *= inv[20];
    v[80] = std::fma(-v[79], v[73], v[80]);
    v[81] = std::fma(-v[79], v[74], v[81]);
    v[83] = std::fma(-v[79], v[75], v[83]);
    v[88] *= inv[20];
    v[89] = std::fma(-v[88], v[73], v[89]);
    v[90] = std::fma(-v[88], v[74], v[90]);
    v[92] = std::fma(-v[88], v[75], v[92]);
    v[147] *= inv[20];
    v[148] = std::fma(-v[147], v[73], v[148]);
    v[149] = std::fma(-v[147], v[74], v[149]);
    v[151] = std::fma(-v[147], v[75], v[151]);
    inv[21] = 1.0 / v[80];
    v[89] *= inv[21];
    v[90] = std::fma(-v[89], v[81], v[90]);
    v[91] = std::fma(-v[89], v[82], v[91]);
    v[92] = std::fma(-v[89], v[83], v[92]);
    v[119] *= inv[21];
    v[120] = std::fma(-v[119], v[81], v[120]);
    v[121] = std::fma(-v[119], v[82], v[121]);
    v[122] = std::fma(-v[119], v[83], v[122]);
    v[148] *= inv[21];
    v[149] = std::fma(-v[148], v[81], v[149]);
    v[150] = std::fma(-v[148], v[82], v[150]);
    v[151] = std::fma(-v[148], v[83], v[151]);
    // Pivot 22 closes the branch made of unknowns 10 to 13, 15, 17 and 19 to 21. What it passes on
    // goes to rows 26, 29 and 36, in the columns of the same three unknowns.
    inv[22] = 1.0 / v[90];
    v[120] *= inv[22];
    v[121] = std::fma(-v[120], v[91], v[121]);
    v[122] = std::fma(-v[120], v[92], v[122]);
    v[125] = std::fma(-v[120], v[93], v[125]);
    v[149] *= inv[22];
    v[150] = std::fma(-v[149], v[91], v[150]);
    v[151] = std::fma(-v[149], v[92], v[151]);
    v[155] = std::fma(-v[149], v[93], v[155]);
    v[208] *= inv[22];
    v[212] = std::fma(-v[208], v[91], v[212]);
    v[215] = std::fma(-v[208], v[92], v[215]);
    v[222] = std::fma(-v[208], v[93], v[222]);
    // A second branch starts here, with rows 23, 24, 25, 27 and 28. It does not write to rows 26,
    // 29 or 30; the two branches share only the later rows and row 36, so their corrections to
    // v[222] simply pile up one after the other.
    inv[23] = 1.0 / v[96];
    v[103] *= inv[23];
    v[104] = std::fma(-v[103], v[97], v[104]);
    v[106] = std::fma(-v[103], v[98], v[106]);
    v[107] = std::fma(-v[103], v[99], v[107]);
    v[108] = std::fma(-v[103], v[100], v[108]);
    v[126] *= inv[23];
    v[127] = std::fma(-v[126], v[97], v[127]);
    v[129] = std::fma(-v[126], v[98], v[129]);
    v[130] = std::fma(-v[126], v[99], v[130]);
    v[133] = std::fma(-v[126], v[100], v[133]);
    v[135] *= inv[23];
    v[136] = std::fma(-v[135], v[97], v[136]);
    v[138] = std::fma(-v[135], v[98], v[138]);
    v[139] = std::fma(-v[135], v[99], v[139]);
    v[143] = std::fma(-v[135], v[100], v[143]);
    v[209] *= inv[23];
    v[210] = std::fma(-v[209], v[97], v[210]);
    v[213] = std::fma(-v[209], v[98], v[213]);
    v[214] = std::fma(-v[209], v[99], v[214]);
    v[222] = std::fma(-v[209], v[100], v[222]);
    inv[24] = 1.0 / v[104];
    v[109] *= inv[24];
    v[110] = std::fma(-v[109], v[105], v[110]);
    v[111] = std::fma(-v[109], v[106], v[111]);
    v[112] = std::fma(-v[109], v[107], v[112]);
    v[114] = std::fma(-v[109], v[108], v[114]);
    v[127] *= inv[24];
    v[128] = std::fma(-v[127], v[105], v[128]);
    v[129] = std::fma(-v[127], v[106], v[129]);
    v[130] = std::fma(-v[127], v[107], v[130]);
    v[133] = std::fma(-v[127], v[108], v[133]);
    v[136] *= inv[24];
    v[137] = std::fma(-v[136], v[105], v[137]);
    v[138] = std::fma(-v[136], v[106], v[138]);
    v[139] = std::fma(-v[136], v[107], v[139]);
    v[143] = std::fma(-v[136], v[108], v[143]);
    v[210] *= inv[24];
    v[211] = std::fma(-v[210], v[105], v[211]);
    v[213] = std::fma(-v[210], v[106], v[213]);
    v[214] = std::fma(-v[210], v[107], v[214]);
    v[222] = std::fma(-v[210], v[108], v[222]);
    // Pivot 25 brings in row 31 for the first time, through v[164]. Its correction to v[165], row
    // 31 and column 27, has to come before pivot 27 uses that slot as a multiplier.
    inv[25] = 1.0 / v[110];
    v[128] *= inv[25];
    v[129] = std::fma(-v[128], v[111], v[129]);
    v[130] = std::fma(-v[128], v[112], v[130]);
    v[131] = std::fma(-v[128], v[113], v[131]);
    v[133] = std::fma(-v[128], v[114], v[133]);
    v[137] *= inv[25];
    v[138] = std::fma(-v[137], v[111], v[138]);
    v[139] = std::fma(-v[137], v[112], v[139]);
    v[140] = std::fma(-v[137], v[113], v[140]);
    v[143] = std::fma(-v[137], v[114], v[143]);
    v[164] *= inv[25];
    v[165] = std::fma(-v[164], v[111], v[165]);
    v[166] = std::fma(-v[164], v[112], v[166]);
    v[167] = std::fma(-v[164], v[113], v[167]);
    v[171] = std::fma(-v[164], v[114], v[171]);
    v[211] *= inv[25];
    v[213] = std::fma(-v[211], v[111], v[213]);
    v[214] = std::fma(-v[211], v[112], v[214]);
    v[217] = std::fma(-v[211], v[113], v[217]);
    v[222] = std::fma(-v[211], v[114], v[222]);
    // Work returns to the first branch with pivot 26, which corrects rows 29, 30, 33 and 36. Rows
    // 27, 28, 31 and 32 have no entry in column 26 and are passed over, so no zero work is done
    // for them.
    inv[26] = 1.0 / v[121];
    v[150] *= inv[26];
    v[151] = std::fma(-v[150], v[122], v[151]);
    v[152] = std::fma(-v[150], v[123], v[152]);
    v[153] = std::fma(-v[150], v[124], v[153]);
    v[155] = std::fma(-v[150], v[125], v[155]);
    v[157] *= inv[26];
    v[158] = std::fma(-v[157], v[122], v[158]);
    v[159] = std::fma(-v[157], v[123], v[159]);
    v[161] = std::fma(-v[157], v[124], v[161]);
    v[163] = std::fma(-v[157], v[125], v[163]);
    v[180] *= inv[26];
    v[181] = std::fma(-v[180], v[122], v[181]);
    v[182] = std::fma(-v[180], v[123], v[182]);
    v[185] = std::fma(-v[180], v[124], v[185]);
    v[188] = std::fma(-v[180], v[125], v[188]);
    v[212] *= inv[26];
    v[215] = std::fma(-v[212], v[122], v[215]);
    v[216] = std::fma(-v[212], v[123], v[216]);
    v[219] = std::fma(-v[212], v[124], v[219]);
    v[222] = std::fma(-v[212], v[125], v[222]);
    inv[27] = 1.0 / v[129];
    v[138] *= inv[27];
    v[139] = std::fma(-v[138], v[130], v[139]);
    v[140] = std::fma(-v[138], v[131], v[140]);
    v[142] = std::fma(-v[138], v[132], v[142]);
    v[143] = std::fma(-v[138], v[133], v[143]);
    v[165] *= inv[27];
    v[166] = std::fma(-v[165], v[130], v[166]);
    v[167] = std::fma(-v[165], v[131], v[167]);
    v[170] = std::fma(-v[165], v[132], v[170]);
    v[171] = std::fma(-v[165], v[133], v[171]);
    v[189] *= inv[27];
    v[190] = std::fma(-v[189], v[130], v[190]);
    v[191] = std::fma(-v[189], v[131], v[191]);
    v[194] = std::fma(-v[189], v[132], v[194]);
    v[196] = std::fma(-v[189], v[133], v[196]);
    v[213] *= inv[27];
    v[214] = std::fma(-v[213], v[130], v[214]);
    v[217] = std::fma(-v[213], v[131], v[217]);
    v[220] = std::fma(-v[213], v[132], v[220]);
    v[222] = std::fma(-v[213], v[133], v[222]);
    // Each pivot in this part has four rows below it and four columns to its right, giving sixteen
    // corrections. Pivot 28 writes rows 31, 32, 34 and 36; v[172] is scaled here untouched by
    // earlier pivots, because column 28 is the first stored entry of row 32.
    inv[28] = 1.0 / v[139];
    v[166] *= inv[28];
    v[167] = std::fma(-v[166], v[140], v[167]);
    v[168] = std::fma(-v[166], v[141], v[168]);
    v[170] = std::fma(-v[166], v[142], v[170]);
    v[171] = std::fma(-v[166], v[143], v[171]);
    v[172] *= inv[28];
    v[174] = std::fma(-v[172], v[140], v[174]);
    v[175] = std::fma(-v[172], v[141], v[175]);
    v[177] = std::fma(-v[172], v[142], v[177]);
    v[179] = std::fma(-v[172], v[143], v[179]);
    v[190] *= inv[28];
    v[191] = std::fma(-v[190], v[140], v[191]);
    v[192] = std::fma(-v[190], v[141], v[192]);
    v[194] = std::fma(-v[190], v[142], v[194]);
    v[196] = std::fma(-v[190], v[143], v[196]);
    v[214] *= inv[28];
    v[217] = std::fma(-v[214], v[140], v[217]);
    v[218] = std::fma(-v[214], v[141], v[218]);
    v[220] = std::fma(-v[214], v[142], v[220]);
    v[222] = std::fma(-v[214], v[143], v[222]);
    inv[29] = 1.0 / v[151];
    v[158] *= inv[29];
    v[159] = std::fma(-v[158], v[152], v[159]);
    v[161] = std::fma(-v[158], v[153], v[161]);
    v[162] = std::fma(-v[158], v[154], v[162]);
    v[163] = std::fma(-v[158], v[155], v[163]);
    v[181] *= inv[29];
    v[182] = std::fma(-v[181], v[152], v[182]);
    v[185] = std::fma(-v[181], v[153], v[185]);
    v[187] = std::fma(-v[181], v[154], v[187]);
    v[188] = std::fma(-v[181], v[155], v[188]);
    v[197] *= inv[29];
    v[198] = std::fma(-v[197], v[152], v[198]);
    v[200] = std::fma(-v[197], v[153], v[200]);
    v[202] = std::fma(-v[197], v[154], v[202]);
    v[203] = std::fma(-v[197], v[155], v[203]);
    v[215] *= inv[29];
    v[216] = std::fma(-v[215], v[152], v[216]);
    v[219] = std::fma(-v[215], v[153], v[219]);
    v[221] = std::fma(-v[215], v[154], v[221]);
    v[222] = std::fma(-v[215], v[155], v[222]);
    // Pivot 30 joins the branches: row 32 has been corrected by pivot 28 and now by pivot 30 as
    // well, in separate slots v[172] and v[173]. v[175], its diagonal, therefore gathers terms
    // from both sides before pivot 32.
    inv[30] = 1.0 / v[159];
    v[173] *= inv[30];
    v[175] = std::fma(-v[173], v[160], v[175]);
    v[176] = std::fma(-v[173], v[161], v[176]);
    v[178] = std::fma(-v[173], v[162], v[178]);
    v[179] = std::fma(-v[173], v[163], v[179]);
    v[182] *= inv[30];
    v[184] = std::fma(-v[182], v[160], v[184]);
    v[185] = std::fma(-v[182], v[161], v[185]);
    v[187] = std::fma(-v[182], v[162], v[187]);
    v[188] = std::fma(-v[182], v[163], v[188]);
    v[198] *= inv[30];
    v[199] = std::fma(-v[198], v[160], v[199]);
    v[200] = std::fma(-v[198], v[161], v[200]);
    v[202] = std::fma(-v[198], v[162], v[202]);
    v[203] = std::fma(-v[198], v[163], v[203]);
    v[216] *= inv[30];
    v[218] = std::fma(-v[216], v[160], v[218]);
    v[219] = std::fma(-v[216], v[161], v[219]);
    v[221] = std::fma(-v[216], v[162], v[221]);
    v[222] = std::fma(-v[216], v[163], v[222]);
    // Row 35 has no entry in column 31, so pivot 31 skips it and corrects rows 32, 33, 34 and 36.
    // Row 31 has no entry in column 35 either, which is why v[178] and v[187] are not among the
    // updates.
    inv[31] = 1.0 / v[167];
    v[174] *= inv[31];
    v[175] = std::fma(-v[174], v[168], v[175]);
    v[176] = std::fma(-v[174], v[169], v[176]);
    v[177] = std::fma(-v[174], v[170], v[177]);
    v[179] = std::fma(-v[174], v[171], v[179]);
    v[183] *= inv[31];
    v[184] = std::fma(-v[183], v[168], v[184]);
    v[185] = std::fma(-v[183], v[169], v[185]);
    v[186] = std::fma(-v[183], v[170], v[186]);
    v[188] = std::fma(-v[183], v[171], v[188]);
    v[191] *= inv[31];
    v[192] = std::fma(-v[191], v[168], v[192]);
    v[193] = std::fma(-v[191], v[169], v[193]);
    v[194] = std::fma(-v[191], v[170], v[194]);
    v[196] = std::fma(-v[191], v[171], v[196]);
    v[217] *= inv[31];
    v[218] = std::fma(-v[217], v[168], v[218]);
    v[219] = std::fma(-v[217], v[169], v[219]);
    v[220] = std::fma(-v[217], v[170], v[220]);
    v[222] = std::fma(-v[217], v[171], v[222]);
    // Rows 32 to 36 are now completely filled, a dense five by five block. Pivot 32 does sixteen
    // corrections, pivot 33 nine, pivot 34 four and pivot 35 one. No index can be dropped in this
    // part without losing a real term.
    inv[32] = 1.0 / v[175];
    v[184] *= inv[32];
    v[185] = std::fma(-v[184], v[176], v[185]);
    v[186] = std::fma(-v[184], v[177], v[186]);
    v[187] = std::fma(-v[184], v[178], v[187]);
    v[188] = std::fma(-v[184], v[179], v[188]);
    v[192] *= inv[32];
    v[193] = std::fma(-v[192], v[176], v[193]);
    v[194] = std::fma(-v[192], v[177], v[194]);
    v[195] = std::fma(-v[192], v[178], v[195]);
    v[196] = std::fma(-v[192], v[179], v[196]);
    v[199] *= inv[32];
    v[200] = std::fma(-v[199], v[176], v[200]);
    v[201] = std::fma(-v[199], v[177], v[201]);
    v[202] = std::fma(-v[199], v[178], v[202]);
    v[203] = std::fma(-v[199], v[179], v[203]);
    v[218] *= inv[32];
    v[219] = std::fma(-v[218], v[176], v[219]);
    v[220] = std::fma(-v[218], v[177], v[220]);
    v[221] = std::fma(-v[218], v[178], v[221]);
    v[222] = std::fma(-v[218], v[179], v[222]);
    inv[33] = 1.0 / v[185];
    v[193] *= inv[33];
    v[194] = std::fma(-v[193], v[186], v[194]);
    v[195] = std::fma(-v[193], v[187], v[195]);
    v[196] = std::fma(-v[193], v[188], v[196]);
    v[200] *= inv[33];
    v[201] = std::fma(-v[200], v[186], v[201]);
    v[202] = std::fma(-v[200], v[187], v[202]);
    v[203] = std::fma(-v[200], v[188], v[203]);
    v[219] *= inv[33];
    v[220] = std::fma(-v[219], v[186], v[220]);
    v[221] = std::fma(-v[219], v[187], v[221]);
    v[222] = std::fma(-v[219], v[188], v[222]);
    inv[34] = 1.0 / v[194];
    v[201] *= inv[34];
    v[202] = std::fma(-v[201], v[195], v[202]);
    v[203] = std::fma(-v[201], v[196], v[203]);
    v[220] *= inv[34];
    v[221] = std::fma(-v[220], v[195], v[221]);
    v[222] = std::fma(-v[220], v[196], v[222]);
    inv[35] = 1.0 / v[202];
    v[221] *= inv[35];
    v[222] = std::fma(-v[221], v[203], v[222]);
    inv[36] = 1.0 / v[222];
    // Forward substitution starts only after the matrix is fully reduced. It reads the lower slots
    // as finished multipliers and does not change v, so the two phases could not be merged line by
    // line without keeping the same order of operations on every rhs entry.
    rhs[23] = std::fma(-v[94], rhs[0], rhs[23]);
    rhs[14] = std::fma(-v[42], rhs[1], rhs[14]);
    rhs[3] = std::fma(-v[6], rhs[2], rhs[3]);
    rhs[22] = std::fma(-v[84], rhs[3], rhs[22]);
    rhs[18] = std::fma(-v[60], rhs[4], rhs[18]);
    rhs[36] = std::fma(-v[204], rhs[4], rhs[36]);
    rhs[14] = std::fma(-v[43], rhs[5], rhs[14]);
    rhs[36] = std::fma(-v[205], rhs[5], rhs[36]);
    rhs[9] = std::fma(-v[24], rhs[6], rhs[9]);
    rhs[24] = std::fma(-v[101], rhs[6], rhs[24]);
    rhs[8] = std::fma(-v[21], rhs[7], rhs[8]);
    rhs[9] = std::fma(-v[25], rhs[7], rhs[9]);
    // rhs[9] takes three corrections, from 6, 7 and 8, and is then passed to rhs[24]. The sources
    // must follow this ascending order because rhs[8] itself depends on rhs[7].
    rhs[9] = std::fma(-v[26], rhs[8], rhs[9]);
    rhs[24] = std::fma(-v[102], rhs[9], rhs[24]);
    rhs[13] = std::fma(-v[38], rhs[10], rhs[13]);
    rhs[26] = std::fma(-v[115], rhs[10], rhs[26]);
    rhs[19] = std::fma(-v[65], rhs[11], rhs[19]);
    rhs[29] = std::fma(-v[144], rhs[11], rhs[29]);
    rhs[15] = std::fma(-v[47], rhs[12], rhs[15]);
    rhs[21] = std::fma(-v[76], rhs[12], rhs[21]);
    rhs[15] = std::fma(-v[48], rhs[13], rhs[15]);
    rhs[26] = std::fma(-v[116], rhs[13], rhs[26]);
    rhs[22] = std::fma(-v[85], rhs[14], rhs[22]);
    rhs[36] = std::fma(-v[206], rhs[14], rhs[36]);
    rhs[21] = std::fma(-v[77], rhs[15], rhs[21]);
    rhs[26] = std::fma(-v[117], rhs[15], rhs[26]);
    rhs[26] = std::fma(-v[118], rhs[16], rhs[26]);
    rhs[29] = std::fma(-v[145], rhs[16], rhs[29]);
    rhs[30] = std::fma(-v[156], rhs[16], rhs[30]);
    rhs[20] = std::fma(-v[70], rhs[17], rhs[20]);
    rhs[21] = std::fma(-v[78], rhs[17], rhs[21]);
    rhs[22] = std::fma(-v[86], rhs[17], rhs[22]);
    rhs[23] = std::fma(-v[95], rhs[18], rhs[23]);
    rhs[28] = std::fma(-v[134], rhs[18], rhs[28]);
    rhs[36] = std::fma(-v[207], rhs[18], rhs[36]);
    rhs[20] = std::fma(-v[71], rhs[19], rhs[20]);
    rhs[22] = std::fma(-v[87], rhs[19], rhs[22]);
    rhs[29] = std::fma(-v[146], rhs[19], rhs[29]);
    rhs[21] = std::fma(-v[79], rhs[20], rhs[21]);
    rhs[22] = std::fma(-v[88], rhs[20], rhs[22]);
    rhs[29] = std::fma(-v[147], rhs[20], rhs[29]);
    rhs[22] = std::fma(-v[89], rhs[21], rhs[22]);
    rhs[26] = std::fma(-v[119], rhs[21], rhs[26]);
    rhs[29] = std::fma(-v[148], rhs[21], rhs[29]);
    rhs[26] = std::fma(-v[120], rhs[22], rhs[26]);
    rhs[29] = std::fma(-v[149], rhs[22], rhs[29]);
    // Here the first branch sends its share to the last right-hand side entry. rhs[36] receives 18
    // corrections in all, one for each multiplier stored in v[204] to v[221].
    rhs[36] = std::fma(-v[208], rhs[22], rhs[36]);
    rhs[24] = std::fma(-v[103], rhs[23], rhs[24]);
    rhs[27] = std::fma(-v[126], rhs[23], rhs[27]);
    rhs[28] = std::fma(-v[135], rhs[23], rhs[28]);
    rhs[36] = std::fma(-v[209], rhs[23], rhs[36]);
    rhs[25] = std::fma(-v[109], rhs[24], rhs[25]);
    rhs[27] = std::fma(-v[127], rhs[24], rhs[27]);
    rhs[28] = std::fma(-v[136], rhs[24], rhs[28]);
    rhs[36] = std::fma(-v[210], rhs[24], rhs[36]);
    rhs[27] = std::fma(-v[128], rhs[25], rhs[27]);
    rhs[28] = std::fma(-v[137], rhs[25], rhs[28]);
    rhs[31] = std::fma(-v[164], rhs[25], rhs[31]);
    rhs[36] = std::fma(-v[211], rhs[25], rhs[36]);
    rhs[29] = std::fma(-v[150], rhs[26], rhs[29]);
    rhs[30] = std::fma(-v[157], rhs[26], rhs[30]);
    rhs[33] = std::fma(-v[180], rhs[26], rhs[33]);
    rhs[36] = std::fma(-v[212], rhs[26], rhs[36]);
    rhs[28] = std::fma(-v[138], rhs[27], rhs[28]);
    rhs[31] = std::fma(-v[165], rhs[27], rhs[31]);
    rhs[34] = std::fma(-v[189], rhs[27], rhs[34]);
    rhs[36] = std::fma(-v[213], rhs[27], rhs[36]);
    rhs[31] = std::fma(-v[166], rhs[28], rhs[31]);
    rhs[32] = std::fma(-v[172], rhs[28], rhs[32]);
    rhs[34] = std::fma(-v[190], rhs[28], rhs[34]);
    rhs[36] = std::fma(-v[214], rhs[28], rhs[36]);
    rhs[30] = std::fma(-v[158], rhs[29], rhs[30]);
    rhs[33] = std::fma(-v[181], rhs[29], rhs[33]);
    rhs[35] = std::fma(-v[197], rhs[29], rhs[35]);
    rhs[36] = std::fma(-v[215], rhs[29], rhs[36]);
    rhs[32] = std::fma(-v[173], rhs[30], rhs[32]);
    rhs[33] = std::fma(-v[182], rhs[30], rhs[33]);
    rhs[35] = std::fma(-v[198], rhs[30], rhs[35]);
    rhs[36] = std::fma(-v[216], rhs[30], rhs[36]);
    rhs[32] = std::fma(-v[174], rhs[31], rhs[32]);
    rhs[33] = std::fma(-v[183], rhs[31], rhs[33]);
    rhs[34] = std::fma(-v[191], rhs[31], rhs[34]);
    rhs[36] = std::fma(-v[217], rhs[31], rhs[36]);
    rhs[33] = std::fma(-v[184], rhs[32], rhs[33]);
    rhs[34] = std::fma(-v[192], rhs[32], rhs[34]);
    rhs[35] = std::fma(-v[199], rhs[32], rhs[35]);
    rhs[36] = std::fma(-v[218], rhs[32], rhs[36]);
    rhs[34] = std::fma(-v[193], rhs[33], rhs[34]);
    rhs[35] = std::fma(-v[200], rhs[33], rhs[35]);
    rhs[36] = std::fma(-v[219], rhs[33], rhs[36]);
    rhs[35] = std::fma(-v[201], rhs[34], rhs[35]);
    rhs[36] = std::fma(-v[220], rhs[34], rhs[36]);
    // The last forward step: after it rhs[36] is the reduced right-hand side of a single equation
    // in one unknown, v[222] times the last unknown.
    rhs[36] = std::fma(-v[221], rhs[35], rhs[36]);
    {
        // A single multiplication solves unknown 36. An infinite reciprocal or a NaN from any
        // pivot that fed v[222] shows up here first, and travels from here into all rows that read
        // rhs[36].
        double r = rhs[36];
        rhs[36] = r * inv[36];
    }
    {
        double r = rhs[35];
        r = std::fma(-v[203], rhs[36], r);
        rhs[35] = r * inv[35];
    }
    {
        double r = rhs[34];
        r = std::fma(-v[195], rhs[35], r);
        r = std::fma(-v[196], rhs[36], r);
        rhs[34] = r * inv[34];
    }
    {
        double r = rhs[33];
        r = std::fma(-v[186], rhs[34], r);
        r = std::fma(-v[187], rhs[35], r);
        r = std::fma(-v[188], rhs[36], r);
        rhs[33] = r * inv[33];
    }
    {
        double r = rhs[32];
        r = std::fma(-v[176], rhs[33], r);
        r = std::fma(-v[177], rhs[34], r);
        r = std::fma(-v[178], rhs[35], r);
        r = std::fma(-v[179], rhs[36], r);
        rhs[32] = r * inv[32];
    }
    {
        // Row 31 reads the unknowns 32, 33, 34 and 36 and skips 35, the mirror of the missing row
        // 35 under pivot 31. The four slots v[168] to v[171] are consecutive, while the rhs
        // indexes are not.
        double r = rhs[31];
        r = std::fma(-v[168], rhs[32], r);
        r = std::fma(-v[169], rhs[33], r);
        r = std::fma(-v[170], rhs[34], r);
        r = std::fma(-v[171], rhs[36], r);
        rhs[31] = r * inv[31];
    }
    {
        double r = rhs[30];
        r = std::fma(-v[160], rhs[32], r);
        r = std::fma(-v[161], rhs[33], r);
        r = std::fma(-v[162], rhs[35], r);
        r = std::fma(-v[163], rhs[36], r);
        rhs[30] = r * inv[30];
    }
    {
        double r = rhs[29];
        r = std::fma(-v[152], rhs[30], r);
        r = std::fma(-v[153], rhs[33], r);
        r = std::fma(-v[154], rhs[35], r);
        r = std::fma(-v[155], rhs[36], r);
        rhs[29] = r * inv[29];
    }
    {
        double r = rhs[28];
        r = std::fma(-v[140], rhs[31], r);
        r = std::fma(-v[141], rhs[32], r);
        r = std::fma(-v[142], rhs[34], r);
        r = std::fma(-v[143], rhs[36], r);
        rhs[28] = r * inv[28];
    }
    {
        double r = rhs[27];
        r = std::fma(-v[130], rhs[28], r);
        r = std::fma(-v[131], rhs[31], r);
        r = std::fma(-v[132], rhs[34], r);
        r = std::fma(-v[133], rhs[36], r);
        rhs[27] = r * inv[27];
    }
    {
        // Unknown 26 needs 29, 30, 33 and 36, all solved above. The row order is strictly
        // descending, so a row may depend on any higher number without a check that it is ready.
        double r = rhs[26];
        r = std::fma(-v[122], rhs[29], r);
        r = std::fma(-v[123], rhs[30], r);
        r = std::fma(-v[124], rhs[33], r);
        r = std::fma(-v[125], rhs[36], r);
        rhs[26] = r * inv[26];
    }
    {
        double r = rhs[25];
        r = std::fma(-v[111], rhs[27], r);
        r = std::fma(-v[112], rhs[28], r);
        r = std::fma(-v[113], rhs[31], r);
        r = std::fma(-v[114], rhs[36], r);
        rhs[25] = r * inv[25];
    }
    {
        double r = rhs[24];
        r = std::fma(-v[105], rhs[25], r);
        r = std::fma(-v[106], rhs[27], r);
        r = std::fma(-v[107], rhs[28], r);
        r = std::fma(-v[108], rhs[36], r);
        rhs[24] = r * inv[24];
    }
    {
        double r = rhs[23];
        r = std::fma(-v[97], rhs[24], r);
        r = std::fma(-v[98], rhs[27], r);
        r = std::fma(-v[99], rhs[28], r);
        r = std::fma(-v[100], rhs[36], r);
        rhs[23] = r * inv[23];
    }
    {
        // From here down the first branch is solved from the values at its border, 26, 29 and 36.
        // The rows above it in the matrix need nothing from the second branch apart from what
        // those three already contain.
        double r = rhs[22];
        r = std::fma(-v[91], rhs[26], r);
        r = std::fma(-v[92], rhs[29], r);
        r = std::fma(-v[93], rhs[36], r);
        rhs[22] = r * inv[22];
    }
    {
        double r = rhs[21];
        r = std::fma(-v[81], rhs[22], r);
        r = std::fma(-v[82], rhs[26], r);
        r = std::fma(-v[83], rhs[29], r);
        rhs[21] = r * inv[21];
    }
    {
        double r = rhs[20];
        r = std::fma(-v[73], rhs[21], r);
        r = std::fma(-v[74], rhs[22], r);
        r = std::fma(-v[75], rhs[29], r);
        rhs[20] = r * inv[20];
    }
    {
        double r = rhs[19];
        r = std::fma(-v[67], rhs[20], r);
        r = std::fma(-v[68], rhs[22], r);
        r = std::fma(-v[69], rhs[29], r);
        rhs[19] = r * inv[19];
    }
    {
        double r = rhs[18];
        r = std::fma(-v[62], rhs[23], r);
        r = std::fma(-v[63], rhs[28], r);
        r = std::fma(-v[64], rhs[36], r);
        rhs[18] = r * inv[18];
    }
    {
        double r = rhs[17];
        r = std::fma(-v[57], rhs[20], r);
        r = std::fma(-v[58], rhs[21], r);
        r = std::fma(-v[59], rhs[22], r);
        rhs[17] = r * inv[17];
    }
    {
        double r = rhs[16];
        r = std::fma(-v[53], rhs[26], r);
        r = std::fma(-v[54], rhs[29], r);
        r = std::fma(-v[55], rhs[30], r);
        rhs[16] = r * inv[16];
    }
    {
        double r = rhs[15];
        r = std::fma(-v[50], rhs[21], r);
        r = std::fma(-v[51], rhs[26], r);
        rhs[15] = r * inv[15];
    }
    {
        double r = rhs[14];
        r = std::fma(-v[45], rhs[22], r);
        r = std::fma(-v[46], rhs[36], r);
        rhs[14] = r * inv[14];
    }
    {
        double r = rhs[13];
        r = std::fma(-v[40], rhs[15], r);
        r = std::fma(-v[41], rhs[26], r);
        rhs[13] = r * inv[13];
    }
    {
        double r = rhs[12];
        r = std::fma(-v[36], rhs[15], r);
        r = std::fma(-v[37], rhs[21], r);
        rhs[12] = r * inv[12];
    }
    {
        double r = rhs[11];
        r = std::fma(-v[33], rhs[19], r);
        r = std::fma(-v[34], rhs[29], r);
        rhs[11] = r * inv[11];
    }
    {
        double r = rhs[10];
        r = std::fma(-v[30], rhs[13], r);
        r = std::fma(-v[31], rhs[26], r);
        rhs[10] = r * inv[10];
    }
    {
        // Unknown 9 sees the rest of the circuit only through rhs[24]. With it known, unknowns 8,
        // 7 and 6 follow, each using a single or a pair of solved values.
        double r = rhs[9];
        r = std::fma(-v[28], rhs[24], r);
        rhs[9] = r * inv[9];
    }
    {
        double r = rhs[8];
        r = std::fma(-v[23], rhs[9], r);
        rhs[8] = r * inv[8];
    }
    {
        double r = rhs[7];
        r = std::fma(-v[19], rhs[8], r);
        r = std::fma(-v[20], rhs[9], r);
        rhs[7] = r * inv[7];
    }
    {
        double r = rhs[6];
        r = std::fma(-v[16], rhs[9], r);
        r = std::fma(-v[17], rhs[24], r);
        rhs[6] = r * inv[6];
    }
    {
        double r = rhs[5];
        r = std::fma(-v[13], rhs[14], r);
        r = std::fma(-v[14], rhs[36], r);
        rhs[5] = r * inv[5];
    }
    {
        double r = rhs[4];
        r = std::fma(-v[10], rhs[18], r);
        r = std::fma(-v[11], rhs[36], r);
        rhs[4] = r * inv[4];
    }
    {
        double r = rhs[3];
        r = std::fma(-v[8], rhs[22], r);
        rhs[3] = r * inv[3];
    }
    {
        double r = rhs[2];
        r = std::fma(-v[5], rhs[3], r);
        rhs[2] = r * inv[2];
    }
    {
        double r = rhs[1];
        r = std::fma(-v[3], rhs[14], r);
        rhs[1] = r * inv[1];
    }
    {
        // Unknown 0 depends on unknown 23 alone. After this line all 37 entries of rhs are
        // solution values; entries from rhs[37] on are never read or written by this function.
        double r = rhs[0];
        r = std::fma(-v[1], rhs[23], r);
        rhs[0] = r * inv[0];
    }
}

// Handles the largest of the three systems, with 54 unknowns and 292 stored entries, v[0] to
// v[291]. The phases and the storage rule match the two functions above. inv lives on the stack
// and is not returned, so another right-hand side for the same matrix cannot be solved from what
// is left without computing the reciprocals again.
inline void generatedElimination2(double* v, double* rhs) {
    double inv[54];
    inv[0] = 1.0 / v[0];
    v[4] *= inv[0];
    v[5] = std::fma(-v[4], v[1], v[5]);
    inv[1] = 1.0 / v[2];
    v[235] *= inv[1];
    v[246] = std::fma(-v[235], v[3], v[246]);
    // Unknown 0 feeds row 2 and unknown 2 feeds row 43, so v[5] has to carry the correction of
    // pivot 0 before it is inverted. Pivot 1, handled in between, belongs to row 50 and does not
    // disturb the chain.
    inv[2] = 1.0 / v[5];
    v[163] *= inv[2];
    v[167] = std::fma(-v[163], v[6], v[167]);
    // Pivots 2, 3, 4 and 5 all end in row 43. v[167], its diagonal, takes four corrections here
    // and is not read as a pivot until inv[43]. Pivots 3, 4 and 5 also fill couplings from row 43
    // to rows 50, 48 and 51.
    inv[3] = 1.0 / v[7];
    v[164] *= inv[3];
    v[167] = std::fma(-v[164], v[8], v[167]);
    v[169] = std::fma(-v[164], v[9], v[169]);
    v[236] *= inv[3];
    v[239] = std::fma(-v[236], v[8], v[239]);
    v[246] = std::fma(-v[236], v[9], v[246]);
    inv[4] = 1.0 / v[10];
    v[165] *= inv[4];
    v[167] = std::fma(-v[165], v[11], v[167]);
    v[168] = std::fma(-v[165], v[12], v[168]);
    v[209] *= inv[4];
    v[214] = std::fma(-v[209], v[11], v[214]);
    v[216] = std::fma(-v[209], v[12], v[216]);
    inv[5] = 1.0 / v[13];
    v[166] *= inv[5];
    v[167] = std::fma(-v[166], v[14], v[167]);
    v[170] = std::fma(-v[166], v[15], v[170]);
    v[250] *= inv[5];
    v[255] = std::fma(-v[250], v[14], v[255]);
    v[260] = std::fma(-v[250], v[15], v[260]);
    // Pivots 6 to 9 work in two parallel groups: 6 and 8 reduce row 35, while 7 and 9 reduce row
    // 36. The groups meet in v[273], the diagonal of row 52, which is corrected by pivots 8 and 9.
    inv[6] = 1.0 / v[16];
    v[117] *= inv[6];
    v[119] = std::fma(-v[117], v[17], v[119]);
    v[121] = std::fma(-v[117], v[18], v[121]);
    v[210] *= inv[6];
    v[212] = std::fma(-v[210], v[17], v[212]);
    v[216] = std::fma(-v[210], v[18], v[216]);
    inv[7] = 1.0 / v[19];
    v[123] *= inv[7];
    v[125] = std::fma(-v[123], v[20], v[125]);
    v[127] = std::fma(-v[123], v[21], v[127]);
    v[251] *= inv[7];
    v[254] = std::fma(-v[251], v[20], v[254]);
    v[260] = std::fma(-v[251], v[21], v[260]);
    inv[8] = 1.0 / v[22];
    v[118] *= inv[8];
    v[119] = std::fma(-v[118], v[23], v[119]);
    v[122] = std::fma(-v[118], v[24], v[122]);
    v[263] *= inv[8];
    v[265] = std::fma(-v[263], v[23], v[265]);
    v[273] = std::fma(-v[263], v[24], v[273]);
    inv[9] = 1.0 / v[25];
    v[124] *= inv[9];
    v[125] = std::fma(-v[124], v[26], v[125]);
    v[128] = std::fma(-v[124], v[27], v[128]);
    v[264] *= inv[9];
    v[266] = std::fma(-v[264], v[26], v[266]);
    v[273] = std::fma(-v[264], v[27], v[273]);
    inv[10] = 1.0 / v[28];
    v[129] *= inv[10];
    v[130] = std::fma(-v[129], v[29], v[130]);
    v[132] = std::fma(-v[129], v[30], v[132]);
    v[237] *= inv[10];
    v[238] = std::fma(-v[237], v[29], v[238]);
    v[246] = std::fma(-v[237], v[30], v[246]);
    // Row 27 has two lower entries, v[80] and v[81], from pivots 11 and 12. Between them they
    // create the link from row 27 to row 46 through v[83] and to row 53 through v[84].
    inv[11] = 1.0 / v[31];
    v[80] *= inv[11];
    v[82] = std::fma(-v[80], v[32], v[82]);
    v[83] = std::fma(-v[80], v[33], v[83]);
    v[187] *= inv[11];
    v[189] = std::fma(-v[187], v[32], v[189]);
    v[193] = std::fma(-v[187], v[33], v[193]);
    inv[12] = 1.0 / v[34];
    v[81] *= inv[12];
    v[82] = std::fma(-v[81], v[35], v[82]);
    v[84] = std::fma(-v[81], v[36], v[84]);
    v[275] *= inv[12];
    v[276] = std::fma(-v[275], v[35], v[276]);
    v[291] = std::fma(-v[275], v[36], v[291]);
    inv[13] = 1.0 / v[37];
    v[134] *= inv[13];
    v[136] = std::fma(-v[134], v[38], v[136]);
    v[138] = std::fma(-v[134], v[39], v[138]);
    v[188] *= inv[13];
    v[191] = std::fma(-v[188], v[38], v[191]);
    v[193] = std::fma(-v[188], v[39], v[193]);
    // Unknowns 14 and 15 are coupled to each other and to row 44. Pivot 14 corrects v[172] and
    // v[175], pivot 15 uses the corrected v[172] as a multiplier, and after that row 44 stands for
    // all three.
    inv[14] = 1.0 / v[40];
    v[43] *= inv[14];
    v[44] = std::fma(-v[43], v[41], v[44]);
    v[45] = std::fma(-v[43], v[42], v[45]);
    v[171] *= inv[14];
    v[172] = std::fma(-v[171], v[41], v[172]);
    v[175] = std::fma(-v[171], v[42], v[175]);
    inv[15] = 1.0 / v[44];
    v[172] *= inv[15];
    v[175] = std::fma(-v[172], v[45], v[175]);
    inv[16] = 1.0 / v[46];
    v[150] *= inv[16];
    v[154] = std::fma(-v[150], v[47], v[154]);
    v[155] = std::fma(-v[150], v[48], v[155]);
    v[211] *= inv[16];
    v[213] = std::fma(-v[211], v[47], v[213]);
    v[216] = std::fma(-v[211], v[48], v[216]);
    // Unknowns 17, 18 and 19 form a full block of three whose only exit is from row 19 to row 41,
    // through v[58] and v[151]. Three pivots reduce the block to one correction of v[154], the
    // diagonal of row 41.
    inv[17] = 1.0 / v[49];
    v[52] *= inv[17];
    v[53] = std::fma(-v[52], v[50], v[53]);
    v[54] = std::fma(-v[52], v[51], v[54]);
    v[55] *= inv[17];
    v[56] = std::fma(-v[55], v[50], v[56]);
    v[57] = std::fma(-v[55], v[51], v[57]);
    inv[18] = 1.0 / v[53];
    v[56] *= inv[18];
    v[57] = std::fma(-v[56], v[54], v[57]);
    inv[19] = 1.0 / v[57];
    v[151] *= inv[19];
    v[154] = std::fma(-v[151], v[58], v[154]);
    inv[20] = 1.0 / v[59];
    v[85] *= inv[20];
    v[87] = std::fma(-v[85], v[60], v[87]);
    v[88] = std::fma(-v[85], v[61], v[88]);
    v[198] *= inv[20];
    v[200] = std::fma(-v[198], v[60], v[200]);
    v[204] = std::fma(-v[198], v[61], v[204]);
    inv[21] = 1.0 / v[62];
    v[86] *= inv[21];
    v[87] = std::fma(-v[86], v[63], v[87]);
    v[89] = std::fma(-v[86], v[64], v[89]);
    v[221] *= inv[21];
    v[222] = std::fma(-v[221], v[63], v[222]);
    v[230] = std::fma(-v[221], v[64], v[230]);
    inv[22] = 1.0 / v[65];
    v[157] *= inv[22];
    v[159] = std::fma(-v[157], v[66], v[159]);
    v[161] = std::fma(-v[157], v[67], v[161]);
    v[199] *= inv[22];
    v[202] = std::fma(-v[199], v[66], v[202]);
    v[204] = std::fma(-v[199], v[67], v[204]);
    inv[23] = 1.0 / v[68];
    v[71] *= inv[23];
    v[72] = std::fma(-v[71], v[69], v[72]);
    v[73] = std::fma(-v[71], v[70], v[73]);
    v[179] *= inv[23];
    v[180] = std::fma(-v[179], v[69], v[180]);
    v[183] = std::fma(-v[179], v[70], v[183]);
    inv[24] = 1.0 / v[72];
    v[180] *= inv[24];
    v[183] = std::fma(-v[180], v[73], v[183]);
    // Pivot 25 opens a cluster of unknowns 25, 29, 30 and 31 that continues at inv[29]. The pivots
    // in between, 26 to 28, are kept in numeric order even though pivots 27 and 28 have nothing to
    // do with it, because slots and reciprocals are numbered by row.
    inv[25] = 1.0 / v[74];
    v[90] *= inv[25];
    v[91] = std::fma(-v[90], v[75], v[91]);
    v[93] = std::fma(-v[90], v[76], v[93]);
    v[98] *= inv[25];
    v[100] = std::fma(-v[98], v[75], v[100]);
    v[102] = std::fma(-v[98], v[76], v[102]);
    inv[26] = 1.0 / v[77];
    v[99] *= inv[26];
    v[102] = std::fma(-v[99], v[78], v[102]);
    v[104] = std::fma(-v[99], v[79], v[104]);
    v[252] *= inv[26];
    v[253] = std::fma(-v[252], v[78], v[253]);
    v[260] = std::fma(-v[252], v[79], v[260]);
    inv[27] = 1.0 / v[82];
    v[189] *= inv[27];
    v[193] = std::fma(-v[189], v[83], v[193]);
    v[197] = std::fma(-v[189], v[84], v[197]);
    v[276] *= inv[27];
    v[285] = std::fma(-v[276], v[83], v[285]);
    v[291] = std::fma(-v[276], v[84], v[291]);
    inv[28] = 1.0 / v[87];
    v[200] *= inv[28];
    v[204] = std::fma(-v[200], v[88], v[204]);
    v[205] = std::fma(-v[200], v[89], v[205]);
    v[222] *= inv[28];
    v[229] = std::fma(-v[222], v[88], v[229]);
    v[230] = std::fma(-v[222], v[89], v[230]);
    inv[29] = 1.0 / v[91];
    v[94] *= inv[29];
    v[95] = std::fma(-v[94], v[92], v[95]);
    v[96] = std::fma(-v[94], v[93], v[96]);
    v[100] *= inv[29];
    v[101] = std::fma(-v[100], v[92], v[101]);
    v[102] = std::fma(-v[100], v[93], v[102]);
    // Pivot 30 writes v[103] and v[224], the two entries that couple unknowns 31 and 49. No
    // element of generatedEvaluate2 joins those nodes directly; the path runs through node 30.
    // Both slots must be zero beforehand for the sum to be right.
    inv[30] = 1.0 / v[95];
    v[101] *= inv[30];
    v[102] = std::fma(-v[101], v[96], v[102]);
    v[103] = std::fma(-v[101], v[97], v[103]);
    v[223] *= inv[30];
    v[224] = std::fma(-v[223], v[96], v[224]);
    v[230] = std::fma(-v[223], v[97], v[230]);
    // v[102] has received corrections from pivots 25, 26, 29 and 30 by this point. With its
    // reciprocal the cluster is gone, and rows 49 and 51 carry its effect.
    inv[31] = 1.0 / v[102];
    v[224] *= inv[31];
    v[230] = std::fma(-v[224], v[103], v[230]);
    v[232] = std::fma(-v[224], v[104], v[232]);
    v[253] *= inv[31];
    v[258] = std::fma(-v[253], v[103], v[258]);
    v[260] = std::fma(-v[253], v[104], v[260]);
    // Pivot 32 corrects rows 38, 44 and 53 in the columns of the same three unknowns. Row 53 is
    // the last one and gets 16 corrections on its diagonal v[291] over the whole elimination.
    inv[32] = 1.0 / v[105];
    v[135] *= inv[32];
    v[136] = std::fma(-v[135], v[106], v[136]);
    v[137] = std::fma(-v[135], v[107], v[137]);
    v[139] = std::fma(-v[135], v[108], v[139]);
    v[173] *= inv[32];
    v[174] = std::fma(-v[173], v[106], v[174]);
    v[175] = std::fma(-v[173], v[107], v[175]);
    v[178] = std::fma(-v[173], v[108], v[178]);
    v[277] *= inv[32];
    v[280] = std::fma(-v[277], v[106], v[280]);
    v[284] = std::fma(-v[277], v[107], v[284]);
    v[291] = std::fma(-v[277], v[108], v[291]);
    inv[33] = 1.0 / v[109];
    v[140] *= inv[33];
    v[141] = std::fma(-v[140], v[110], v[141]);
    v[142] = std::fma(-v[140], v[111], v[142]);
    v[144] = std::fma(-v[140], v[112], v[144]);
    v[145] *= inv[33];
    v[146] = std::fma(-v[145], v[110], v[146]);
    v[147] = std::fma(-v[145], v[111], v[147]);
    v[149] = std::fma(-v[145], v[112], v[149]);
    v[278] *= inv[33];
    v[281] = std::fma(-v[278], v[110], v[281]);
    v[282] = std::fma(-v[278], v[111], v[282]);
    v[291] = std::fma(-v[278], v[112], v[291]);
    inv[34] = 1.0 / v[113];
    v[158] *= inv[34];
    v[159] = std::fma(-v[158], v[114], v[159]);
    v[160] = std::fma(-v[158], v[115], v[160]);
    v[162] = std::fma(-v[158], v[116], v[162]);
    v[181] *= inv[34];
    v[182] = std::fma(-v[181], v[114], v[182]);
    v[183] = std::fma(-v[181], v[115], v[183]);
    v[185] = std::fma(-v[181], v[116], v[185]);
    v[225] *= inv[34];
    v[227] = std::fma(-v[225], v[114], v[227]);
    v[228] = std::fma(-v[225], v[115], v[228]);
    v[230] = std::fma(-v[225], v[116], v[230]);
    // Pivots 35 and 36 treat rows with the same shape: each has two lower entries, used by pivots
    // 6 to 9, and three upper ones. Pivot 35 corrects rows 46, 48 and 52, pivot 36 rows 47, 51 and
    // 52, so row 52 is where they combine.
    inv[35] = 1.0 / v[119];
    v[190] *= inv[35];
    v[193] = std::fma(-v[190], v[120], v[193]);
    v[194] = std::fma(-v[190], v[121], v[194]);
    v[196] = std::fma(-v[190], v[122], v[196]);
    v[212] *= inv[35];
    v[215] = std::fma(-v[212], v[120], v[215]);
    v[216] = std::fma(-v[212], v[121], v[216]);
    v[219] = std::fma(-v[212], v[122], v[219]);
    v[265] *= inv[35];
    v[267] = std::fma(-v[265], v[120], v[267]);
    v[269] = std::fma(-v[265], v[121], v[269]);
    v[273] = std::fma(-v[265], v[122], v[273]);
    inv[36] = 1.0 / v[125];
    v[201] *= inv[36];
    v[204] = std::fma(-v[201], v[126], v[204]);
    v[207] = std::fma(-v[201], v[127], v[207]);
    v[208] = std::fma(-v[201], v[128], v[208]);
    v[254] *= inv[36];
    v[256] = std::fma(-v[254], v[126], v[256]);
    v[260] = std::fma(-v[254], v[127], v[260]);
    v[261] = std::fma(-v[254], v[128], v[261]);
    v[266] *= inv[36];
    v[268] = std::fma(-v[266], v[126], v[268]);
    v[272] = std::fma(-v[266], v[127], v[272]);
    v[273] = std::fma(-v[266], v[128], v[273]);
    inv[37] = 1.0 / v[130];
    v[226] *= inv[37];
    v[230] = std::fma(-v[226], v[131], v[230]);
    v[231] = std::fma(-v[226], v[132], v[231]);
    v[234] = std::fma(-v[226], v[133], v[234]);
    v[238] *= inv[37];
    v[245] = std::fma(-v[238], v[131], v[245]);
    v[246] = std::fma(-v[238], v[132], v[246]);
    v[249] = std::fma(-v[238], v[133], v[249]);
    v[279] *= inv[37];
    v[287] = std::fma(-v[279], v[131], v[287]);
    v[288] = std::fma(-v[279], v[132], v[288]);
    v[291] = std::fma(-v[279], v[133], v[291]);
    // Row 46 is corrected here through v[191], after pivots 11, 13, 27 and 35 have already changed
    // other slots of the same row. v[192] gets its first value in this step and becomes a
    // multiplier at pivot 44.
    inv[38] = 1.0 / v[136];
    v[174] *= inv[38];
    v[175] = std::fma(-v[174], v[137], v[175]);
    v[176] = std::fma(-v[174], v[138], v[176]);
    v[178] = std::fma(-v[174], v[139], v[178]);
    v[191] *= inv[38];
    v[192] = std::fma(-v[191], v[137], v[192]);
    v[193] = std::fma(-v[191], v[138], v[193]);
    v[197] = std::fma(-v[191], v[139], v[197]);
    v[280] *= inv[38];
    v[284] = std::fma(-v[280], v[137], v[284]);
    v[285] = std::fma(-v[280], v[138], v[285]);
    v[291] = std::fma(-v[280], v[139], v[291]);
    // Pivots 39, 40 and 41 continue from pivot 33, all along rows 39, 40 and 41. Each also
    // corrects row 53, so v[281], v[282] and v[283] must be updated one after the other, the
    // result of one step being the multiplier of the next.
    inv[39] = 1.0 / v[141];
    v[146] *= inv[39];
    v[147] = std::fma(-v[146], v[142], v[147]);
    v[148] = std::fma(-v[146], v[143], v[148]);
    v[149] = std::fma(-v[146], v[144], v[149]);
    v[152] *= inv[39];
    v[153] = std::fma(-v[152], v[142], v[153]);
    v[154] = std::fma(-v[152], v[143], v[154]);
    v[156] = std::fma(-v[152], v[144], v[156]);
    v[281] *= inv[39];
    v[282] = std::fma(-v[281], v[142], v[282]);
    v[283] = std::fma(-v[281], v[143], v[283]);
    v[291] = std::fma(-v[281], v[144], v[291]);
    inv[40] = 1.0 / v[147];
    v[153] *= inv[40];
    v[154] = std::fma(-v[153], v[148], v[154]);
    v[156] = std::fma(-v[153], v[149], v[156]);
    v[282] *= inv[40];
    v[283] = std::fma(-v[282], v[148], v[283]);
    v[291] = std::fma(-v[282], v[149], v[291]);
    inv[41] = 1.0 / v[154];
    v[213] *= inv[41];
    v[216] = std::fma(-v[213], v[155], v[216]);
    v[220] = std::fma(-v[213], v[156], v[220]);
    v[283] *= inv[41];
    v[286] = std::fma(-v[283], v[155], v[286]);
    v[291] = std::fma(-v[283], v[156], v[291]);
    // Pivot 42 fills v[205], row 47 and column 49, further. That coupling has no element of its
    // own in generatedEvaluate2; it is built up from pivots 28, 42 and 45.
    inv[42] = 1.0 / v[159];
    v[182] *= inv[42];
    v[183] = std::fma(-v[182], v[160], v[183]);
    v[184] = std::fma(-v[182], v[161], v[184]);
    v[185] = std::fma(-v[182], v[162], v[185]);
    v[202] *= inv[42];
    v[203] = std::fma(-v[202], v[160], v[203]);
    v[204] = std::fma(-v[202], v[161], v[204]);
    v[205] = std::fma(-v[202], v[162], v[205]);
    v[227] *= inv[42];
    v[228] = std::fma(-v[227], v[160], v[228]);
    v[229] = std::fma(-v[227], v[161], v[229]);
    v[230] = std::fma(-v[227], v[162], v[230]);
    // Row 43 was complete after pivot 5, but its reciprocal waits for its turn in the sequence. It
    // then couples rows 48, 50 and 51, among others through v[217], which no element stamps.
    inv[43] = 1.0 / v[167];
    v[214] *= inv[43];
    v[216] = std::fma(-v[214], v[168], v[216]);
    v[217] = std::fma(-v[214], v[169], v[217]);
    v[218] = std::fma(-v[214], v[170], v[218]);
    v[239] *= inv[43];
    v[244] = std::fma(-v[239], v[168], v[244]);
    v[246] = std::fma(-v[239], v[169], v[246]);
    v[247] = std::fma(-v[239], v[170], v[247]);
    v[255] *= inv[43];
    v[257] = std::fma(-v[255], v[168], v[257]);
    v[259] = std::fma(-v[255], v[169], v[259]);
    v[260] = std::fma(-v[255], v[170], v[260]);
    inv[44] = 1.0 / v[175];
    v[192] *= inv[44];
    v[193] = std::fma(-v[192], v[176], v[193]);
    v[195] = std::fma(-v[192], v[177], v[195]);
    v[197] = std::fma(-v[192], v[178], v[197]);
    v[240] *= inv[44];
    v[242] = std::fma(-v[240], v[176], v[242]);
    v[246] = std::fma(-v[240], v[177], v[246]);
    v[249] = std::fma(-v[240], v[178], v[249]);
    v[284] *= inv[44];
    v[285] = std::fma(-v[284], v[176], v[285]);
    v[288] = std::fma(-v[284], v[177], v[288]);
    v[291] = std::fma(-v[284], v[178], v[291]);
    inv[45] = 1.0 / v[183];
    v[203] *= inv[45];
    v[204] = std::fma(-v[203], v[184], v[204]);
    v[205] = std::fma(-v[203], v[185], v[205]);
    v[206] = std::fma(-v[203], v[186], v[206]);
    v[228] *= inv[45];
    v[229] = std::fma(-v[228], v[184], v[229]);
    v[230] = std::fma(-v[228], v[185], v[230]);
    v[231] = std::fma(-v[228], v[186], v[231]);
    v[241] *= inv[45];
    v[243] = std::fma(-v[241], v[184], v[243]);
    v[245] = std::fma(-v[241], v[185], v[245]);
    v[246] = std::fma(-v[241], v[186], v[246]);
    // Pivot 46 corrects four rows, 48, 50, 52 and 53, and v[193] has taken contributions from
    // seven earlier... lower slots v[187] to v[192] by now. Row 47 has no entry in column 46 and
    // stays unchanged.
    inv[46] = 1.0 / v[193];
    v[215] *= inv[46];
    v[216] = std::fma(-v[215], v[194], v[216]);
    v[217] = std::fma(-v[215], v[195], v[217]);
    v[219] = std::fma(-v[215], v[196], v[219]);
    v[220] = std::fma(-v[215], v[197], v[220]);
    v[242] *= inv[46];
    v[244] = std::fma(-v[242], v[194], v[244]);
    v[246] = std::fma(-v[242], v[195], v[246]);
    v[248] = std::fma(-v[242], v[196], v[248]);
    v[249] = std::fma(-v[242], v[197], v[249]);
    v[267] *= inv[46];
    v[269] = std::fma(-v[267], v[194], v[269]);
    v[271] = std::fma(-v[267], v[195], v[271]);
    v[273] = std::fma(-v[267], v[196], v[273]);
    v[274] = std::fma(-v[267], v[197], v[274]);
    v[285] *= inv[46];
    v[286] = std::fma(-v[285], v[194], v[286]);
    v[288] = std::fma(-v[285], v[195], v[288]);
    v[290] = std::fma(-v[285], v[196], v[290]);
    v[291] = std::fma(-v[285], v[197], v[291]);
    // Rows 47 and 48 have no entry in common columns 47 and 48, so pivot 47 skips row 48 and
    // corrects rows 49, 50, 51 and 52. Row 53 has no entry in column 47 either and first feels
    // this pivot through the later ones.
    inv[47] = 1.0 / v[204];
    v[229] *= inv[47];
    v[230] = std::fma(-v[229], v[205], v[230]);
    v[231] = std::fma(-v[229], v[206], v[231]);
    v[232] = std::fma(-v[229], v[207], v[232]);
    v[233] = std::fma(-v[229], v[208], v[233]);
    v[243] *= inv[47];
    v[245] = std::fma(-v[243], v[205], v[245]);
    v[246] = std::fma(-v[243], v[206], v[246]);
    v[247] = std::fma(-v[243], v[207], v[247]);
    v[248] = std::fma(-v[243], v[208], v[248]);
    v[256] *= inv[47];
    v[258] = std::fma(-v[256], v[205], v[258]);
    v[259] = std::fma(-v[256], v[206], v[259]);
    v[260] = std::fma(-v[256], v[207], v[260]);
    v[261] = std::fma(-v[256], v[208], v[261]);
    v[268] *= inv[47];
    v[270] = std::fma(-v[268], v[205], v[270]);
    v[271] = std::fma(-v[268], v[206], v[271]);
    v[272] = std::fma(-v[268], v[207], v[272]);
    v[273] = std::fma(-v[268], v[208], v[273]);
    // Pivot 48 corrects rows 50 to 53 and leaves out row 49, which has no entry in column 48. From
    // the next pivot on nothing is left out.
    inv[48] = 1.0 / v[216];
    v[244] *= inv[48];
    v[246] = std::fma(-v[244], v[217], v[246]);
    v[247] = std::fma(-v[244], v[218], v[247]);
    v[248] = std::fma(-v[244], v[219], v[248]);
    v[249] = std::fma(-v[244], v[220], v[249]);
    v[257] *= inv[48];
    v[259] = std::fma(-v[257], v[217], v[259]);
    v[260] = std::fma(-v[257], v[218], v[260]);
    v[261] = std::fma(-v[257], v[219], v[261]);
    v[262] = std::fma(-v[257], v[220], v[262]);
    v[269] *= inv[48];
    v[271] = std::fma(-v[269], v[217], v[271]);
    v[272] = std::fma(-v[269], v[218], v[272]);
    v[273] = std::fma(-v[269], v[219], v[273]);
    v[274] = std::fma(-v[269], v[220], v[274]);
    v[286] *= inv[48];
    v[288] = std::fma(-v[286], v[217], v[288]);
    v[289] = std::fma(-v[286], v[218], v[289]);
    v[290] = std::fma(-v[286], v[219], v[290]);
    v[291] = std::fma(-v[286], v[220], v[291]);
    // Rows 49 to 53 form the dense five by five block at the end, from v[230] on. The number of
    // corrections falls from sixteen at pivot 49 to nine, four and one.
    inv[49] = 1.0 / v[230];
    v[245] *= inv[49];
    v[246] = std::fma(-v[245], v[231], v[246]);
    v[247] = std::fma(-v[245], v[232], v[247]);
    v[248] = std::fma(-v[245], v[233], v[248]);
    v[249] = std::fma(-v[245], v[234], v[249]);
    v[258] *= inv[49];
    v[259] = std::fma(-v[258], v[231], v[259]);
    v[260] = std::fma(-v[258], v[232], v[260]);
    v[261] = std::fma(-v[258], v[233], v[261]);
    v[262] = std::fma(-v[258], v[234], v[262]);
    v[270] *= inv[49];
    v[271] = std::fma(-v[270], v[231], v[271]);
    v[272] = std::fma(-v[270], v[232], v[272]);
    v[273] = std::fma(-v[270], v[233], v[273]);
    v[274] = std::fma(-v[270], v[234], v[274]);
    v[287] *= inv[49];
    v[288] = std::fma(-v[287], v[231], v[288]);
    v[289] = std::fma(-v[287], v[232], v[289]);
    v[290] = std::fma(-v[287], v[233], v[290]);
    v[291] = std::fma(-v[287], v[234], v[291]);
    inv[50] = 1.0 / v[246];
    v[259] *= inv[50];
    v[260] = std::fma(-v[259], v[247], v[260]);
    v[261] = std::fma(-v[259], v[248], v[261]);
    v[262] = std::fma(-v[259], v[249], v[262]);
    v[271] *= inv[50];
    v[272] = std::fma(-v[271], v[247], v[272]);
    v[273] = std::fma(-v[271], v[248], v[273]);
    v[274] = std::fma(-v[271], v[249], v[274]);
    v[288] *= inv[50];
    v[289] = std::fma(-v[288], v[247], v[289]);
    v[290] = std::fma(-v[288], v[248], v[290]);
    v[291] = std::fma(-v[288], v[249], v[291]);
    inv[51] = 1.0 / v[260];
    v[272] *= inv[51];
    v[273] = std::fma(-v[272], v[261], v[273]);
    v[274] = std::fma(-v[272], v[262], v[274]);
    v[289] *= inv[51];
    v[290] = std::fma(-v[289], v[261], v[290]);
    v[291] = std::fma(-v[289], v[262], v[291]);
    inv[52] = 1.0 / v[273];
    v[290] *= inv[52];
    v[291] = std::fma(-v[290], v[274], v[291]);
    // The last pivot, v[291], holds the matrix entry less the effect of all the unknowns that
    // reach row 53. It is often the smallest trace of a failing pivot further up that matters
    // here: one NaN among its 16 corrections makes this reciprocal NaN.
    inv[53] = 1.0 / v[291];
    // Applies the stored multipliers to rhs in pivot order. The nested loops of a table-driven
    // solver are written out as one line for each lower entry of the matrix, so adding an entry to
    // the pattern would need a line here, one in the elimination and one in the back substitution.
    rhs[2] = std::fma(-v[4], rhs[0], rhs[2]);
    rhs[50] = std::fma(-v[235], rhs[1], rhs[50]);
    rhs[43] = std::fma(-v[163], rhs[2], rhs[43]);
    // rhs[43] gathers the four sources 2, 3, 4 and 5, the same four pivots that reduced v[167]. It
    // is passed on only much later, after the entries up to rhs[42] have been spread.
    rhs[43] = std::fma(-v[164], rhs[3], rhs[43]);
    rhs[50] = std::fma(-v[236], rhs[3], rhs[50]);
    rhs[43] = std::fma(-v[165], rhs[4], rhs[43]);
    rhs[48] = std::fma(-v[209], rhs[4], rhs[48]);
    rhs[43] = std::fma(-v[166], rhs[5], rhs[43]);
    rhs[51] = std::fma(-v[250], rhs[5], rhs[51]);
    rhs[35] = std::fma(-v[117], rhs[6], rhs[35]);
    rhs[48] = std::fma(-v[210], rhs[6], rhs[48]);
    rhs[36] = std::fma(-v[123], rhs[7], rhs[36]);
    rhs[51] = std::fma(-v[251], rhs[7], rhs[51]);
    rhs[35] = std::fma(-v[118], rhs[8], rhs[35]);
    rhs[52] = std::fma(-v[263], rhs[8], rhs[52]);
    rhs[36] = std::fma(-v[124], rhs[9], rhs[36]);
    rhs[52] = std::fma(-v[264], rhs[9], rhs[52]);
    rhs[37] = std::fma(-v[129], rhs[10], rhs[37]);
    rhs[50] = std::fma(-v[237], rhs[10], rhs[50]);
    rhs[27] = std::fma(-v[80], rhs[11], rhs[27]);
    rhs[46] = std::fma(-v[187], rhs[11], rhs[46]);
    rhs[27] = std::fma(-v[81], rhs[12], rhs[27]);
    rhs[53] = std::fma(-v[275], rhs[12], rhs[53]);
    rhs[38] = std::fma(-v[134], rhs[13], rhs[38]);
    rhs[46] = std::fma(-v[188], rhs[13], rhs[46]);
    rhs[15] = std::fma(-v[43], rhs[14], rhs[15]);
    rhs[44] = std::fma(-v[171], rhs[14], rhs[44]);
    rhs[44] = std::fma(-v[172], rhs[15], rhs[44]);
    rhs[41] = std::fma(-v[150], rhs[16], rhs[41]);
    rhs[48] = std::fma(-v[211], rhs[16], rhs[48]);
    rhs[18] = std::fma(-v[52], rhs[17], rhs[18]);
    rhs[19] = std::fma(-v[55], rhs[17], rhs[19]);
    // rhs[19] is complete after taking from 17 and 18, and its value leaves the block of three
    // through the single multiplier v[151] on the next line.
    rhs[19] = std::fma(-v[56], rhs[18], rhs[19]);
    rhs[41] = std::fma(-v[151], rhs[19], rhs[41]);
    rhs[28] = std::fma(-v[85], rhs[20], rhs[28]);
    rhs[47] = std::fma(-v[198], rhs[20], rhs[47]);
    rhs[28] = std::fma(-v[86], rhs[21], rhs[28]);
    rhs[49] = std::fma(-v[221], rhs[21], rhs[49]);
    rhs[42] = std::fma(-v[157], rhs[22], rhs[42]);
    rhs[47] = std::fma(-v[199], rhs[22], rhs[47]);
    rhs[24] = std::fma(-v[71], rhs[23], rhs[24]);
    rhs[45] = std::fma(-v[179], rhs[23], rhs[45]);
    rhs[45] = std::fma(-v[180], rhs[24], rhs[45]);
    rhs[29] = std::fma(-v[90], rhs[25], rhs[29]);
    rhs[31] = std::fma(-v[98], rhs[25], rhs[31]);
    rhs[31] = std::fma(-v[99], rhs[26], rhs[31]);
    rhs[51] = std::fma(-v[252], rhs[26], rhs[51]);
    rhs[46] = std::fma(-v[189], rhs[27], rhs[46]);
    rhs[53] = std::fma(-v[276], rhs[27], rhs[53]);
    rhs[47] = std::fma(-v[200], rhs[28], rhs[47]);
    rhs[49] = std::fma(-v[222], rhs[28], rhs[49]);
    rhs[30] = std::fma(-v[94], rhs[29], rhs[30]);
    rhs[31] = std::fma(-v[100], rhs[29], rhs[31]);
    rhs[31] = std::fma(-v[101], rhs[30], rhs[31]);
    rhs[49] = std::fma(-v[223], rhs[30], rhs[49]);
    rhs[49] = std::fma(-v[224], rhs[31], rhs[49]);
    rhs[51] = std::fma(-v[253], rhs[31], rhs[51]);
    rhs[38] = std::fma(-v[135], rhs[32], rhs[38]);
    rhs[44] = std::fma(-v[173], rhs[32], rhs[44]);
    rhs[53] = std::fma(-v[277], rhs[32], rhs[53]);
    rhs[39] = std::fma(-v[140], rhs[33], rhs[39]);
    rhs[40] = std::fma(-v[145], rhs[33], rhs[40]);
    rhs[53] = std::fma(-v[278], rhs[33], rhs[53]);
    rhs[42] = std::fma(-v[158], rhs[34], rhs[42]);
    rhs[45] = std::fma(-v[181], rhs[34], rhs[45]);
    rhs[49] = std::fma(-v[225], rhs[34], rhs[49]);
    rhs[46] = std::fma(-v[190], rhs[35], rhs[46]);
    rhs[48] = std::fma(-v[212], rhs[35], rhs[48]);
    rhs[52] = std::fma(-v[265], rhs[35], rhs[52]);
    rhs[47] = std::fma(-v[201], rhs[36], rhs[47]);
    rhs[51] = std::fma(-v[254], rhs[36], rhs[51]);
    rhs[52] = std::fma(-v[266], rhs[36], rhs[52]);
    rhs[49] = std::fma(-v[226], rhs[37], rhs[49]);
    rhs[50] = std::fma(-v[238], rhs[37], rhs[50]);
    rhs[53] = std::fma(-v[279], rhs[37], rhs[53]);
    rhs[44] = std::fma(-v[174], rhs[38], rhs[44]);
    rhs[46] = std::fma(-v[191], rhs[38], rhs[46]);
    rhs[53] = std::fma(-v[280], rhs[38], rhs[53]);
    rhs[40] = std::fma(-v[146], rhs[39], rhs[40]);
    rhs[41] = std::fma(-v[152], rhs[39], rhs[41]);
    rhs[53] = std::fma(-v[281], rhs[39], rhs[53]);
    rhs[41] = std::fma(-v[153], rhs[40], rhs[41]);
    rhs[53] = std::fma(-v[282], rhs[40], rhs[53]);
    rhs[48] = std::fma(-v[213], rhs[41], rhs[48]);
    rhs[53] = std::fma(-v[283], rhs[41], rhs[53]);
    rhs[45] = std::fma(-v[182], rhs[42], rhs[45]);
    rhs[47] = std::fma(-v[202], rhs[42], rhs[47]);
    rhs[49] = std::fma(-v[227], rhs[42], rhs[49]);
    rhs[48] = std::fma(-v[214], rhs[43], rhs[48]);
    rhs[50] = std::fma(-v[239], rhs[43], rhs[50]);
    rhs[51] = std::fma(-v[255], rhs[43], rhs[51]);
    rhs[46] = std::fma(-v[192], rhs[44], rhs[46]);
    rhs[50] = std::fma(-v[240], rhs[44], rhs[50]);
    rhs[53] = std::fma(-v[284], rhs[44], rhs[53]);
    rhs[47] = std::fma(-v[203], rhs[45], rhs[47]);
    rhs[49] = std::fma(-v[228], rhs[45], rhs[49]);
    rhs[50] = std::fma(-v[241], rhs[45], rhs[50]);
    rhs[48] = std::fma(-v[215], rhs[46], rhs[48]);
    rhs[50] = std::fma(-v[242], rhs[46], rhs[50]);
    rhs[52] = std::fma(-v[267], rhs[46], rhs[52]);
    rhs[53] = std::fma(-v[285], rhs[46], rhs[53]);
    rhs[49] = std::fma(-v[229], rhs[47], rhs[49]);
    rhs[50] = std::fma(-v[243], rhs[47], rhs[50]);
    rhs[51] = std::fma(-v[256], rhs[47], rhs[51]);
    rhs[52] = std::fma(-v[268], rhs[47], rhs[52]);
    rhs[50] = std::fma(-v[244], rhs[48], rhs[50]);
    rhs[51] = std::fma(-v[257], rhs[48], rhs[51]);
    rhs[52] = std::fma(-v[269], rhs[48], rhs[52]);
    rhs[53] = std::fma(-v[286], rhs[48], rhs[53]);
    rhs[50] = std::fma(-v[245], rhs[49], rhs[50]);
    rhs[51] = std::fma(-v[258], rhs[49], rhs[51]);
    rhs[52] = std::fma(-v[270], rhs[49], rhs[52]);
    rhs[53] = std::fma(-v[287], rhs[49], rhs[53]);
    rhs[51] = std::fma(-v[259], rhs[50], rhs[51]);
    rhs[52] = std::fma(-v[271], rhs[50], rhs[52]);
    rhs[53] = std::fma(-v[288], rhs[50], rhs[53]);
    rhs[52] = std::fma(-v[272], rhs[51], rhs[52]);
    rhs[53] = std::fma(-v[289], rhs[51], rhs[53]);
    // rhs[53] is final after this step. Entries rhs[54] and above belong to nodes with fixed
    // voltage and are not touched here, although generatedSteps2 reads rhs[55].
    rhs[53] = std::fma(-v[290], rhs[52], rhs[53]);
    {
        // Unknown 53 is solved first and is read by many rows on the way up. The blocks below
        // follow the rows backwards, and every row reads only rhs entries with higher numbers than
        // its own.
        double r = rhs[53];
        rhs[53] = r * inv[53];
    }
    {
        double r = rhs[52];
        r = std::fma(-v[274], rhs[53], r);
        rhs[52] = r * inv[52];
    }
    {
        double r = rhs[51];
        r = std::fma(-v[261], rhs[52], r);
        r = std::fma(-v[262], rhs[53], r);
        rhs[51] = r * inv[51];
    }
    {
        double r = rhs[50];
        r = std::fma(-v[247], rhs[51], r);
        r = std::fma(-v[248], rhs[52], r);
        r = std::fma(-v[249], rhs[53], r);
        rhs[50] = r * inv[50];
    }
    {
        double r = rhs[49];
        r = std::fma(-v[231], rhs[50], r);
        r = std::fma(-v[232], rhs[51], r);
        r = std::fma(-v[233], rhs[52], r);
        r = std::fma(-v[234], rhs[53], r);
        rhs[49] = r * inv[49];
    }
    {
        // Row 48 skips unknown 49, as pivot 48 skipped row 49. The two could be solved in either
        // order, but keeping strict descending order means that no such exceptions have to be
        // known.
        double r = rhs[48];
        r = std::fma(-v[217], rhs[50], r);
        r = std::fma(-v[218], rhs[51], r);
        r = std::fma(-v[219], rhs[52], r);
        r = std::fma(-v[220], rhs[53], r);
        rhs[48] = r * inv[48];
    }
    {
        // Row 47 reads 49 to 52 and has no slot for 48 or 53. With r started from rhs[47], missing
        // columns just mean fewer subtractions, not a different method.
        double r = rhs[47];
        r = std::fma(-v[205], rhs[49], r);
        r = std::fma(-v[206], rhs[50], r);
        r = std::fma(-v[207], rhs[51], r);
        r = std::fma(-v[208], rhs[52], r);
        rhs[47] = r * inv[47];
    }
    {
        double r = rhs[46];
        r = std::fma(-v[194], rhs[48], r);
        r = std::fma(-v[195], rhs[50], r);
        r = std::fma(-v[196], rhs[52], r);
        r = std::fma(-v[197], rhs[53], r);
        rhs[46] = r * inv[46];
    }
    {
        double r = rhs[45];
        r = std::fma(-v[184], rhs[47], r);
        r = std::fma(-v[185], rhs[49], r);
        r = std::fma(-v[186], rhs[50], r);
        rhs[45] = r * inv[45];
    }
    {
        double r = rhs[44];
        r = std::fma(-v[176], rhs[46], r);
        r = std::fma(-v[177], rhs[50], r);
        r = std::fma(-v[178], rhs[53], r);
        rhs[44] = r * inv[44];
    }
    {
        double r = rhs[43];
        r = std::fma(-v[168], rhs[48], r);
        r = std::fma(-v[169], rhs[50], r);
        r = std::fma(-v[170], rhs[51], r);
        rhs[43] = r * inv[43];
    }
    {
        double r = rhs[42];
        r = std::fma(-v[160], rhs[45], r);
        r = std::fma(-v[161], rhs[47], r);
        r = std::fma(-v[162], rhs[49], r);
        rhs[42] = r * inv[42];
    }
    {
        // Once rhs[41] is known, the block of unknowns 17 to 19 further down can be solved, since
        // rhs[41] is the only outside value it needs.
        double r = rhs[41];
        r = std::fma(-v[155], rhs[48], r);
        r = std::fma(-v[156], rhs[53], r);
        rhs[41] = r * inv[41];
    }
    {
        double r = rhs[40];
        r = std::fma(-v[148], rhs[41], r);
        r = std::fma(-v[149], rhs[53], r);
        rhs[40] = r * inv[40];
    }
    {
        double r = rhs[39];
        r = std::fma(-v[142], rhs[40], r);
        r = std::fma(-v[143], rhs[41], r);
        r = std::fma(-v[144], rhs[53], r);
        rhs[39] = r * inv[39];
    }
    {
        double r = rhs[38];
        r = std::fma(-v[137], rhs[44], r);
        r = std::fma(-v[138], rhs[46], r);
        r = std::fma(-v[139], rhs[53], r);
        rhs[38] = r * inv[38];
    }
    {
        double r = rhs[37];
        r = std::fma(-v[131], rhs[49], r);
        r = std::fma(-v[132], rhs[50], r);
        r = std::fma(-v[133], rhs[53], r);
        rhs[37] = r * inv[37];
    }
    {
        double r = rhs[36];
        r = std::fma(-v[126], rhs[47], r);
        r = std::fma(-v[127], rhs[51], r);
        r = std::fma(-v[128], rhs[52], r);
        rhs[36] = r * inv[36];
    }
    {
        double r = rhs[35];
        r = std::fma(-v[120], rhs[46], r);
        r = std::fma(-v[121], rhs[48], r);
        r = std::fma(-v[122], rhs[52], r);
        rhs[35] = r * inv[35];
    }
    {
        double r = rhs[34];
        r = std::fma(-v[114], rhs[42], r);
        r = std::fma(-v[115], rhs[45], r);
        r = std::fma(-v[116], rhs[49], r);
        rhs[34] = r * inv[34];
    }
    {
        double r = rhs[33];
        r = std::fma(-v[110], rhs[39], r);
        r = std::fma(-v[111], rhs[40], r);
        r = std::fma(-v[112], rhs[53], r);
        rhs[33] = r * inv[33];
    }
    {
        double r = rhs[32];
        r = std::fma(-v[106], rhs[38], r);
        r = std::fma(-v[107], rhs[44], r);
        r = std::fma(-v[108], rhs[53], r);
        rhs[32] = r * inv[32];
    }
    {
        // Unknown 31 takes its outside values from 49 and 51. Unknowns 30, 29 and 25 then follow
        // from it, undoing the cluster in the reverse of the order in which it was removed.
        double r = rhs[31];
        r = std::fma(-v[103], rhs[49], r);
        r = std::fma(-v[104], rhs[51], r);
        rhs[31] = r * inv[31];
    }
    {
        double r = rhs[30];
        r = std::fma(-v[96], rhs[31], r);
        r = std::fma(-v[97], rhs[49], r);
        rhs[30] = r * inv[30];
    }
    {
        double r = rhs[29];
        r = std::fma(-v[92], rhs[30], r);
        r = std::fma(-v[93], rhs[31], r);
        rhs[29] = r * inv[29];
    }
    {
        double r = rhs[28];
        r = std::fma(-v[88], rhs[47], r);
        r = std::fma(-v[89], rhs[49], r);
        rhs[28] = r * inv[28];
    }
    {
        double r = rhs[27];
        r = std::fma(-v[83], rhs[46], r);
        r = std::fma(-v[84], rhs[53], r);
        rhs[27] = r * inv[27];
    }
    {
        double r = rhs[26];
        r = std::fma(-v[78], rhs[31], r);
        r = std::fma(-v[79], rhs[51], r);
        rhs[26] = r * inv[26];
    }
    {
        double r = rhs[25];
        r = std::fma(-v[75], rhs[29], r);
        r = std::fma(-v[76], rhs[31], r);
        rhs[25] = r * inv[25];
    }
    {
        double r = rhs[24];
        r = std::fma(-v[73], rhs[45], r);
        rhs[24] = r * inv[24];
    }
    {
        double r = rhs[23];
        r = std::fma(-v[69], rhs[24], r);
        r = std::fma(-v[70], rhs[45], r);
        rhs[23] = r * inv[23];
    }
    {
        double r = rhs[22];
        r = std::fma(-v[66], rhs[42], r);
        r = std::fma(-v[67], rhs[47], r);
        rhs[22] = r * inv[22];
    }
    {
        double r = rhs[21];
        r = std::fma(-v[63], rhs[28], r);
        r = std::fma(-v[64], rhs[49], r);
        rhs[21] = r * inv[21];
    }
    {
        double r = rhs[20];
        r = std::fma(-v[60], rhs[28], r);
        r = std::fma(-v[61], rhs[47], r);
        rhs[20] = r * inv[20];
    }
    {
        // Enters the block of three through v[58]. Unknown 18 then needs only rhs[19], and unknown
        // 17 needs rhs[18] and rhs[19].
        double r = rhs[19];
        r = std::fma(-v[58], rhs[41], r);
        rhs[19] = r * inv[19];
    }
    {
        double r = rhs[18];
        r = std::fma(-v[54], rhs[19], r);
        rhs[18] = r * inv[18];
    }
    {
        double r = rhs[17];
        r = std::fma(-v[50], rhs[18], r);
        r = std::fma(-v[51], rhs[19], r);
        rhs[17] = r * inv[17];
    }
    {
        double r = rhs[16];
        r = std::fma(-v[47], rhs[41], r);
        r = std::fma(-v[48], rhs[48], r);
        rhs[16] = r * inv[16];
    }
    {
        double r = rhs[15];
        r = std::fma(-v[45], rhs[44], r);
        rhs[15] = r * inv[15];
    }
    {
        double r = rhs[14];
        r = std::fma(-v[41], rhs[15], r);
        r = std::fma(-v[42], rhs[44], r);
        rhs[14] = r * inv[14];
    }
    {
        double r = rhs[13];
        r = std::fma(-v[38], rhs[38], r);
        r = std::fma(-v[39], rhs[46], r);
        rhs[13] = r * inv[13];
    }
    {
        double r = rhs[12];
        r = std::fma(-v[35], rhs[27], r);
        r = std::fma(-v[36], rhs[53], r);
        rhs[12] = r * inv[12];
    }
    {
        double r = rhs[11];
        r = std::fma(-v[32], rhs[27], r);
        r = std::fma(-v[33], rhs[46], r);
        rhs[11] = r * inv[11];
    }
    {
        double r = rhs[10];
        r = std::fma(-v[29], rhs[37], r);
        r = std::fma(-v[30], rhs[50], r);
        rhs[10] = r * inv[10];
    }
    {
        double r = rhs[9];
        r = std::fma(-v[26], rhs[36], r);
        r = std::fma(-v[27], rhs[52], r);
        rhs[9] = r * inv[9];
    }
    {
        double r = rhs[8];
        r = std::fma(-v[23], rhs[35], r);
        r = std::fma(-v[24], rhs[52], r);
        rhs[8] = r * inv[8];
    }
    {
        double r = rhs[7];
        r = std::fma(-v[20], rhs[36], r);
        r = std::fma(-v[21], rhs[51], r);
        rhs[7] = r * inv[7];
    }
    {
        double r = rhs[6];
        r = std::fma(-v[17], rhs[35], r);
        r = std::fma(-v[18], rhs[48], r);
        rhs[6] = r * inv[6];
    }
    {
        double r = rhs[5];
        r = std::fma(-v[14], rhs[43], r);
        r = std::fma(-v[15], rhs[51], r);
        rhs[5] = r * inv[5];
    }
    {
        double r = rhs[4];
        r = std::fma(-v[11], rhs[43], r);
        r = std::fma(-v[12], rhs[48], r);
        rhs[4] = r * inv[4];
    }
    {
        double r = rhs[3];
        r = std::fma(-v[8], rhs[43], r);
        r = std::fma(-v[9], rhs[50], r);
        rhs[3] = r * inv[3];
    }
    {
        double r = rhs[2];
        r = std::fma(-v[6], rhs[43], r);
        rhs[2] = r * inv[2];
    }
    {
        double r = rhs[1];
        r = std::fma(-v[3], rhs[50], r);
        rhs[1] = r * inv[1];
    }
    {
        // Unknown 0 needs only rhs[2], solved two blocks earlier. When the function ends, v still
        // holds its factors, so stamping onto it again without a refill would mix old factors with
        // new conductances.
        double r = rhs[0];
        r = std::fma(-v[1], rhs[2], r);
        rhs[0] = r * inv[0];
    }
}

// Adds the parts of the linear system that change with the devices. It only adds and subtracts, so
// v must already hold the constant part and zeros in the fill slots, and rhs the node currents.
// jdef, diodeG, bjtG and brdef come from generatedEvaluate0, and gcScale must be the value used
// there. generatedElimination0 may run only after this.
inline void generatedStamps0(const double* jdef, const double* diodeG, const double* bjtG, const double* brdef,
                             double gcScale, double* v, double* rhs) {
    {
        // The capacitor has a voltage variable of its own, and brdef[0] is the mismatch of that
        // variable. Only rhs is corrected; v gets nothing for the capacitor here. Example:
        // gcScale=96000 and 2.2e-07 give 0.02112, so a mismatch of 0.01 moves 0.0002112 from
        // rhs[14] to rhs[0].
        const double r = gcScale * 2.2000000000000001e-07 * brdef[0];
        rhs[14] -= r;
        rhs[0] += r;
    }
    {
        // This capacitor ends at node 22, which is not among the unknowns 0 to 20, so only row 10
        // is corrected. brdef[1] is left out because that capacitor has slot -1 in
        // generatedEvaluate0 and thus no variable of its own.
        const double r = gcScale * 0.00020000000000000001 * brdef[2];
        rhs[10] -= r;
    }
    {
        const double r = gcScale * 1.0000000000000001e-05 * brdef[3];
        rhs[12] -= r;
        rhs[2] += r;
    }
    // Both diodes touch the unknown node 12 and have a fixed node at the other end. Each therefore
    // adds to the diagonal v[38] only, with no entry beside it.
    v[38] += diodeG[0];
    {
        const double r = diodeG[0] * jdef[12];
        rhs[12] -= r;
    }
    v[38] += diodeG[1];
    {
        // The sign is the opposite of the first diode because junction 13 runs from fixed node 21
        // to node 12, so node 12 is its negative end. The diagonal still grows by a plus, since
        // the sign enters twice there.
        const double r = diodeG[1] * jdef[13];
        rhs[12] += r;
    }
    // Each transistor has six conductances, two for each of its three nodes, in the node order
    // passed to kernelBjt. Here the rows are 3, 5 and 4. The even index belongs to the first
    // junction, nodes 3 to 4, and the odd one to the second, nodes 3 to 5.
    v[7] += bjtG[0];
    v[8] -= bjtG[0];
    v[7] += bjtG[1];
    v[9] -= bjtG[1];
    // Follows from the step that generatedSteps0 computes for a junction,
    // -(rhs[3]-rhs[4])-jdef[0]. Putting that into conductance times step gives the matrix entries
    // above and leaves this term with jdef for the right-hand side. Changing a sign in one place
    // without the other breaks the solve. With 0.002 and 0.01 for the first pair, rhs[3] falls by
    // 0.00002.
    rhs[3] -= bjtG[0] * jdef[0] + bjtG[1] * jdef[1];
    v[13] += bjtG[2];
    v[14] -= bjtG[2];
    v[13] += bjtG[3];
    v[15] -= bjtG[3];
    rhs[5] -= bjtG[2] * jdef[0] + bjtG[3] * jdef[1];
    v[10] += bjtG[4];
    v[11] -= bjtG[4];
    v[10] += bjtG[5];
    v[12] -= bjtG[5];
    rhs[4] -= bjtG[4] * jdef[0] + bjtG[5] * jdef[1];
    // Row 16 takes both junctions of the second transistor, to nodes 15 and 18. v[58] is the
    // diagonal and gets both conductances in two separate additions; adding them together first
    // could round differently.
    v[58] += bjtG[6];
    v[57] -= bjtG[6];
    v[58] += bjtG[7];
    v[59] -= bjtG[7];
    rhs[16] -= bjtG[6] * jdef[2] + bjtG[7] * jdef[3];
    v[74] += bjtG[8];
    v[73] -= bjtG[8];
    v[74] += bjtG[9];
    v[76] -= bjtG[9];
    rhs[18] -= bjtG[8] * jdef[2] + bjtG[9] * jdef[3];
    v[53] += bjtG[10];
    v[52] -= bjtG[10];
    v[53] += bjtG[11];
    v[54] -= bjtG[11];
    rhs[15] -= bjtG[10] * jdef[2] + bjtG[11] * jdef[3];
    v[46] += bjtG[12];
    v[47] -= bjtG[12];
    v[46] += bjtG[13];
    v[49] -= bjtG[13];
    rhs[14] -= bjtG[12] * jdef[4] + bjtG[13] * jdef[5];
    v[82] += bjtG[14];
    v[83] -= bjtG[14];
    v[82] += bjtG[15];
    v[87] -= bjtG[15];
    rhs[19] -= bjtG[14] * jdef[4] + bjtG[15] * jdef[5];
    v[51] += bjtG[16];
    v[52] -= bjtG[16];
    v[51] += bjtG[17];
    v[55] -= bjtG[17];
    rhs[15] -= bjtG[16] * jdef[4] + bjtG[17] * jdef[5];
    // For a transistor called with polarity -1 the junctions end at the shared node instead of
    // starting there: 8 to 10 and 17 to 10. The diagonal v[30] is therefore reduced by both
    // values. The conductances carry whatever sign they need; this code only follows the direction
    // of the junctions.
    v[29] += bjtG[18];
    v[30] -= bjtG[18];
    v[31] += bjtG[19];
    v[30] -= bjtG[19];
    rhs[10] -= bjtG[18] * jdef[6] + bjtG[19] * jdef[7];
    v[62] += bjtG[20];
    v[63] -= bjtG[20];
    v[66] += bjtG[21];
    v[63] -= bjtG[21];
    rhs[17] -= bjtG[20] * jdef[6] + bjtG[21] * jdef[7];
    v[23] += bjtG[22];
    v[24] -= bjtG[22];
    v[25] += bjtG[23];
    v[24] -= bjtG[23];
    rhs[8] -= bjtG[22] * jdef[6] + bjtG[23] * jdef[7];
    v[72] += bjtG[24];
    v[76] -= bjtG[24];
    v[71] += bjtG[25];
    v[76] -= bjtG[25];
    rhs[18] -= bjtG[24] * jdef[8] + bjtG[25] * jdef[9];
    v[27] += bjtG[26];
    v[28] -= bjtG[26];
    v[26] += bjtG[27];
    v[28] -= bjtG[27];
    rhs[9] -= bjtG[26] * jdef[8] + bjtG[27] * jdef[9];
    v[34] += bjtG[28];
    v[36] -= bjtG[28];
    v[33] += bjtG[29];
    v[36] -= bjtG[29];
    rhs[11] -= bjtG[28] * jdef[8] + bjtG[29] * jdef[9];
    // Row 19 of the last transistor, with junctions 13 to 19 and 12 to 19. v[87] is shared with
    // the transistor stamped at bjtG[14], so the entry is a sum over devices and nothing here may
    // assign instead of add.
    v[81] += bjtG[30];
    v[87] -= bjtG[30];
    v[80] += bjtG[31];
    v[87] -= bjtG[31];
    rhs[19] -= bjtG[30] * jdef[10] + bjtG[31] * jdef[11];
    v[39] += bjtG[32];
    v[40] -= bjtG[32];
    v[38] += bjtG[33];
    v[40] -= bjtG[33];
    rhs[12] -= bjtG[32] * jdef[10] + bjtG[33] * jdef[11];
    v[42] += bjtG[34];
    v[44] -= bjtG[34];
    v[41] += bjtG[35];
    v[44] -= bjtG[35];
    rhs[13] -= bjtG[34] * jdef[10] + bjtG[35] * jdef[11];
}

// Does for circuit 1 what generatedStamps0 does for circuit 0, with the same requirements on v and
// rhs. This circuit has no diodes; diodeG stays in the signature so that generatedStamps can call
// the three functions with the same arguments.
inline void generatedStamps1(const double* jdef, const double* diodeG, const double* bjtG, const double* brdef,
                             double gcScale, double* v, double* rhs) {
    (void)diodeG;
    {
        const double r = gcScale * 9.9999999999999995e-08 * brdef[0];
        rhs[25] -= r;
        rhs[27] += r;
    }
    {
        const double r = gcScale * 9.9999999999999995e-08 * brdef[1];
        rhs[31] -= r;
        rhs[34] += r;
    }
    {
        const double r = gcScale * 9.9999999999999995e-08 * brdef[2];
        rhs[33] -= r;
        rhs[35] += r;
    }
    {
        const double r = gcScale * 9.9999999999999995e-08 * brdef[3];
        rhs[26] -= r;
        rhs[29] += r;
    }
    {
        // The index jumps from brdef[3] to brdef[7]. Capacitors 4, 5 and 6 go to the fixed node 37
        // and have slot -1 in generatedEvaluate1, so there is no separate voltage variable whose
        // mismatch would need correcting.
        const double r = gcScale * 1.0000000000000001e-05 * brdef[7];
        rhs[0] -= r;
        rhs[23] += r;
    }
    {
        const double r = gcScale * 1.0000000000000001e-05 * brdef[8];
        rhs[14] -= r;
        rhs[5] += r;
    }
    {
        const double r = gcScale * 2.2000000000000001e-07 * brdef[9];
        rhs[26] -= r;
        rhs[10] += r;
    }
    {
        const double r = gcScale * 2.2000000000000001e-07 * brdef[10];
        rhs[29] -= r;
        rhs[11] += r;
    }
    {
        const double r = gcScale * 2.2000000000000001e-07 * brdef[11];
        rhs[3] -= r;
        rhs[2] += r;
    }
    // The first transistor has its common node at 36, the last unknown, so its conductances land
    // in the long last row: v[222] on the diagonal, v[210] in column 24 and v[211] in column 25.
    v[222] += bjtG[0];
    v[210] -= bjtG[0];
    v[222] += bjtG[1];
    v[211] -= bjtG[1];
    rhs[36] -= bjtG[0] * jdef[0] + bjtG[1] * jdef[1];
    v[114] += bjtG[2];
    v[109] -= bjtG[2];
    v[114] += bjtG[3];
    v[110] -= bjtG[3];
    rhs[25] -= bjtG[2] * jdef[0] + bjtG[3] * jdef[1];
    v[108] += bjtG[4];
    v[104] -= bjtG[4];
    v[108] += bjtG[5];
    v[105] -= bjtG[5];
    rhs[24] -= bjtG[4] * jdef[0] + bjtG[5] * jdef[1];
    v[96] += bjtG[6];
    v[97] -= bjtG[6];
    v[96] += bjtG[7];
    v[98] -= bjtG[7];
    rhs[23] -= bjtG[6] * jdef[2] + bjtG[7] * jdef[3];
    v[126] += bjtG[8];
    v[127] -= bjtG[8];
    v[126] += bjtG[9];
    v[129] -= bjtG[9];
    rhs[27] -= bjtG[8] * jdef[2] + bjtG[9] * jdef[3];
    v[103] += bjtG[10];
    v[104] -= bjtG[10];
    v[103] += bjtG[11];
    v[106] -= bjtG[11];
    rhs[24] -= bjtG[10] * jdef[2] + bjtG[11] * jdef[3];
    // Nodes 28, 32 and 30 each drive two transistors. Their diagonals, here v[139], are stamped by
    // both, while the off-diagonal entries go to separate columns, 25 and 31 for this one, 27 and
    // 34 for the next.
    v[139] += bjtG[12];
    v[137] -= bjtG[12];
    v[139] += bjtG[13];
    v[140] -= bjtG[13];
    rhs[28] -= bjtG[12] * jdef[4] + bjtG[13] * jdef[5];
    v[166] += bjtG[14];
    v[164] -= bjtG[14];
    v[166] += bjtG[15];
    v[167] -= bjtG[15];
    rhs[31] -= bjtG[14] * jdef[4] + bjtG[15] * jdef[5];
    v[112] += bjtG[16];
    v[110] -= bjtG[16];
    v[112] += bjtG[17];
    v[113] -= bjtG[17];
    rhs[25] -= bjtG[16] * jdef[4] + bjtG[17] * jdef[5];
    v[139] += bjtG[18];
    v[138] -= bjtG[18];
    v[139] += bjtG[19];
    v[142] -= bjtG[19];
    rhs[28] -= bjtG[18] * jdef[6] + bjtG[19] * jdef[7];
    v[190] += bjtG[20];
    v[189] -= bjtG[20];
    v[190] += bjtG[21];
    v[194] -= bjtG[21];
    rhs[34] -= bjtG[20] * jdef[6] + bjtG[21] * jdef[7];
    v[130] += bjtG[22];
    v[129] -= bjtG[22];
    v[130] += bjtG[23];
    v[132] -= bjtG[23];
    rhs[27] -= bjtG[22] * jdef[6] + bjtG[23] * jdef[7];
    v[175] += bjtG[24];
    v[174] -= bjtG[24];
    v[175] += bjtG[25];
    v[176] -= bjtG[25];
    rhs[32] -= bjtG[24] * jdef[8] + bjtG[25] * jdef[9];
    v[184] += bjtG[26];
    v[183] -= bjtG[26];
    v[184] += bjtG[27];
    v[185] -= bjtG[27];
    rhs[33] -= bjtG[26] * jdef[8] + bjtG[27] * jdef[9];
    v[168] += bjtG[28];
    v[167] -= bjtG[28];
    v[168] += bjtG[29];
    v[169] -= bjtG[29];
    rhs[31] -= bjtG[28] * jdef[8] + bjtG[29] * jdef[9];
    v[175] += bjtG[30];
    v[177] -= bjtG[30];
    v[175] += bjtG[31];
    v[178] -= bjtG[31];
    rhs[32] -= bjtG[30] * jdef[10] + bjtG[31] * jdef[11];
    v[199] += bjtG[32];
    v[201] -= bjtG[32];
    v[199] += bjtG[33];
    v[202] -= bjtG[33];
    rhs[35] -= bjtG[32] * jdef[10] + bjtG[33] * jdef[11];
    v[192] += bjtG[34];
    v[194] -= bjtG[34];
    v[192] += bjtG[35];
    v[195] -= bjtG[35];
    rhs[34] -= bjtG[34] * jdef[10] + bjtG[35] * jdef[11];
    v[159] += bjtG[36];
    v[161] -= bjtG[36];
    v[159] += bjtG[37];
    v[157] -= bjtG[37];
    rhs[30] -= bjtG[36] * jdef[12] + bjtG[37] * jdef[13];
    v[123] += bjtG[38];
    v[124] -= bjtG[38];
    v[123] += bjtG[39];
    v[121] -= bjtG[39];
    rhs[26] -= bjtG[38] * jdef[12] + bjtG[39] * jdef[13];
    v[182] += bjtG[40];
    v[185] -= bjtG[40];
    v[182] += bjtG[41];
    v[180] -= bjtG[41];
    rhs[33] -= bjtG[40] * jdef[12] + bjtG[41] * jdef[13];
    v[159] += bjtG[42];
    v[162] -= bjtG[42];
    v[159] += bjtG[43];
    v[158] -= bjtG[43];
    rhs[30] -= bjtG[42] * jdef[14] + bjtG[43] * jdef[15];
    v[152] += bjtG[44];
    v[154] -= bjtG[44];
    v[152] += bjtG[45];
    v[151] -= bjtG[45];
    rhs[29] -= bjtG[44] * jdef[14] + bjtG[45] * jdef[15];
    v[198] += bjtG[46];
    v[202] -= bjtG[46];
    v[198] += bjtG[47];
    v[197] -= bjtG[47];
    rhs[35] -= bjtG[46] * jdef[14] + bjtG[47] * jdef[15];
    // This transistor is called with its junctions in the order 17, 16, so bjtG[48] pairs with
    // jdef[17] and bjtG[49] with jdef[16]. Junction 16 ends at fixed node 38, which has no column,
    // so bjtG[49] adds to the diagonal without a matching subtraction.
    v[52] += bjtG[48];
    v[53] -= bjtG[48];
    v[52] += bjtG[49];
    rhs[16] -= bjtG[48] * jdef[17] + bjtG[49] * jdef[16];
    // bjtG[50] and bjtG[51] are passed over because they belong to the row of fixed node 38, which
    // is not part of the system. Each gap of two in the bjtG index below has the same cause.
    v[118] += bjtG[52];
    v[121] -= bjtG[52];
    v[118] += bjtG[53];
    rhs[26] -= bjtG[52] * jdef[17] + bjtG[53] * jdef[16];
    v[52] += bjtG[54];
    v[54] -= bjtG[54];
    v[52] += bjtG[55];
    rhs[16] -= bjtG[54] * jdef[18] + bjtG[55] * jdef[16];
    v[145] += bjtG[58];
    v[151] -= bjtG[58];
    v[145] += bjtG[59];
    rhs[29] -= bjtG[58] * jdef[18] + bjtG[59] * jdef[16];
    // Junction 19 goes from node 9 to fixed node 37 and junction 20 from node 9 to node 6. Only
    // the second leaves an entry beside the diagonal, v[24]. jdef[19] still takes part in the
    // right-hand side, although that junction has no slot of its own.
    v[27] += bjtG[60];
    v[27] += bjtG[61];
    v[24] -= bjtG[61];
    rhs[9] -= bjtG[60] * jdef[19] + bjtG[61] * jdef[20];
    v[16] += bjtG[62];
    v[16] += bjtG[63];
    v[15] -= bjtG[63];
    rhs[6] -= bjtG[62] * jdef[19] + bjtG[63] * jdef[20];
    // The one transistor in this circuit called with polarity -1. Its junctions run from nodes 9
    // and 7 to node 8, so v[22], the diagonal of row 8, is reduced twice and columns 9 and 7
    // receive the plus signs.
    v[23] += bjtG[66];
    v[22] -= bjtG[66];
    v[21] += bjtG[67];
    v[22] -= bjtG[67];
    rhs[8] -= bjtG[66] * jdef[21] + bjtG[67] * jdef[22];
    v[20] += bjtG[68];
    v[19] -= bjtG[68];
    v[18] += bjtG[69];
    v[19] -= bjtG[69];
    rhs[7] -= bjtG[68] * jdef[21] + bjtG[69] * jdef[22];
    v[27] += bjtG[70];
    v[26] -= bjtG[70];
    v[25] += bjtG[71];
    v[26] -= bjtG[71];
    rhs[9] -= bjtG[70] * jdef[21] + bjtG[71] * jdef[22];
    v[66] += bjtG[72];
    v[67] -= bjtG[72];
    v[66] += bjtG[73];
    v[68] -= bjtG[73];
    rhs[19] -= bjtG[72] * jdef[23] + bjtG[73] * jdef[24];
    v[87] += bjtG[74];
    v[88] -= bjtG[74];
    v[87] += bjtG[75];
    v[90] -= bjtG[75];
    rhs[22] -= bjtG[74] * jdef[23] + bjtG[75] * jdef[24];
    v[71] += bjtG[76];
    v[72] -= bjtG[76];
    v[71] += bjtG[77];
    v[74] -= bjtG[77];
    rhs[20] -= bjtG[76] * jdef[23] + bjtG[77] * jdef[24];
    // Junction 26 ends at fixed node 38, so bjtG[79] has no column to subtract from and bjtG[80]
    // and bjtG[81], the row of that node, are not used.
    v[39] += bjtG[78];
    v[40] -= bjtG[78];
    v[39] += bjtG[79];
    rhs[13] -= bjtG[78] * jdef[25] + bjtG[79] * jdef[26];
    v[48] += bjtG[82];
    v[49] -= bjtG[82];
    v[48] += bjtG[83];
    rhs[15] -= bjtG[82] * jdef[25] + bjtG[83] * jdef[26];
    v[56] += bjtG[84];
    v[58] -= bjtG[84];
    v[56] += bjtG[85];
    v[59] -= bjtG[85];
    rhs[17] -= bjtG[84] * jdef[27] + bjtG[85] * jdef[28];
    v[86] += bjtG[86];
    v[89] -= bjtG[86];
    v[86] += bjtG[87];
    v[90] -= bjtG[87];
    rhs[22] -= bjtG[86] * jdef[27] + bjtG[87] * jdef[28];
    v[78] += bjtG[88];
    v[80] -= bjtG[88];
    v[78] += bjtG[89];
    v[81] -= bjtG[89];
    rhs[21] -= bjtG[88] * jdef[27] + bjtG[89] * jdef[28];
    // The last transistor shares node 21 with the one before it, whose row 21 entries were stamped
    // just above. v[80] therefore collects bjtG[88] and bjtG[94] in turn.
    v[35] += bjtG[90];
    v[37] -= bjtG[90];
    v[35] += bjtG[91];
    rhs[12] -= bjtG[90] * jdef[29] + bjtG[91] * jdef[30];
    v[76] += bjtG[94];
    v[80] -= bjtG[94];
    v[76] += bjtG[95];
    rhs[21] -= bjtG[94] * jdef[29] + bjtG[95] * jdef[30];
}

// Stamps circuit 2, with two capacitors, eight diodes and nineteen transistors. The contract is
// that of the two functions above. Many of its transistors have one node at a fixed voltage, so
// whole rows of their six conductances are unused.
inline void generatedStamps2(const double* jdef, const double* diodeG, const double* bjtG, const double* brdef,
                             double gcScale, double* v, double* rhs) {
    {
        // Of the five capacitors only numbers 1 and 2 have a variable of their own, in slots 94
        // and 95. The other three end at fixed node 54 and need no correction.
        const double r = gcScale * 1.4999999999999999e-08 * brdef[1];
        rhs[35] -= r;
        rhs[8] += r;
    }
    {
        const double r = gcScale * 1.4999999999999999e-08 * brdef[2];
        rhs[36] -= r;
        rhs[9] += r;
    }
    // A diode between two unknown nodes gives the full pattern of four: plus on both diagonals,
    // v[10] and v[216], minus on the two crossing entries, v[12] and v[209]. What leaves node 4
    // enters node 48, so each column of the pattern sums to zero.
    v[10] += diodeG[0];
    v[12] -= diodeG[0];
    v[209] -= diodeG[0];
    v[216] += diodeG[0];
    {
        // The mismatch times the conductance is taken from one node and given to the other, so the
        // sum over both rows stays the same. With 0.002 and 0.01 the amount is 0.00002.
        const double r = diodeG[0] * jdef[38];
        rhs[4] -= r;
        rhs[48] += r;
    }
    v[13] += diodeG[1];
    v[15] -= diodeG[1];
    v[250] -= diodeG[1];
    v[260] += diodeG[1];
    {
        const double r = diodeG[1] * jdef[39];
        rhs[5] -= r;
        rhs[51] += r;
    }
    v[175] += diodeG[2];
    v[177] -= diodeG[2];
    v[240] -= diodeG[2];
    v[246] += diodeG[2];
    {
        const double r = diodeG[2] * jdef[40];
        rhs[44] -= r;
        rhs[50] += r;
    }
    v[183] += diodeG[3];
    v[186] -= diodeG[3];
    v[241] -= diodeG[3];
    v[246] += diodeG[3];
    {
        const double r = diodeG[3] * jdef[41];
        rhs[45] -= r;
        rhs[50] += r;
    }
    v[46] += diodeG[4];
    v[48] -= diodeG[4];
    v[211] -= diodeG[4];
    v[216] += diodeG[4];
    {
        const double r = diodeG[4] * jdef[42];
        rhs[16] -= r;
        rhs[48] += r;
    }
    v[77] += diodeG[5];
    v[79] -= diodeG[5];
    v[252] -= diodeG[5];
    v[260] += diodeG[5];
    {
        const double r = diodeG[5] * jdef[43];
        rhs[26] -= r;
        rhs[51] += r;
    }
    // Diode 6 runs from node 53 to node 37, and the next one from node 49 to node 37. Both add to
    // v[130], the diagonal of their shared node 37.
    v[291] += diodeG[6];
    v[279] -= diodeG[6];
    v[133] -= diodeG[6];
    v[130] += diodeG[6];
    {
        const double r = diodeG[6] * jdef[44];
        rhs[53] -= r;
        rhs[37] += r;
    }
    v[230] += diodeG[7];
    v[226] -= diodeG[7];
    v[131] -= diodeG[7];
    v[130] += diodeG[7];
    {
        const double r = diodeG[7] * jdef[45];
        rhs[49] -= r;
        rhs[37] += r;
    }
    // Junction 0 runs to fixed node 54, so bjtG[0] touches only the diagonal v[5]. Junction 1 runs
    // to node 43 and also takes from v[6]. The pair bjtG[4] and bjtG[5], for the row of node 54,
    // is skipped, and the next transistor starts at bjtG[6].
    v[5] += bjtG[0];
    v[5] += bjtG[1];
    v[6] -= bjtG[1];
    rhs[2] -= bjtG[0] * jdef[0] + bjtG[1] * jdef[1];
    v[163] += bjtG[2];
    v[163] += bjtG[3];
    v[167] -= bjtG[3];
    rhs[43] -= bjtG[2] * jdef[0] + bjtG[3] * jdef[1];
    v[7] += bjtG[6];
    v[7] += bjtG[7];
    v[9] -= bjtG[7];
    rhs[3] -= bjtG[6] * jdef[2] + bjtG[7] * jdef[3];
    v[236] += bjtG[8];
    v[236] += bjtG[9];
    v[246] -= bjtG[9];
    rhs[50] -= bjtG[8] * jdef[2] + bjtG[9] * jdef[3];
    v[216] += bjtG[12];
    v[216] += bjtG[13];
    v[210] -= bjtG[13];
    rhs[48] -= bjtG[12] * jdef[4] + bjtG[13] * jdef[5];
    v[18] += bjtG[14];
    v[18] += bjtG[15];
    v[16] -= bjtG[15];
    rhs[6] -= bjtG[14] * jdef[4] + bjtG[15] * jdef[5];
    v[119] += bjtG[18];
    v[119] += bjtG[19];
    v[120] -= bjtG[19];
    rhs[35] -= bjtG[18] * jdef[6] + bjtG[19] * jdef[7];
    v[190] += bjtG[20];
    v[190] += bjtG[21];
    v[193] -= bjtG[21];
    rhs[46] -= bjtG[20] * jdef[6] + bjtG[21] * jdef[7];
    v[260] += bjtG[24];
    v[260] += bjtG[25];
    v[251] -= bjtG[25];
    rhs[51] -= bjtG[24] * jdef[8] + bjtG[25] * jdef[9];
    v[21] += bjtG[26];
    v[21] += bjtG[27];
    v[19] -= bjtG[27];
    rhs[7] -= bjtG[26] * jdef[8] + bjtG[27] * jdef[9];
    v[125] += bjtG[30];
    v[125] += bjtG[31];
    v[126] -= bjtG[31];
    rhs[36] -= bjtG[30] * jdef[10] + bjtG[31] * jdef[11];
    v[201] += bjtG[32];
    v[201] += bjtG[33];
    v[204] -= bjtG[33];
    rhs[47] -= bjtG[32] * jdef[10] + bjtG[33] * jdef[11];
    // A transistor with polarity -1 and one end at fixed node 55. Its first junction starts at
    // that node, so bjtG[36] has no column to add to and only reduces the diagonal v[31]. The
    // second starts at node 27, which takes the plus in v[32].
    v[31] -= bjtG[36];
    v[32] += bjtG[37];
    v[31] -= bjtG[37];
    rhs[11] -= bjtG[36] * jdef[12] + bjtG[37] * jdef[13];
    v[80] -= bjtG[38];
    v[82] += bjtG[39];
    v[80] -= bjtG[39];
    rhs[27] -= bjtG[38] * jdef[12] + bjtG[39] * jdef[13];
    v[193] += bjtG[42];
    v[188] -= bjtG[42];
    v[193] += bjtG[43];
    rhs[46] -= bjtG[42] * jdef[14] + bjtG[43] * jdef[15];
    v[39] += bjtG[46];
    v[37] -= bjtG[46];
    v[39] += bjtG[47];
    rhs[13] -= bjtG[46] * jdef[14] + bjtG[47] * jdef[15];
    v[136] += bjtG[48];
    v[135] -= bjtG[48];
    v[136] += bjtG[49];
    v[137] -= bjtG[49];
    rhs[38] -= bjtG[48] * jdef[16] + bjtG[49] * jdef[17];
    v[174] += bjtG[50];
    v[173] -= bjtG[50];
    v[174] += bjtG[51];
    v[175] -= bjtG[51];
    rhs[44] -= bjtG[50] * jdef[16] + bjtG[51] * jdef[17];
    v[106] += bjtG[52];
    v[105] -= bjtG[52];
    v[106] += bjtG[53];
    v[107] -= bjtG[53];
    rhs[32] -= bjtG[52] * jdef[16] + bjtG[53] * jdef[17];
    v[42] += bjtG[54];
    v[40] -= bjtG[54];
    v[41] += bjtG[55];
    v[40] -= bjtG[55];
    rhs[14] -= bjtG[54] * jdef[18] + bjtG[55] * jdef[19];
    v[45] += bjtG[56];
    v[43] -= bjtG[56];
    v[44] += bjtG[57];
    v[43] -= bjtG[57];
    rhs[15] -= bjtG[56] * jdef[18] + bjtG[57] * jdef[19];
    v[175] += bjtG[58];
    v[171] -= bjtG[58];
    v[172] += bjtG[59];
    v[171] -= bjtG[59];
    rhs[44] -= bjtG[58] * jdef[18] + bjtG[59] * jdef[19];
    v[109] += bjtG[60];
    v[111] -= bjtG[60];
    v[109] += bjtG[61];
    v[110] -= bjtG[61];
    rhs[33] -= bjtG[60] * jdef[20] + bjtG[61] * jdef[21];
    v[140] += bjtG[62];
    v[142] -= bjtG[62];
    v[140] += bjtG[63];
    v[141] -= bjtG[63];
    rhs[39] -= bjtG[62] * jdef[20] + bjtG[63] * jdef[21];
    v[145] += bjtG[64];
    v[147] -= bjtG[64];
    v[145] += bjtG[65];
    v[146] -= bjtG[65];
    rhs[40] -= bjtG[64] * jdef[20] + bjtG[65] * jdef[21];
    // This transistor and the previous one use the same three-way link between nodes 33, 39, 40
    // and 41: node 40 is an outer node for one and the common node for the other. v[147] therefore
    // gets a conductance from each of them.
    v[147] += bjtG[66];
    v[148] -= bjtG[66];
    v[147] += bjtG[67];
    v[146] -= bjtG[67];
    rhs[40] -= bjtG[66] * jdef[22] + bjtG[67] * jdef[23];
    v[142] += bjtG[68];
    v[143] -= bjtG[68];
    v[142] += bjtG[69];
    v[141] -= bjtG[69];
    rhs[39] -= bjtG[68] * jdef[22] + bjtG[69] * jdef[23];
    v[153] += bjtG[70];
    v[154] -= bjtG[70];
    v[153] += bjtG[71];
    v[152] -= bjtG[71];
    rhs[41] -= bjtG[70] * jdef[22] + bjtG[71] * jdef[23];
    v[57] += bjtG[72];
    v[56] -= bjtG[72];
    v[57] += bjtG[73];
    v[55] -= bjtG[73];
    rhs[19] -= bjtG[72] * jdef[24] + bjtG[73] * jdef[25];
    v[51] += bjtG[74];
    v[50] -= bjtG[74];
    v[51] += bjtG[75];
    v[49] -= bjtG[75];
    rhs[17] -= bjtG[74] * jdef[24] + bjtG[75] * jdef[25];
    v[54] += bjtG[76];
    v[53] -= bjtG[76];
    v[54] += bjtG[77];
    v[52] -= bjtG[77];
    rhs[18] -= bjtG[76] * jdef[24] + bjtG[77] * jdef[25];
    v[59] -= bjtG[78];
    v[60] += bjtG[79];
    v[59] -= bjtG[79];
    rhs[20] -= bjtG[78] * jdef[26] + bjtG[79] * jdef[27];
    v[85] -= bjtG[80];
    v[87] += bjtG[81];
    v[85] -= bjtG[81];
    rhs[28] -= bjtG[80] * jdef[26] + bjtG[81] * jdef[27];
    v[204] += bjtG[84];
    v[199] -= bjtG[84];
    v[204] += bjtG[85];
    rhs[47] -= bjtG[84] * jdef[28] + bjtG[85] * jdef[29];
    v[67] += bjtG[88];
    v[65] -= bjtG[88];
    v[67] += bjtG[89];
    rhs[22] -= bjtG[88] * jdef[28] + bjtG[89] * jdef[29];
    v[159] += bjtG[90];
    v[158] -= bjtG[90];
    v[159] += bjtG[91];
    v[160] -= bjtG[91];
    rhs[42] -= bjtG[90] * jdef[30] + bjtG[91] * jdef[31];
    v[182] += bjtG[92];
    v[181] -= bjtG[92];
    v[182] += bjtG[93];
    v[183] -= bjtG[93];
    rhs[45] -= bjtG[92] * jdef[30] + bjtG[93] * jdef[31];
    v[114] += bjtG[94];
    v[113] -= bjtG[94];
    v[114] += bjtG[95];
    v[115] -= bjtG[95];
    rhs[34] -= bjtG[94] * jdef[30] + bjtG[95] * jdef[31];
    v[70] += bjtG[96];
    v[68] -= bjtG[96];
    v[69] += bjtG[97];
    v[68] -= bjtG[97];
    rhs[23] -= bjtG[96] * jdef[32] + bjtG[97] * jdef[33];
    v[73] += bjtG[98];
    v[71] -= bjtG[98];
    v[72] += bjtG[99];
    v[71] -= bjtG[99];
    rhs[24] -= bjtG[98] * jdef[32] + bjtG[99] * jdef[33];
    v[183] += bjtG[100];
    v[179] -= bjtG[100];
    v[180] += bjtG[101];
    v[179] -= bjtG[101];
    rhs[45] -= bjtG[100] * jdef[32] + bjtG[101] * jdef[33];
    v[95] += bjtG[102];
    v[96] -= bjtG[102];
    v[95] += bjtG[103];
    v[94] -= bjtG[103];
    rhs[30] -= bjtG[102] * jdef[34] + bjtG[103] * jdef[35];
    v[92] += bjtG[104];
    v[93] -= bjtG[104];
    v[92] += bjtG[105];
    v[91] -= bjtG[105];
    rhs[29] -= bjtG[104] * jdef[34] + bjtG[105] * jdef[35];
    v[101] += bjtG[106];
    v[102] -= bjtG[106];
    v[101] += bjtG[107];
    v[100] -= bjtG[107];
    rhs[31] -= bjtG[106] * jdef[34] + bjtG[107] * jdef[35];
    // Nodes 29, 30 and 31 are shared by the last two transistors, one of each polarity. In row 29
    // the earlier one added to v[92], while this one adds to v[90] and v[93]; both reduce v[91],
    // the diagonal.
    v[90] += bjtG[108];
    v[91] -= bjtG[108];
    v[93] += bjtG[109];
    v[91] -= bjtG[109];
    rhs[29] -= bjtG[108] * jdef[36] + bjtG[109] * jdef[37];
    v[98] += bjtG[110];
    v[100] -= bjtG[110];
    v[102] += bjtG[111];
    v[100] -= bjtG[111];
    rhs[31] -= bjtG[110] * jdef[36] + bjtG[111] * jdef[37];
    v[74] += bjtG[112];
    v[75] -= bjtG[112];
    v[76] += bjtG[113];
    v[75] -= bjtG[113];
    rhs[25] -= bjtG[112] * jdef[36] + bjtG[113] * jdef[37];
}

// Computes the node current balance f for circuit 0 at the point x, and on request the device
// currents and conductances too. The results go into en.scratch, where generatedStamps0 finds its
// inputs. x is ordered as nodes 0 to 20, junction voltages 21 to 33 and capacitor voltages 34 to
// 36, and generatedSteps0 writes its steps in the same order.
inline void generatedEvaluate0(ostrel::circuit::CircuitEngine& en, double gcScale, bool devices) {
    auto& w = en.scratch;
    double* volt = en.volt.data();
    const double* x = en.x.data();
    const double* ctl = en.control.data();
    double* f = w.f.data();
    double* jw = w.jw.data();
    double* je = w.je.data();
    double* jde = w.jde.data();
    (void)ctl;
    // Copies only the unknown nodes. The element calls below also use nodes 21 to 25, which this
    // loop does not fill, so their fixed voltages must be in volt before the call.
    for (int i = 0; i < 21; ++i) volt[i] = x[i];
    // f covers all 26 nodes, not just the 21 unknown ones, because the element calls name fixed
    // nodes as well. It has to be cleared each time since the currents are summed up element by
    // element.
    for (int i = 0; i < 26; ++i) f[i] = 0.0;
    kernelConductor(f, volt, 1.4705882352941177e-05, 24, 3);
    kernelConductor(f, volt, 0.000337037037037037, 4, 23);
    kernelConductor(f, volt, 0.001, 5, 15);
    kernelConductor(f, volt, 3.0303030303030302e-05, 25, 0);
    kernelConductor(f, volt, 0.0012195121951219512, 14, 16);
    kernelConductor(f, volt, 0.0019607843137254902, 16, 21);
    kernelConductor(f, volt, 0.0083333333333333332, 16, 20);
    kernelConductor(f, volt, 0.0062500000000000003, 20, 10);
    kernelConductor(f, volt, 0.0042553191489361703, 20, 7);
    kernelConductor(f, volt, 0.0042553191489361703, 20, 6);
    kernelConductor(f, volt, 0.01, 7, 19);
    kernelConductor(f, volt, 0.01, 6, 18);
    kernelConductor(f, volt, 0.0083333333333333332, 10, 22);
    kernelConductor(f, volt, 0.014705882352941176, 8, 22);
    kernelConductor(f, volt, 0.014705882352941176, 17, 11);
    kernelConductor(f, volt, 0.014705882352941176, 17, 13);
    kernelConductor(f, volt, 0.0014705882352941176, 9, 21);
    kernelConductor(f, volt, 0.0014705882352941176, 12, 21);
    kernelConductor(f, volt, 0.001, 2, 1);
    kernelConductor(f, volt, 0.00021276595744680851, 1, 21);
    // The capacitance is scaled by gcScale into the conductance that the time step needs. The last
    // three numbers are the two nodes and the slot in x for the capacitor's own voltage.
    // generatedStamps0 repeats the same product, so constant and scale must agree in both.
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 2.2000000000000001e-07, 0, 14, 0, 34);
    // Slot -1 marks a capacitor without a variable of its own in x. It is therefore missing from
    // the rhs corrections in generatedStamps0 and from the steps in generatedSteps0.
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 0.00020000000000000001, 1, 16, 21, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 0.00020000000000000001, 2, 10, 22, 35);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.0000000000000001e-05, 3, 12, 2, 36);
    if (!devices) {
        // The short path for devices=false. kernelReplayDevices gets the stored currents in devI
        // in place of new ones, so a full evaluation must have filled devI first. Junction data
        // and conductances stay as that evaluation left them. The conductors and capacitors above
        // are evaluated on both paths.
        kernelReplayDevices(*en.topology, f, w.devI.data());
        return;
    }
    // The arguments are junction number, slot in x, then the two nodes. Junction 0 has its own
    // variable in x[21] and runs from node 3 to node 4. The mismatch for it is kept in jdef[0],
    // which both the stamps and the step formula read.
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 0, 21, 3, 4);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 1, 22, 3, 5);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 2, 23, 16, 15);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 3, 24, 16, 18);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 4, 25, 14, 15);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 5, 26, 14, 19);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 6, 27, 8, 10);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 7, 28, 17, 10);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 8, 29, 11, 18);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 9, 30, 9, 18);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 10, 31, 13, 19);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 11, 32, 12, 19);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 12, 33, 12, 22);
    // Junction 13 has no slot of its own, which is why generatedSteps0 has no line for jdef[13].
    // It is the second diode at node 12, running from node 21 in the opposite sense to the first.
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 13, -1, 21, 12);
    // All exponentials are computed in one call, after every jw entry is set and before any device
    // reads je or jde. The count, 14, must match the number of junctions set above.
    kernelJunctionExps(*en.topology, jw, je, jde, 14);
    // The two diodes own devI[0] and devI[1], so the transistors start at devI[2] and take three
    // entries each. The last one, at devI[17], ends at devI[19]. kernelReplayDevices depends on
    // this order.
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 0, 12, 12, 22, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 1, 13, 21, 12, 2.52e-09);
    // The integers after the output pointers are the two junctions, the three nodes and the
    // polarity. The node order 3, 5, 4 fixes which pair of conductances belongs to which row in
    // generatedStamps0. The closing 0, 0, -1 means that this device uses no extra exponential.
    kernelBjt(f, jw, je, jde, &w.bjtG[0], &w.devI[2], 0, 1, 3, 5, 4, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[6], &w.devI[5], 2, 3, 16, 18, 15, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[12], &w.devI[8], 4, 5, 14, 19, 15, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    // Polarity -1 goes with junctions listed the other way round: 6 runs from node 8 to 10 and 7
    // from node 17 to 10, so the shared node 10 comes last. Changing the polarity alone would no
    // longer fit the junction directions or the stamps.
    kernelBjt(f, jw, je, jde, &w.bjtG[18], &w.devI[11], 6, 7, 10, 17, 8, -1,
              6.5449999999999997e-15, 0.0094786729857819912, 0.61728395061728392, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[24], &w.devI[14], 8, 9, 18, 9, 11, -1,
              6.5449999999999997e-15, 0.0094786729857819912, 0.61728395061728392, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[30], &w.devI[17], 10, 11, 19, 12, 13, -1,
              6.5449999999999997e-15, 0.0094786729857819912, 0.61728395061728392, 0,
              0, -1);
}

// The counterpart of generatedEvaluate0 for circuit 1, with 37 unknown and 6 fixed nodes. In x the
// junction voltages take slots 37 to 60 and the capacitor voltages 61 to 69. Unlike circuit 0 it
// reads control settings.
inline void generatedEvaluate1(ostrel::circuit::CircuitEngine& en, double gcScale, bool devices) {
    auto& w = en.scratch;
    double* volt = en.volt.data();
    const double* x = en.x.data();
    const double* ctl = en.control.data();
    double* f = w.f.data();
    double* jw = w.jw.data();
    double* je = w.je.data();
    double* jde = w.jde.data();
    // Fixed nodes 37 to 42 lie above the copied range and have to be set in volt beforehand, just
    // as f has to be cleared for them in the loop below.
    for (int i = 0; i < 37; ++i) volt[i] = x[i];
    for (int i = 0; i < 43; ++i) f[i] = 0.0;
    kernelConductor(f, volt, 0.0045454545454545452, 16, 38);
    kernelConductor(f, volt, 0.0066666666666666671, 16, 30);
    kernelConductor(f, volt, 0.0066666666666666671, 30, 32);
    kernelConductor(f, volt, 0.0066666666666666671, 32, 28);
    kernelConductor(f, volt, 0.0066666666666666671, 28, 18);
    kernelConductor(f, volt, 0.0050000000000000001, 18, 37);
    kernelConductor(f, volt, 0.0021276595744680851, 18, 23);
    kernelConductor(f, volt, 0.0045454545454545452, 18, 4);
    kernelConductor(f, volt, 0.002, 4, 36);
    kernelConductor(f, volt, 0.0014705882352941176, 24, 6);
    kernelConductor(f, volt, 0.0025641025641025641, 7, 39);
    kernelConductor(f, volt, 2.1276595744680852e-05, 11, 37);
    kernelConductor(f, volt, 2.1276595744680852e-05, 10, 37);
    kernelConductor(f, volt, 0.00066666666666666664, 11, 19);
    kernelConductor(f, volt, 0.00066666666666666664, 10, 13);
    kernelConductor(f, volt, 4.5454545454545455e-06, 20, 39);
    kernelConductor(f, volt, 1.0000000000000001e-05, 15, 39);
    kernelConductor(f, volt, 0.00066666666666666664, 20, 17);
    kernelConductor(f, volt, 0.00066666666666666664, 15, 12);
    kernelConductor(f, volt, 0.001, 21, 39);
    kernelConductor(f, volt, 0.001, 22, 14);
    kernelConductor(f, volt, 0.0021276595744680851, 14, 1);
    kernelConductor(f, volt, 0.021276595744680851, 1, 38);
    kernelConductor(f, volt, 3.0303030303030302e-05, 22, 3);
    kernelConductor(f, volt, 0.0012195121951219512, 2, 37);
    // The entries of ctl are used directly as conductances, with no conversion, so they must
    // already be reciprocal resistances. A change of control also alters the constant part of the
    // matrix, which is not rebuilt here or in generatedStamps1.
    kernelConductor(f, volt, ctl[5], 40, 0);
    kernelConductor(f, volt, ctl[0], 36, 5);
    kernelConductor(f, volt, ctl[2], 8, 41);
    kernelConductor(f, volt, ctl[4], 9, 42);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 9.9999999999999995e-08, 0, 25, 27, 61);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 9.9999999999999995e-08, 1, 31, 34, 62);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 9.9999999999999995e-08, 2, 33, 35, 63);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 9.9999999999999995e-08, 3, 26, 29, 64);
    // Capacitors 4, 5 and 6 connect to fixed node 37 and take slot -1. That explains the gap in
    // brdef between index 3 and 7 in generatedStamps1 and generatedSteps1.
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 0.00020000000000000001, 4, 18, 37, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 5.0000000000000002e-05, 5, 1, 37, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 4.7000000000000003e-10, 6, 8, 37, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.0000000000000001e-05, 7, 0, 23, 65);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.0000000000000001e-05, 8, 14, 5, 66);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 2.2000000000000001e-07, 9, 26, 10, 67);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 2.2000000000000001e-07, 10, 29, 11, 68);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 2.2000000000000001e-07, 11, 3, 2, 69);
    if (!devices) {
        // Leaves before any junction is looked at, so the six copied jw entries, the exponentials
        // and bjtG all keep their older values. They still belong together, and generatedStamps1
        // can go on using them.
        kernelReplayDevices(*en.topology, f, w.devI.data());
        return;
    }
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 0, 37, 36, 24);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 1, 38, 36, 25);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 2, 39, 23, 24);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 3, 40, 23, 27);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 4, 41, 28, 25);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 5, 42, 28, 31);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 6, 43, 28, 27);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 7, 44, 28, 34);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 8, 45, 32, 31);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 9, 46, 32, 33);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 10, 47, 32, 34);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 11, 48, 32, 35);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 12, 49, 30, 33);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 13, 50, 30, 26);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 14, 51, 30, 35);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 15, 52, 30, 29);
    // Junction 16, between nodes 16 and 38, is listed once but used by two transistors below. Its
    // voltage, exponential and mismatch are thus computed a single time.
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 16, 53, 16, 38);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 17, 54, 16, 26);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 18, 55, 16, 29);
    // A slot of -1 means that no voltage variable is kept for this junction in x. The slots in use
    // stay consecutive: junction 18 has 55 and junction 20 has 56, and nothing is reserved for
    // junction 19.
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 19, -1, 9, 37);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 20, 56, 9, 6);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 21, 57, 9, 8);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 22, 58, 7, 8);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 23, 59, 19, 20);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 24, -1, 19, 22);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 25, 60, 13, 15);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 26, -1, 13, 38);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 27, -1, 17, 21);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 28, -1, 17, 22);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 29, -1, 12, 21);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 30, -1, 12, 38);
    // Entries 31 to 36 repeat the voltages of junctions 19, 21, 23, 25, 27 and 29, the first
    // junction of each of the last six transistors. They give those devices a second exponential
    // for the same voltage. The copies must come after the junction voltages and before
    // kernelJunctionExps.
    jw[31] = jw[19];
    jw[32] = jw[21];
    jw[33] = jw[23];
    jw[34] = jw[25];
    jw[35] = jw[27];
    jw[36] = jw[29];
    // The count of 37 is the 31 real junctions plus the 6 copies. It equals the number of unknown
    // nodes only by coincidence.
    kernelJunctionExps(*en.topology, jw, je, jde, 37);
    kernelBjt(f, jw, je, jde, &w.bjtG[0], &w.devI[0], 0, 1, 36, 25, 24, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[6], &w.devI[3], 2, 3, 23, 27, 24, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[12], &w.devI[6], 4, 5, 28, 31, 25, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[18], &w.devI[9], 6, 7, 28, 34, 27, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[24], &w.devI[12], 8, 9, 32, 33, 31, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[30], &w.devI[15], 10, 11, 32, 35, 34, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[36], &w.devI[18], 12, 13, 30, 26, 33, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[42], &w.devI[21], 14, 15, 30, 29, 35, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    // Takes junction 17 first and 16 second, so the pair order in bjtG follows 17, 16. The next
    // transistor does the same with 18 and 16, and generatedStamps1 pairs the jdef values
    // accordingly.
    kernelBjt(f, jw, je, jde, &w.bjtG[48], &w.devI[24], 17, 16, 16, 38, 26, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[54], &w.devI[27], 18, 16, 16, 38, 29, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    // The last three arguments are no longer zero and -1: the final number, 31, names the copied
    // junction entry that holds this transistor's second exponential, taken at the voltage of
    // junction 19. The following five devices use 32 to 36 in the same way.
    kernelBjt(f, jw, je, jde, &w.bjtG[60], &w.devI[30], 19, 20, 9, 6, 37, 1,
              2.3900000000000001e-14, 0.00020000000000000001, 0.20000000000000001, 0.01,
              1.1950000000000001e-14, 31);
    kernelBjt(f, jw, je, jde, &w.bjtG[66], &w.devI[33], 21, 22, 8, 7, 9, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0.0086956521739130436,
              6.1459999999999998e-14, 32);
    kernelBjt(f, jw, je, jde, &w.bjtG[72], &w.devI[36], 23, 24, 19, 22, 20, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0.01,
              1e-13, 33);
    kernelBjt(f, jw, je, jde, &w.bjtG[78], &w.devI[39], 25, 26, 13, 38, 15, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0.01,
              1e-13, 34);
    kernelBjt(f, jw, je, jde, &w.bjtG[84], &w.devI[42], 27, 28, 17, 22, 21, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0.01,
              1e-13, 35);
    kernelBjt(f, jw, je, jde, &w.bjtG[90], &w.devI[45], 29, 30, 12, 38, 21, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0.01,
              1e-13, 36);
}

// Evaluates circuit 2, with 54 unknown nodes and fixed nodes 54 to 61. In x, slots 54 to 93 hold
// junction voltages and 94 and 95 capacitor voltages. The order is the same as above: linear
// elements, the early exit, then junctions, exponentials and devices.
inline void generatedEvaluate2(ostrel::circuit::CircuitEngine& en, double gcScale, bool devices) {
    auto& w = en.scratch;
    double* volt = en.volt.data();
    const double* x = en.x.data();
    const double* ctl = en.control.data();
    double* f = w.f.data();
    double* jw = w.jw.data();
    double* je = w.je.data();
    double* jde = w.jde.data();
    for (int i = 0; i < 54; ++i) volt[i] = x[i];
    for (int i = 0; i < 62; ++i) f[i] = 0.0;
    kernelConductor(f, volt, 3.3333333333333335e-05, 57, 0);
    kernelConductor(f, volt, 6.666666666666667e-05, 0, 2);
    kernelConductor(f, volt, 0.0001, 43, 55);
    kernelConductor(f, volt, 0.0001, 43, 3);
    kernelConductor(f, volt, 0.0001, 43, 4);
    kernelConductor(f, volt, 0.0001, 43, 5);
    kernelConductor(f, volt, 0.0001, 6, 55);
    kernelConductor(f, volt, 0.0001, 6, 35);
    kernelConductor(f, volt, 0.0001, 7, 55);
    kernelConductor(f, volt, 0.0001, 7, 36);
    kernelConductor(f, volt, 3.0303030303030302e-05, 46, 48);
    kernelConductor(f, volt, 3.0303030303030302e-05, 47, 51);
    kernelConductor(f, volt, 0.00030303030303030303, 46, 11);
    kernelConductor(f, volt, 0.00030303030303030303, 47, 20);
    kernelConductor(f, volt, 0.0019607843137254902, 11, 55);
    kernelConductor(f, volt, 0.0017857142857142857, 20, 55);
    kernelConductor(f, volt, 1, 50, 52);
    kernelConductor(f, volt, 0.0001, 52, 8);
    kernelConductor(f, volt, 0.0001, 52, 9);
    kernelConductor(f, volt, 3.0303030303030302e-05, 50, 1);
    kernelConductor(f, volt, 0.0001, 1, 55);
    kernelConductor(f, volt, 0.00066666666666666664, 50, 10);
    kernelConductor(f, volt, 0.01, 27, 12);
    kernelConductor(f, volt, 0.01, 28, 21);
    kernelConductor(f, volt, 0.00021276595744680851, 13, 38);
    kernelConductor(f, volt, 2.1276595744680852e-05, 22, 42);
    kernelConductor(f, volt, 0.0001, 13, 54);
    kernelConductor(f, volt, 0.0001, 22, 54);
    kernelConductor(f, volt, 3.7037037037037037e-05, 44, 55);
    kernelConductor(f, volt, 3.7037037037037037e-05, 45, 55);
    kernelConductor(f, volt, 0.01, 15, 54);
    kernelConductor(f, volt, 0.01, 24, 54);
    kernelConductor(f, volt, 6.6666666666666666e-06, 23, 56);
    kernelConductor(f, volt, 0.0001, 53, 33);
    kernelConductor(f, volt, 0.0001, 49, 30);
    kernelConductor(f, volt, 0.0017857142857142857, 39, 55);
    kernelConductor(f, volt, 0.0017857142857142857, 25, 55);
    kernelConductor(f, volt, 0.00014705882352941175, 41, 16);
    kernelConductor(f, volt, 6.2500000000000001e-05, 16, 56);
    kernelConductor(f, volt, 0.00017857142857142857, 31, 26);
    kernelConductor(f, volt, 6.666666666666667e-05, 26, 56);
    kernelConductor(f, volt, 0.0001, 31, 54);
    kernelConductor(f, volt, 1.4705882352941177e-05, 41, 19);
    kernelConductor(f, volt, 0.001, 17, 60);
    kernelConductor(f, volt, 0.000337037037037037, 18, 61);
    // Only these seven entries of ctl are read, each as a finished conductance between two nodes.
    // Several end at unknown nodes on both sides, so a control change alters crossing entries in
    // the matrix as well as diagonals.
    kernelConductor(f, volt, ctl[0], 12, 53);
    kernelConductor(f, volt, ctl[1], 32, 53);
    kernelConductor(f, volt, ctl[3], 14, 58);
    kernelConductor(f, volt, ctl[4], 21, 49);
    kernelConductor(f, volt, ctl[5], 34, 49);
    kernelConductor(f, volt, ctl[7], 23, 59);
    kernelConductor(f, volt, ctl[8], 37, 10);
    // This capacitor and the last two go to fixed node 54 and have no slot. The two in between
    // join unknown nodes, 35 to 8 and 36 to 9, and keep their voltage in x[94] and x[95].
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 3.2999999999999998e-08, 0, 0, 54, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.4999999999999999e-08, 1, 35, 8, 94);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.4999999999999999e-08, 2, 36, 9, 95);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.0000000000000001e-05, 3, 53, 54, -1);
    kernelCapacitor(f, volt, x, en.s.data(), w.brdef.data(), gcScale * 1.0000000000000001e-05, 4, 49, 54, -1);
    if (!devices) {
        // devI holds 65 currents for this circuit: 8 for the diodes, then 3 for each of the 19
        // transistors. All of them must stem from an earlier full evaluation before this path is
        // used.
        kernelReplayDevices(*en.topology, f, w.devI.data());
        return;
    }
    // Six junctions that end at fixed node 54 have no slot: numbers 0, 2, 4, 6, 8 and 10. Each
    // belongs to a transistor whose second junction does have one, so the slots count up by one
    // for every second junction here.
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 0, -1, 2, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 1, 54, 2, 43);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 2, -1, 3, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 3, 55, 3, 50);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 4, -1, 48, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 5, 56, 48, 6);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 6, -1, 35, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 7, 57, 35, 46);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 8, -1, 51, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 9, 58, 51, 7);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 10, -1, 36, 54);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 11, 59, 36, 47);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 12, 60, 55, 11);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 13, 61, 27, 11);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 14, 62, 46, 13);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 15, 63, 46, 55);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 16, 64, 38, 32);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 17, 65, 38, 44);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 18, 66, 44, 14);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 19, 67, 15, 14);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 20, 68, 33, 40);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 21, 69, 33, 39);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 22, 70, 40, 41);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 23, 71, 40, 39);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 24, 72, 19, 18);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 25, 73, 19, 17);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 26, 74, 55, 20);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 27, 75, 28, 20);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 28, 76, 47, 22);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 29, 77, 47, 55);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 30, 78, 42, 34);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 31, 79, 42, 45);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 32, 80, 45, 23);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 33, 81, 24, 23);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 34, 82, 30, 31);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 35, 83, 30, 29);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 36, 84, 25, 29);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 37, 85, 31, 29);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 38, 86, 4, 48);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 39, 87, 5, 51);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 40, 88, 44, 50);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 41, 89, 45, 50);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 42, 90, 16, 48);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 43, 91, 26, 51);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 44, 92, 53, 37);
    kernelJunctionVoltage(volt, x, jw, w.jdef.data(), 45, 93, 49, 37);
    // 46 junctions: numbers 0 to 37 belong to transistors in pairs and 38 to 45 to the diodes. No
    // device in this circuit uses an extra exponential, so there are no copied entries before the
    // call.
    kernelJunctionExps(*en.topology, jw, je, jde, 46);
    // Diode number and junction number differ: diode 0 uses junction 38, because the diodes come
    // after the transistors in the junction list. In devI the diodes come first, so the first
    // transistor below starts at devI[8].
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 0, 38, 4, 48, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 1, 39, 5, 51, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 2, 40, 44, 50, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 3, 41, 45, 50, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 4, 42, 16, 48, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 5, 43, 26, 51, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 6, 44, 53, 37, 2.52e-09);
    kernelDiode(f, jw, je, jde, w.diodeG.data(), w.devI.data(), 7, 45, 49, 37, 2.52e-09);
    kernelBjt(f, jw, je, jde, &w.bjtG[0], &w.devI[8], 0, 1, 2, 43, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[6], &w.devI[11], 2, 3, 3, 50, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[12], &w.devI[14], 4, 5, 48, 6, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[18], &w.devI[17], 6, 7, 35, 46, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[24], &w.devI[20], 8, 9, 51, 7, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[30], &w.devI[23], 10, 11, 36, 47, 54, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    // For this device the shared node 11 is the negative end of both junctions, 55 to 11 and 27 to
    // 11, in line with polarity -1. Node 55 is fixed, so of its conductances only the rows of
    // nodes 11 and 27 are stamped.
    kernelBjt(f, jw, je, jde, &w.bjtG[36], &w.devI[26], 12, 13, 11, 27, 55, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[42], &w.devI[29], 14, 15, 46, 55, 13, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[48], &w.devI[32], 16, 17, 38, 44, 32, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[54], &w.devI[35], 18, 19, 14, 15, 44, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[60], &w.devI[38], 20, 21, 33, 39, 40, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[66], &w.devI[41], 22, 23, 40, 39, 41, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[72], &w.devI[44], 24, 25, 19, 17, 18, 1,
              2.0000000000000001e-13, 0.00020000000000000001, 0.20000000000000001, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[78], &w.devI[47], 26, 27, 20, 28, 55, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[84], &w.devI[50], 28, 29, 47, 55, 22, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[90], &w.devI[53], 30, 31, 42, 45, 34, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[96], &w.devI[56], 32, 33, 23, 24, 45, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[102], &w.devI[59], 34, 35, 30, 29, 31, 1,
              1.4339999999999999e-14, 0.0080645161290322578, 1, 0,
              0, -1);
    kernelBjt(f, jw, je, jde, &w.bjtG[108], &w.devI[62], 36, 37, 29, 31, 25, -1,
              7.5410000000000001e-15, 0.0084175084175084174, 0.43478260869565222, 0,
              0, -1);
}

// Turns the solved node values in rhs into steps for the extra variables of x: junction voltages
// in d[21] to d[33], capacitor voltages in d[34] to d[36]. d[0] to d[20] are not written. It must
// run after generatedElimination0, with the same jdef and brdef that went into generatedStamps0.
// bad is only ever raised, so it must start at zero.
inline void generatedSteps0(const double* rhs, const double* jdef, const double* brdef, double* d, int& bad) {
    // The node step is the negative of the solved value, and the mismatch is removed in the same
    // step. Example: rhs[3]=0.02, rhs[4]=0.005 and jdef[0]=0.001 give -0.015-0.001=-0.016 for the
    // junction from node 3 to node 4.
    d[21] = -(rhs[3] - rhs[4]) - jdef[0];
    d[22] = -(rhs[3] - rhs[5]) - jdef[1];
    d[23] = -(rhs[16] - rhs[15]) - jdef[2];
    d[24] = -(rhs[16] - rhs[18]) - jdef[3];
    d[25] = -(rhs[14] - rhs[15]) - jdef[4];
    d[26] = -(rhs[14] - rhs[19]) - jdef[5];
    d[27] = -(rhs[8] - rhs[10]) - jdef[6];
    d[28] = -(rhs[17] - rhs[10]) - jdef[7];
    d[29] = -(rhs[11] - rhs[18]) - jdef[8];
    d[30] = -(rhs[9] - rhs[18]) - jdef[9];
    d[31] = -(rhs[13] - rhs[19]) - jdef[10];
    d[32] = -(rhs[12] - rhs[19]) - jdef[11];
    // Node 22 is fixed, and the elimination neither reads nor writes rhs[22]. rhs must therefore
    // be long enough to include it and hold zero there, which is the step of a node that does not
    // move.
    d[33] = -(rhs[12] - rhs[22]) - jdef[12];
    // The formula matches the one for junctions, with brdef in place of jdef. brdef[1] has no line
    // because its capacitor has no slot in x.
    d[34] = -(rhs[14] - rhs[0]) - brdef[0];
    // The comparison is written in the negative so that NaN counts as bad too: NaN < 1e300 is
    // false, and the negation makes it true. Infinities fail it as well. Writing it as >= 1e300
    // would let NaN through, and compiling with finite-only math could remove the check.
    bad |= !(kernelAbs(d[34]) < 1e300);
    d[35] = -(rhs[10] - rhs[22]) - brdef[2];
    bad |= !(kernelAbs(d[35]) < 1e300);
    d[36] = -(rhs[12] - rhs[2]) - brdef[3];
    bad |= !(kernelAbs(d[36]) < 1e300);
}

// Writes d[37] to d[60] for junctions and d[61] to d[69] for capacitors of circuit 1, under the
// same conditions as generatedSteps0. The slot numbers must equal those passed to the kernels in
// generatedEvaluate1, or a step would be applied to the wrong variable.
inline void generatedSteps1(const double* rhs, const double* jdef, const double* brdef, double* d, int& bad) {
    d[37] = -(rhs[36] - rhs[24]) - jdef[0];
    d[38] = -(rhs[36] - rhs[25]) - jdef[1];
    d[39] = -(rhs[23] - rhs[24]) - jdef[2];
    d[40] = -(rhs[23] - rhs[27]) - jdef[3];
    d[41] = -(rhs[28] - rhs[25]) - jdef[4];
    d[42] = -(rhs[28] - rhs[31]) - jdef[5];
    d[43] = -(rhs[28] - rhs[27]) - jdef[6];
    d[44] = -(rhs[28] - rhs[34]) - jdef[7];
    d[45] = -(rhs[32] - rhs[31]) - jdef[8];
    d[46] = -(rhs[32] - rhs[33]) - jdef[9];
    d[47] = -(rhs[32] - rhs[34]) - jdef[10];
    d[48] = -(rhs[32] - rhs[35]) - jdef[11];
    d[49] = -(rhs[30] - rhs[33]) - jdef[12];
    d[50] = -(rhs[30] - rhs[26]) - jdef[13];
    d[51] = -(rhs[30] - rhs[35]) - jdef[14];
    d[52] = -(rhs[30] - rhs[29]) - jdef[15];
    // Node 38 is fixed, so rhs[38] has to be zero for the junction step to follow node 16 alone.
    // It lies two places past the last unknown, which sets the least length of rhs.
    d[53] = -(rhs[16] - rhs[38]) - jdef[16];
    d[54] = -(rhs[16] - rhs[26]) - jdef[17];
    d[55] = -(rhs[16] - rhs[29]) - jdef[18];
    // jdef[19] is skipped because junction 19 has no slot, so d[56] belongs to junction 20. From
    // here on slot and junction number no longer differ by the constant 37.
    d[56] = -(rhs[9] - rhs[6]) - jdef[20];
    d[57] = -(rhs[9] - rhs[8]) - jdef[21];
    d[58] = -(rhs[7] - rhs[8]) - jdef[22];
    d[59] = -(rhs[19] - rhs[20]) - jdef[23];
    d[60] = -(rhs[13] - rhs[15]) - jdef[25];
    // Capacitor steps begin at d[61], and each is tested right after it is written. The results
    // are combined with |= without leaving early, so all steps are written even when one is bad,
    // and the caller can judge the whole set by one flag.
    d[61] = -(rhs[25] - rhs[27]) - brdef[0];
    bad |= !(kernelAbs(d[61]) < 1e300);
    d[62] = -(rhs[31] - rhs[34]) - brdef[1];
    bad |= !(kernelAbs(d[62]) < 1e300);
    d[63] = -(rhs[33] - rhs[35]) - brdef[2];
    bad |= !(kernelAbs(d[63]) < 1e300);
    d[64] = -(rhs[26] - rhs[29]) - brdef[3];
    bad |= !(kernelAbs(d[64]) < 1e300);
    d[65] = -(rhs[0] - rhs[23]) - brdef[7];
    bad |= !(kernelAbs(d[65]) < 1e300);
    d[66] = -(rhs[14] - rhs[5]) - brdef[8];
    bad |= !(kernelAbs(d[66]) < 1e300);
    d[67] = -(rhs[26] - rhs[10]) - brdef[9];
    bad |= !(kernelAbs(d[67]) < 1e300);
    d[68] = -(rhs[29] - rhs[11]) - brdef[10];
    bad |= !(kernelAbs(d[68]) < 1e300);
    d[69] = -(rhs[3] - rhs[2]) - brdef[11];
    bad |= !(kernelAbs(d[69]) < 1e300);
}

// Fills d[54] to d[93] for the junctions and d[94] and d[95] for the two capacitors that have
// slots in circuit 2. The first six lines use odd jdef numbers only, since the even ones belong to
// junctions that end at fixed node 54 and have no slot.
inline void generatedSteps2(const double* rhs, const double* jdef, const double* brdef, double* d, int& bad) {
    d[54] = -(rhs[2] - rhs[43]) - jdef[1];
    d[55] = -(rhs[3] - rhs[50]) - jdef[3];
    d[56] = -(rhs[48] - rhs[6]) - jdef[5];
    d[57] = -(rhs[35] - rhs[46]) - jdef[7];
    d[58] = -(rhs[51] - rhs[7]) - jdef[9];
    d[59] = -(rhs[36] - rhs[47]) - jdef[11];
    // From junction 12 on every junction has a slot, so slot and junction number now differ by a
    // constant 48. Node 55 is fixed, and rhs[55] has to be present and zero.
    d[60] = -(rhs[55] - rhs[11]) - jdef[12];
    d[61] = -(rhs[27] - rhs[11]) - jdef[13];
    d[62] = -(rhs[46] - rhs[13]) - jdef[14];
    d[63] = -(rhs[46] - rhs[55]) - jdef[15];
    d[64] = -(rhs[38] - rhs[32]) - jdef[16];
    d[65] = -(rhs[38] - rhs[44]) - jdef[17];
    d[66] = -(rhs[44] - rhs[14]) - jdef[18];
    d[67] = -(rhs[15] - rhs[14]) - jdef[19];
    d[68] = -(rhs[33] - rhs[40]) - jdef[20];
    d[69] = -(rhs[33] - rhs[39]) - jdef[21];
    d[70] = -(rhs[40] - rhs[41]) - jdef[22];
    d[71] = -(rhs[40] - rhs[39]) - jdef[23];
    d[72] = -(rhs[19] - rhs[18]) - jdef[24];
    d[73] = -(rhs[19] - rhs[17]) - jdef[25];
    d[74] = -(rhs[55] - rhs[20]) - jdef[26];
    d[75] = -(rhs[28] - rhs[20]) - jdef[27];
    d[76] = -(rhs[47] - rhs[22]) - jdef[28];
    d[77] = -(rhs[47] - rhs[55]) - jdef[29];
    d[78] = -(rhs[42] - rhs[34]) - jdef[30];
    d[79] = -(rhs[42] - rhs[45]) - jdef[31];
    d[80] = -(rhs[45] - rhs[23]) - jdef[32];
    d[81] = -(rhs[24] - rhs[23]) - jdef[33];
    d[82] = -(rhs[30] - rhs[31]) - jdef[34];
    d[83] = -(rhs[30] - rhs[29]) - jdef[35];
    d[84] = -(rhs[25] - rhs[29]) - jdef[36];
    d[85] = -(rhs[31] - rhs[29]) - jdef[37];
    d[86] = -(rhs[4] - rhs[48]) - jdef[38];
    d[87] = -(rhs[5] - rhs[51]) - jdef[39];
    d[88] = -(rhs[44] - rhs[50]) - jdef[40];
    d[89] = -(rhs[45] - rhs[50]) - jdef[41];
    d[90] = -(rhs[16] - rhs[48]) - jdef[42];
    d[91] = -(rhs[26] - rhs[51]) - jdef[43];
    d[92] = -(rhs[53] - rhs[37]) - jdef[44];
    d[93] = -(rhs[49] - rhs[37]) - jdef[45];
    // Only the two capacitor steps are tested for overflow and NaN in this function; the junction
    // steps above are written without a test.
    d[94] = -(rhs[35] - rhs[8]) - brdef[1];
    bad |= !(kernelAbs(d[94]) < 1e300);
    d[95] = -(rhs[36] - rhs[9]) - brdef[2];
    bad |= !(kernelAbs(d[95]) < 1e300);
}

// Selects the evaluation by circuit number. True means that f and, with devices set, the device
// data were computed. False means that the index has no generated code and nothing was written, so
// the caller needs another way to evaluate.
inline bool generatedEvaluate(int index, ostrel::circuit::CircuitEngine& en, double gcScale, bool devices) {
    switch (index) {
    case 0: generatedEvaluate0(en, gcScale, devices); return true;
    case 1: generatedEvaluate1(en, gcScale, devices); return true;
    case 2: generatedEvaluate2(en, gcScale, devices); return true;
    default: return false;
    }
}

// The index must be the one used for generatedEvaluate, since it decides what the slots of v mean:
// the same position is a different row and column in each circuit. For an unknown index v and rhs
// stay unchanged.
inline bool generatedStamps(int index, const double* jdef, const double* diodeG, const double* bjtG,
                            const double* brdef, double gcScale, double* v, double* rhs) {
    switch (index) {
    case 0: generatedStamps0(jdef, diodeG, bjtG, brdef, gcScale, v, rhs); return true;
    case 1: generatedStamps1(jdef, diodeG, bjtG, brdef, gcScale, v, rhs); return true;
    case 2: generatedStamps2(jdef, diodeG, bjtG, brdef, gcScale, v, rhs); return true;
    default: return false;
    }
}

// Called after the elimination, with the same index. On false neither d nor bad is touched, so a
// zero in bad then says nothing about the steps; the return value has to be looked at first.
inline bool generatedSteps(int index, const double* rhs, const double* jdef, const double* brdef, double* d, int& bad) {
    switch (index) {
    case 0: generatedSteps0(rhs, jdef, brdef, d, bad); return true;
    case 1: generatedSteps1(rhs, jdef, brdef, d, bad); return true;
    case 2: generatedSteps2(rhs, jdef, brdef, d, bad); return true;
    default: return false;
    }
}

// Picks the solver that fits the layout of v, with 97, 223 or 292 entries for index 0, 1 and 2.
// True only says that code for the index exists and has run, not that the solution is finite. On
// false v and rhs keep their contents, so a table-driven elimination can still start from them.
inline bool generatedElimination(int index, double* v, double* rhs) {
    switch (index) {
    case 0: generatedElimination0(v, rhs); return true;
    case 1: generatedElimination1(v, rhs); return true;
    case 2: generatedElimination2(v, rhs); return true;
    default: return false;
    }
}
