#pragma once
// A video clip kept as the opaque bytes of its file; nothing here decodes video.

#include <string>

#include "platform/engine/Object.h"

namespace Engine {

class VideoClip : public Object {
public:
    explicit VideoClip(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

ORBINA_TYPE(VideoClip, "Vireo.Video.VideoClip", "Vireo.CoreModule") {
    t.Base<Object>();
}

} // namespace Engine
