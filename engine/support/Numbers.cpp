/*
 * Reads and clamps numbers, the text ones through one shared C locale object, which CLocaleScope
 * also installs on the calling thread and then takes back.
 */
#include "support/Numbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace engine {

locale_t ccCLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

double ccAtof(const char* text) { return strtod_l(text, nullptr, ccCLocale()); }

int ccAtoi(const char* text) {
    // Text beyond long long is already saturated by strtoll, so the clamp below still gives the
    // right end.
    long long value = strtoll_l(text, nullptr, 10, ccCLocale());
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

namespace {
template <typename Real> int saturatingInt(Real value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float INT_MAX rounds up to 2147483648, so >= keeps that value, which int cannot hold,
    // from the cast.
    if (value >= static_cast<Real>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<Real>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
} // namespace

int ccSaturatingInt(float value) { return saturatingInt(value); }

int ccSaturatingInt(double value) { return saturatingInt(value); }

CLocaleScope::CLocaleScope() : m_previous(uselocale(ccCLocale())) {}

CLocaleScope::~CLocaleScope() { uselocale(m_previous); }

} // namespace engine
