#pragma once

namespace vorn {

// Maps the window's and the chart's font families, which exist on Japanese Windows only, to the
// IPA fonts installed with the application.
void RegisterFontSubstitutions();

} // namespace vorn
