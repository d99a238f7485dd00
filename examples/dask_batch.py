#!/usr/bin/env python3
"""Fits a batch of glow curves on a Dask cluster and writes one table.

The batch is a folder of curve files (the files vorn-cli fit reads in a folder: text curves and
the TL records of readers' sequence files) or an array of curves in a NumPy .npz file, for
instance the glow curves of a TL image: 'values' of shape (curves, points) or (rows, columns,
points), 'temperatures' in K of shape (points,) shared by every curve or one row per curve.
Each task fits a piece of the batch with vorn.fit, one curve after another, and returns its
rows; the table is vorn-cli fit --format csv's over the same curves (file, beta_K_min, then each
peak's columns), the pieces in the batch's order. A curve of an array is named by its place,
"#1", "#2", ... (for an image, row-major).

    dask_batch.py FOLDER --peaks 1 --beta 60 -o table.csv            a LocalCluster, every core
    dask_batch.py image.npz --workers 8 --peaks 2 --beta 120
    dask_batch.py FOLDER --scheduler tcp://host:8786 --peaks auto    a running cluster

The fit's settings are vorn-cli fit's options (--peaks, --beta, --kinetics, --range, ...), passed
to vorn.fit as they are written. On a cluster of several machines every worker needs the module
vorn and, for a folder, the folder at the same path.
"""

import argparse
import os
import sys
import time

import numpy as np

# The extensions of the files vorn-cli fit reads in a folder, compared without case.
CURVE_EXTENSIONS = (".csv", ".txt", ".dat", ".tsv", ".bin", ".binx", ".xsyg", ".xlum")


def curve_files(folder):
    """The files of FOLDER that vorn-cli fit reads, in the order of their names."""
    names = sorted(name for name in os.listdir(folder)
                   if not name.startswith(".") and name.lower().endswith(CURVE_EXTENSIONS))
    paths = [os.path.join(folder, name) for name in names]
    return [path for path in paths if os.path.isfile(path)]


def fit_files(paths, settings):
    """The table rows of the curves in PATHS (a sequence file's TL records each a curve)."""
    import vorn

    results = []
    for path in paths:
        read = vorn.read_curve(path)
        for curve in read if isinstance(read, list) else [read]:
            results.append(vorn.fit(curve, **settings))
    return vorn.batch_table(results)


def fit_arrays(temperatures, values, first, settings):
    """The table rows of the curves VALUES[i] (named #FIRST+i) at TEMPERATURES (one row, or one
    per curve)."""
    import vorn

    results = []
    for i, row in enumerate(values):
        t = temperatures if temperatures.ndim == 1 else temperatures[i]
        results.append(vorn.fit(vorn.Curve(t, row, name=f"#{first + i}"), **settings))
    return vorn.batch_table(results)


def pieces(count, size):
    return [(start, min(start + size, count)) for start in range(0, count, size)]


def join_tables(tables):
    """One table from the pieces' tables, each with the same header."""
    lines = []
    for table in tables:
        rows = table.splitlines(keepends=True)
        lines.extend(rows if not lines else rows[1:])
    return "".join(lines)


def submit_folder(client, folder, piece_size, settings):
    paths = curve_files(folder)
    if not paths:
        raise SystemExit(f"{folder}: no curve files")
    return [client.submit(fit_files, paths[a:b], settings, pure=False)
            for a, b in pieces(len(paths), piece_size)]


def submit_arrays(client, file, piece_size, settings):
    with np.load(file) as data:
        values = np.asarray(data["values"], dtype=float)
        temperatures = np.asarray(data["temperatures"], dtype=float)
    values = values.reshape(-1, values.shape[-1])
    if temperatures.ndim > 1:
        temperatures = temperatures.reshape(-1, temperatures.shape[-1])
    # The shared temperatures go to each worker once, not with every piece.
    shared = client.scatter(temperatures, broadcast=True) if temperatures.ndim == 1 else None
    futures = []
    for a, b in pieces(len(values), piece_size):
        t = shared if shared is not None else temperatures[a:b]
        futures.append(client.submit(fit_arrays, t, values[a:b], a + 1, settings, pure=False))
    return futures


def fit_settings(words):
    """vorn-cli fit's options ['--peaks', '1', ...] as vorn.fit's settings {'peaks': '1'}."""
    settings = {}
    i = 0
    while i < len(words):
        word = words[i]
        if not word.startswith("--"):
            raise SystemExit(f"not an option of the fit: {word}")
        name, given, value = word[2:].partition("=")
        if not given:
            if i + 1 >= len(words):
                raise SystemExit(f"{word} takes a value")
            i += 1
            value = words[i]
        settings[name.replace("-", "_")] = value
        i += 1
    return settings


def main(argv):
    parser = argparse.ArgumentParser(
        description="Fit a folder or an array of glow curves on a Dask cluster.",
        epilog="Other options are vorn-cli fit's settings, e.g. --peaks 1 --beta 60.")
    parser.add_argument("source", help="a folder of curves or an .npz file of arrays")
    parser.add_argument("-o", "--output", help="the table's file (default: standard output)")
    parser.add_argument("--scheduler", help="the address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of a LocalCluster (default: every core)")
    parser.add_argument("--piece", type=int, default=0,
                        help="curves per task (default: about 4 tasks per worker)")
    options, rest = parser.parse_known_args(argv)
    settings = fit_settings(rest)

    from dask.distributed import Client, LocalCluster

    if options.scheduler:
        client = Client(options.scheduler)
        cluster = None
    else:
        # One thread per process: a fit keeps its core busy, and processes share no GIL.
        cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        workers = max(1, len(client.scheduler_info()["workers"]))
        started = time.perf_counter()
        if os.path.isdir(options.source):
            count = len(curve_files(options.source))
            submit = submit_folder
        else:
            with np.load(options.source) as data:
                count = int(np.prod(data["values"].shape[:-1]))
            submit = submit_arrays
        piece_size = options.piece or max(1, -(-count // (4 * workers)))
        futures = submit(client, options.source, piece_size, settings)
        table = join_tables(client.gather(futures))
        elapsed = time.perf_counter() - started
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    if options.output:
        with open(options.output, "w", encoding="utf-8", newline="") as out:
            out.write(table)
    else:
        sys.stdout.write(table)
    print(f"{count} items on {workers} workers in {elapsed:.2f} s", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
