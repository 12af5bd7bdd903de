#include "CNumericLocale.h"

namespace core {

CNumericLocale::CNumericLocale() {
    // The thread's locale as it is, but for its numbers.
    const locale_t copy = duplocale(uselocale(nullptr));
    if (copy == nullptr) {
        return;
    }
    m_locale = newlocale(LC_NUMERIC_MASK, "C", copy);
    if (m_locale == nullptr) {
        freelocale(copy);
        return;
    }
    m_previous = uselocale(m_locale);
}

CNumericLocale::~CNumericLocale() {
    if (m_locale != nullptr) {
        uselocale(m_previous);
        freelocale(m_locale);
    }
}

}  // namespace core
