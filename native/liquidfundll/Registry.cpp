/*
 * Keeps the library's objects in one process-wide table keyed by number, and holds the storage
 * that results are returned in. Add gives an object its key, Find lends a pointer to it, and
 * Remove or Replace destroys what the key held, so a lent pointer must not outlive either call.
 * The buffer functions overwrite storage that lasts between calls, which is why a result has to be
 * read before the next one is made.
 */
#include "Objects.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lf {
namespace {

struct State {
    std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
    // Starts above zero, so no object gets the handle that means none.
    uintptr_t next = 0x100000;
    // Shared by float and integer results: filling either kind overwrites the other.
    std::vector<uint32_t> words;
    std::vector<void*> handles;
};

State& S() {
    static State* state = new State(); // lives for the process; no teardown order issues
    return *state;
}

template <class T>
uint32_t Bits(T v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

} // namespace

uintptr_t Registry::Add(std::unique_ptr<Object> object) {
    State& s = S();
    uintptr_t id = s.next;
    // The counter only climbs, so a removed handle is not issued again: 0x100000, then 0x100010.
    s.next += 0x10;
    object->handle = id;
    s.objects.emplace(id, std::move(object));
    return id;
}

Object* Registry::Find(const void* handle) {
    State& s = S();
    auto it = s.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == s.objects.end() ? nullptr : it->second.get();
}

void Registry::Remove(uintptr_t handle) {
    State& s = S();
    auto it = s.objects.find(handle);
    if (it == s.objects.end())
        return;
    // What a world owns leaves the world's list with it, so that objects made and released again
    // and again (shapes, spawned groups, deleted bodies) take no memory for good.
    if (const uintptr_t owner = it->second->worldHandle; owner != 0 && owner != handle) {
        auto w = s.objects.find(owner);
        if (w != s.objects.end() && w->second->kind == Kind::World) {
            std::vector<uintptr_t>& owned = static_cast<World*>(w->second.get())->owned;
            // Searches from the back. A reverse iterator's base lies one element further on, so
            // with b found in [a, b, c], next(at).base() points at b itself.
            auto at = std::find(owned.rbegin(), owned.rend(), handle);
            if (at != owned.rend())
                owned.erase(std::next(at).base());
        }
    }
    s.objects.erase(it);
}

// Keeps the handle while destroying the object it named, so callers' copies of the handle now
// reach the new object.
void Registry::Replace(uintptr_t handle, std::unique_ptr<Object> object) {
    object->handle = handle;
    S().objects[handle] = std::move(object);
}

size_t Registry::LiveCount() {
    return S().objects.size();
}

float* FloatBuffer(const std::vector<float>& words) {
    State& s = S();
    s.words.resize(words.empty() ? 1 : words.size());
    // An empty result still has one readable zero, which a caller takes as a count of none.
    s.words[0] = 0;
    if (!words.empty())
        std::memcpy(s.words.data(), words.data(), words.size() * sizeof(float));
    return reinterpret_cast<float*>(s.words.data());
}

float* FloatBuffer(std::initializer_list<float> words) {
    return FloatBuffer(std::vector<float>(words));
}

int32_t* IntBuffer(const std::vector<int32_t>& words) {
    State& s = S();
    s.words.resize(words.empty() ? 1 : words.size());
    s.words[0] = 0;
    for (size_t i = 0; i < words.size(); ++i)
        s.words[i] = Bits(words[i]);
    return reinterpret_cast<int32_t*>(s.words.data());
}

void** HandleBuffer(const std::vector<void*>& handles) {
    State& s = S();
    s.handles.assign(handles.begin(), handles.end());
    s.handles.push_back(nullptr); // never an empty allocation
    return s.handles.data();
}

} // namespace lf
