// A JSON document read into a few flat arrays, for readers of big outside files (scene and
// template files): quick to build, dropped in one go. Parsed by json_text.cpp, with the errors
// and limits of ParseJsonText.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class JsonTree;

/// One value of a JsonTree: a small handle, valid while its tree lives. Its queries carry the
/// names of nlohmann::json's, with the same meaning, so readers can be written for both; an
/// object's members come in key order, a repeated key holding its last value.
class JsonNode {
public:
    JsonNode() = default;
    /// False for the node a failed find() returns.
    [[nodiscard]] bool valid() const noexcept { return tree_ != nullptr; }

    [[nodiscard]] bool is_null() const noexcept;
    [[nodiscard]] bool is_boolean() const noexcept;
    [[nodiscard]] bool is_number() const noexcept;
    /// Whole numbers, negative or not.
    [[nodiscard]] bool is_number_integer() const noexcept;
    /// Whole numbers of 0 or more.
    [[nodiscard]] bool is_number_unsigned() const noexcept;
    [[nodiscard]] bool is_number_float() const noexcept;
    [[nodiscard]] bool is_string() const noexcept;
    [[nodiscard]] bool is_array() const noexcept;
    [[nodiscard]] bool is_object() const noexcept;

    /// Elements of an array, members of an object; 0 for null, 1 for any other value.
    [[nodiscard]] std::size_t size() const noexcept;
    /// Element (or member) i; i < size().
    [[nodiscard]] JsonNode operator[](std::size_t i) const noexcept;
    /// The member named `key` of an object; an invalid node when there is none.
    [[nodiscard]] JsonNode find(std::string_view key) const noexcept;
    [[nodiscard]] bool contains(std::string_view key) const noexcept { return find(key).valid(); }
    /// The key of an object's member.
    [[nodiscard]] std::string_view key() const noexcept;
    [[nodiscard]] JsonNode value() const noexcept { return *this; }
    /// The text of a string.
    [[nodiscard]] std::string_view string() const noexcept;

    /// A boolean, a number converted to T, or a string; raises std::logic_error for another kind.
    template <typename T>
    [[nodiscard]] T get() const;

    class Iterator {
    public:
        using value_type = JsonNode;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
        JsonNode operator*() const noexcept { return JsonNode(tree_, index_); }
        Iterator& operator++() noexcept {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& o) const noexcept { return index_ == o.index_; }

    private:
        const JsonTree* tree_ = nullptr;
        std::uint32_t index_ = 0;
    };
    /// Elements of an array or members of an object; nothing for other values.
    [[nodiscard]] Iterator begin() const noexcept;
    [[nodiscard]] Iterator end() const noexcept;
    /// The members of an object (each with key() and value()).
    [[nodiscard]] const JsonNode& items() const noexcept { return *this; }

private:
    friend class JsonTree;
    JsonNode(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
    const JsonTree* tree_ = nullptr;
    std::uint32_t index_ = 0;
};

/// Reads exactly what ParseJsonText reads and refuses what it refuses, with the same messages.
class JsonTree {
public:
    /// Parses `text`, refusing nesting deeper than `maxDepth` (kMaxJsonDepth for outside text).
    /// Raises JsonTextError as ParseJsonText does.
    [[nodiscard]] static JsonTree Parse(std::string_view text, int maxDepth);
    JsonTree() = default;
    [[nodiscard]] JsonNode root() const noexcept {
        return nodes_.empty() ? JsonNode() : JsonNode(this, root_);
    }

    enum class Kind : std::uint8_t {
        Null,
        Boolean,
        Integer,
        Unsigned,
        Float,
        String,
        Array,
        Object
    };
    struct Node {
        Kind kind = Kind::Null;
        bool boolean = false;
        std::uint32_t keyAt = 0, keySize = 0;  // the key of an object's member, in chars_
        union {
            std::int64_t integer;
            std::uint64_t whole;
            double number;
            std::uint32_t span[2];  // a string's text in chars_, or a container's first and count
        };
        Node() : whole(0) {}
    };

private:
    friend class JsonNode;
    friend class JsonTreeBuilder;
    [[nodiscard]] const Node& At(std::uint32_t i) const noexcept { return nodes_[i]; }
    [[nodiscard]] std::string_view Text(std::uint32_t at, std::uint32_t size) const noexcept {
        return std::string_view(chars_).substr(at, size);
    }

    std::vector<Node> nodes_;  // each container's children side by side
    std::string chars_;        // keys and strings, one after the other
    std::uint32_t root_ = 0;
};

template <typename T>
T JsonNode::get() const {
    if constexpr (std::is_same_v<T, bool>) {
        if (!is_boolean()) throw std::logic_error("a JSON value read as a boolean is none");
        return tree_->At(index_).boolean;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!is_string()) throw std::logic_error("a JSON value read as a string is none");
        return std::string(string());
    } else {
        static_assert(std::is_arithmetic_v<T>);
        // Straight from the kind held to T, as nlohmann::json converts.
        const JsonTree::Node& n = tree_ != nullptr ? tree_->At(index_) : JsonTree::Node();
        switch (n.kind) {
            case JsonTree::Kind::Boolean: return static_cast<T>(n.boolean);
            case JsonTree::Kind::Integer: return static_cast<T>(n.integer);
            case JsonTree::Kind::Unsigned: return static_cast<T>(n.whole);
            case JsonTree::Kind::Float: return static_cast<T>(n.number);
            default: throw std::logic_error("a JSON value read as a number is none");
        }
    }
}

}  // namespace engine
