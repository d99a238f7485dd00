import os
import tempfile
import unittest

import vorn
from support import cli_error, data

SALT = data("salt.csv")

# Values a setting does not take: the keyword arguments and the same on the command line.
REFUSED_VALUES = [
    (dict(peaks=0), ["--peaks", "0"]),
    (dict(peaks="14"), ["--peaks", "14"]),
    (dict(peaks=2.5), ["--peaks", "2.5"]),
    (dict(max_peaks=0), ["--max-peaks", "0"]),
    (dict(beta=-2), ["--beta", "-2"]),
    (dict(beta="1x"), ["--beta", "1x"]),
    (dict(beta=float("inf")), ["--beta", "inf"]),
    (dict(area=0.0), ["--area", "0.0"]),
    (dict(unit="mA"), ["--unit", "mA"]),
    (dict(kinetics="third"), ["--kinetics", "third"]),
    (dict(kinetics=["first", "", "otor"]), ["--kinetics", "first,,otor"]),
    (dict(order="third"), ["--order", "third"]),
    (dict(background="cubic"), ["--background", "cubic"]),
    (dict(weights="1/y"), ["--weights", "1/y"]),
    (dict(sign="negative"), ["--sign", "negative"]),
    (dict(range=(320,)), ["--range", "320"]),
    (dict(range=(None, None)), ["--range", ","]),
    (dict(range=(320, 400, 480)), ["--range", "320,400,480"]),
    (dict(start=[420, None, 460]), ["--start", "420,,460"]),
    (dict(start=[-5]), ["--start", "-5"]),
    (dict(fix={(0, "E"): 1}), ["--fix", "0:E=1"]),
    (dict(fix={(1, "Q"): 1}), ["--fix", "1:Q=1"]),
    (dict(fix="1:E=1,1:E=2"), ["--fix", "1:E=1,1:E=2"]),
]

# Settings the curve cannot be fitted with, which the library refuses.
REFUSED_SETTINGS = [
    (dict(beta=60, start=[100]), ["--beta", "60", "--start", "100"]),
    (dict(beta=60, peaks=2, start=[300, 350, 400]),
     ["--beta", "60", "--peaks", "2", "--start", "300,350,400"]),
    (dict(beta=60, peaks=2, fix={(3, "E"): 1.0}), ["--beta", "60", "--peaks", "2", "--fix", "3:E=1.0"]),
    (dict(beta=60, peaks=1, fix={(1, "b"): 1.5}), ["--beta", "60", "--peaks", "1", "--fix", "1:b=1.5"]),
    (dict(beta=60, range=(900, None)), ["--beta", "60", "--range", "900,"]),
]


class ErrorsOfTheCommandLine(unittest.TestCase):
    def assert_refused(self, error, message, call, *arguments, **settings):
        with self.assertRaises(error) as raised:
            call(*arguments, **settings)
        self.assertEqual(str(raised.exception), message)

    def test_values_a_setting_does_not_take(self):
        curve = vorn.read_curve(SALT)
        for settings, options in REFUSED_VALUES + [(dict(method="both"), ["--method", "both"])]:
            with self.subTest(settings=settings):
                message, status = cli_error(SALT, *options)
                self.assertEqual(status, 2)
                self.assert_refused(vorn.SettingsError, message, vorn.fit_series, [curve], **settings)
                if "method" not in settings:
                    self.assert_refused(vorn.SettingsError, message, vorn.fit, curve, **settings)

    def test_settings_the_curve_does_not_allow(self):
        curve = vorn.read_curve(SALT)
        for settings, options in REFUSED_SETTINGS:
            with self.subTest(settings=settings):
                message, status = cli_error(SALT, *options)
                self.assertEqual(status, 2)
                self.assert_refused(vorn.SettingsError, message, vorn.fit, curve, **settings)

    def test_series_the_method_cannot_fit(self):
        records = data("instrument/BINfile_V8.binx")
        cases = [
            (vorn.read_curve(records), dict(method="heating-rate", peaks=1),
             [records, "--method", "heating-rate", "--peaks", "1"]),
            ([vorn.read_curve(SALT)], dict(method="global", peaks=1),
             [SALT, "--method", "global", "--peaks", "1"]),
            ([], dict(), None),
        ]
        for curves, settings, options in cases:
            with self.subTest(settings=settings, curves=len(curves)):
                with self.assertRaises(vorn.SettingsError) as raised:
                    vorn.fit_series(curves, **settings)
                if options:
                    self.assertEqual(str(raised.exception), cli_error(*options)[0])

    def test_fit_that_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            zeros = os.path.join(folder, "zeros.csv")
            with open(zeros, "w", encoding="utf-8") as file:
                file.write("".join(f"{300 + i},0\n" for i in range(50)))
            message, status = cli_error(zeros, "--peaks", "1")
            self.assertEqual(status, 1)
            with self.assertRaises(vorn.Error) as raised:
                vorn.fit(vorn.read_curve(zeros), peaks=1)
        self.assertNotIsInstance(raised.exception, vorn.SettingsError)
        self.assertEqual(str(raised.exception), message)

    def test_points_out_of_order_in_arrays(self):
        with self.assertRaises(vorn.Error) as raised:
            vorn.fit(vorn.Curve([300, 302, 301, 303], [1, 2, 3, 4], name="run"), peaks=1)
        self.assertIn("run", str(raised.exception))


class CallsTheFunctionsDoNotTake(unittest.TestCase):
    def test_type_and_value_errors(self):
        curve = vorn.read_curve(SALT)
        cases = [
            (lambda: vorn.fit(curve, peak=2), TypeError),
            (lambda: vorn.fit(curve, columns=(1, 2)), TypeError),
            (lambda: vorn.fit(curve, celsius=True), TypeError),
            (lambda: vorn.fit(curve, method="each"), TypeError),
            (lambda: vorn.fit(curve, **{"max-peaks": 3}), TypeError),
            (lambda: vorn.fit(curve, curve.values), TypeError),
            (lambda: vorn.fit(curve.temperatures), TypeError),
            (lambda: vorn.fit(curve.temperatures, curve.values[:-1]), ValueError),
            (lambda: vorn.fit(curve, robust="yes"), TypeError),
            (lambda: vorn.fit(curve, stop=5), TypeError),
            (lambda: vorn.fit_series([curve, 5]), TypeError),
            (lambda: vorn.fit(vorn.read_curve(data("instrument/BINfile_V8.binx"))), TypeError),
            (lambda: vorn.components(curve, curve.temperatures), TypeError),
            (lambda: vorn.batch_table([curve]), TypeError),
        ]
        for call, error in cases:
            with self.subTest(case=cases.index((call, error))):
                with self.assertRaises(error):
                    call()


if __name__ == "__main__":
    unittest.main()
