#pragma once
// Reading generated pictures back through the project's codec.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codec.h"

namespace picread {

struct Picture {
    bool ok = false;
    int w = 0, h = 0;
    int fileChannels = 0;  // as stored
    std::vector<uint8_t> px;
    std::string error;
};

// channels 0: as stored in the file.
inline Picture decode(const uint8_t* data, size_t size, int channels) {
    Picture p;
    codec::PictureInfo info;
    if (!codec::probeMemory(data, size, &info, &p.error)) return p;
    codec::DecodeOptions options;
    options.channels = channels ? channels : info.channels;
    codec::Decoded d;
    if (!codec::decodeMemory(data, size, options, &d, &p.error)) return p;
    p.ok = true;
    p.w = d.width;
    p.h = d.height;
    p.fileChannels = info.channels;
    p.px = std::move(d.pixels);
    return p;
}

inline Picture load(const std::string& path, int channels) {
    Picture p;
    codec::PictureInfo info;
    if (!codec::probeFile(path, &info, &p.error)) return p;
    codec::DecodeOptions options;
    options.channels = channels ? channels : info.channels;
    codec::Decoded d;
    if (!codec::decodeFile(path, options, &d, &p.error)) return p;
    p.ok = true;
    p.w = d.width;
    p.h = d.height;
    p.fileChannels = info.channels;
    p.px = std::move(d.pixels);
    return p;
}

}  // namespace picread
