/*
 * Drops a leading three-byte UTF-8 mark from the returned copy, while the stored bytes keep it.
 */
#include "platform/engine/TextAsset.h"

namespace Engine {

std::string TextAsset::Text() const {
    if (data_.size() >= 3 && static_cast<unsigned char>(data_[0]) == 0xEF &&
        static_cast<unsigned char>(data_[1]) == 0xBB && static_cast<unsigned char>(data_[2]) == 0xBF) {
        return data_.substr(3);
    }
    return data_;
}

} // namespace Engine
