#pragma once

#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

class QPDF;
struct libdeflate_compressor;

// The pieces of PDF syntax the drawing-items writer writes by hand, and its compressed streams.
namespace report::pdfsyntax {

// A number to so many decimals (at most 3), without trailing zeros, then a blank.
void putNumber(std::string& out, double value, int decimals = 2);
// Four hex digits ("00a4").
void putHex4(std::string& out, unsigned value);
// A byte of a literal string, escaped where it must be.
void putCodeByte(std::string& out, char byte);

// Flate streams (zlib's format) made by libdeflate, which compresses a whole buffer at once in
// under half of zlib's time for smaller output (the large demo day's 8.8 MB of pages: 0.020 s
// and 1.40 MB at level 1, zlib 0.047 s and 1.52 MB). One per thread.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // data compressed, valid until the next call.
    std::string_view compressed(const std::string& data);

private:
    size_t compress(const std::string& data);

    libdeflate_compressor* m_compressor;
    std::string m_buffer;
};

// A new stream of pdf holding data compressed (FlateDecode).
QPDFObjectHandle deflatedStream(QPDF& pdf, const std::string& data);

}  // namespace report::pdfsyntax
