#pragma once
// A text or binary file as an asset (Lua scripts arrive as ".lua.bytes" text assets): the bytes as
// they were stored, and the same bytes read as UTF-8 text.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace Engine {

class TextAsset : public Object {
public:
    TextAsset() = default;
    explicit TextAsset(std::string text) : data_(std::move(text)) {}

    // The content as text (the stored bytes; a UTF-8 byte-order mark is dropped).
    std::string Text() const;
    const std::string& Bytes() const { return data_; }
    std::int64_t DataSize() const { return static_cast<std::int64_t>(data_.size()); }

private:
    std::string data_;
};

ORBINA_TYPE(TextAsset, "Vireo.TextAsset", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&TextAsset::Text>("text");
    t.Property<&TextAsset::Bytes>("bytes");
}

} // namespace Engine
