#pragma once
// Lists that a per-frame pass fills and empties again, kept from frame to frame so that a frame in
// which nothing changes allocates nothing. A pass run from inside another (a nested frame) takes a
// list of its own. For the main thread only.
//
//   static FrameScratch<std::shared_ptr<Behaviour>> scratch;
//   FrameScratch<std::shared_ptr<Behaviour>>::Lease due(scratch);   due->push_back(b);

#include <cstddef>
#include <deque>
#include <vector>

namespace Engine {

template <class T>
class FrameScratch {
public:
    // One list, empty on taking, emptied again (keeping its storage) on giving back.
    class Lease {
    public:
        explicit Lease(FrameScratch& owner) : owner_(owner) {
            if (owner_.depth_ == owner_.lists_.size()) {
                owner_.lists_.emplace_back();
            }
            list_ = &owner_.lists_[owner_.depth_++];
        }
        ~Lease() {
            list_->clear();
            --owner_.depth_;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& operator*() { return *list_; }
        std::vector<T>* operator->() { return list_; }

    private:
        FrameScratch& owner_;
        std::vector<T>* list_;
    };

private:
    std::deque<std::vector<T>> lists_; // a deque keeps the lists in place as it grows
    std::size_t depth_ = 0;
};

} // namespace Engine
