#include "PdfSyntax.h"

#include <new>
#include <stdexcept>

#include <libdeflate.h>
#include <qpdf/QPDF.hh>

namespace report::pdfsyntax {

namespace {
// The deflate level of the pages, fonts and pictures. On the large demo day's 8.8 MB of page
// content, with libdeflate: level 1 takes 0.020 s for 1.40 MB, 3 0.038 s for 1.39 MB, 6 0.073 s
// for 1.29 MB.
constexpr int kItemsDeflateLevel = 1;
}  // namespace

// A number as content streams write it, to so many decimals (at most 3), without trailing
// zeros, then a blank. Written by hand: the standard library's fixed-point conversion was a
// third of the pages' time.
void putNumber(std::string& out, double value, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double scaledValue = value * kScale[decimals];
    long long scaled = static_cast<long long>(scaledValue < 0 ? scaledValue - 0.5 : scaledValue + 0.5);
    if (scaled < 0) {
        out.push_back('-');
        scaled = -scaled;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    char* at = end;
    bool trailing = true;  // zeros at the end of the decimals are left out
    for (int d = 0; d < decimals; ++d) {
        const char digit = char('0' + scaled % 10);
        scaled /= 10;
        if (!trailing || digit != '0') {
            *--at = digit;
            trailing = false;
        }
    }
    if (!trailing) {
        *--at = '.';
    }
    do {
        *--at = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    out.append(at, size_t(end - at));
    out.push_back(' ');
}

void putHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[(value >> 12) & 15]);
    out.push_back(kDigits[(value >> 8) & 15]);
    out.push_back(kDigits[(value >> 4) & 15]);
    out.push_back(kDigits[value & 15]);
}

// A byte of a literal string: as it is but for the delimiters, the escape and a carriage return
// (which a reader would take for a line end).
void putCodeByte(std::string& out, char byte) {
    if (byte == '(' || byte == ')' || byte == '\\') {
        out.push_back('\\');
    } else if (byte == '\r') {
        out += "\\r";
        return;
    }
    out.push_back(byte);
}

Deflater::Deflater() : m_compressor(libdeflate_alloc_compressor(kItemsDeflateLevel)) {
    if (m_compressor == nullptr) {
        throw std::bad_alloc();
    }
}

Deflater::~Deflater() {
    libdeflate_free_compressor(m_compressor);
}

std::string_view Deflater::compressed(const std::string& data) {
    return std::string_view(m_buffer.data(), compress(data));
}

size_t Deflater::compress(const std::string& data) {
    m_buffer.resize(libdeflate_zlib_compress_bound(m_compressor, data.size()));
    const size_t size =
        libdeflate_zlib_compress(m_compressor, data.data(), data.size(), m_buffer.data(), m_buffer.size());
    if (size == 0) {
        throw std::runtime_error("não foi possível comprimir uma página do PDF");
    }
    return size;
}

QPDFObjectHandle deflatedStream(QPDF& pdf, const std::string& data) {
    thread_local Deflater deflated;
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(std::string(deflated.compressed(data)), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    return stream;
}

}  // namespace report::pdfsyntax
