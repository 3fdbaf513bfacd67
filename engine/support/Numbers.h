// Number text that does not depend on the process locale: the readers of
// property lists, strings and geometry text must see "." as the decimal point
// whatever LC_NUMERIC says.
#pragma once

#include <locale.h>

namespace engine {

// The process-wide "C" locale object.
locale_t ccCLocale();

// atof in the C locale: leading white space, a sign, decimal or hexadecimal
// forms, "inf" and "nan"; reading stops at the first character that cannot
// continue the number; 0 when there is none.
double ccAtof(const char* text);

// atoi: leading white space and a sign, digits up to the first non-digit, 0
// when there are none; values beyond int are clamped instead of wrapping.
int ccAtoi(const char* text);

// A float's or double's whole part as an int (12.75 gives 12, -1.5 gives
// -1); values beyond int saturate and NaN gives 0, where a plain cast is
// undefined. For sizes and boxes that come from scripts, and numbers read
// from files.
int ccSaturatingInt(float value);
int ccSaturatingInt(double value);

// Switches this thread to the C locale while it lives, so that the printf
// family formats numbers with "." wherever the caller runs.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace engine
