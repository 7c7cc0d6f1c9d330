// Method choices of a model and the option record all models share.
#pragma once
#include <cstdint>
#include <string>

#include "core/KerParallel.h"

namespace kerno {

enum TPredictionMethod : std::uint8_t { InverseDistance, MovingAverage, LocalRegression, GlobalRegression };
enum TStandardize : std::uint8_t { NoStandardization, Normalize, MinMax };
enum TDissimilarity : std::uint8_t { EuclideanDistance, CityBlock, CordDistance, Chebychev };
enum TGofMethod : std::uint8_t { gof_MeanAdjR2, gof_MinAdjR2, gof_LogLikelihood, gof_FractionCorrect };
enum TLogOper : std::uint8_t { loAnd, loOr, loXor, loNothing };
// How the bootstrap's confidence limits are read: the plain percentiles, or
// percentiles shifted by the bias of the bootstrap (Efron's BC).
enum TLimitsRule : std::uint8_t { cl_Percentile, cl_BiasCorrected };

// The texts offered in option lists; empty for a value outside the list.
std::string PredictionMethodName(TPredictionMethod method);
std::string StandardizeName(TStandardize method);
std::string DissimilarityName(TDissimilarity method);
std::string GofMethodName(TGofMethod method);
// How many cases a prediction with K nearest points uses, in words: the
// case after the K-th counts too, and so do cases at its distance, and the
// predictor takes one more than that count.
std::string NearestCasesRule(int K);
// "percentile", "bias-corrected": the names on the command line.
std::string LimitsRuleName(TLimitsRule rule);
// What the limits are, for every text that shows them: "5-95 % bootstrap
// percentiles, a 90 % interval" (bias-corrected: "bias-corrected 5-95 % ...").
std::string LimitsDescription(double CL_p, TLimitsRule rule);
// " and ", " or ", " xor " or "" as written into filter texts.
std::string LogOperText(TLogOper oper);

// The values a numeric option of the settings file can take. The settings
// reader, the command line and the options window all check against these,
// so that whatever one of them stores the others take back.
struct TOptionLimit {
    const char* Key;  // the option's key in the settings file
    double Min, Max;

    bool Contains(double x) const { return x >= Min && x <= Max; }
    // "the value of nboo must lie between 0 and 10000000, not 40000000"
    std::string OutOfRange(const std::string& text) const;
};

namespace OptionLimits {
// Each repetition keeps one prediction per response variable: ten million
// of them are 40 MB a response, well beyond what confidence limits need.
inline constexpr TOptionLimit NBootstrap{"nboo", 0, 10'000'000};
// A fraction of the cases drawn, and a tail probability of the limits.
inline constexpr TOptionLimit BootFract{"boof", 0, 1};
inline constexpr TOptionLimit CL_p{"cl_p", 0, 1};
inline constexpr TOptionLimit GofMethod{"gofm", 0, 3};
inline constexpr TOptionLimit VaseSize{"vase", 0, 32767};
// Numbers of cases.
inline constexpr TOptionLimit NNearestPoints{"nnea", 0, 2147483647};
inline constexpr TOptionLimit MinNearestPoints{"mine", 0, 2147483647};
inline constexpr TOptionLimit MaxNearestPoints{"mane", 0, 2147483647};
// Threads of parallel work, 0 for one per core.
inline constexpr TOptionLimit Threads{"thrd", 0, MaxThreadCount};
// A case's weight is its distance to this power: beyond 100 either way the
// weights of ordinary distances are 0 or infinite.
inline constexpr TOptionLimit DistPower{"dpow", -100, 100};
// The interval the distances are scaled to (each may be missing for none).
inline constexpr TOptionLimit MinDistance{"mind", 0, 1e6};
inline constexpr TOptionLimit MaxDistance{"maxd", 0, 1e6};
// A percentage of the distance of the nearest cases.
inline constexpr TOptionLimit CritDissimPerc{"crdi", 0, 100};
// The ranges the optimiser draws weights, range factors and distance powers
// from, and when it stops.
inline constexpr TOptionLimit MinWeight{"miwe", 0, 1e6};
inline constexpr TOptionLimit MaxWeight{"mawe", 0, 1e6};
inline constexpr TOptionLimit MinRange{"mira", 0, 1e6};
inline constexpr TOptionLimit MaxRange{"mara", 0, 1e6};
inline constexpr TOptionLimit MinDistPower{"midi", -100, 100};
inline constexpr TOptionLimit MaxDistPower{"madi", -100, 100};
inline constexpr TOptionLimit ConvCrit{"cnvr", 0, 1e6};
inline constexpr TOptionLimit GofInc{"gofi", 0, 1e6};
// Points of the windows' font.
inline constexpr TOptionLimit FontSize{"fsiz", 1, 1000};
inline constexpr TOptionLimit LimitsRule{"clmt", 0, 1};
}  // namespace OptionLimits

struct TAdvancedOptions {
    std::uint32_t NBootstrap = 500;
    double BootFract = 0.7;
    double CL_p = 0.05;
    double ConvCrit = 0.01;
    double minWeight = 0;
    double maxWeight = 10;
    double minRange = 1;
    double maxRange = 10;
    std::int32_t MinNearestPoints = 10;
    std::int32_t MaxNearestPoints = 100;
    double MinDistPower = -5;
    double MaxDistPower = -0.5;
    TGofMethod GofMethod = gof_MeanAdjR2;
    double GofInc = 0.05;
    std::uint32_t VaseSize = 10;
    TLimitsRule LimitsRule = cl_Percentile;
    // Threads the computations use, 0 for one per core. The windows apply
    // it (SetThreadCount); the command line has its own --threads.
    std::int32_t Threads = 0;
};

}  // namespace kerno
