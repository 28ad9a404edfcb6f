// Fuzzes the clip-length reader of the sound files (RIFF/WAVE and MPEG audio headers) that the silent
// audio device relies on: any bytes give either no length or a finite, non-negative one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/AudioDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (auto length = Quillmere::Helpers::ReadClipLength(bytes)) {
        if (!std::isfinite(*length) || *length < 0) std::abort();
    }
    auto device = Quillmere::Helpers::MakeSilentDevice();
    if (auto clip = device->Load("Fuzz", bytes)) {
        if (!std::isfinite(clip->length) || clip->length < 0) std::abort();
    }
    return 0;
}
