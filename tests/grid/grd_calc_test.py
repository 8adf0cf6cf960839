#!/usr/bin/python3
"""Reference results of the grid calculator, computed by numpy.

Writes into the directory given as the only argument:
  inputs.grd    random operand grids with scattered -9999, one record each,
                the record's description being its name;
  expected.grd  one record per calculator case, described by the function
                word and its operands ("add a b", "smooth a #-4"), holding
                numpy's result under the calculator's rules for missing values
                (a point where a used operand is missing is -9999; "max" and
                "min" pass over missing operands, "sum" adds the present ones,
                "avg" is missing unless all are present) and with every
                result that is not a finite float stored as -9999.
Both are "ZORGRID" files with big-endian binary values (grid file type 3).
"""
import os
import struct
import sys

import numpy as np

MISS = np.float32(-9999.0)
D2R = 0.017453292519943334
R2D = 57.295779513082195
NX, NY = 40, 30


def write_grids(path, records):
    with open(path, "wb") as f:
        f.write(b"ZORGRID\n")
        for info, values in records:
            f.write(b"12Z 15 JAN 24\n")
            f.write(("3-%s\n" % info).encode())
            f.write(b"1 3 7 2 100 500 0 0:m\n")
            f.write(("LL %f %f %f %f %d %d\n" % (40.0, -100.0, 1.0, 1.0, NX, NY)).encode())
            f.write(np.asarray(values, dtype=">f4").tobytes())
            f.write(b"\n")


def inputs(rng):
    def field(lo, hi, missing=0.1):
        v = rng.uniform(lo, hi, (NY, NX)).astype(np.float32)
        v[rng.random((NY, NX)) < missing] = MISS
        return v

    g = {
        "a": field(-400, 400),
        "b": field(-50, 50),
        "c": field(-50, 50),
        "f": field(0, 1),
        "p": field(-5, 100),
        "e": field(-20, 100),
        "s": field(-1.2, 1.2),
    }
    # Exact zeros for division and logarithms; a row and a column missing
    # everywhere, so that whole neighbourhoods of the smoothing window drop.
    g["b"][rng.random((NY, NX)) < 0.05] = 0
    g["p"][rng.random((NY, NX)) < 0.05] = 0
    g["c"][7, :] = MISS
    g["c"][:, 3] = MISS
    # Exponents for "pow": 0 to 3.
    g["f3"] = np.where(g["f"] == MISS, MISS, g["f"] * np.float32(3)).astype(np.float32)
    return g


def finite(r):
    """Results outside the finite floats become missing."""
    r = np.asarray(r, dtype=np.float64)
    with np.errstate(all="ignore"):
        bad = ~np.isfinite(r) | (np.abs(r) > np.finfo(np.float32).max)
    out = np.where(bad, 0, r).astype(np.float32)
    out[bad] = MISS
    return out


def masked(result, *ops):
    """result where every operand is present, else -9999."""
    res = np.array(result, dtype=np.float32)
    for o in ops:
        res[np.broadcast_to(o == MISS, res.shape)] = MISS
    return res


def stats(kind, ops):
    stack = np.stack([np.broadcast_to(o, (NY, NX)) for o in ops]).astype(np.float64)
    present = stack != MISS
    count = present.sum(axis=0)
    if kind in ("max", "min"):
        fill = -np.inf if kind == "max" else np.inf
        pick = np.where(present, stack, fill)
        r = pick.max(axis=0) if kind == "max" else pick.min(axis=0)
        r = np.where(count == 0, MISS, r)
        return r.astype(np.float32)
    total = np.where(present, stack, 0).sum(axis=0)
    if kind == "sum":
        return finite(total)
    r = finite(total / len(ops))
    r[count != len(ops)] = MISS
    return r


def smooth(a, c):
    a = a.astype(np.float64)
    present = a != MISS
    s = np.zeros_like(a)
    w = np.zeros_like(a)
    for l in range(-4, 5):
        for k in range(-4, 5):
            wt = np.exp((k * k + l * l) / c)
            shifted = np.zeros_like(a)
            ok = np.zeros_like(present)
            ys, ye = max(0, -l), min(NY, NY - l)
            xs, xe = max(0, -k), min(NX, NX - k)
            shifted[ys:ye, xs:xe] = a[ys + l : ye + l, xs + k : xe + k]
            ok[ys:ye, xs:xe] = present[ys + l : ye + l, xs + k : xe + k]
            s += np.where(ok, wt * shifted, 0)
            w += np.where(ok, wt, 0)
    with np.errstate(all="ignore"):
        r = finite(s / w)
    r[~present] = MISS
    return r


def cases(g):
    a, b, c, f, p, e, s, f3 = (g[k] for k in ("a", "b", "c", "f", "p", "e", "s", "f3"))
    with np.errstate(all="ignore"):
        p64, e64, s64, a64, b64 = (x.astype(np.float64) for x in (p, e, s, a, b))
        yield "copy a", masked(a, a)
        yield "add a b", masked(finite(a + b), a, b)
        yield "add a #5", masked(finite(a + np.float32(5)), a)
        yield "sub a b", masked(finite(a - b), a, b)
        yield "mul #2.5 b", masked(finite(np.float32(2.5) * b), b)
        yield "mul a b", masked(finite(a * b), a, b)
        yield "div a b", masked(finite(a / b), a, b)
        yield "max a b c", stats("max", [a, b, c])
        yield "min a b c", stats("min", [a, b, c])
        yield "max a #0", stats("max", [a, np.float32(0)])
        yield "sum a b c", stats("sum", [a, b, c])
        yield "avg a b c", stats("avg", [a, b, c])
        yield "interp a f c", masked(finite(a64 + f.astype(np.float64) * (c.astype(np.float64) - a64)), a, f, c)
        yield "sqrt p", masked(finite(np.sqrt(p64)), p)
        yield "exp e", masked(finite(np.exp(e64)), e)
        yield "log p", masked(finite(np.where(p64 > 0, np.log(p64), np.nan)), p)
        yield "log10 p", masked(finite(np.where(p64 > 0, np.log10(p64), np.nan)), p)
        yield "abs a", masked(np.abs(a), a)
        yield "sin a", masked(finite(np.sin(a64 * D2R)), a)
        yield "cos a", masked(finite(np.cos(a64 * D2R)), a)
        yield "tan a", masked(finite(np.tan(a64 * D2R)), a)
        yield "asin s", masked(finite(np.arcsin(s64) * R2D), s)
        yield "acos s", masked(finite(np.arccos(s64) * R2D), s)
        yield "atan a", masked(finite(np.arctan(a64) * R2D), a)
        yield "atan2 a b", masked(finite(np.arctan2(a64, b64) * R2D), a, b)
        yield "mod a b", masked(finite(np.fmod(a64, b64)), a, b)
        yield "pow p f3", masked(finite(np.power(p64, f3.astype(np.float64))), p, f3)
        yield "smooth c #-4", smooth(c, -4.0)
        yield "smooth a #-9999", smooth(a, -9999.0)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(20240115)
    g = inputs(rng)
    write_grids(os.path.join(out, "inputs.grd"), list(g.items()))
    write_grids(os.path.join(out, "expected.grd"), list(cases(g)))


if __name__ == "__main__":
    main()
