#!/usr/bin/env python3
"""Curves per second of a batch, on 1 to every core of this machine: fits by vorn.fit on the
threads of a pool (one process; each fit lets go of the GIL) and on the worker processes of a
Dask LocalCluster (examples/dask_batch.py's way). The curves are glow curves of one first-order
peak with Poisson noise, 80 points each, fitted with one peak, as tests/python/test_dask.py makes
them. Quote medians of several runs on a quiet machine.

    PYTHONPATH=build/python /usr/bin/python3 bench/batch_scaling.py [CURVES] [CORES,...]
"""

import os
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
os.environ.setdefault("VORN_CLI", "")
os.environ.setdefault("VORN_TEST_DATA", "")
from test_dask import glow_curves  # noqa: E402

import vorn  # noqa: E402

SETTINGS = dict(peaks=1, beta=60)
REPEATS = 3


def fit_rows(temperatures, values, settings):
    import vorn

    return len([vorn.fit(temperatures, row, **settings) for row in values])


def thread_pool(temperatures, values, cores):
    with ThreadPoolExecutor(max_workers=cores) as pool:
        started = time.perf_counter()
        list(pool.map(lambda row: vorn.fit(temperatures, row, **SETTINGS), values))
        return time.perf_counter() - started


def dask_cluster(temperatures, values, cores):
    from dask.distributed import Client, LocalCluster

    with LocalCluster(n_workers=cores, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        shared = client.scatter(temperatures, broadcast=True)
        client.submit(fit_rows, shared, values[:cores], SETTINGS).result()  # workers warm
        size = max(1, len(values) // (4 * cores))
        started = time.perf_counter()
        futures = [client.submit(fit_rows, shared, values[a:a + size], SETTINGS, pure=False)
                   for a in range(0, len(values), size)]
        client.gather(futures)
        return time.perf_counter() - started


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    every = os.cpu_count()
    cores = ([int(c) for c in sys.argv[2].split(",")] if len(sys.argv) > 2
             else sorted({1, 2, 4, 8, every} & set(range(1, every + 1))))
    temperatures, values = glow_curves(count)
    print(f"{count} curves of {len(temperatures)} points, {SETTINGS}; medians of {REPEATS}")
    print("engine      cores  curves/s  curves/s/core  speed-up")
    for name, run in (("threads", thread_pool), ("dask", dask_cluster)):
        one = None
        for n in cores:
            seconds = statistics.median(run(temperatures, values, n) for _ in range(REPEATS))
            rate = count / seconds
            one = one or rate
            print(f"{name:10s}  {n:5d}  {rate:8.1f}  {rate / n:13.1f}  {rate / one:8.2f}")


if __name__ == "__main__":
    main()
