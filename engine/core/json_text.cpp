/*
 * Turns JSON text into either an nlohmann::json value or a flat JsonTree, and answers JsonNode
 * queries on the latter. Both paths run the library's event parser over a builder derived from
 * ErrorCapture; an event that returns false ends the parse, and Refuse then turns what the builder
 * recorded into a JsonTextError with line and column. DomBuilder writes values straight into their
 * place, while JsonTreeBuilder holds them back until their container closes and needs Finish after
 * a successful parse. Nodes refer to their children and text by position in the tree's arrays, so
 * those arrays may grow during the build.
 */
#include "engine/core/json_text.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/core/json_tree.hpp"
#include "engine/core/log.hpp"

namespace engine {

using nlohmann::json;

namespace {

// Where and why the parser stopped: unlike the library's own parse, it also learns where a
// number overflowed.
class ErrorCapture {
public:
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        // An overflow arrives as another exception type, with `position` just past the number: for
        // "[1e999]", position 6 less the 5 bytes of the token gives offset 1.
        if (const auto* syntax = dynamic_cast<const json::parse_error*>(&e)) {
            // The library counts bytes from 1 and TextPlace takes an offset from 0. In "[1,]" it
            // stops at the closing bracket with byte 4, so the offset is 3 and the place reads
            // column 4.
            errorAt_ = syntax->byte > 0 ? syntax->byte - 1 : 0;  // the character it stopped at
        } else {
            // Past the number that overflowed: point at its start.
            errorAt_ = position >= token.size() ? position - token.size() : 0;
        }
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error …"
        if (const auto bracket = what.find("] "); bracket != std::string::npos)
            what.erase(0, bracket + 2);
        if (what.rfind("parse error", 0) == 0) {
            if (const auto colon = what.find(": "); colon != std::string::npos)
                what.erase(0, colon + 2);
        }
        // The message may quote the text being read, so Printable masks control characters and
        // shortens it.
        error_ = e.id == 406 ? "a number past the range of a double" : Printable(what);
        return false;
    }

    [[nodiscard]] bool tooDeep() const noexcept { return tooDeep_; }
    [[nodiscard]] std::size_t errorAt() const noexcept { return errorAt_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

protected:
    // Set by a builder that refuses a container. No parse_error call follows then, so errorAt_ and
    // error_ keep their defaults and Refuse must look at this flag first.
    bool tooDeep_ = false;

private:
    std::size_t errorAt_ = 0;
    std::string error_;
};

// Builds the document from the parser's events, counting the nesting as it goes.
class DomBuilder : public ErrorCapture {
public:
    DomBuilder(json& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool v) { return Add(v); }
    bool number_integer(json::number_integer_t v) { return Add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Add(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Add(v); }
    bool string(json::string_t& v) { return Add(std::move(v)); }
    bool binary(json::binary_t& v) { return Add(std::move(v)); }
    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    bool key(json::string_t& k) {
        // operator[] creates the member, or finds the one a repeated key already made, so the
        // value that follows overwrites it: {"a":1,"a":2} ends with 2.
        member_ = &(*open_.back())[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

private:
    // Puts a value where the parse stands (the root, the end of the open array, or the member
    // key() chose) and returns its address, which Open keeps for a container.
    template <typename V>
    json* Put(V&& v) {
        if (open_.empty()) {
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        json& top = *open_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        *member_ = json(std::forward<V>(v));
        return member_;
    }
    template <typename V>
    bool Add(V&& v) {
        Put(std::forward<V>(v));
        return true;
    }
    bool Open(json::value_t type) {
        // Checked before the push, so maxDepth_ containers may be open at once: with a limit of 2,
        // "[[[" fails on its third bracket.
        if (static_cast<int>(open_.size()) >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        open_.push_back(Put(type));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    json& root_;
    int maxDepth_;
    // Innermost last. The pointers hold because only the innermost container gains values: an
    // array that reallocates moves its closed children, never one that is still open.
    std::vector<json*> open_;
    // The slot for the next value of an object, set by key() just before that value arrives.
    json* member_ = nullptr;
};

// The offset of the bracket that opens level maxDepth + 1.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
    // The start events carry no position, so the text is scanned again. The parser has already
    // accepted what precedes the bracket, so tracking strings and depth is enough.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

}  // namespace

std::string TextPlace(std::string_view text, std::size_t offset) {
    // Columns count bytes, so a character of several UTF-8 bytes moves the column by as many. An
    // offset past the end gives the place just after the last byte.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {0}, column {1}", line, column);
}

namespace {

// Never returns, so the parse functions need no result for the failed case.
[[noreturn]] void Refuse(std::string_view text, const ErrorCapture& capture, int maxDepth) {
    if (capture.tooDeep()) {
        throw JsonTextError(fmt::format("{0}: arrays and objects nest deeper than {1} levels",
                                        TextPlace(text, TooDeepAt(text, maxDepth)), maxDepth));
    }
    throw JsonTextError(
        fmt::format("{0}: {1}", TextPlace(text, capture.errorAt()), capture.error()));
}

}  // namespace

json ParseJsonText(std::string_view text, int maxDepth) {
    json root;
    DomBuilder builder(root, maxDepth);
    // The parser also refuses further text after the value, so success means the whole input was
    // read.
    if (json::sax_parse(text.begin(), text.end(), &builder)) return root;
    Refuse(text, builder, maxDepth);
}

// ---------------------------------------------------------------------------------------------
// JsonTree

// Values wait on a stack until their container closes; then the container's children move to
// the tree side by side (an object's sorted by key), and the container takes their place.
class JsonTreeBuilder : public ErrorCapture {
public:
    using Node = JsonTree::Node;
    using Kind = JsonTree::Kind;

    JsonTreeBuilder(JsonTree& tree, int maxDepth) : tree_(tree), maxDepth_(maxDepth) {}

    bool null() { return Push(Node()); }
    bool boolean(bool v) {
        Node n;
        n.kind = Kind::Boolean;
        n.boolean = v;
        return Push(n);
    }
    // The parser sends whole numbers with a minus sign here and the others to number_unsigned,
    // which lets is_number_unsigned tell them apart. One too large for 64 bits arrives as a float.
    bool number_integer(json::number_integer_t v) {
        Node n;
        n.kind = Kind::Integer;
        n.integer = v;
        return Push(n);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        Node n;
        n.kind = Kind::Unsigned;
        n.whole = v;
        return Push(n);
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        Node n;
        n.kind = Kind::Float;
        n.number = v;
        return Push(n);
    }
    bool string(json::string_t& v) {
        Node n;
        n.kind = Kind::String;
        // The node keeps the offset and length of its text, which remain right when chars_
        // reallocates.
        Store(v, n.span[0], n.span[1]);
        return Push(n);
    }
    bool binary(json::binary_t&) { return Push(Node()); }  // never produced for JSON text
    bool start_object(std::size_t) { return Open(Kind::Object); }
    bool start_array(std::size_t) { return Open(Kind::Array); }
    bool key(json::string_t& k) {
        // Held until the value's Push or Open copies it into the node.
        Store(k, keyAt_, keySize_);
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // To be called once, after a successful parse: every container has closed by then, so the
    // stack holds a single node, the root. It goes last in nodes_, after all it contains.
    void Finish() {
        tree_.root_ = static_cast<std::uint32_t>(tree_.nodes_.size());
        tree_.nodes_.push_back(waiting_.front());
    }

private:
    struct Container {
        std::size_t base;  // its first child on the waiting stack
        Node node;         // the container, with its own key
    };

    void Store(const std::string& s, std::uint32_t& at, std::uint32_t& size) {
        at = static_cast<std::uint32_t>(tree_.chars_.size());
        size = static_cast<std::uint32_t>(s.size());
        tree_.chars_ += s;
    }
    [[nodiscard]] bool InObject() const noexcept {
        return !open_.empty() && open_.back().node.kind == Kind::Object;
    }
    bool Push(Node n) {
        if (InObject()) {
            n.keyAt = keyAt_;
            n.keySize = keySize_;
        }
        waiting_.push_back(n);
        return true;
    }
    bool Open(Kind kind) {
        if (static_cast<int>(open_.size()) >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        Node n;
        n.kind = kind;
        // Asked before the push, while the top of open_ is still the parent. The key must be taken
        // now, since members inside this container will replace keyAt_ and keySize_.
        if (InObject()) {
            n.keyAt = keyAt_;
            n.keySize = keySize_;
        }
        open_.push_back({waiting_.size(), n});
        return true;
    }
    // Moves the finished children into nodes_ and leaves the container itself waiting as a child
    // of its parent. For {"b":[1,2],"a":3} the array closes first: 1 and 2 become nodes 0 and 1,
    // and its span is (0, 2). The object then places a and b, sorted, at 2 and 3 with span (2, 2),
    // and Finish puts the object at 4.
    bool Close() {
        Container top = open_.back();
        open_.pop_back();
        const auto first = waiting_.begin() + static_cast<std::ptrdiff_t>(top.base);
        auto last = waiting_.end();
        if (top.node.kind == Kind::Object) last = SortMembers(first, last);
        top.node.span[0] = static_cast<std::uint32_t>(tree_.nodes_.size());
        // Counted after SortMembers, so dropped duplicates are left out; an empty container gets
        // 0.
        top.node.span[1] = static_cast<std::uint32_t>(last - first);
        tree_.nodes_.insert(tree_.nodes_.end(), first, last);
        // Cuts off the children, along with what SortMembers left past its new end. `first` and
        // `last` must not be used from here on.
        waiting_.resize(top.base);
        waiting_.push_back(top.node);
        return true;
    }
    // Key order, one member per key: the last of a repeated key wins.
    std::vector<Node>::iterator SortMembers(std::vector<Node>::iterator first,
                                            std::vector<Node>::iterator last) {
        const std::string_view chars = tree_.chars_;
        auto keyOf = [chars](const Node& n) { return chars.substr(n.keyAt, n.keySize); };
        auto before = [&](const Node& a, const Node& b) { return keyOf(a) < keyOf(b); };
        // Both sorts are stable, which the pass below relies on: members with the same key stay in
        // text order. The insertion sort swaps only on a strictly smaller key.
        if (last - first <= 16) {
            for (auto i = first + (first != last ? 1 : 0); i < last; ++i) {  // few keys
                for (auto j = i; j > first && before(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
            }
        } else {
            std::stable_sort(first, last, before);
        }
        auto out = first;
        // Keeps the last member of each run of equal keys: for a, a, b it skips the first a and
        // returns an end two past `first`.
        for (auto i = first; i < last; ++i) {
            if (i + 1 < last && keyOf(*i) == keyOf(*(i + 1))) continue;
            *out++ = *i;
        }
        return out;
    }

    JsonTree& tree_;
    int maxDepth_;
    std::vector<Node> waiting_;
    std::vector<Container> open_;
    std::uint32_t keyAt_ = 0, keySize_ = 0;
};

JsonTree JsonTree::Parse(std::string_view text, int maxDepth) {
    JsonTree tree;
    // Guesses that save reallocations, not limits; both arrays grow when the text needs more.
    tree.nodes_.reserve(text.size() / 8);
    tree.chars_.reserve(text.size() / 4);
    JsonTreeBuilder builder(tree, maxDepth);
    if (!json::sax_parse(text.begin(), text.end(), &builder)) Refuse(text, builder, maxDepth);
    builder.Finish();
    // A JsonNode points at the JsonTree object itself, so take nodes only once the tree is where
    // it will stay.
    return tree;
}

bool JsonNode::is_null() const noexcept {
    // An invalid node also reads as null, so valid() is what tells a missing member from one that
    // is null.
    return tree_ == nullptr || tree_->At(index_).kind == JsonTree::Kind::Null;
}
bool JsonNode::is_boolean() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::Boolean;
}
bool JsonNode::is_number() const noexcept { return is_number_integer() || is_number_float(); }
bool JsonNode::is_number_integer() const noexcept {
    if (tree_ == nullptr) return false;
    const JsonTree::Kind k = tree_->At(index_).kind;
    return k == JsonTree::Kind::Integer || k == JsonTree::Kind::Unsigned;
}
bool JsonNode::is_number_unsigned() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::Unsigned;
}
bool JsonNode::is_number_float() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::Float;
}
bool JsonNode::is_string() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::String;
}
bool JsonNode::is_array() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::Array;
}
bool JsonNode::is_object() const noexcept {
    return tree_ != nullptr && tree_->At(index_).kind == JsonTree::Kind::Object;
}

std::size_t JsonNode::size() const noexcept {
    if (is_null()) return 0;
    // The kind is checked first because span[1] is a count only for containers; for a string it is
    // the length of the text.
    if (is_array() || is_object()) return tree_->At(index_).span[1];
    return 1;
}

JsonNode JsonNode::operator[](std::size_t i) const noexcept {
    // Nothing is checked here: the node must be an array or object and i below size(), since other
    // kinds use the same union bytes for other data.
    return JsonNode(tree_, tree_->At(index_).span[0] + static_cast<std::uint32_t>(i));
}

JsonNode JsonNode::find(std::string_view key) const noexcept {
    if (!is_object()) return {};
    const JsonTree::Node& n = tree_->At(index_);
    std::uint32_t lo = n.span[0], hi = n.span[0] + n.span[1];
    if (hi - lo <= 8) {  // the usual few members: lengths first, then text
        for (std::uint32_t i = lo; i < hi; ++i) {
            const JsonTree::Node& m = tree_->At(i);
            if (m.keySize == key.size() && tree_->Text(m.keyAt, m.keySize) == key)
                return JsonNode(tree_, i);
        }
        return {};
    }
    // The key, if present, lies within [lo, hi) on each pass. That holds only while this
    // comparison orders keys as SortMembers does.
    while (lo < hi) {  // members are sorted by key
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const JsonTree::Node& m = tree_->At(mid);
        const std::string_view k = tree_->Text(m.keyAt, m.keySize);
        if (k == key) return JsonNode(tree_, mid);
        if (k < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return {};
}

std::string_view JsonNode::key() const noexcept {
    if (tree_ == nullptr) return {};
    const JsonTree::Node& n = tree_->At(index_);
    // Empty for array elements and the root, whose keySize stays 0. The view points into the
    // tree's chars_.
    return tree_->Text(n.keyAt, n.keySize);
}

std::string_view JsonNode::string() const noexcept {
    if (!is_string()) return {};
    const JsonTree::Node& n = tree_->At(index_);
    return tree_->Text(n.span[0], n.span[1]);
}

JsonNode::Iterator JsonNode::begin() const noexcept {
    // Default iterators compare equal, so a loop over another kind of value or an invalid node
    // runs zero times.
    if (!is_array() && !is_object()) return {};
    return Iterator(tree_, tree_->At(index_).span[0]);
}

JsonNode::Iterator JsonNode::end() const noexcept {
    if (!is_array() && !is_object()) return {};
    const JsonTree::Node& n = tree_->At(index_);
    return Iterator(tree_, n.span[0] + n.span[1]);
}

}  // namespace engine
