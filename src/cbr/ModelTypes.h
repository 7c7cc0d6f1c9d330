// Method choices of a model and the option record all models share.
#pragma once
#include <cstdint>
#include <string>

namespace kerno {

enum TPredictionMethod : std::uint8_t { InverseDistance, MovingAverage, LocalRegression, GlobalRegression };
enum TStandardize : std::uint8_t { NoStandardization, Normalize, MinMax };
enum TDissimilarity : std::uint8_t { EuclideanDistance, CityBlock, CordDistance, Chebychev };
enum TGofMethod : std::uint8_t { gof_MeanAdjR2, gof_MinAdjR2, gof_LogLikelihood, gof_FractionCorrect };
enum TLogOper : std::uint8_t { loAnd, loOr, loXor, loNothing };

// The texts offered in option lists; empty for a value outside the list.
std::string PredictionMethodName(TPredictionMethod method);
std::string StandardizeName(TStandardize method);
std::string DissimilarityName(TDissimilarity method);
std::string GofMethodName(TGofMethod method);
// " and ", " or ", " xor " or "" as written into filter texts.
std::string LogOperText(TLogOper oper);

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
};

}  // namespace kerno
