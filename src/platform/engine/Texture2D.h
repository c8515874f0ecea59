#pragma once
// A 2D texture held on the CPU: width, height and RGBA pixels (8 bits per channel, rows from the
// top). Loaded from images by the asset store or made in code.

#include <cstdint>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine {

class Texture2D : public Object {
public:
    // A texture of that size, all pixels transparent black. Negative sizes count as 0.
    Texture2D(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // width * height * 4 bytes, row-major from the top row.
    const std::vector<std::uint8_t>& RawData() const { return pixels_; }
    // Replaces the pixels; a buffer of another length than width * height * 4 is an
    // ArgumentException and changes nothing.
    void LoadRawData(std::vector<std::uint8_t> rgba);

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

ORBINA_TYPE(Texture2D, "Vireo.Texture2D", "Vireo.CoreModule") {
    t.Base<Object>();
}

} // namespace Engine
