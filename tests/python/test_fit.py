import os
import tempfile
import unittest

import numpy as np

import vorn
from support import cli_components, cli_json, data, run_cli

# A curve, the options of vorn-cli fit and the same settings as keyword arguments.
SINGLE_FITS = [
    ("salt.csv", ["--beta", "60"], dict(beta=60)),  # the count and the background automatic
    ("quartz-1gy.csv", ["--beta", "60", "--unit", "counts", "--kinetics", "general", "--peaks",
                        "2"], dict(beta=60, unit="counts", kinetics="general", peaks=2)),
    ("mgo.csv", ["--beta", "60", "--range", "350,600", "--background", "linear", "--peaks", "3",
                 "--fix", "1:E=1.2"],
     dict(beta=60.0, range=(350, 600), background="linear", peaks=3, fix={(1, "E"): 1.2})),
    ("lbo.csv", ["--beta", "60", "--weights", "poisson", "--start", "400,480", "--peaks", "2",
                 "--robust", "--area", "2.5", "--sign", "keep"],
     dict(beta=60, weights="poisson", start=np.array([400.0, 480.0]), peaks="2", robust=True,
          area=2.5, sign="keep")),
    ("beo.csv", ["--beta", "60", "--kinetics", "otor,first", "--max-peaks", "4"],
     dict(beta=60, kinetics=["otor", "first"], max_peaks=4)),
    ("mgo.csv", ["--beta", "60", "--range", ",600", "--peaks", "2", "--fix", "2:Tm=420"],
     dict(beta=60, range=(None, 600), peaks=2, fix="2:Tm=420")),
    ("beo.csv", ["--beta", "60", "--peaks", "2", "--lifetime-at", "293.15,323.15"],
     dict(beta=60, peaks=2, lifetime_at=[293.15, 323.15])),
]


class FitLikeTheCommandLine(unittest.TestCase):
    def test_report_is_the_command_lines(self):
        for name, options, settings in SINGLE_FITS:
            with self.subTest(curve=name, options=options):
                result = vorn.fit(vorn.read_curve(data(name)), **settings)
                self.assertEqual(result.to_dict(), cli_json(data(name), *options))

    def test_attributes_are_the_reports_keys(self):
        result = vorn.fit(vorn.read_curve(data("mgo.csv")), beta=60, peaks=3, background="linear")
        report = result.to_dict()
        self.assertTrue(set(report) <= set(dir(result)))
        for key, value in report.items():
            if not isinstance(value, (dict, list)):
                self.assertEqual(getattr(result, key), value, key)
        self.assertEqual(len(result.peaks), 3)
        for peak, reported in zip(result.peaks, report["peaks"]):
            self.assertEqual(peak.to_dict(), reported)
            for key, value in reported.items():
                self.assertEqual(getattr(peak, key), value, key)
                self.assertEqual(peak[key], value, key)
        self.assertEqual(result.background.kind, "linear")
        self.assertEqual([w.code for w in result.warnings], [w["code"] for w in report["warnings"]])
        with self.assertRaises(AttributeError):
            result.no_such_key
        # A copy each time: changing one changes nothing else.
        report["peaks"].clear()
        self.assertEqual(len(result.to_dict()["peaks"]), 3)

    def test_arrays_fit_as_their_curve(self):
        curve = vorn.read_curve(data("quartz-1gy.csv"))
        settings = dict(beta=60, unit="counts", peaks=2)
        expected = vorn.fit(curve, **settings).to_dict()
        self.assertEqual(vorn.fit(curve.temperatures, curve.values, **settings).to_dict(), expected)
        self.assertEqual(
            vorn.fit(curve.temperatures.tolist(), curve.values.tolist(), **settings).to_dict(),
            expected)
        # The curve's own heating rate and unit stand for those of a saved file's header; the
        # settings' come first.
        own = vorn.Curve(curve.temperatures, curve.values, unit="counts", beta=60)
        self.assertEqual(vorn.fit(own, peaks=2).to_dict(), expected)
        self.assertEqual(vorn.fit(own, peaks=2, beta=30).heating_rate_K_min, 30)

    def test_components_are_the_command_lines(self):
        curve = vorn.read_curve(data("mgo.csv"))
        options = ["--beta", "60", "--peaks", "2", "--background", "linear"]
        result = vorn.fit(curve, beta=60, peaks=2, background="linear")
        columns = cli_components(data("mgo.csv"), *options)
        components = vorn.components(result, curve.temperatures)
        self.assertEqual(components.total.tolist(), columns["fit"])
        self.assertEqual(components.peaks.shape, (2, len(curve)))
        for k, peak in enumerate(components.peaks):
            self.assertEqual(peak.tolist(), columns[f"peak{k + 1}"])
        self.assertEqual(components.background.tolist(), columns["background"])
        # At any temperatures: below the curve's first the peaks are not defined and are 0.
        fine = np.linspace(curve.temperatures[0] - 10, curve.temperatures[-1], 7)
        drawn = vorn.components(result, fine)
        self.assertEqual(drawn.peaks[:, 0].tolist(), [0, 0])
        self.assertIsNone(vorn.components(vorn.fit(curve, beta=60, peaks=1), fine).background)


class FitSeriesLikeTheCommandLine(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def saved_calculations(self, rates):
        """Curves the calculator saves at each heating rate: one trap level, E 0.9 eV."""
        paths = []
        for rate in rates:
            path = os.path.join(self.folder, f"beta{rate}.txt")
            run = run_cli("--et", "0.9", "--nu", "1e9", "--t0", "250", "--tend", "450", "--beta",
                          str(rate), "-o", path)
            self.assertEqual(run.returncode, 0, run.stderr)
            paths.append(path)
        return paths

    def test_each_curve_on_its_own(self):
        path = data("instrument/BINfile_V8.binx")
        curves = vorn.read_curve(path)
        series = vorn.fit_series(curves, peaks=1)
        self.assertEqual(series.to_dict(), cli_json(path, "--peaks", "1"))
        self.assertEqual([c.name for c in series.curves], [c.name for c in curves])
        for curve, fitted in zip(curves, series.curves):
            self.assertEqual(fitted.to_dict(), vorn.fit(curve, peaks=1).to_dict())
        # A script that changes the list it was given does not change the series.
        series.curves.clear()
        self.assertEqual(len(series.curves), len(curves))

    def test_batch_table_is_the_command_lines(self):
        # Fits made one by one, the table of pieces joined, are the series' table.
        paths = [data("instrument/BINfile_V8.binx"), data("beo.csv")]
        curves = vorn.read_curve(paths[0]) + [vorn.read_curve(paths[1])]
        results = [vorn.fit(curve, peaks=1) for curve in curves]
        run = run_cli("fit", *paths, "--peaks", "1", "--format", "csv")
        self.assertEqual(run.returncode, 0, run.stderr)
        table = vorn.batch_table(results)
        self.assertEqual(table, run.stdout.decode())
        first, second = vorn.batch_table(results[:1]), vorn.batch_table(results[1:])
        self.assertEqual(first + "".join(second.splitlines(keepends=True)[1:]), table)
        self.assertEqual(vorn.batch_table([]), "")

    def test_heating_rate_method(self):
        paths = self.saved_calculations([2, 5, 10])
        series = vorn.fit_series([vorn.read_curve(p) for p in paths], method="heating-rate",
                                 peaks=1)
        expected = cli_json(*paths, "--method", "heating-rate", "--peaks", "1")
        self.assertEqual(series.to_dict(), expected)
        self.assertEqual(series.method, "heating_rate")
        self.assertEqual(series.peaks[0].e_eV, expected["peaks"][0]["e_eV"])
        self.assertEqual(len(series.peaks[0].points), 3)

    def test_heating_rates_set_on_the_curves(self):
        # The heating rates of a list file, given to the curves instead.
        paths = self.saved_calculations([2, 5, 10])
        listed = os.path.join(self.folder, "list.csv")
        with open(listed, "w", encoding="utf-8") as file:
            file.write("".join(f"{p},{rate}\n" for p, rate in zip(paths, [3, 6, 12])))
        curves = [vorn.read_curve(p) for p in paths]
        for curve, rate in zip(curves, [3, 6, 12]):
            curve.beta = rate
        series = vorn.fit_series(curves, method="heating-rate", peaks=1)
        self.assertEqual(series.to_dict(),
                         cli_json("--series", listed, "--method", "heating-rate", "--peaks", "1"))

    def test_global_fit(self):
        path = data("instrument/XSYG_file.xsyg")
        series = vorn.fit_series(vorn.read_curve(path), method="global", peaks=1)
        self.assertEqual(series.to_dict(), cli_json(path, "--method", "global", "--peaks", "1"))

    def test_curves_of_arrays_named_by_their_place(self):
        curve = vorn.read_curve(data("salt.csv"))
        arrays = vorn.Curve(curve.temperatures, curve.values, beta=60)
        series = vorn.fit_series([arrays, arrays], peaks=1)
        self.assertEqual([c.name for c in series.curves], ["#1", "#2"])
        self.assertEqual([c["file"] for c in series.to_dict()["curves"]], ["#1", "#2"])


if __name__ == "__main__":
    unittest.main()
