#include "PdfCompression.h"

#include <zlib.h>

namespace report {

namespace {
thread_local int t_defaultLevel = Z_DEFAULT_COMPRESSION;
}  // namespace

DeflateLevelOnThisThread::DeflateLevelOnThisThread(int level) : m_before(t_defaultLevel) {
    t_defaultLevel = level;
}

DeflateLevelOnThisThread::~DeflateLevelOnThisThread() {
    t_defaultLevel = m_before;
}

}  // namespace report

// zlib's deflateInit() is this function; the program's definition comes before the
// library's, so Qt's PDF engine starts its streams here. It is what zlib's own does
// (window, memory and strategy at their defaults), with the thread's level in
// place of the default one.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    if (level == Z_DEFAULT_COMPRESSION) {
        level = report::t_defaultLevel;
    }
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
}
