#!/usr/bin/python3
"""Reads netCDF grid files with netCDF4 (and xarray) for the grid tests.

  cdf_check.py own FILE
      Opens FILE with xarray, then prints one line per record of the own
      layout: "k|datim|info|units|description|source version model type
      ltype level time var nx ny|v v v ..." with the values as the bits of
      their float32 (eight hex digits), row 0 first, taken as
      values[k].ravel()[:nx*ny] in row-major order; units and description
      "-" where the file has no such variable.

  cdf_check.py grid FILE VAR INDEX FLIP WRAP
      Prints the 2-D slab VAR[INDEX] (INDEX: comma-separated leading
      indices, "-" for none) as one line of "%.9g" values, first row first:
      turned upside down when FLIP is 1, values above 1e30 and values that
      are no finite number (NaN, infinities) as -9999, and
      with the first column repeated at the end of each row when WRAP is 1.
"""
import sys

import netCDF4
import numpy as np


def text(chars):
    return b''.join(chars.tobytes().split(b'\0')[:1]).decode('latin-1')


def own(path):
    import xarray
    xarray.open_dataset(path).close()
    print('xarray ok')
    with netCDF4.Dataset(path) as ds:
        ds.set_auto_mask(False)
        ids = ['source', 'version', 'model', 'type', 'ltype', 'level', 'time', 'var', 'nx', 'ny']
        for k in range(len(ds.dimensions['grid'])):
            nums = [int(ds.variables[n][k]) for n in ids]
            nx, ny = nums[8], nums[9]
            vals = np.asarray(ds.variables['values'][k], dtype=np.float32).ravel()[:nx * ny].reshape(ny, nx)
            bits = ' '.join('%08x' % b for b in vals.ravel().view(np.uint32))
            texts = [text(ds.variables[n][k]) if n in ds.variables else '-'
                     for n in ('datim', 'info', 'units', 'description')]
            print('%d|%s|%s|%s' % (k, '|'.join(texts), ' '.join(str(n) for n in nums), bits))


def grid(path, name, index, flip, wrap):
    with netCDF4.Dataset(path) as ds:
        ds.set_auto_mask(False)
        var = ds.variables[name]
        idx = () if index == '-' else tuple(int(i) for i in index.split(','))
        a = np.asarray(var[idx], dtype=np.float64)
        if flip == '1':
            a = np.flipud(a)
        a = np.where(~np.isfinite(a) | (a > 1e30), -9999.0, a)
        if wrap == '1':
            a = np.concatenate([a, a[:, :1]], axis=1)
        print(' '.join('%.9g' % np.float32(v) for v in a.ravel()))


if __name__ == '__main__':
    if sys.argv[1] == 'own':
        own(sys.argv[2])
    else:
        grid(*sys.argv[2:7])
