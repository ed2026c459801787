#pragma once
// Numbers read and written as the C locale writes them (a point before the
// fraction, no grouping), whatever LC_NUMERIC the process has: a host sets
// its user's locale in the process the plug-in runs in, and a decimal comma
// there must neither break a drawing's coordinates nor a saved state. Each
// call switches only its own thread's locale, for its own length.
#include <locale.h>

#include <cstdarg>
#include <cstddef>

namespace jx {

// The C locale, made once (0 when the system could not make it).
locale_t cNumberLocale();

// strtod and strtof in the C locale.
double strtodC(const char* text, char** end = nullptr);
float strtofC(const char* text, char** end = nullptr);

// snprintf and vsnprintf in the C locale.
int snprintfC(char* out, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int vsnprintfC(char* out, size_t size, const char* format, va_list args);

// The C locale for this thread while it lives (for sscanf and the like).
class CNumberScope {
public:
    CNumberScope();
    ~CNumberScope();
    CNumberScope(const CNumberScope&) = delete;
    CNumberScope& operator=(const CNumberScope&) = delete;

private:
    locale_t previous_ = locale_t(0);
};

} // namespace jx
