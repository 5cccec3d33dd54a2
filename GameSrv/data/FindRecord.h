#pragma once
// The lookup every table answers with: the record filed under the key, or null when there is none.
template <class Map>
auto FindRecord(Map& map, const typename Map::key_type& key) -> decltype(&map.begin()->second)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
