#!/usr/bin/env python3
"""Fundamental and level of a WAV file's first channel, from a window that
starts at --skip seconds: prints 'frequency rms'. 16-bit PCM and 32-bit float
files are read; the fundamental is the autocorrelation peak, refined by a
parabola through its neighbours. With --diff OTHER it compares the first
channels of the two files instead: prints the level of their difference
(RMS, dB below full scale) and where they first differ, and fails when the
lengths differ or the level is above --bound dB."""
import argparse, math, struct, sys, wave


def samples(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        sys.exit('not a WAV file: ' + path)
    pos, fmt, payload = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            fmt = struct.unpack('<HHIIHH', body[:16])
        elif tag == b'data':
            payload = body
        pos += 8 + size + (size & 1)
    if fmt is None or payload is None:
        sys.exit('no format or data chunk: ' + path)
    code, channels, rate, _, block, bits = fmt
    if code == 0xFFFE:
        code = 3 if bits == 32 else 1
    if code == 1 and bits == 16:
        values = struct.unpack('<%dh' % (len(payload) // 2), payload)
        scale = 1.0 / 32768.0
    elif code == 3 and bits == 32:
        values = struct.unpack('<%df' % (len(payload) // 4), payload)
        scale = 1.0
    else:
        sys.exit('unsupported sample format %d/%d' % (code, bits))
    return rate, [v * scale for v in values[::channels]]


def compare(a, b, bound):
    rate, x = samples(a)
    _, y = samples(b)
    if len(x) != len(y) or not x:
        sys.exit('%s has %d frames, %s %d' % (a, len(x), b, len(y)))
    d = [p - q for p, q in zip(x, y)]
    rms = math.sqrt(sum(v * v for v in d) / len(d))
    level = 20 * math.log10(rms) if rms > 0 else -math.inf
    first = next((i for i, v in enumerate(d) if v != 0), None)
    where = 'identical' if first is None else 'first differing at %.5f s' % (first / rate)
    print('difference %.1f dB (bound %.1f dB), %s' % (level, bound, where))
    return 0 if level <= bound else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('file')
    ap.add_argument('--skip', type=float, default=0.5)
    ap.add_argument('--length', type=float, default=0.5)
    ap.add_argument('--diff')
    ap.add_argument('--bound', type=float, default=-100.0)
    a = ap.parse_args()
    if a.diff:
        sys.exit(compare(a.file, a.diff, a.bound))
    rate, x = samples(a.file)
    start = int(a.skip * rate)
    w = x[start:start + int(a.length * rate)]
    if len(w) < 2048:
        sys.exit('too short')
    rms = math.sqrt(sum(v * v for v in w) / len(w))
    mean = sum(w) / len(w)
    w = [v - mean for v in w]
    lo, hi = int(rate / 2000.0), int(rate / 30.0)
    n = len(w) - hi
    def r(lag):
        return sum(w[i] * w[i + lag] for i in range(0, n, 2))
    values = {lag: r(lag) for lag in range(lo, hi)}
    best = max(values.values())
    # The first lag whose correlation comes close to the best is the period
    # (later peaks are its multiples).
    lag = next(l for l in range(lo + 1, hi - 1)
               if values[l] >= 0.9 * best and values[l] >= values[l - 1] and values[l] >= values[l + 1])
    y0, y1, y2 = values[lag - 1], values[lag], values[lag + 1]
    d = y0 - 2 * y1 + y2
    shift = 0.5 * (y0 - y2) / d if d != 0 else 0.0
    print('%.4f %.6f' % (rate / (lag + shift), rms))


if __name__ == '__main__':
    main()
