// The organism groups of the case base: for every substance type the names of
// the 5-class and 3-class effect variables, and how the combined groups are
// drawn from the others.
#pragma once
#include <array>
#include <span>
#include <string>

namespace aquarix {

struct TEffectGroup {
    const char* Name5;     // classes 1 to 5
    const char* Name3;     // classes 4 and 5 merged into 3
    const char* FullName;
};

inline constexpr int NInsectGroups = 8;
inline constexpr int NHerbGroups = 8;
inline constexpr int NFungGroups = 11;
inline constexpr int NCombGroups = 5;

extern const std::array<TEffectGroup, NInsectGroups> InsectGroups;
extern const std::array<TEffectGroup, NHerbGroups> HerbGroups;
extern const std::array<TEffectGroup, NFungGroups> FungGroups;
extern const std::array<TEffectGroup, NCombGroups> CombGroups;

// The 5-class variables whose maximum is combined group i, in argument order.
std::span<const char* const> CombinedSources(int i);

// "if(v<3,v,3)" for the identifier form v of a 5-class variable's name.
std::string ThreeClassExpression(const std::string& name5);
// "maxN(a,b,...)" over the identifier forms of combined group i's sources.
std::string CombinedExpression(int i);

// "Effects on fish, all species" -> "Fish": the caption of an organism group,
// its effect variable's full name without "Effect on " / "Effects on " (in any
// case), cut before its first comma, first letter in upper case.
std::string GroupCaption(const std::string& fullName);

// A variable's full name as a person reads it: the case base's own names say
// "toxical unit" and "ug/l" (the files keep that; what is shown says "toxic
// units" and ConcentrationUnit()). "plug/l" stays as it is.
std::string ReadableFullName(std::string fullName);

// An organism group's name as a person reads it: GroupCaption of its
// variable's full name, or without one the variable's name without its
// prefix ("(Is) Insects" -> "Insects").
std::string GroupDisplayName(const std::string& variable, const std::string& fullName);

}  // namespace aquarix
