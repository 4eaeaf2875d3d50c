// A table of layer objects addressed by opaque handles.
//
// Handle values carry the table's tag in their top byte and a counter below it, so a handle of
// one kind is never mistaken for another, and a handle that went is not given out again until
// the counter has gone round (16.7 million handles later; a paint makes a few). When it has, a
// value still in use is skipped: a new object never takes the handle of one that lives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace platform {

template <class T>
class HandleTable {
public:
    // `counterBits` below 24 only in tests, so that the counter goes round within one.
    explicit HandleTable(std::uint32_t tag, int counterBits = 24)
        : tag_(tag), counterMask_((std::uintptr_t{1} << counterBits) - 1) {}

    std::uintptr_t Add(std::unique_ptr<T> item) {
        std::uintptr_t handle = 0;
        std::uintptr_t tried = 0;
        do {
            // Every value in use: millions of live objects, which no session of this program makes.
            if (tried++ > counterMask_) std::abort();
            const std::uintptr_t counter = next_++ & counterMask_;
            // A zero counter would make a handle that is only the tag.
            handle = counter == 0 ? 0 : (static_cast<std::uintptr_t>(tag_) << 24) | counter;
        } while (handle == 0 || items_.count(handle) != 0);
        items_.emplace(handle, std::move(item));
        return handle;
    }

    T* Find(std::uintptr_t handle) const {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : it->second.get();
    }

    bool Remove(std::uintptr_t handle) { return items_.erase(handle) != 0; }

    std::size_t Size() const { return items_.size(); }

    template <class F>
    void ForEach(F&& f) {
        for (auto& [handle, item] : items_) f(handle, *item);
    }

private:
    std::uint32_t tag_;
    std::uintptr_t counterMask_;
    std::uintptr_t next_ = 1;
    std::unordered_map<std::uintptr_t, std::unique_ptr<T>> items_;
};

template <class H>
H HandleCast(std::uintptr_t value) {
    return reinterpret_cast<H>(value);
}

template <class H>
std::uintptr_t HandleValue(H handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace platform
