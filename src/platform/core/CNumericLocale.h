#pragma once

#include <locale.h>

namespace core {

// While one lives, the C library writes and reads numbers on this thread as the C locale does
// (a point before the decimals, no grouping), whatever locale the process runs in: for libraries
// that write file formats with printf, which Qt's application object set to the user's locale.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

}  // namespace core
