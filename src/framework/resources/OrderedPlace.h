#pragma once
// Placing keys that arrive in order into an ordered map: a batch of script paths is walked in
// order and merged into maps kept in the same order, thousands at a time.

#include <iterator>

namespace Orbina::Modules::Addressable::AsyncLoader {

// The first element of `map` whose key is not less than `key` (std::map::lower_bound), trying
// `hint` first: when each key goes right after the one placed before it, two comparisons find the
// place instead of a search.
template <class Map>
typename Map::iterator PlaceOf(Map& map, typename Map::iterator hint, const typename Map::key_type& key) {
    const auto less = map.key_comp();
    const bool afterPrevious = hint == map.begin() || less(std::prev(hint)->first, key);
    const bool notAfterHint = hint == map.end() || !less(hint->first, key);
    return afterPrevious && notAfterHint ? hint : map.lower_bound(key);
}

} // namespace Orbina::Modules::Addressable::AsyncLoader
