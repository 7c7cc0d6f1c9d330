// Controlled random search: a population of parameter sets in a box, improved
// by reflecting one member through the centroid of a random subset of others.
// The caller evaluates; the search only reads and writes parameters.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace kerno {

// The name the model optimiser gives its log, in the working folder.
inline constexpr const char* DefaultCRSLogName = "KernoCRS.txt";

// A derived class calls SetNVase (or Reset) once its parameters exist; until
// then the population is empty, and Convergence builds it when the number of
// parameters no longer matches.
class TCustomCRSObj {
public:
    TCustomCRSObj();
    virtual ~TCustomCRSObj();
    TCustomCRSObj(const TCustomCRSObj&) = delete;
    TCustomCRSObj& operator=(const TCustomCRSObj&) = delete;

    // Defaults to "par" followed by i.
    virtual std::string GetParamName(int i) const;
    // Records the goodness of fit the caller left in the reference for the
    // values last written, writes the next values to evaluate and returns the
    // convergence measure, or MissingFloat while there is none.
    virtual double Convergence();
    // Rebuilds the population for the current parameters and starts afresh
    // from a random point.
    virtual void Reset();
    // Called before the population is built.
    virtual void CheckParams() {}
    // Called whenever the search has written new values (a random point or a
    // trial), before they are stored in a member or evaluated: a derived
    // search brings them into the form it may evaluate. Must keep every value
    // within its bounds.
    virtual void ConstrainTrial() {}
    virtual void GetParamMinMax(int i, float& Min, float& Max) const = 0;
    virtual void SetParamValue(int i, float value) = 0;
    virtual float GetParamValue(int i) const = 0;
    virtual int GetCount() const = 0;

    int NVase() const { return FnVase; }
    // Members per parameter, at least 5; rebuilds the population (Reset).
    void SetNVase(int Value);
    const std::string& FileName() const { return FFileName; }
    // Closes a log in use; a non-empty name creates the file and writes its
    // header. Raises EKernoError naming the file when it cannot be written.
    void SetFileName(const std::string& Value);
    bool Minimize() const { return FMinimize; }
    void SetMinimize(bool Value) { FMinimize = Value; }
    double* GofRef() const { return FGof; }
    void SetGofRef(double* Value) { FGof = Value; }

    int VaseSize() const { return FVaseSize; }
    int Iter() const { return FIter; }
    int GetParCount() const { return ParCount; }
    int GetMaxVase() const { return MaxVase; }
    int GetMinVase() const { return MinVase; }
    double GetLastConvergence() const { return LastConvergence; }
    // Goodness of fit and parameter i of member k (k below VaseSize).
    double VaseGof(int k) const { return FVaseGof[static_cast<std::size_t>(k)]; }
    float VasePar(int k, int i) const { return FVasePar[Offset(k) + static_cast<std::size_t>(i)]; }

    // 0 before the first evaluation, without a reference, or for a
    // parameter that does not exist.
    double BestGof() const;
    double BestPar(int N) const;
    void SetBestPars();
    // The same for the member of rank NthBest (0 = best) after ranking.
    double NthBestGOF(int NthBest);
    double NthBestPar(int NthBest, int N);
    void SetNthBestPars(int NthBest);
    // Over the members filled so far; 1e30 and -1e30 when there are none.
    double GetCurrentMinParam(int i) const;
    double GetCurrentMaxParam(int i) const;

    // Brings a reflected value u into [A, B]: values within the margin of a
    // bound, or up to one full range beyond it, land in the margin. False when
    // u lies further out.
    static bool MapIntoBounds(double& u, double A, double B);

protected:
    bool IsBetter(double a, double b) const { return FMinimize ? a < b : a > b; }
    // What a failed evaluation counts as: worse than any real result.
    double FailedGof() const;
    std::size_t Offset(int k) const { return static_cast<std::size_t>(k) * static_cast<std::size_t>(ParCount); }
    void BuildPopulation();
    void RandomPoint();
    void CopyParamsTo(int k);
    void CopyMemberToParams(int k);
    void MakeTrialPoint();
    // Up to 100 reflections; the last attempt's values stay when all fail.
    void TryTrialPoints();
    void RankPopulation();
    int FilledCount() const { return FIter < FVaseSize ? FIter : FVaseSize; }
    void WriteLog(const std::string& text);
    void CloseLog();

    std::string FFileName;
    bool FSorted = false;
    std::FILE* FTextFile = nullptr;
    bool FMinimize = false;
    int FVaseSize = 0;
    int FnVase = 20;
    double* FGof = nullptr;
    int MaxVase = 0;
    int MinVase = 0;
    int FIter = 0;
    std::vector<double> FVaseGof;
    std::vector<float> FVasePar;  // VaseSize rows of ParCount singles
    int ParCount = 0;
    std::vector<bool> MeanSet;
    double LastConvergence;
};

}  // namespace kerno
