/*
 * Repeats the peak search for a given count in general order, on copies of both data sets switched
 * to that kinetics, and returns the fit together with the data it was made on.
 */
#include "analysis/fit/GeneralOrderSearch.h"

#include "analysis/fit/PeakDictionary.h"
#include "analysis/fit/PeakSearch.h"

namespace vorn::analysis {

TakenFit SearchInGeneralOrder(const CountFits& fits, const FitData& data, const FitData& coarse,
                              int count) {
    TakenFit searched{data, {}};
    searched.data.kinetics = Kinetics::GeneralOrder;
    searched.data.peakKinetics.clear();
    FitData general = coarse;
    general.kinetics = Kinetics::GeneralOrder;
    general.peakKinetics.clear();
    // The templates lie on the coarse temperatures, but their heating starts where that of `data`
    // does.
    const PeakDictionary dictionary(general.temperatures, data.heatingStart,
                                    Kinetics::GeneralOrder);
    PeakSearch search(searched.data, general, dictionary, fits.settings.startTemperatures,
                      fits.settings.fixed, fits.observer);
    searched.fit = search.Fit(count, nullptr, {count, fits.countTotal, fits.countTotal, 0});
    return searched;
}

} // namespace vorn::analysis
