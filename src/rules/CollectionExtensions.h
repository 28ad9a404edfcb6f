#pragma once
// List utilities used throughout the rules and the computer players.
// Shuffle draws from the shuffle generator; RandomPop and RandomElement from the general random source.
// "Absent" lists are passed as null pointers.
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/Random.h"

namespace Spades::Data::CollectionExtensions {

// Fisher-Yates: while n > 1, draw k in 0..n-1, decrease n, exchange the elements at k and n.
template <class T>
void Shuffle(std::vector<T>& list, Platform::Random& random = Platform::ShuffleRandom()) {
    auto n = static_cast<uint32_t>(list.size());
    while (n > 1) {
        const uint32_t k = random.Below(n);
        --n;
        std::swap(list[k], list[n]);
    }
}

template <class T>
void Shuffle(std::vector<T>* list) {
    if (list != nullptr) Shuffle(*list);
}

// Removes and returns the element at a uniformly random position; T{} for an empty or absent list.
template <class T>
T RandomPop(std::vector<T>* list) {
    if (list == nullptr || list->empty()) return T{};
    const uint32_t k = Platform::GeneralRandom().Below(static_cast<uint32_t>(list->size()));
    T value = std::move((*list)[k]);
    list->erase(list->begin() + k);
    return value;
}
template <class T>
T RandomPop(std::vector<T>& list) {
    return RandomPop(&list);
}

// Returns, without removing, the element at a uniformly random position; T{} for an empty or absent list.
template <class T>
T RandomElement(const std::vector<T>* list) {
    if (list == nullptr || list->empty()) return T{};
    return (*list)[Platform::GeneralRandom().Below(static_cast<uint32_t>(list->size()))];
}
template <class T>
T RandomElement(const std::vector<T>& list) {
    return RandomElement(&list);
}

// Exchanges two elements; false and no change when the list is absent or a position is out of range.
template <class T>
bool Swap(std::vector<T>* list, int index1, int index2) {
    if (list == nullptr) return false;
    const int count = static_cast<int>(list->size());
    if (index1 < 0 || index1 >= count || index2 < 0 || index2 >= count) return false;
    std::swap((*list)[index1], (*list)[index2]);
    return true;
}
template <class T>
bool Swap(std::vector<T>& list, int index1, int index2) {
    return Swap(&list, index1, index2);
}

// Appends the value unless the list already holds it; false when not added or the list is absent.
template <class T, class V>
bool TryDistinctAdd(std::vector<T>* list, const V& value) {
    if (list == nullptr) return false;
    if (std::find(list->begin(), list->end(), value) != list->end()) return false;
    list->push_back(value);
    return true;
}
template <class T, class V>
bool TryDistinctAdd(std::vector<T>& list, const V& value) {
    return TryDistinctAdd(&list, value);
}

// False for an absent list, else whether the list holds the value.
template <class T, class V>
bool SafeContains(const std::vector<T>* list, const V& value) {
    return list != nullptr && std::find(list->begin(), list->end(), value) != list->end();
}
template <class T, class V>
bool SafeContains(const std::vector<T>& list, const V& value) {
    return SafeContains(&list, value);
}

// Number of elements that satisfy the predicate.
template <class T, class Pred>
int Count(const std::vector<T>& list, Pred&& predicate) {
    int n = 0;
    for (const auto& e : list)
        if (predicate(e)) ++n;
    return n;
}

// The mapped value, or the default when the key is missing.
template <class K, class V, class C, class A, class Key>
V GetValueOrDefault(const std::map<K, V, C, A>& map, const Key& key, const V& fallback = V{}) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

}  // namespace Spades::Data::CollectionExtensions
