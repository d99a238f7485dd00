#pragma once

#include "calc/Messages.h"
#include "text/FillMessage.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The analysis' own message texts (UTF-8), in the style of the calculation's. Reading errors
// are wrapped in FileLine so that the user sees the file and the line.
namespace vorn::analysis::messages {

inline constexpr const char* FileLine = "ファイル %s の %s 行目: %s";
inline constexpr const char* CannotReadFile = "ファイル %s を読み込めません";
inline constexpr const char* LinkLoop =
    "ファイル %s を読み込めません: シンボリックリンクが循環しています";
inline constexpr const char* CannotReadFolder = "フォルダ %s を読み込めません";
inline constexpr const char* FifoWithoutWriter =
    "ファイル %s は名前付きパイプ (FIFO) ですが、書き込むプログラムがありません";
inline constexpr const char* FileTooLarge = "ファイル %s は %s を超えるため読み込めません";
inline constexpr const char* EmptyFile = "ファイル %s は空です";
inline constexpr const char* NoData = "ファイル %s の %s 行に数値データの行がありません";
// Lines with one number each: the temperatures (or the values) without the other column.
inline constexpr const char* OnlyOneColumn =
    "ファイル %s の %s 行には数値の列が一つしかありません: 2 列目 (値の列) がありません";
inline constexpr const char* NotTextFile =
    "ファイル %s はテキストファイルではありません: 温度と値の列を読めません";
// The column read as temperatures rises and falls: most often the columns are the other way round.
inline constexpr const char* TemperaturesGoBothWays =
    "ファイル %s の温度 (%s 列目) は上がっては下がり、加熱の記録になっていません: "
    "温度と値の列の指定 (--columns %s,%s など) を確かめてください";
inline constexpr const char* TooFewPointsInFile =
    "ファイル %s のデータは %s 点です: 3 点以上が必要です";

// The sequence files of TL/OSL readers (.bin, .binx, .xsyg, .xlum). A damaged record is named by
// its number in the file and the offset of its first byte, so that the user can find it with any
// viewer of bytes; InstrumentRecord wraps what is wrong with it.
inline constexpr const char* NotInstrumentFile =
    "ファイル %s は TL/OSL リーダーのシーケンスファイル (.bin, .binx, .xsyg, .xlum) ではありません";
inline constexpr const char* NoTlRecord =
    "ファイル %s の %s 個のレコードに TL のレコードがありません";
inline constexpr const char* NoTlPoints =
    "ファイル %s の TL のレコード %s 個にはどれもデータ点がありません";
inline constexpr const char* InstrumentRecord =
    "ファイル %s のレコード #%s (オフセット %s バイト): %s";
inline constexpr const char* RecordHeaderCutShort =
    "ヘッダーの %s バイトのうち %s バイトでファイルが終わっています: ファイルが途中で切れています";
inline constexpr const char* RecordCutShort =
    "レコードの長さ %s バイトに対してファイルの残りが %s バイトしかありません: "
    "ファイルが途中で切れています";
inline constexpr const char* UnknownBinVersion =
    "形式のバージョン %s は読めません: 読めるのはバージョン 3 から 8 です";
inline constexpr const char* RecordShorterThanHeader =
    "レコードの長さ %s バイトがバージョン %s のヘッダーの %s バイトより短くなっています";
inline constexpr const char* RecordLengthMismatch =
    "レコードの長さ %s バイトがヘッダー %s バイトとデータ %s 点 (1 点 4 バイト) に合いません";
inline constexpr const char* TlTemperaturesNotHeating =
    "TL の開始温度 %s °C と終了温度 %s °C が加熱の温度範囲になっていません";
// The XML sequence files of the lexsyg readers.
inline constexpr const char* XmlUnreadable =
    "ファイル %s は XML として読めません (オフセット %s バイト付近)";
inline constexpr const char* NotXsygFile =
    "ファイル %s は XSYG ファイルではありません: 最上位の要素が <Sample> ではありません";
inline constexpr const char* NoCountCurve = "検出器の計数の曲線 (Curve) がありません";
inline constexpr const char* NoHeaterCurve = "ヒーター (heating element) の温度の曲線がありません";
inline constexpr const char* CurvePointUnreadable =
    "曲線 %s の %s 点目 '%s' は時間と値の有限な数値の組ではありません";
inline constexpr const char* HeaterTimeStepsBack =
    "ヒーターの温度の曲線の時間 %s s が前の点の時間 %s s より前です";
inline constexpr const char* HeaterTemperatureNotPositive =
    "ヒーターの温度 %s °C は絶対零度を下回っています";
inline constexpr const char* NoCountsDuringHeating = "加熱の終わり (%s s) までに計数がありません";
// A curve with the times of its readings whose temperatures do not make a heating.
inline constexpr const char* NoMeasuredHeating =
    "%s の時間と温度は加熱になっていません: 異なる時間が 2 "
    "つ以上あり、最後の温度が最初の温度より高い必要があります";
// R-Lum's XLUM files: a curve is named by its 1-based place among its record's curves.
inline constexpr const char* NotXlumFile =
    "ファイル %s は XLUM ファイルではありません: 最上位の要素が <xlum> ではありません";
inline constexpr const char* NoLuminescenceCurve =
    "発光 (vLabel \"luminescence\") の測定された曲線 (curve) がありません";
inline constexpr const char* NoTemperatureCurve =
    "温度 (vLabel \"temperature\") の曲線 (curve) がありません";
inline constexpr const char* CurveHasPixels =
    "曲線 %s は画素のある検出器の曲線 (画素 %s 個) です: 読めるのは光電子増倍管のような画素の"
    "ない検出器の曲線です";
inline constexpr const char* CurveValueUnreadable =
    "曲線 %s の %s の %s 番目 '%s' は有限な数値ではありません";
inline constexpr const char* CurveValuesMismatchTimes =
    "曲線 %s の値 %s 個が tValues の時間 %s 個に合いません";
inline constexpr const char* CurveTemperatureUnitUnknown =
    "曲線 %s の温度の単位 '%s' は読めません: 読めるのは K と °C です";
inline constexpr const char* CurveTimeUnitUnknown =
    "曲線 %s の時間の単位 '%s' は読めません: 読めるのは s と ms です";

inline constexpr const char* NotANumber = "'%s' は数値ではありません";
inline constexpr const char* NotFinite = "'%s' は有限の数値ではありません";
inline constexpr const char* MissingColumn = "%s 列目がありません";
inline constexpr const char* TemperatureNotPositive = "温度 %s K は正の値ではありません";
inline constexpr const char* TemperatureNotIncreasing =
    "温度 %s K が前の行の温度 %s K より高くありません";

inline constexpr const char* PeakCountOutOfRange = "ピークの数は 1 から 13 にして下さい";
inline constexpr const char* TooFewPoints =
    "データ点が %s 点しかありません: ピーク %s 個には %s 点以上が必要です";
inline constexpr const char* TooFewPointsForParameters =
    "データ点が %s 点しかありません: ピーク %s 個のフィットのパラメータ %s 個には %s "
    "点以上が必要です";
inline constexpr const char* NoTemperatureSpan =
    "データの温度がすべて %s K です: 温度の幅がありません";
inline constexpr const char* FixedTwice = "ピーク %s の %s が二度固定されています";
inline constexpr const char* UnreadableSavedHeatingRate =
    "ファイル %s の温度上昇率 '%s' は正の数値ではありません: 温度上昇率を指定して下さい";
inline constexpr const char* UnreadableSavedArea =
    "ファイル %s の断面積 '%s' は正の数値ではありません: 断面積を指定して下さい";
// Without the calculation's "！": the window's error box ends every message with a full stop.
inline constexpr const char* HeatingRateNotPositive = "温度上昇率は正の値にして下さい";
inline constexpr const char* AreaNotPositive = "断面積は正の値にして下さい";
inline constexpr const char* StartOutsideData =
    "ピーク温度の開始値 %s K がデータの温度範囲 %s–%s K の外にあります";
inline constexpr const char* TooManyStarts =
    "ピーク温度の開始値が %s 個ありますが、ピークは %s 個です";
inline constexpr const char* FixedPeakMissing =
    "固定するピーク %s がありません: ピークは %s 個です";
inline constexpr const char* FixedTmOutsideData =
    "ピーク %s の固定したピーク温度 Tm=%s K がデータの温度範囲 %s–%s K の外にあります";
inline constexpr const char* FixedValueOutOfRange =
    "ピーク %s の %s=%s は範囲 %s–%s の外にあります";
// A held parameter of another kinetics: the peak, the parameter, the peak's kinetics and the
// kinetics that has the parameter, by their names of --kinetics.
inline constexpr const char* FixedParameterOfOtherKinetics =
    "ピーク %s の %s を固定できません: ピークの反応速度論は %s です (%s は %s のパラメータです)";
// A range of a peak parameter (--bounds): the peak, the parameter's name of --fix, the range as
// given (an end not given is inf), and for one outside the model the model's own box.
inline constexpr const char* BoundPeakMissing =
    "範囲を指定したピーク %s がありません: ピークは %s 個です";
inline constexpr const char* BoundTwice = "ピーク %s の %s の範囲が二度指定されています";
inline constexpr const char* BoundEmpty =
    "ピーク %s の %s の範囲 %s が空です: 下限を上限より小さくして下さい";
inline constexpr const char* BoundOutsideModel =
    "ピーク %s の %s の範囲 %s がフィットの範囲 %s–%s の外にあります";
inline constexpr const char* FixedOutsideBound =
    "ピーク %s の %s の固定値 %s が指定した範囲 %s の外にあります";
inline constexpr const char* BoundOfOtherKinetics =
    "ピーク %s の %s に範囲を指定できません: ピークの反応速度論は %s です (%s は %s のパラメー"
    "タです)";
inline constexpr const char* PeakKineticsCountMismatch =
    "ピークごとの反応速度論が %s 個あります: ピーク数 %s と合いません";
// The fit range: its ends as given, an end not given shown as the data's.
inline constexpr const char* FitRangeNotPositive =
    "フィットの温度範囲の端 %s K は正の有限な値にして下さい";
inline constexpr const char* FitRangeInverted =
    "フィットの温度範囲 %s–%s K の下限が上限より高くありません";
inline constexpr const char* FitRangeOutsideData =
    "フィットの温度範囲 %s–%s K にデータ点がありません: データの温度範囲は %s–%s K です";
inline constexpr const char* TooFewPointsInFitRange =
    "フィットの温度範囲 %s–%s K のデータ点は %s 点です: ピーク %s 個のフィットのパラメータ %s "
    "個には %s 点以上が必要です";
inline constexpr const char* NoPositiveValues =
    "測定値に正の値がありません: ピークを求められません";
// A library below the fit (the solver, Boost) gave up with an exception of its own, whose text
// is in English and means nothing to the user.
inline constexpr const char* FitFailedInLibrary =
    "フィットに失敗しました: 数値計算ライブラリが計算を続けられませんでした";
// One of a fit's warnings, in the text report and on vorn-cli fit's standard error.
inline constexpr const char* WarningLine = "警告: %s";
inline constexpr const char* FitOverTimeLimit =
    "フィットが制限時間の %s 秒以内に終わりませんでした: フィットする範囲やピークの数を"
    "減らしてください";
inline constexpr const char* FitFoundNoSolution =
    "フィットに失敗しました: どの開始値からも使える解が得られません";

// The warnings of a fit: a peak's, then the whole fit's.
// The noise of these warnings is the curve's own, measured without a model
// (analysis/fit/MeasuredNoise.h), never the fit's residuals, which hold its misfit too.
inline constexpr const char* EmptyPeakWarning = "ピーク %s: 高さ %s が曲線の雑音 (%s) の範囲内です";
// A peak above the noise whose share of the curve against a neighbour the data do not fix.
inline constexpr const char* NotSignificantWarning =
    "ピーク %s: 高さ %s がその標準誤差の 2 倍に達しません: 隣のピークとの分かれ方がデータで決まり"
    "ません";
inline constexpr const char* EnergyAtBoundWarning =
    "ピーク %s: E が範囲 0.1–5 eV の端 (%s eV) にあります";
// The kinetics' parameter at the upper end of its range: its name, the range and its value.
inline constexpr const char* KineticParameterAtBoundWarning =
    "ピーク %s: %s が範囲 %s–%s の端 (%s) にあります";
inline constexpr const char* OutsideDataWarning =
    "ピーク %s: 極大 %s K がデータの端にあります: 極大はデータの外かもしれません";
inline constexpr const char* BeyondDataWarning =
    "ピーク %s: 極大 %s K がデータの温度範囲 %s–%s K の外にあります: 極大は測られていません";
inline constexpr const char* HalfHeightOutsideWarning =
    "ピーク %s: 半値の点がデータの範囲の外にあります: ピークの一部しか測られていません";
// The peak's first-order frequency s = (beta E / k Tm^2) exp(E / k Tm), whatever its kinetics,
// and the range of real traps.
inline constexpr const char* ImplausibleFrequencyWarning =
    "ピーク %s: 一次反応に換算した頻度因子 s = %s Hz が実在の捕獲準位の範囲 %s の外にあります";
inline constexpr const char* FrequencyBeyondDoublesWarning =
    "ピーク %s: 一次反応に換算した頻度因子 s が倍精度の数の上限 (約 1.8e308 Hz) "
    "を超え、実在の捕獲準位の"
    "範囲 %s の外にあります: 温度上昇率を確かめて下さい";
// Held there by the automatic analysis: the data ask for a broader (lower end) or narrower peak
// than any trap gives.
inline constexpr const char* FrequencyAtLimitWarning =
    "ピーク %s: 一次反応に換算した頻度因子 s = %s Hz を実在の捕獲準位の範囲の端に留めました: "
    "データは"
    "これより%sピークを求めています (いくつかのピークの重なりかもしれません)";
inline constexpr const char* RetrappingRatioImplausibleWarning =
    "ピーク %s: 再捕獲比 R = %s が 10 を超えています: この範囲ではピークの形が s/R だけで決まり、R "
    "はデータで決まりません";
inline constexpr const char* AlphaAtUpperEndWarning =
    "ピーク %s: α が上端 (%s) にあります: 二次反応と区別できません";
inline constexpr const char* CloseMaximaWarning =
    "ピーク %s とピーク %s の極大が半値幅の 0.4 倍より近く、一つのピークと区別できません";
inline constexpr const char* NegativeBackgroundWarning = "背景がデータの範囲で負になります (%s)";
inline constexpr const char* TmUnresolvedWarning =
    "ピーク %s: Tm の標準誤差 %s K が半値幅の半分を超えています";
inline constexpr const char* EnergyUnresolvedWarning =
    "ピーク %s: E の標準誤差 %s eV が E の半分を超えています";
inline constexpr const char* CoincidentWarning =
    "ピーク %s とピーク %s がほぼ同じ形で重なっています";
// Another optimum of the fit (its E and the kinetics' parameter), its -2 ln L above the best's,
// and the E both allow at 95 %.
inline constexpr const char* MultimodalWarning =
    "ピーク %s: 別の解 (%s) もほぼ同じだけよく合います (-2 ln L の差 %s): E は %s–%s eV "
    "のどこにもあり得て、標準誤差はその幅を表しません";
// The 95 % interval of E from the profile likelihood, and the standard error it exceeds.
inline constexpr const char* LikelihoodNotNormalWarning =
    "ピーク %s: E の尤度が正規分布から大きく外れています: E の 95 % 区間は %s–%s eV で、"
    "標準誤差 %s eV が示すよりずっと広くなります";
inline constexpr const char* NoStandardErrorsWarning = "ピーク %s: 標準誤差を求められません";
inline constexpr const char* BackgroundScaleAtBoundWarning =
    "背景: 指数関数の c (%s K) が範囲の端にあります";
inline constexpr const char* PointsReorderedWarning =
    "温度が前の行より低い行があったため、%s 点を温度の順に並べ替えました";
inline constexpr const char* NotCountsWarning =
    "負の値があるため、ポアソン尤度ではなく最小二乗法でフィットしました";
// The fit's scatter over the measured noise, and the threshold.
inline constexpr const char* AboveNoiseWarning =
    "当てはめの残差のばらつきが曲線の雑音の %s 倍あります: モデルは曲線の形を雑音の精度では表し"
    "ていません (誤差の合計はこの食い違いを含みます)";
// The relative miss at the curve's maximum (+ above the data, - below), in per cent.
inline constexpr const char* MissesMaximumWarning =
    "当てはめが曲線の極大 (%s K 付近) を %s % 外れています: 雑音で説明できる幅を超えています";
inline constexpr const char* NeighbourCutWarning =
    "ピーク %s: 隣のピーク %s がデータの端で切れています: このピークの値は切れたピークの形の仮定に"
    "依ります";
inline constexpr const char* SignFlippedWarning =
    "測定値の符号を反転してフィットしました: ピークと成分は反転した曲線 (-I) のものです";

// A series of curves (analysis/SeriesFit.h).
inline constexpr const char* CurveOfSeries = "曲線 %s: %s";
inline constexpr const char* SeriesWithoutCurves = "曲線がありません";
// The curves read so far, the file that went past the bound, and the bound.
inline constexpr const char* SeriesTooLarge =
    "系列の点が多すぎます: %s 本目の曲線 (%s) で %s 点になり、系列全体の上限 %s 点を超えます";
inline constexpr const char* TooFewHeatingRates =
    "温度上昇率法には 3 つ以上の異なる温度上昇率が必要です: 温度上昇率は %s 通りです";
inline constexpr const char* TooFewCurvesForTmTstop =
    "Tm-Tstop 法には 3 本以上の曲線が必要です (%s 本)";
inline constexpr const char* CurveWithoutTstop =
    "曲線 %s には予備加熱温度がありません: Tm-Tstop 法にはリストの tstop_K 列が必要です";
inline constexpr const char* IsothermalKinetics =
    "等温曲線のフィットは一次・一般次数・混合次数の反応速度論だけに対応しています";
inline constexpr const char* IsothermalTooFewPoints = "等温曲線には 5 点以上が必要です";
inline constexpr const char* IsothermalTooFewTemperatures =
    "等温曲線から E と s を求めるには 2 つ以上の温度が必要です: 温度は %s 通りです";
inline constexpr const char* IsothermalNotFitted = "等温曲線のフィットが収束しませんでした";
inline constexpr const char* IsothermalNeedsGlobal =
    "等温曲線 (リストの iso_K 列) は --method global で E と s を共有してフィットします";
inline constexpr const char* IsothermalMixedWithGlowCurves =
    "等温曲線と昇温曲線を一つの同時フィットにまとめることはまだできません";
inline constexpr const char* TooFewCurvesForGlobal =
    "複数の温度上昇率の同時フィットには 2 本以上の曲線が必要です: 曲線は %s 本です";
inline constexpr const char* HeldTmInGlobalFit =
    "同時フィットではピーク %s の Tm を固定できません: 各曲線の Tm は共通の E と ν と温度上昇率から"
    "決まります";
inline constexpr const char* HeldInHeatingRateMethod =
    "温度上昇率法ではピーク %s の %s を固定できません: E と ν は各曲線の Tm の直線から決まります";
inline constexpr const char* PeakCountsDiffer =
    "曲線のピークの数がそろっていません (%s): ピークの数かピーク温度の開始値を指定して下さい";
inline constexpr const char* KineticsDiffer =
    "ピーク %s の反応速度論が曲線 %s と曲線 %s で違います: 反応速度論を指定して下さい";
// A list file of a series: file,beta_K_min[,area_mm2].
inline constexpr const char* NotRegularFile = "ファイル %s は通常のファイルではありません";
inline constexpr const char* ListNotText =
    "ファイル %s はテキストファイルではありません: ファイル名と温度上昇率の行を読めません";
inline constexpr const char* ListWithoutCurves =
    "ファイル %s には曲線のファイル名と温度上昇率の行がありません";
inline constexpr const char* ListLineUnreadable =
    "'%s' はファイル名と温度上昇率 (K/min) の行ではありません";
inline constexpr const char* ListHeatingRateUnreadable = "温度上昇率 '%s' は正の数値ではありません";
inline constexpr const char* ListAreaUnreadable = "断面積 '%s' は正の数値ではありません";
inline constexpr const char* ListTstopUnreadable = "予備加熱温度 '%s' は正の数値ではありません";
inline constexpr const char* ListIsoUnreadable = "等温測定の温度 '%s' は正の数値ではありません";
// A list's first line may name its columns (file, beta_K_min, area_mm2, tp_K, td_K, field_V_m,
// tstop_K, iso_K).
inline constexpr const char* ListUnknownColumn =
    "列名 '%s' は使えません: 使える列名は file, beta_K_min, area_mm2, tp_K, td_K, field_V_m, "
    "tstop_K, iso_K です";
inline constexpr const char* ListColumnTwice = "列名 '%s' が二度あります";
inline constexpr const char* ListColumnMissing = "列 %s がありません";
inline constexpr const char* ListPolingTemperatureUnreadable =
    "分極温度 Tp '%s' は正の数値ではありません";
inline constexpr const char* ListFieldOffTemperatureUnreadable =
    "電界を除く温度 Td '%s' は正の数値ではありません";
inline constexpr const char* ListFieldUnreadable = "分極電界 '%s' は正の数値ではありません";
inline constexpr const char* ListWindowInverted =
    "電界を除く温度 Td %s K が分極温度 Tp %s K より低くありません";
inline constexpr const char* ComponentsOfOneCurve = "--components は曲線が一つのときだけ使えます";
// The relaxation analysis of thermally stimulated discharge currents (analysis/RelaxationSeries.h).
inline constexpr const char* RelaxationNeedsFirstOrder =
    "熱窓法と Bucci 法の緩和は一次反応 (Debye 緩和) です: 反応速度論は一次にして下さい";
// The page's temperatures of the Debye loss.
inline constexpr const char* LossTemperatureNotPositive =
    "誘電損失の温度 '%s' は正の数値ではありません";
// The frequency law (a held nu, or Tc and tau_c) and the data's temperatures.
inline constexpr const char* DistributionOutsideData =
    "分布を求められません: %s では 0.1–5 eV のどの準位も極大がデータの温度範囲 %s–%s K "
    "にありません";
// Warnings of a series.
inline constexpr const char* LineNotStraightWarning =
    "ピーク %s: ln(Tm²/β) と 1/Tm の点が直線に乗りません (換算カイ二乗 %s): E と ν は直線の当てはめ"
    "によるもので、標準誤差はばらつきで広げてあります";
inline constexpr const char* CurveNotFittedWarning =
    "曲線 %s: 共通の E と ν ではよく合いません (FOM %s %、他の曲線の中央値 %s %)";

// One way of filling a message for every layer.
using text::FillAll;

} // namespace vorn::analysis::messages
