#pragma once
// The lookup of the tables that own their records one heap block each: the record filed under the key, or null.
template <class Map>
auto FindOwnedRecord(const Map& map, const typename Map::key_type& key) -> decltype(map.begin()->second.get())
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}
