import gc
import os
import tempfile
import unittest

import numpy as np

import vorn
from support import cli_error, cli_json, data, run_cli


class TemporaryFolder(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        return path


class ReadTextFile(TemporaryFolder):
    def test_reading_options(self):
        cases = [
            ("T,I\n300,1\n301,2\n302,4\n", {}, [300, 301, 302], [1, 2, 4]),
            # A value in a third column; the columns as a tuple or as the option's text.
            ("a;b;c\n300;9;1,5\n301;9;2,5\n302;9;3\n", {"columns": (1, 3)}, [300, 301, 302],
             [1.5, 2.5, 3]),
            ("a b c\n300 9 1\n301 9 2\n302 9 3\n", {"columns": "3,1"}, [1, 2, 3],
             [300, 301, 302]),
            ("27 1\n28 2\n29 3\n", {"celsius": True}, [27 + 273.15, 28 + 273.15, 29 + 273.15],
             [1, 2, 3]),
            ("300 1,5\n301 2,5\n302 3\n", {"decimal_separator": ","}, [300, 301, 302],
             [1.5, 2.5, 3]),
        ]
        for text, options, temperatures, values in cases:
            with self.subTest(options=options):
                curve = vorn.read_curve(self.write("c.txt", text), **options)
                self.assertIsInstance(curve, vorn.Curve)
                self.assertEqual(curve.temperatures.tolist(), temperatures)
                self.assertEqual(curve.values.tolist(), values)
                self.assertEqual(len(curve), len(temperatures))

    def test_what_reading_did(self):
        falling = vorn.read_curve(self.write("falling.txt", "302 3\n301 2\n300 1\n"))
        self.assertTrue(falling.reversed)
        self.assertEqual(falling.temperatures.tolist(), [300, 301, 302])
        self.assertEqual(falling.warnings, [])
        # Two lines of a measured curve swapped: both points put back into their places, which the fit
        # of the command line reports with the same warning.
        with open(data("salt.csv"), encoding="utf-8") as file:
            lines = file.read().splitlines()
        lines[100], lines[101] = lines[101], lines[100]
        path = self.write("swapped.csv", "\n".join(lines) + "\n")
        curve = vorn.read_curve(path)
        self.assertFalse(curve.reversed)
        self.assertEqual(curve.reordered_points, 2)
        fitted = cli_json(path, "--peaks", "2", "--beta", "60")
        reordered = [w for w in fitted["warnings"] if w["code"] == "points_reordered"]
        self.assertEqual([w.to_dict() for w in curve.warnings], reordered)
        self.assertEqual(curve.warnings[0].code, "points_reordered")

    def test_saved_calculation_gives_its_header(self):
        path = os.path.join(self.folder, "saved.txt")
        run = run_cli("--beta", "5", "--area", "2.5", "-o", path)
        self.assertEqual(run.returncode, 0, run.stderr)
        curve = vorn.read_curve(path)
        self.assertEqual((curve.beta, curve.area, curve.unit), (5, 2.5, "nA"))
        self.assertEqual(curve.name, path)

    def test_points_outlive_the_curve(self):
        temperatures = vorn.read_curve(data("salt.csv")).temperatures
        gc.collect()
        self.assertEqual(temperatures[0], 273)
        with self.assertRaises(ValueError):
            temperatures[0] = 1

    def test_refusals_are_the_command_lines(self):
        empty = self.write("empty.csv", "")
        cases = [
            ((os.path.join(self.folder, "missing.csv"),), {}, vorn.Error),
            ((empty,), {}, vorn.Error),
            ((empty,), {"columns": "2,2"}, vorn.SettingsError),
            ((empty,), {"columns": (0, 1)}, vorn.SettingsError),
        ]
        for arguments, options, error in cases:
            with self.subTest(arguments=arguments, options=options):
                command_line = list(arguments)
                if "columns" in options:
                    columns = options["columns"]
                    command_line += ["--columns", columns if isinstance(columns, str)
                                     else ",".join(map(str, columns))]
                message, _ = cli_error(*command_line)
                with self.assertRaises(error) as raised:
                    vorn.read_curve(*arguments, **options)
                self.assertEqual(str(raised.exception), message)

    def test_decimal_separator_is_a_point_or_a_comma(self):
        with self.assertRaises(ValueError):
            vorn.read_curve(data("salt.csv"), decimal_separator=";")


class ReadSequenceFile(unittest.TestCase):
    def test_each_tl_record_a_curve(self):
        path = data("instrument/BINfile_V8.binx")
        curves = vorn.read_curve(path)
        self.assertIsInstance(curves, list)
        self.assertEqual([c.name for c in curves], [path + "#1", path + "#2"])
        self.assertEqual([c.record for c in curves], ["#1", "#2"])
        for curve in curves:
            self.assertEqual(curve.unit, "counts")
            self.assertEqual(curve.beta, 300)  # 5 K/s
            self.assertEqual(len(curve), 250)
            self.assertIn("BT 607", curve.description)

    def test_counts_after_the_heating_left_out(self):
        curves = vorn.read_curve(data("instrument/XSYG_file.xsyg"))
        self.assertEqual([len(c) for c in curves], [470, 270])
        self.assertEqual([c.points_after_heating for c in curves], [99, 99])


class ArrayCurve(unittest.TestCase):
    def test_arrays_and_what_they_stand_for(self):
        curve = vorn.Curve([300, 301, 302], np.array([1, 2, 3], dtype=np.int32), unit="counts",
                           beta=5, area=2, name="run")
        self.assertEqual(curve.temperatures.dtype, np.float64)
        self.assertEqual(curve.values.tolist(), [1, 2, 3])
        self.assertEqual((curve.unit, curve.beta, curve.area, curve.name), ("counts", 5, 2, "run"))
        curve.beta = None
        self.assertIsNone(curve.beta)
        self.assertIsNone(vorn.Curve([1, 2], [3, 4]).unit)

    def test_refusals(self):
        cases = [
            (([1, 2, 3], [1, 2]), {}, ValueError),
            (([[1, 2], [3, 4]], [1, 2]), {}, ValueError),
            ((["a", "b"], [1, 2]), {}, TypeError),
            (([1, 2], [1, 2]), {"unit": "mA"}, vorn.SettingsError),
        ]
        for arguments, options, error in cases:
            with self.subTest(arguments=arguments, options=options):
                with self.assertRaises(error):
                    vorn.Curve(*arguments, **options)
        with self.assertRaises(vorn.SettingsError) as raised:
            vorn.Curve([1, 2], [1, 2], unit="mA")
        self.assertEqual(str(raised.exception), cli_error("-", "--unit", "mA")[0])


if __name__ == "__main__":
    unittest.main()
