/*
 * Parsing hands one shared C locale to strtod_l and strtof_l, while printing switches the thread's
 * locale through CNumberScope for the call; if that locale could not be made, both use the locale
 * in force.
 */
#include "base/c_numbers.h"

#include <cstdio>
#include <cstdlib>

namespace jx {

locale_t cNumberLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

double strtodC(const char* text, char** end) {
    if (const locale_t c = cNumberLocale()) return strtod_l(text, end, c);
    return std::strtod(text, end);
}

float strtofC(const char* text, char** end) {
    if (const locale_t c = cNumberLocale()) return strtof_l(text, end, c);
    return std::strtof(text, end);
}

int vsnprintfC(char* out, size_t size, const char* format, va_list args) {
    CNumberScope scope;
    return std::vsnprintf(out, size, format, args);
}

int snprintfC(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintfC(out, size, format, args);
    va_end(args);
    return n;
}

CNumberScope::CNumberScope() {
    // previous_ stays 0 when nothing was switched, which tells the destructor to restore nothing.
    if (const locale_t c = cNumberLocale()) previous_ = uselocale(c);
}

CNumberScope::~CNumberScope() {
    if (previous_ != locale_t(0)) uselocale(previous_);
}

} // namespace jx
