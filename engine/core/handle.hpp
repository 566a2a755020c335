// Handles: an index plus a generation. A handle whose target was destroyed, or that was never
// set, reads as none; using it raises MissingReferenceError instead of touching freed memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 is never a live generation: a zero Id is none
    [[nodiscard]] bool IsNone() const noexcept { return generation == 0; }
    friend bool operator==(const Id&, const Id&) = default;
};

/// Owns nothing; maps ids to live pointers. Freed slots are reused with a new generation.
template <typename T>
class SlotTable {
public:
    Id Add(T* ptr, std::uint32_t tag = 0) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back({nullptr, 0, 0});
        }
        Slot& s = slots_[index];
        s.ptr = ptr;
        s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
        s.tag = tag;
        ++live_;
        return {index, s.generation};
    }
    /// The id reads as none from now on; the slot is reused later.
    void Remove(Id id) {
        if (Get(id) == nullptr) return;
        slots_[id.index].ptr = nullptr;
        free_.push_back(id.index);
        --live_;
    }
    [[nodiscard]] T* Get(Id id) const noexcept {
        if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.ptr : nullptr;
    }
    /// A word the owner of the table keeps beside a live entry (0 for none): whoever holds a
    /// handle reads it with the entry, without a read of the object.
    [[nodiscard]] std::uint32_t Tag(Id id) const noexcept {
        return Get(id) != nullptr ? slots_[id.index].tag : 0;
    }
    void SetTag(Id id, std::uint32_t tag) noexcept {
        if (Get(id) != nullptr) slots_[id.index].tag = tag;
    }
    [[nodiscard]] std::size_t LiveCount() const noexcept { return live_; }
    /// Where the entry of `id` lies, for a walk that asks for it ahead; nullptr outside the table.
    [[nodiscard]] const void* EntryAddress(Id id) const noexcept {
        return id.index < slots_.size() ? &slots_[id.index] : nullptr;
    }

private:
    struct Slot {
        T* ptr;
        std::uint32_t generation;
        std::uint32_t tag;  // in what would be padding: an entry stays 16 bytes
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace engine
