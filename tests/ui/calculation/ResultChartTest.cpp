/*
 * Checks the result chart from the inside out: first the free functions that choose ticks, write
 * axis labels and thin lines, fed from tables and random ranges, then a real ResultChart driven by
 * points and simulated mouse drags. The chart tests mostly run one course: show the chart at a
 * fixed size, add points, let the event loop flush and lay out, then compare the axis ranges,
 * ticks, labels and drawn series with what the points call for. Mouse tests turn fractions of the
 * plot area into viewport pixels and turn pixels back into axis values, so they depend on an area
 * taken after the last layout. The last test prints timings for a large run and checks just the
 * outcome.
 */
#include "ui/calculation/ResultChart.h"

#include "calc/DecimalSeparator.h"
#include "tests/ui/UiTestMain.h"
#include "ui/common/AxisLabels.h"
#include "ui/common/LineDecimation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Ticks = std::vector<double>;
// Test tables pass their cells through Qt's meta-type system, so a vector of ticks has to be
// declared to it before it can be a column.
Q_DECLARE_METATYPE(Ticks)

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A current peak like the one a run with the default parameters gives, in nA.
double PeakCurrent(double T) {
    // Highest at 300 with 12.5 and symmetric about it, so 200 and 400 share the lowest value,
    // about 1.9e-4. The tests take the expected current range from these two facts.
    return 12.5 * std::exp(-std::pow((T - 300) / 30, 2));
}

// Both ends are included: 200 to 400 adds 201 points, one for each kelvin.
void AddRun(ResultChart& chart, int firstT, int lastT) {
    for (int T = firstT; T <= lastT; ++T) {
        chart.AddChartPoint(T, PeakCurrent(T));
    }
}

// Lets the chart flush its points and lay itself out, both of which wait for the event loop.
void Settle(ResultChart& chart) {
    // Work done in one round can post more for the next, such as a layout after a flush, so a
    // single round might stop halfway.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    // Unlike update(), repaint() paints before it returns; the round after it takes up whatever
    // the painting posted.
    chart.viewport()->repaint();
    QCoreApplication::processEvents();
}

// Goes from chart coordinates through the scene to the viewport, where mouse events are given.
// mapFromScene rounds to whole pixels, so the corners are whole numbers. The result holds for one
// layout: labels of another width can resize the plot, so take it again after a zoom.
QRectF PlotAreaInViewport(ResultChart& chart) {
    const QRectF area = chart.chart()->mapRectToScene(chart.chart()->plotArea());
    return QRectF(chart.mapFromScene(area.topLeft()), chart.mapFromScene(area.bottomRight()));
}

// (0, 0) is the top left corner of the plot and (1, 1) the bottom right. Fractions above 1 give a
// point beyond the plot, which the clipping case of LeftDrag uses.
QPoint PointAt(const QRectF& area, QPointF fraction) {
    return QPoint(qRound(area.left() + fraction.x() * area.width()),
                  qRound(area.top() + fraction.y() * area.height()));
}

// The values under a viewport pixel for the ranges the axes showed when the area was taken.
double ValueAtX(ResultChart::AxisRange range, const QRectF& area, double x) {
    return range.min + (x - area.left()) / area.width() * (range.max - range.min);
}
// Pixels grow downwards and values upwards, so the distance is measured from the bottom. With a
// range of 0 to 10 and an area from 20 to 220, pixel 70 gives 150 / 200 * 10 = 7.5.
double ValueAtY(ResultChart::AxisRange range, const QRectF& area, double y) {
    return range.min + (area.bottom() - y) / area.height() * (range.max - range.min);
}

// A round step is 1, 2 or 5 times a power of ten: 0.05 has exponent -2 and mantissa 5. The step
// must be positive, since its logarithm is taken.
bool IsRoundStep(double step) {
    const double exponent = std::floor(std::log10(step));
    const double mantissa = step / std::pow(10.0, exponent);
    // 10 stands for a step just below a power of ten: 0.9999999999 gets exponent -1 and mantissa
    // 9.999999999, though it is 1 but for rounding.
    for (double round : {1.0, 2.0, 5.0, 10.0}) {
        if (std::abs(mantissa - round) < 1e-9 * round) {
            return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the slot it is named after, which then runs once for each row.
class ResultChartTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so a failure here is charged
    // to the case that has just run.
    void cleanup() { VERIFY_NO_STRAY_MODAL_WINDOWS(); }
    void NiceTicks_data();
    void NiceTicks();
    void NiceTicksAreRoundAndFit();
    void ScientificAxisLabel_data();
    void ScientificAxisLabel();
    void GroupedAxisLabel_data();
    void GroupedAxisLabel();
    void DecimateLine_data();
    void DecimateLine();
    void DecimationKeepsEachColumnsExtent();
    void PointsKeptOfALongLine();

    void EmptyChartShowsZeroAtMiddle();
    void SingleValueStandsOnceAtMiddle_data();
    void SingleValueStandsOnceAtMiddle();
    void DefaultRunSpans200To400();
    void EqualCurrentsGiveOneLeftLabel();
    void TicksWithEqualLabelsAllStay();
    void NonFinitePointsAreLeftOut_data();
    void NonFinitePointsAreLeftOut();
    void ClearAfterPointsShowsEmptyState();
    void SecondRunReplacesFirst();
    void PointsAreKeptInAscendingTemperature();
    void BottomLabelsUseProgramSeparator();

    void LeftDrag_data();
    void LeftDrag();
    void ZoomedLabelsFollowVisibleRange();
    void ClearEndsZoom();
    void RightDragPans_data();
    void RightDragPans();

    void LargeRunTiming();

private:
    // The locale and the size are fixed because the expected labels and tick counts depend on
    // them: the C locale gives labels such as \"1,000,000\", and the room in 481 by 297 pixels
    // limits the ticks. Points are added after this call, so they reach a chart already laid out.
    void ShowChart(ResultChart& chart) {
        chart.setLocale(QLocale::c());
        chart.resize(481, 297);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        Settle(chart);
    }
};

// The expected steps follow one rule: the range divided by maxTicks - 1, rounded up to the next
// round step, with ticks at the multiples of that step inside the range.
void ResultChartTest::NiceTicks_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<Ticks>("expected");

    QTest::newRow("default run, 5 ticks") << 200.0 << 400.0 << 5 << Ticks{200, 250, 300, 350, 400};
    QTest::newRow("default run, 11 ticks")
        << 200.0 << 400.0 << 11 << Ticks{200, 220, 240, 260, 280, 300, 320, 340, 360, 380, 400};
    // 12.5 / 7 is about 1.79, which rounds up to 2; a step of 1 would need 13 ticks.
    QTest::newRow("step rounds up to 2") << 0.0 << 12.5 << 8 << Ticks{0, 2, 4, 6, 8, 10, 12};
    QTest::newRow("across zero") << -3.7 << 4.2 << 5 << Ticks{-2, 0, 2, 4};
    QTest::newRow("decimal steps across zero")
        << -0.25 << 0.35 << 7 << Ticks{-0.2, -0.1, 0, 0.1, 0.2, 0.3};
    // The first multiple of 1 inside the range is ceil(-0.5), which in floating point is -0. This
    // row is what the sign check in NiceTicks needs.
    QTest::newRow("first tick at zero from just below it")
        << -0.5 << 9.5 << 11 << Ticks{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 0.0031 / 3 is a little over 0.001, so the step goes up to 0.002, although three ticks 0.001
    // apart would have kept to the limit of 4.
    QTest::newRow("all negative") << -0.0042 << -0.0011 << 4 << Ticks{-0.004, -0.002};
    QTest::newRow("tiny") << 1e-12 << 5e-12 << 5 << Ticks{1e-12, 2e-12, 3e-12, 4e-12, 5e-12};
    QTest::newRow("huge") << 1e300 << 5e300 << 5 << Ticks{1e300, 2e300, 3e300, 4e300, 5e300};
    // The difference of these bounds overflows to infinity, so a step computed from max - min
    // directly would be lost. The true quotient is about 4.5e307, which rounds up to 5e307.
    QTest::newRow("near the largest double")
        << -DBL_MAX << DBL_MAX << 9 << Ticks{-1.5e308, -1e308, -5e307, 0, 5e307, 1e308, 1.5e308};
    // A range of no width has one tick, at the value itself, which need not be round.
    QTest::newRow("zero range") << 7.0 << 7.0 << 5 << Ticks{7};
    QTest::newRow("zero range at zero") << 0.0 << 0.0 << 5 << Ticks{0};
    QTest::newRow("reversed bounds") << 5.0 << 1.0 << 5 << Ticks{1, 2, 3, 4, 5};
    // A limit of 1 is taken as 2, so that the step is 10 / 1 and both ends get a tick.
    QTest::newRow("fewer than two ticks asked") << 0.0 << 10.0 << 1 << Ticks{0, 10};
    // 3 / 1 rounds up to 5, but no multiple of 5 lies between 1.1 and 4.1. The next smaller step,
    // 2, then gives 2 and 4.
    QTest::newRow("step longer than the range") << 1.1 << 4.1 << 2 << Ticks{2, 4};
    // A bound that is not finite gives no ticks at all.
    QTest::newRow("infinite bound") << 0.0 << Inf << 5 << Ticks{};
    QTest::newRow("NaN bound") << NaN << 1.0 << 5 << Ticks{};
}

void ResultChartTest::NiceTicks() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, maxTicks);
    QFETCH(Ticks, expected);

    const Ticks ticks = vorn::NiceTicks(min, max, maxTicks);
    // QCOMPARE leaves the test on failure, so the loop below can index both lists by the same i.
    QCOMPARE(ticks.size(), expected.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // QCOMPARE compares doubles relative to their size, which suits 1e-12 as well as 1e300. It
        // also means that a tick expected at 0 must be exactly 0, not a tiny remainder of
        // rounding.
        QCOMPARE(ticks[i], expected[i]);
        QVERIFY2(!std::signbit(ticks[i]) || ticks[i] != 0, "a tick at -0 would be labelled -0");
    }
}

// Many ranges of every size and position: the ticks must be evenly spaced by a round step, lie in
// the range, fit the limit and never be missing.
void ResultChartTest::NiceTicksAreRoundAndFit() {
    // The seed is fixed, so each run on the same library tries the same ranges and a failure can
    // be repeated.
    std::mt19937_64 generator(20240611);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<double> width(1e-3, 10);
    std::uniform_int_distribution<int> limit(2, 15);
    for (int i = 0; i < 20000; ++i) {
        // One power of ten scales both the lower bound and the width. The width is thus at least
        // about a ten-thousandth of the bound's size, and rounding stays far below the tolerances
        // used here.
        const int e = exponent(generator);
        const double min = mantissa(generator) * std::pow(10.0, e);
        const double max = min + width(generator) * std::pow(10.0, e);
        const int maxTicks = limit(generator);
        const Ticks ticks = vorn::NiceTicks(min, max, maxTicks);
        // 17 significant digits are enough to give back exactly the same double, so a failing
        // range can be copied from the message.
        const QByteArray where = QByteArray::number(min, 'g', 17) + " .. " +
                                 QByteArray::number(max, 'g', 17) + " / " +
                                 QByteArray::number(maxTicks);

        QVERIFY2(!ticks.empty(), where);
        // Only when no multiple of the step fitting the limit lies in the range does a smaller
        // step give one more tick, and then at most three.
        QVERIFY2(static_cast<int>(ticks.size()) <= std::max(maxTicks, 3), where);
        // Compared without a tolerance: a tick that rounding put just outside the range would
        // fail.
        QVERIFY2(ticks.front() >= min && ticks.back() <= max, where);
        if (ticks.size() >= 2) {
            // The step is a difference of two rounded ticks and carries their error, hence the
            // tolerance in IsRoundStep and in the spacing check below.
            const double step = ticks[1] - ticks[0];
            QVERIFY2(IsRoundStep(step), where);
            for (std::size_t k = 1; k < ticks.size(); ++k) {
                QVERIFY2(std::abs(ticks[k] - ticks[k - 1] - step) <= 1e-6 * step, where);
            }
            // The step is the smallest round one within the limit: half or less of it would
            // give too many ticks.
            QVERIFY2((max - min) / (step / 2.5) + 1 > maxTicks - 1e-9 ||
                         static_cast<int>(ticks.size()) > maxTicks,
                     where);
        }
    }
}

// The mantissa has up to three decimals with trailing zeros dropped, and the exponent has a sign
// and at least two digits.
void ResultChartTest::ScientificAxisLabel_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("12.5") << 12.5 << '.' << "1.25E+01";
    QTest::newRow("0.00042") << 0.00042 << '.' << "4.2E-04";
    QTest::newRow("300") << 300.0 << '.' << "3E+02";
    QTest::newRow("0") << 0.0 << '.' << "0E+00";
    // The sign of -0 is dropped, so the label is the same as for 0.
    QTest::newRow("-0") << -0.0 << '.' << "0E+00";
    QTest::newRow("1") << 1.0 << '.' << "1E+00";
    QTest::newRow("negative") << -12.5 << '.' << "-1.25E+01";
    QTest::newRow("negative small") << -0.002 << '.' << "-2E-03";
    QTest::newRow("rounded to three decimals") << 1.23456 << '.' << "1.235E+00";
    // 9.9996 rounds to 10.000, which must become 1E+01 and not 10E+00: the exponent has to be
    // settled after the rounding.
    QTest::newRow("rounding carries into the exponent") << 9.9996 << '.' << "1E+01";
    QTest::newRow("three-digit exponent") << 1e-300 << '.' << "1E-300";
    QTest::newRow("largest double") << DBL_MAX << '.' << "1.798E+308";
    QTest::newRow("smallest subnormal") << 5e-324 << '.' << "4.941E-324";
    QTest::newRow("comma separator") << 12.5 << ',' << "1,25E+01";
    // A mantissa without decimals has no separator to replace.
    QTest::newRow("comma separator, whole mantissa") << 300.0 << ',' << "3E+02";
    QTest::newRow("infinity") << Inf << '.' << "INF";
    QTest::newRow("minus infinity") << -Inf << '.' << "-INF";
    QTest::newRow("NaN") << NaN << '.' << "NAN";
}

void ResultChartTest::ScientificAxisLabel() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QString, expected);

    // ScientificAxisLabel is not given the separator, it uses the one in force; the object must
    // therefore exist before the call and live through it.
    vorn::ScopedDecimalSeparator scoped(separator);
    QCOMPARE(vorn::ScientificAxisLabel(value), expected);
}

void ResultChartTest::GroupedAxisLabel_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale c = QLocale::c();
    // German groups digits with a dot, which tells apart the two sources of marks: the group mark
    // comes from the locale, the decimal mark from the separator column.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("250") << 250.0 << '.' << c << "250";
    QTest::newRow("1250.5") << 1250.5 << '.' << c << "1,250.5";
    QTest::newRow("0") << 0.0 << '.' << c << "0";
    QTest::newRow("leading zero kept") << 0.5 << '.' << c << "0.5";
    QTest::newRow("exactly a thousand") << 1000.0 << '.' << c << "1,000";
    QTest::newRow("two groups") << 1234567.125 << '.' << c << "1,234,567.125";
    QTest::newRow("six digits") << 123456.0 << '.' << c << "123,456";
    QTest::newRow("negative") << -1250.5 << '.' << c << "-1,250.5";
    QTest::newRow("negative below a thousand") << -999.0 << '.' << c << "-999";
    QTest::newRow("rounded to three decimals") << 2.71828 << '.' << c << "2.718";
    // 999.9996 becomes 1000 at three decimals, so the digits must be grouped after rounding, not
    // before.
    QTest::newRow("rounding carries into a new group") << 999.9996 << '.' << c << "1,000";
    QTest::newRow("tiny rounds to 0") << 0.0004 << '.' << c << "0";
    // What is left after rounding is 0, and the minus sign must go with the digits.
    QTest::newRow("tiny negative rounds to 0") << -0.0004 << '.' << c << "0";
    // 1e21 is beyond a 64-bit integer, so grouping by way of one would fail here.
    QTest::newRow("huge") << 1e21 << '.' << c << "1,000,000,000,000,000,000,000";
    QTest::newRow("German grouping, comma decimals") << 1250.5 << ',' << german << "1.250,5";
    QTest::newRow("infinity") << Inf << '.' << c << "INF";
}

void ResultChartTest::GroupedAxisLabel() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    vorn::ScopedDecimalSeparator scoped(separator);
    QCOMPARE(vorn::GroupedAxisLabel(value, locale), expected);
}

void ResultChartTest::DecimateLine_data() {
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QPointF>>("expected");

    QList<QPointF> ten;
    // Squares give every point its own height, so a dropped or exchanged point shows up in the
    // comparison.
    for (int x = 0; x < 10; ++x) {
        ten.append(QPointF(x, x * x));
    }
    // 100 columns over 9 units are 0.09 wide each, so no two points share a column and there is
    // nothing to thin.
    QTest::newRow("a point per column stays") << ten << 0.0 << 9.0 << 100 << ten;
    QTest::newRow("empty") << QList<QPointF>{} << 0.0 << 1.0 << 10 << QList<QPointF>{};

    QList<QPointF> oneColumn;
    // All ten points fall in the first column, which is 1 wide. Kept are the first (5), the
    // highest (9, at 0.2), the lowest (0, at 0.7) and the last (4), in the order of x and not of
    // height.
    const double ys[] = {5, 3, 9, 1, 7, 2, 8, 0, 6, 4};
    for (int i = 0; i < 10; ++i) {
        oneColumn.append(QPointF(i * 0.1, ys[i]));
    }
    QTest::newRow("first, highest, lowest, last in their order")
        << oneColumn << 0.0 << 10.0 << 10 << QList<QPointF>{{0, 5}, {0.2, 9}, {0.7, 0}, {0.9, 4}};

    QList<QPointF> wide;
    for (int x = 0; x <= 20; ++x) {
        wide.append(QPointF(x, 1));
    }
    // mid(4, 13) holds x = 4 to 16: the 11 points of the range and one neighbour on each side.
    // Without the neighbours the line would stop at the outermost points instead of running to the
    // edges of the plot.
    QTest::newRow("outside the range only the nearest on each side")
        << wide << 5.0 << 15.0 << 100 << wide.mid(4, 13);
    // No point lies to the left of this range or in it, so the one neighbour is the first point to
    // its right.
    QTest::newRow("range left of all points keeps the first")
        << wide << -10.0 << -5.0 << 100 << QList<QPointF>{{0, 1}};
    // A range of no width cannot be divided into columns, so the line comes back unthinned; the
    // same holds for zero columns below.
    QTest::newRow("range not increasing gives the points back") << ten << 3.0 << 3.0 << 10 << ten;
    QTest::newRow("no columns gives the points back") << ten << 0.0 << 9.0 << 0 << ten;
}

void ResultChartTest::DecimateLine() {
    QFETCH(QList<QPointF>, points);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(int, columns);
    QFETCH(QList<QPointF>, expected);

    // QPointF compares its coordinates with a small tolerance, so 7 * 0.1, which is not quite 0.7
    // in binary, matches the table.
    QCOMPARE(vorn::DecimateLine(points, xMin, xMax, columns), expected);
}

// What a chart keeps of a line given by its columns: every point of a line of no more points than
// it keeps, else the thinning of the whole line into a quarter as many columns, its ends kept.
void ResultChartTest::PointsKeptOfALongLine() {
    std::mt19937_64 generator(11);
    std::normal_distribution<double> noise(0, 0.5);
    std::vector<double> x;
    std::vector<double> y;
    QList<QPointF> all;
    for (int i = 0; i < 10000; ++i) {
        x.push_back(300 + i * 0.01);
        y.push_back(noise(generator));
        all.append(QPointF(x.back(), y.back()));
    }
    // The limit equals the number of points, the largest line that is still kept whole.
    QCOMPARE(vorn::PointsToKeep(x, y, 10000), all);
    const QList<QPointF> kept = vorn::PointsToKeep(x, y, 400);
    // A column can give four points, first, highest, lowest and last, so a limit of 400 allows 100
    // columns.
    QCOMPARE(kept, vorn::DecimateLine(all, x.front(), x.back(), 100));
    // The one point above the limit leaves room for the line's end, which lies exactly on the
    // upper bound of the range.
    QVERIFY(kept.size() <= 400 + 1);
    QCOMPARE(kept.front(), all.front());
    QCOMPARE(kept.back(), all.back());
    // A column more than the values: as many points as both have.
    x.push_back(500);
    QCOMPARE(vorn::PointsToKeep(x, y, 10000), all);
}

// A noisy line much denser than the pixels: each pixel column must still reach from the same
// lowest to the same highest value, and the line must enter and leave it at the same points.
void ResultChartTest::DecimationKeepsEachColumnsExtent() {
    std::mt19937_64 generator(7);
    std::normal_distribution<double> noise(0, 0.5);
    QList<QPointF> points;
    // 100,001 points, 0.002 K apart, from 200 to 400. One of the 371 columns covers about 0.217 K
    // of the visible range, so it holds more than 100 points.
    for (int i = 0; i <= 100000; ++i) {
        const double T = 200 + i * 0.002;
        points.append(QPointF(T, PeakCurrent(T) + noise(generator)));
    }
    // The bounds lie well inside the line, so there are many points to drop on both sides.
    const double xMin = 250.3;
    const double xMax = 330.9;
    const int columns = 371;

    const QList<QPointF> thinned = vorn::DecimateLine(points, xMin, xMax, columns);
    // Four points for each column and one neighbour on each side.
    QVERIFY(thinned.size() <= 4 * columns + 2);
    QVERIFY(std::is_sorted(thinned.begin(), thinned.end(),
                           [](QPointF a, QPointF b) { return a.x() < b.x(); }));

    // Columns inside the range are 0 to columns - 1. Everything to the left is put into -1, and
    // everything from xMax on into `columns`, so points outside need no separate handling.
    const auto columnOf = [&](double x) {
        return std::clamp(static_cast<int>(std::floor((x - xMin) / (xMax - xMin) * columns)), -1,
                          columns);
    };
    // The extremes start reversed, so the first point sets both. A NaN x marks `first` as not yet
    // set, because no real point has one.
    struct Extent {
        double low = Inf;
        double high = -Inf;
        QPointF first{NaN, NaN};
        QPointF last;
    };
    const auto extents = [&](const QList<QPointF>& line) {
        // Two more entries than columns, for the points on either side. With the index shifted by
        // one, 0 is left of the range, 1 to `columns` are the pixel columns and columns + 1 is
        // right of it.
        std::vector<Extent> result(columns + 2);
        for (const QPointF& p : line) {
            if (p.x() < points[0].x()) {
                continue;
            }
            Extent& e = result[columnOf(p.x()) + 1];
            e.low = std::min(e.low, p.y());
            e.high = std::max(e.high, p.y());
            if (std::isnan(e.first.x())) {
                e.first = p;
            }
            e.last = p;
        }
        return result;
    };
    const std::vector<Extent> all = extents(points);
    const std::vector<Extent> kept = extents(thinned);
    // Equal extremes mean that the line covers the same height in the column. Equal first and last
    // points mean that the strokes to the neighbouring columns are the same too.
    for (int c = 1; c <= columns; ++c) {
        QCOMPARE(kept[c].low, all[c].low);
        QCOMPARE(kept[c].high, all[c].high);
        QCOMPARE(kept[c].first, all[c].first);
        QCOMPARE(kept[c].last, all[c].last);
    }
    // The first point kept on the left must be the last one the full line has there. As the points
    // are in order, this also shows that nothing farther out was kept. On the right the nearest
    // point is the first instead.
    QCOMPARE(kept[0].first, all[0].last);
    QCOMPARE(kept[columns + 1].first, all[columns + 1].first);
}

void ResultChartTest::EmptyChartShowsZeroAtMiddle() {
    ResultChart chart;
    ShowChart(chart);

    QCOMPARE(chart.PlottedPointCount(), 0);
    QCOMPARE(chart.BottomAxisLabels(), QStringList{"0"});
    QCOMPARE(chart.LeftAxisLabels(), QStringList{"0E+00"});
    QCOMPARE(chart.BottomAxisTicks(), Ticks{0});
    QCOMPARE(chart.LeftAxisTicks(), Ticks{0});
    const auto x = chart.BottomAxisRange();
    const auto y = chart.LeftAxisRange();
    QVERIFY(x.min < x.max && y.min < y.max);
    // Bounds that add up to 0 lie equally far on both sides of it, which puts the single tick in
    // the middle.
    QCOMPARE(x.min + x.max, 0.0);
    QCOMPARE(y.min + y.max, 0.0);
    QCOMPARE(chart.Series()->objectName(), QStringLiteral("Series1"));

    // Titles are drawn as rich text, which would shrink the two spaces to one.
    const auto shownTitle = [](const QAbstractAxis* axis) {
        QTextDocument document;
        document.setHtml(axis->titleText());
        // Non-breaking spaces are counted as plain ones, so the comparison is about the spaces
        // seen and not the kind used to keep them.
        return document.toPlainText().replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    };
    QCOMPARE(shownTitle(chart.chart()->axes(Qt::Horizontal).front()),
             QStringLiteral("温度  T (K)"));
    QCOMPARE(shownTitle(chart.chart()->axes(Qt::Vertical).front()),
             QStringLiteral("熱刺激放出電流  Vorn (nA)"));
    QCOMPARE(chart.chart()->title(), QStringLiteral("温度変化による熱刺激放出電流"));
}

void ResultChartTest::SingleValueStandsOnceAtMiddle_data() {
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("I");
    QTest::addColumn<QString>("bottomLabel");
    QTest::addColumn<QString>("leftLabel");

    QTest::newRow("start equals end") << 300.0 << 12.5 << "300"
                                      << "1.25E+01";
    QTest::newRow("zero current") << 250.0 << 0.0 << "250"
                                  << "0E+00";
    QTest::newRow("negative current") << 200.0 << -0.00042 << "200"
                                      << "-4.2E-04";
    QTest::newRow("large values") << 1e6 << 1e300 << "1,000,000"
                                  << "1E+300";
    // The range cannot reach above this value without becoming infinite, so the test below expects
    // other bounds for it.
    QTest::newRow("largest current") << 400.0 << DBL_MAX << "400"
                                     << "1.798E+308";
    // The smallest positive double: a small fraction of it rounds to 0, so a margin in proportion
    // to the value would leave a range of no width.
    QTest::newRow("subnormal current") << 400.0 << 5e-324 << "400"
                                       << "4.941E-324";
}

void ResultChartTest::SingleValueStandsOnceAtMiddle() {
    QFETCH(double, T);
    QFETCH(double, I);
    QFETCH(QString, bottomLabel);
    QFETCH(QString, leftLabel);

    ResultChart chart;
    ShowChart(chart);
    chart.AddChartPoint(T, I);
    Settle(chart);

    QCOMPARE(chart.PlottedPointCount(), 1);
    QCOMPARE(chart.BottomAxisLabels(), QStringList{bottomLabel});
    QCOMPARE(chart.LeftAxisLabels(), QStringList{leftLabel});
    QCOMPARE(chart.BottomAxisTicks(), Ticks{T});
    QCOMPARE(chart.LeftAxisTicks(), Ticks{I});
    const auto x = chart.BottomAxisRange();
    const auto y = chart.LeftAxisRange();
    QVERIFY(x.min < T && T < x.max);
    // The bounds are halved before adding, since the sum of two bounds near the largest double
    // would overflow. The middle of the range is then compared with the value.
    QCOMPARE(x.max / 2 + x.min / 2, T);
    // The largest double has no room above it; it then stands at the top.
    if (I == DBL_MAX) {
        QVERIFY(y.min < I);
        QCOMPARE(y.max, I);
    } else {
        QVERIFY(y.min < I && I < y.max);
        QCOMPARE(y.max / 2 + y.min / 2, I);
    }
}

void ResultChartTest::DefaultRunSpans200To400() {
    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);

    QCOMPARE(chart.PlottedPointCount(), 201);
    const auto x = chart.BottomAxisRange();
    // The axes end exactly at the data and are not widened to the next round tick.
    QCOMPARE(x.min, 200.0);
    QCOMPARE(x.max, 400.0);
    const auto y = chart.LeftAxisRange();
    // The lowest current is at the ends of the run and the highest at 300, as PeakCurrent has it.
    QCOMPARE(y.min, PeakCurrent(200));
    QCOMPARE(y.max, PeakCurrent(300));

    const Ticks bottom = chart.BottomAxisTicks();
    const QStringList bottomLabels = chart.BottomAxisLabels();
    QCOMPARE(bottom.front(), 200.0);
    QCOMPARE(bottom.back(), 400.0);
    QVERIFY2(bottom.size() >= 3 && bottom.size() <= 11, "a sensible count for 481 pixels");
    QCOMPARE(bottomLabels.size(), static_cast<qsizetype>(bottom.size()));
    QCOMPARE(bottomLabels.front(), QStringLiteral("200"));
    QCOMPARE(bottomLabels.back(), QStringLiteral("400"));

    const Ticks left = chart.LeftAxisTicks();
    const QStringList leftLabels = chart.LeftAxisLabels();
    QVERIFY2(left.size() >= 3 && left.size() <= 12, "a sensible count for 297 pixels");
    QCOMPARE(leftLabels.size(), static_cast<qsizetype>(left.size()));
    // One digit, up to three decimals, and a signed exponent of two or three digits, as
    // ScientificAxisLabel writes them.
    const QRegularExpression pattern(QStringLiteral("^-?\\d(\\.\\d{1,3})?E[+-]\\d{2,3}$"));
    for (qsizetype i = 0; i < leftLabels.size(); ++i) {
        QVERIFY2(pattern.match(leftLabels[i]).hasMatch(), qPrintable(leftLabels[i]));
        QVERIFY(left[i] >= y.min && left[i] <= y.max);
        // The round steps of this range need no more digits than a label shows, so the label read
        // back gives the tick itself. TicksWithEqualLabelsAllStay has a range where that does not
        // hold.
        QCOMPARE(leftLabels[i].toDouble(), left[i]);
    }
}

void ResultChartTest::EqualCurrentsGiveOneLeftLabel() {
    ResultChart chart;
    ShowChart(chart);
    for (int T = 200; T <= 400; ++T) {
        chart.AddChartPoint(T, 0.0);
    }
    Settle(chart);

    QCOMPARE(chart.PlottedPointCount(), 201);
    QCOMPARE(chart.LeftAxisLabels(), QStringList{"0E+00"});
    const auto y = chart.LeftAxisRange();
    // A flat line has no height of its own, so the left axis is opened evenly around the value, as
    // for a single point, while the bottom axis keeps the range of the run.
    QCOMPARE(y.min + y.max, 0.0);
    QCOMPARE(chart.BottomAxisRange().min, 200.0);
    QCOMPARE(chart.BottomAxisRange().max, 400.0);
}

// Four significant digits cannot tell 12.34500 from 12.34505: the axis must still keep every
// tick, though QCategoryAxis takes each label text only once.
void ResultChartTest::TicksWithEqualLabelsAllStay() {
    ResultChart chart;
    ShowChart(chart);
    for (int T = 200; T <= 400; ++T) {
        // The currents run from 12.345 to 12.3452, where four digits can give just 1.234E+01 and
        // 1.235E+01. Three ticks or more must therefore repeat a label.
        chart.AddChartPoint(T, 12.345 + (T - 200) * 1e-6);
    }
    Settle(chart);

    const Ticks ticks = chart.LeftAxisTicks();
    const QStringList labels = chart.LeftAxisLabels();
    QVERIFY(ticks.size() >= 3);
    QCOMPARE(labels.size(), static_cast<qsizetype>(ticks.size()));
    QVERIFY2(QSet<QString>(labels.begin(), labels.end()).size() < labels.size(),
             "the case needs repeated labels");
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Each repeated label must also read as its own tick would: whatever keeps the texts apart
        // inside the axis must not show in what the chart reports.
        QCOMPARE(labels[i], vorn::ScientificAxisLabel(ticks[i]));
    }
}

void ResultChartTest::NonFinitePointsAreLeftOut_data() {
    QTest::addColumn<QList<QPointF>>("faulty");

    QTest::newRow("infinite current") << QList<QPointF>{{250, Inf}};
    QTest::newRow("minus infinite current") << QList<QPointF>{{250, -Inf}};
    QTest::newRow("NaN current") << QList<QPointF>{{250, NaN}};
    QTest::newRow("all three") << QList<QPointF>{{250, Inf}, {260, -Inf}, {270, NaN}};
    QTest::newRow("NaN temperature") << QList<QPointF>{{NaN, 1.0}};
    // With both ends left out, the bottom axis must shrink to 201 to 399.
    QTest::newRow("at both ends") << QList<QPointF>{{200, NaN}, {400, Inf}};
}

void ResultChartTest::NonFinitePointsAreLeftOut() {
    QFETCH(QList<QPointF>, faulty);

    QList<QPointF> added;
    for (int T = 200; T <= 400; ++T) {
        added.append(QPointF(T, PeakCurrent(T)));
    }
    for (const QPointF& p : faulty) {
        // A NaN temperature has no place in the run and is appended. The others replace the point
        // of their temperature: 250 goes to index 50.
        if (std::isnan(p.x())) {
            added.append(p);
        } else {
            added[static_cast<qsizetype>(p.x()) - 200] = p;
        }
    }
    QList<QPointF> finite;
    for (const QPointF& p : added) {
        if (std::isfinite(p.x()) && std::isfinite(p.y())) {
            finite.append(p);
        }
    }

    ResultChart chart;
    ShowChart(chart);
    for (const QPointF& p : added) {
        chart.AddChartPoint(p.x(), p.y());
    }
    Settle(chart);

    // Points() keeps everything that was added, faulty points included, while the drawn series
    // below has the finite ones alone.
    QCOMPARE(chart.Points().size(), added.size());
    QCOMPARE(chart.Series()->points(), finite);
    QCOMPARE(chart.BottomAxisRange().min, finite.front().x());
    QCOMPARE(chart.BottomAxisRange().max, finite.back().x());
    // The rows leave the point at 300 intact, so the highest current stays the same. The lowest
    // moves with the ends: without 200 and 400 it is the current at 201, which equals the one at
    // 399.
    QCOMPARE(chart.LeftAxisRange().min, PeakCurrent(finite.front().x()));
    QCOMPARE(chart.LeftAxisRange().max, PeakCurrent(300));
    for (const QString& label : chart.LeftAxisLabels() + chart.BottomAxisLabels()) {
        QVERIFY2(!label.contains("INF") && !label.contains("NAN"), qPrintable(label));
    }
}

void ResultChartTest::ClearAfterPointsShowsEmptyState() {
    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);
    QCOMPARE(chart.PlottedPointCount(), 201);

    chart.ClearChart();
    Settle(chart);

    QCOMPARE(chart.PlottedPointCount(), 0);
    QVERIFY(chart.Points().isEmpty());
    QCOMPARE(chart.BottomAxisLabels(), QStringList{"0"});
    QCOMPARE(chart.LeftAxisLabels(), QStringList{"0E+00"});
    QCOMPARE(chart.BottomAxisRange().min + chart.BottomAxisRange().max, 0.0);
}

void ResultChartTest::SecondRunReplacesFirst() {
    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);

    // The event loop does not run between clearing and the new points, so both wait for the same
    // flush and nothing of the first run may come back with it.
    chart.ClearChart();
    for (int T = 300; T <= 350; ++T) {
        chart.AddChartPoint(T, 2.0 * T);
    }
    Settle(chart);

    // 300 to 350 are 51 points. All values lie above the first run's currents, so a left axis
    // still including the old data would fail below.
    QCOMPARE(chart.PlottedPointCount(), 51);
    QCOMPARE(chart.Series()->at(0), QPointF(300, 600));
    QCOMPARE(chart.Series()->at(50), QPointF(350, 700));
    QCOMPARE(chart.BottomAxisRange().min, 300.0);
    QCOMPARE(chart.BottomAxisRange().max, 350.0);
    QCOMPARE(chart.LeftAxisRange().min, 600.0);
    QCOMPARE(chart.LeftAxisRange().max, 700.0);
}

void ResultChartTest::PointsAreKeptInAscendingTemperature() {
    // The chart is not shown and the event loop does not run, so the queries at the end must
    // themselves account for points still waiting to be plotted.
    ResultChart chart;
    chart.AddChartPoint(3, 30);
    chart.AddChartPoint(1, 10);
    chart.AddChartPoint(2, 20);
    chart.AddChartPoint(2, 21); // after the point of equal temperature
    chart.AddChartPoint(0, 0);
    chart.AddChartPoint(5, 50);

    const QList<QPointF> expected{{0, 0}, {1, 10}, {2, 20}, {2, 21}, {3, 30}, {5, 50}};
    QCOMPARE(chart.Points(), expected);
    QCOMPARE(chart.PlottedPointCount(), 6);
    QCOMPARE(chart.Series()->points(), expected);
}

void ResultChartTest::BottomLabelsUseProgramSeparator() {
    // In force before the chart exists, so that no label is made with another separator.
    vorn::ScopedDecimalSeparator scoped(',');
    ResultChart chart;
    chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
    chart.resize(481, 297);
    // A range of 1 K above 1000 makes labels that need both marks, such as 1.000,5 with the dot
    // for the group and the comma for the decimals.
    chart.AddChartPoint(1000, 0.5);
    chart.AddChartPoint(1001, 1.5);

    const QStringList bottom = chart.BottomAxisLabels();
    const QStringList left = chart.LeftAxisLabels();
    QVERIFY(bottom.size() >= 3);
    const QRegularExpression grouped(QStringLiteral("^1\\.00[01](,\\d{1,3})?$"));
    const QRegularExpression scientific(QStringLiteral("^\\d(,\\d{1,3})?E[+-]\\d{2}$"));
    for (const QString& label : bottom) {
        QVERIFY2(grouped.match(label).hasMatch(), qPrintable(label));
    }
    // The pattern also accepts labels without decimals, so this makes sure that the comma was
    // really put to the test.
    QVERIFY(bottom.filter(QStringLiteral(",")).size() > 0);
    for (const QString& label : left) {
        QVERIFY2(scientific.match(label).hasMatch(), qPrintable(label));
    }
    QVERIFY(left.filter(QStringLiteral(",")).size() > 0);
}

namespace {
// What a left drag does to the view. The direction decides: a drag to the right or downwards
// zooms, one both up and to the left restores automatic scaling. A drag that is tiny in either
// direction changes nothing.
enum class DragResult { Zoom, Restore, Unchanged };
}
Q_DECLARE_METATYPE(DragResult)

void ResultChartTest::LeftDrag_data() {
    QTest::addColumn<bool>("zoomFirst");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<DragResult>("result");

    QTest::newRow("down-right zooms")
        << false << QPointF(0.25, 0.25) << QPointF(0.75, 0.6) << DragResult::Zoom;
    QTest::newRow("down-left zooms")
        << false << QPointF(0.75, 0.25) << QPointF(0.25, 0.75) << DragResult::Zoom;
    QTest::newRow("up-right zooms")
        << false << QPointF(0.2, 0.8) << QPointF(0.6, 0.4) << DragResult::Zoom;
    QTest::newRow("beyond the plot is clipped")
        << false << QPointF(0.5, 0.5) << QPointF(1.5, 1.5) << DragResult::Zoom;
    QTest::newRow("zooming into a zoom")
        << true << QPointF(0.1, 0.1) << QPointF(0.3, 0.3) << DragResult::Zoom;
    QTest::newRow("up-left restores")
        << true << QPointF(0.75, 0.75) << QPointF(0.25, 0.25) << DragResult::Restore;
    QTest::newRow("up-left without zoom keeps automatic scaling")
        << false << QPointF(0.75, 0.75) << QPointF(0.25, 0.25) << DragResult::Restore;
    // 0.005 of the plot is less than 2.5 pixels in a chart 481 wide, too little to count as a
    // drag. The view is zoomed first, so that a click wrongly taken for a restore would show.
    QTest::newRow("a click keeps the view")
        << true << QPointF(0.5, 0.5) << QPointF(0.505, 0.505) << DragResult::Unchanged;
    // Long in x but less than 2 pixels high: a zoom to it would stretch almost no range of
    // currents over the whole plot.
    QTest::newRow("a flat drag keeps the view")
        << false << QPointF(0.2, 0.5) << QPointF(0.8, 0.505) << DragResult::Unchanged;
}

void ResultChartTest::LeftDrag() {
    QFETCH(bool, zoomFirst);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(DragResult, result);

    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);
    // Taken before any zoom, since a restore must bring back exactly these labels.
    const QStringList automaticBottom = chart.BottomAxisLabels();
    const QStringList automaticLeft = chart.LeftAxisLabels();

    QWidget* viewport = chart.viewport();
    if (zoomFirst) {
        // This area serves the first zoom alone; the one taken after it has the layout that the
        // drag under test starts from.
        const QRectF area = PlotAreaInViewport(chart);
        QTest::mousePress(viewport, Qt::LeftButton, {}, PointAt(area, {0.2, 0.2}));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, PointAt(area, {0.8, 0.8}));
        Settle(chart);
        QVERIFY(!chart.IsAutoScaled());
    }
    const QRectF area = PlotAreaInViewport(chart);
    const auto x = chart.BottomAxisRange();
    const auto y = chart.LeftAxisRange();
    const QPoint start = PointAt(area, from);
    const QPoint end = PointAt(area, to);

    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Halfway first and then to the end, as a real drag arrives in several moves. The release is
    // at the end point too, so both agree on the rectangle.
    QTest::mouseMove(viewport, (start + end) / 2);
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    Settle(chart);

    switch (result) {
    case DragResult::Restore:
        QVERIFY(chart.IsAutoScaled());
        QCOMPARE(chart.BottomAxisRange().min, 200.0);
        QCOMPARE(chart.BottomAxisRange().max, 400.0);
        QCOMPARE(chart.LeftAxisRange().max, PeakCurrent(300));
        QCOMPARE(chart.BottomAxisLabels(), automaticBottom);
        QCOMPARE(chart.LeftAxisLabels(), automaticLeft);
        break;
    case DragResult::Unchanged:
        // Without a zoom before it the chart must still scale itself, and with one it must still
        // be zoomed.
        QCOMPARE(chart.IsAutoScaled(), !zoomFirst);
        QCOMPARE(chart.BottomAxisRange().min, x.min);
        QCOMPARE(chart.BottomAxisRange().max, x.max);
        QCOMPARE(chart.LeftAxisRange().min, y.min);
        QCOMPARE(chart.LeftAxisRange().max, y.max);
        break;
    case DragResult::Zoom: {
        QVERIFY(!chart.IsAutoScaled());
        // The dragged rectangle, as far as it lies on the plot, becomes the whole plot.
        const QRectF dragged = QRectF(start, end).normalized().intersected(area);
        // A billionth of the range allows for rounding in the arithmetic and is far less than a
        // pixel, so a rectangle off by one pixel fails.
        const double toleranceX = 1e-9 * (x.max - x.min);
        const double toleranceY = 1e-9 * (y.max - y.min);
        QVERIFY(std::abs(chart.BottomAxisRange().min - ValueAtX(x, area, dragged.left())) <
                toleranceX);
        QVERIFY(std::abs(chart.BottomAxisRange().max - ValueAtX(x, area, dragged.right())) <
                toleranceX);
        // The bottom edge of the rectangle is the lower current, because pixels count downwards.
        QVERIFY(std::abs(chart.LeftAxisRange().min - ValueAtY(y, area, dragged.bottom())) <
                toleranceY);
        QVERIFY(std::abs(chart.LeftAxisRange().max - ValueAtY(y, area, dragged.top())) <
                toleranceY);
        break;
    }
    }
}

void ResultChartTest::ZoomedLabelsFollowVisibleRange() {
    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);
    const QStringList automaticBottom = chart.BottomAxisLabels();

    const QRectF area = PlotAreaInViewport(chart);
    // The middle tenth of the width, about 290 to 310 K, and roughly 70 to 90 percent of the
    // height, about 8.8 to 11.3 nA. Ticks chosen for the whole run would leave too few in such a
    // part.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.45, 0.1}));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.55, 0.3}));
    Settle(chart);

    const auto x = chart.BottomAxisRange();
    const auto y = chart.LeftAxisRange();
    const Ticks bottom = chart.BottomAxisTicks();
    const Ticks left = chart.LeftAxisTicks();
    QVERIFY(bottom.size() >= 2);
    QVERIFY(left.size() >= 2);
    QVERIFY(chart.BottomAxisLabels() != automaticBottom);
    for (double tick : bottom) {
        QVERIFY(tick >= x.min && tick <= x.max);
    }
    for (double tick : left) {
        QVERIFY(tick >= y.min && tick <= y.max);
    }
    // Compared with the label made from the tick itself, so the text belongs to the new ticks and
    // is not left from the old ones.
    QCOMPARE(chart.BottomAxisLabels().front(),
             vorn::GroupedAxisLabel(bottom.front(), QLocale::c()));
    QCOMPARE(chart.LeftAxisLabels().back(), vorn::ScientificAxisLabel(left.back()));
}

void ResultChartTest::ClearEndsZoom() {
    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);
    const QRectF area = PlotAreaInViewport(chart);
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.2, 0.2}));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.6, 0.6}));
    Settle(chart);
    QVERIFY(!chart.IsAutoScaled());

    chart.ClearChart();
    // A narrower run than the first, so its range could come neither from the zoom nor from the
    // old points.
    AddRun(chart, 250, 300);
    Settle(chart);

    QVERIFY(chart.IsAutoScaled());
    QCOMPARE(chart.BottomAxisRange().min, 250.0);
    QCOMPARE(chart.BottomAxisRange().max, 300.0);
}

// Pixels in viewport directions, so a positive y is downwards. The rows cover each axis alone and
// both together with negative signs.
void ResultChartTest::RightDragPans_data() {
    QTest::addColumn<QPoint>("drag");

    QTest::newRow("right") << QPoint(60, 0);
    QTest::newRow("down") << QPoint(0, 40);
    QTest::newRow("up and left") << QPoint(-30, -20);
}

void ResultChartTest::RightDragPans() {
    QFETCH(QPoint, drag);

    ResultChart chart;
    ShowChart(chart);
    AddRun(chart, 200, 400);
    Settle(chart);
    const QRectF area = PlotAreaInViewport(chart);
    const auto x = chart.BottomAxisRange();
    const auto y = chart.LeftAxisRange();

    const QPoint start = PointAt(area, {0.5, 0.5});
    QTest::mousePress(chart.viewport(), Qt::RightButton, {}, start);
    // Two moves, so the pan has to add up: a chart that counted each move from the start of the
    // drag on an already moved range would go too far.
    QTest::mouseMove(chart.viewport(), start + drag / 2);
    QTest::mouseMove(chart.viewport(), start + drag);
    QTest::mouseRelease(chart.viewport(), Qt::RightButton, {}, start + drag);
    Settle(chart);

    QVERIFY(!chart.IsAutoScaled());
    // The plot moves with the mouse: dragging right shows lower temperatures, dragging down
    // higher currents. The two moves may see different plot areas as the labels change, so
    // allow a pixel.
    const double shiftX = -drag.x() / area.width() * (x.max - x.min);
    // On a plot 200 pixels high, a drag of 40 down shifts a range of 12.5 nA by 2.5. The sign is
    // opposite to that of x because pixels count downwards.
    const double shiftY = drag.y() / area.height() * (y.max - y.min);
    const double pixelX = (x.max - x.min) / area.width();
    const double pixelY = (y.max - y.min) / area.height();
    const auto panX = chart.BottomAxisRange();
    const auto panY = chart.LeftAxisRange();
    QVERIFY(std::abs(panX.min - (x.min + shiftX)) <= pixelX);
    QVERIFY(std::abs(panX.max - (x.max + shiftX)) <= pixelX);
    QVERIFY(std::abs(panY.min - (y.min + shiftY)) <= pixelY);
    QVERIFY(std::abs(panY.max - (y.max + shiftY)) <= pixelY);
    // Held much tighter than the position: a pan may land a pixel off, but it must not scale.
    QVERIFY(std::abs((panX.max - panX.min) - (x.max - x.min)) < 1e-9 * (x.max - x.min));
    // The range now reaches past the data on one side, and the ticks must follow it there without
    // leaving it.
    for (double tick : chart.BottomAxisTicks()) {
        QVERIFY(tick >= panX.min && tick <= panX.max);
    }
}

// Reports how long a run of 100,001 points takes to reach the screen and to zoom; the numbers
// are for reading, the checks are that everything arrived.
void ResultChartTest::LargeRunTiming() {
    ResultChart chart;
    ShowChart(chart);
    constexpr int PointCount = 100001;

    QElapsedTimer timer;
    timer.start();
    chart.ClearChart();
    for (int i = 0; i < PointCount; ++i) {
        const double T = 200 + i * 0.002;
        chart.AddChartPoint(T, PeakCurrent(T));
    }
    const qint64 addNs = timer.nsecsElapsed();
    // Painted directly, without the event loop, so the time includes whatever is still to be done
    // with the waiting points before they can be drawn.
    chart.viewport()->repaint();
    const qint64 paintNs = timer.nsecsElapsed() - addNs;
    qInfo("100001 points: add %.1f ms, first paint %.1f ms", addNs / 1e6, paintNs / 1e6);

    QCOMPARE(chart.PlottedPointCount(), PointCount);
    QCOMPARE(chart.BottomAxisRange().min, 200.0);
    // Written as in the loop above, so that the same rounding gives the same double for the last
    // temperature.
    QCOMPARE(chart.BottomAxisRange().max, 200 + (PointCount - 1) * 0.002);
    Settle(chart);
    // Rounded up, since a partly covered pixel still needs a column. The bound is that of
    // DecimateLine: four points for each column and two neighbours.
    const qsizetype columns = qCeil(PlotAreaInViewport(chart).width());
    QVERIFY(chart.Series()->count() <= 4 * columns + 2);
    // All points are in range, so the ends of the thinned line must be the ends of the run.
    QCOMPARE(chart.Series()->at(0), chart.Points().front());
    QCOMPARE(chart.Series()->points().back(), chart.Points().back());

    const QRectF area = PlotAreaInViewport(chart);
    timer.restart();
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.3, 0.1}));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.6, 0.9}));
    chart.viewport()->repaint();
    const qint64 zoomNs = timer.nsecsElapsed();
    // The thinned line follows the zoom: it reaches across the new range, pixel by pixel.
    const auto zoomedX = chart.BottomAxisRange();
    const QList<QPointF> line = chart.Series()->points();
    // The line must reach the edges of the zoomed range or go past them, or it would stop short
    // inside the plot.
    QVERIFY(line.front().x() <= zoomedX.min && line.back().x() >= zoomedX.max);
    // The zoom shows about 30 percent of the run, some 30,000 points. A line still thinned for the
    // whole run would have at most about 1.2 points per column there, so two per column show that
    // it was thinned anew.
    QVERIFY(line.size() >= 2 * columns);
    timer.restart();
    const QPoint middle = PointAt(area, {0.5, 0.5});
    QTest::mousePress(chart.viewport(), Qt::RightButton, {}, middle);
    // Each step is painted before the next, so the time covers ten full redraws and not one at the
    // end.
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(chart.viewport(), middle + QPoint(step * 5, 0));
        chart.viewport()->repaint();
    }
    QTest::mouseRelease(chart.viewport(), Qt::RightButton, {}, middle + QPoint(50, 0));
    const qint64 panNs = timer.nsecsElapsed();
    timer.restart();
    // Up and to the left, the drag that ends the zoom; the check at the end confirms that it did.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.6, 0.6}));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, PointAt(area, {0.3, 0.3}));
    chart.viewport()->repaint();
    const qint64 restoreNs = timer.nsecsElapsed();
    qInfo("zoom and paint %.1f ms, 10 pan steps with paints %.1f ms, restore and paint %.1f ms",
          zoomNs / 1e6, panNs / 1e6, restoreNs / 1e6);
    QVERIFY(chart.IsAutoScaled());
}

// qExec runs all the slots and returns 0 when every case passed, so its value can serve as the
// exit status.
int RunUiTests(int argc, char** argv) {
    ResultChartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ResultChartTest.moc"
