import os
import signal
import threading
import unittest
from concurrent.futures import ThreadPoolExecutor

import vorn
from support import data

# Fits of a second or so each, automatic count and background.
PARALLEL_FITS = [("salt.csv", dict(beta=60)), ("quartz-1gy.csv", dict(beta=60)),
                 ("mgo.csv", dict(beta=60)), ("lbo.csv", dict(beta=60, max_peaks=3))]


def long_fit_settings():
    """A fit of minutes: every kinetics tried on every peak of an automatic count."""
    return vorn.read_curve(data("mgo.csv")), dict(beta=60, kinetics="auto")


class FitsOnThreads(unittest.TestCase):
    def test_threads_fit_at_once_and_alike(self):
        curves = [vorn.read_curve(data(name)) for name, _ in PARALLEL_FITS]
        alone = [vorn.fit(c, **s).to_dict() for c, (_, s) in zip(curves, PARALLEL_FITS)]
        # Each fit's stop callable waits until every fit has called its own: it can pass only
        # when all the fits run at once, which they cannot unless each lets go of the GIL.
        meeting = threading.Barrier(len(curves), timeout=120)

        def fit(curve, settings):
            caller = threading.get_ident()
            asked = []

            def stop():
                asked.append(threading.get_ident())
                if len(asked) == 1:
                    meeting.wait()
                return False

            result = vorn.fit(curve, stop=stop, **settings)
            self.assertEqual(set(asked), {caller})
            return result.to_dict()

        with ThreadPoolExecutor(max_workers=len(curves)) as pool:
            together = list(pool.map(fit, curves, [s for _, s in PARALLEL_FITS]))
        self.assertEqual(together, alone)


class Stop(unittest.TestCase):
    def test_stop_callable_ends_the_fit(self):
        curve, settings = long_fit_settings()
        asked = []

        def stop():
            asked.append(True)
            return len(asked) == 3

        with self.assertRaises(vorn.Cancelled):
            vorn.fit(curve, stop=stop, **settings)
        self.assertEqual(len(asked), 3)

    def test_stop_callable_that_raises(self):
        curve, settings = long_fit_settings()

        def stop():
            raise ZeroDivisionError("stop")

        with self.assertRaises(ZeroDivisionError):
            vorn.fit(curve, stop=stop, **settings)

    def test_keyboard_interrupt(self):
        curve, settings = long_fit_settings()
        interrupt = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
        interrupt.start()
        self.addCleanup(interrupt.cancel)
        with self.assertRaises(KeyboardInterrupt):
            vorn.fit(curve, **settings)
        # The module goes on fitting after an interrupted fit.
        quick = dict(beta=60, peaks=2)
        self.assertEqual(vorn.fit(curve, **quick).to_dict(), vorn.fit(curve, **quick).to_dict())

    def test_series_stopped_on_all_its_threads(self):
        curve, settings = long_fit_settings()
        with self.assertRaises(vorn.Cancelled):
            vorn.fit_series([curve] * 4, stop=lambda: True, **settings)


if __name__ == "__main__":
    unittest.main()
