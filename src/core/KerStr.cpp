#include "core/KerStr.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

namespace {
std::string Printf(const char* fmt, int a, int b, double v, bool twoInts) {
    char buf[64];
    int n = twoInts ? std::snprintf(buf, sizeof buf, fmt, a, b, v) : std::snprintf(buf, sizeof buf, fmt, a, v);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    if (twoInts)
        std::snprintf(big.data(), big.size(), fmt, a, b, v);
    else
        std::snprintf(big.data(), big.size(), fmt, a, v);
    return std::string(big.data(), static_cast<size_t>(n));
}
}  // namespace

// snprintf's %g and %f follow LC_NUMERIC; the program never calls setlocale,
// so the "C" conventions (and the ".") are in force.
std::string FormatGeneral(int precision, double value) {
    if (IsMissingFloat(value)) return {};
    return Printf("%.*g", precision, 0, value, false);
}

std::string FormatFixed(int width, int decimals, double value) {
    if (decimals == 255) return Printf("%*.0f", width, 0, value, false);
    return Printf("%*.*f", width, decimals, value, true);
}

std::optional<double> ParseDouble(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace kerno
