"""examples/dask_batch.py on a LocalCluster of worker processes against vorn-cli fit's batch.

A few hundred small glow curves of one first-order peak each, with Poisson noise, are written as a
folder of CSV files and as an array file; the example fits them on three worker processes, and its
table must be the one vorn-cli fit --format csv writes for the folder: the same text for the
folder, the same numbers under the curves' places for the array.
"""

import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

from support import run_cli

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "dask_batch.py")
BOLTZMANN_EV = 8.617333262e-5
CURVES = 240
SETTINGS = ["--peaks", "1", "--beta", "60"]


def glow_curves(count, stream=27):
    """COUNT first-order peaks (E about 1 eV, s 1e12 /s) heated at 1 K/s, counted every 2 K."""
    rng = np.random.default_rng(stream)
    temperatures = np.arange(300.0, 460.0, 2.0)
    boltzmann = np.exp(-rng.uniform(0.95, 1.05, (count, 1)) / (BOLTZMANN_EV * temperatures))
    frequency = 1e12
    integral = np.cumsum(boltzmann, axis=1) * 2.0
    photons = rng.uniform(2e4, 2e5, (count, 1))
    light = photons * frequency * boltzmann * np.exp(-frequency * integral) * 2.0
    return temperatures, rng.poisson(light).astype(float)


def run_example(source, output):
    run = subprocess.run([sys.executable, EXAMPLE, source, "--workers", "3", "-o", output,
                          *SETTINGS], stdin=subprocess.DEVNULL, capture_output=True, check=False)
    if run.returncode != 0:
        raise AssertionError(f"dask_batch.py {source}: {run.stderr.decode()}")
    with open(output, encoding="utf-8", newline="") as table:
        return table.read()


class DaskBatch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.work.name, "curves")
        os.mkdir(cls.folder)
        temperatures, values = glow_curves(CURVES)
        for i, row in enumerate(values):
            np.savetxt(os.path.join(cls.folder, f"curve-{i:04d}.csv"),
                       np.column_stack([temperatures, row]), delimiter=",", fmt="%.17g")
        # A file that is no curve, which neither the command line nor the example reads.
        with open(os.path.join(cls.folder, "notes.md"), "w", encoding="utf-8") as notes:
            notes.write("not a curve\n")
        cls.array = os.path.join(cls.work.name, "curves.npz")
        # As an image's curves: 12 rows of 20 pixels.
        np.savez(cls.array, temperatures=temperatures,
                 values=values.reshape(12, CURVES // 12, -1))
        cli = run_cli("fit", cls.folder, *SETTINGS, "--format", "csv")
        if cli.returncode != 0:
            raise AssertionError(cli.stderr.decode())
        cls.cli_table = cli.stdout.decode()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_folder_gives_the_command_lines_table(self):
        table = run_example(self.folder, os.path.join(self.work.name, "folder.csv"))
        self.assertEqual(len(table.splitlines()), CURVES + 1)
        self.assertEqual(table, self.cli_table)

    def test_array_gives_the_same_numbers_under_the_curves_places(self):
        table = run_example(self.array, os.path.join(self.work.name, "array.csv"))
        ours = list(csv.reader(io.StringIO(table)))
        theirs = list(csv.reader(io.StringIO(self.cli_table)))
        self.assertEqual(ours[0], theirs[0])
        self.assertEqual(len(ours), len(theirs))
        for i, (row, expected) in enumerate(zip(ours[1:], theirs[1:]), start=1):
            self.assertEqual(row[0], f"#{i}")
            self.assertEqual(row[1:], expected[1:], row[0])


if __name__ == "__main__":
    unittest.main()
