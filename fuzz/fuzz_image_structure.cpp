// The JPEG and GIF structure walks over arbitrary bytes. No input is both a
// whole JPEG and a whole GIF (their signatures differ), and each walk decides
// from a prefix: once a picture is whole, bytes after it change nothing.

#include "artwork/ImageStructure.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta::ImageStructure;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool jpeg = isCompleteJpeg(bytes);
    const bool gif = hasCompleteFirstGifImage(bytes);
    if (jpeg && gif)
        std::abort();
    if (jpeg || gif) {
        // Trailing bytes that would start another marker or block if read.
        const QByteArray longer = bytes.toByteArray() + QByteArray("\xFF\xDA\x00\x21\x2C", 5);
        if ((jpeg && !isCompleteJpeg(longer)) || (gif && !hasCompleteFirstGifImage(longer)))
            std::abort();
    }
    return 0;
}
