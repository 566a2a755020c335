#include "engine/core/json_text.hpp"

#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"

namespace engine {

using nlohmann::json;

namespace {

// Builds the document from the parser's events, counting the nesting as it goes; unlike the
// library's own parse, it also learns where a number overflowed.
class DomBuilder {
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
        member_ = &(*open_.back())[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        if (const auto* syntax = dynamic_cast<const json::parse_error*>(&e)) {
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
        error_ = e.id == 406 ? "a number past the range of a double" : Printable(what);
        return false;
    }

    [[nodiscard]] bool tooDeep() const noexcept { return tooDeep_; }
    [[nodiscard]] std::size_t errorAt() const noexcept { return errorAt_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

private:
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
    std::vector<json*> open_;
    json* member_ = nullptr;
    bool tooDeep_ = false;
    std::size_t errorAt_ = 0;
    std::string error_;
};

// The offset of the bracket that opens level maxDepth + 1.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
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

json ParseJsonText(std::string_view text, int maxDepth) {
    json root;
    DomBuilder builder(root, maxDepth);
    if (json::sax_parse(text.begin(), text.end(), &builder)) return root;
    if (builder.tooDeep()) {
        throw JsonTextError(fmt::format("{0}: arrays and objects nest deeper than {1} levels",
                                        TextPlace(text, TooDeepAt(text, maxDepth)), maxDepth));
    }
    throw JsonTextError(
        fmt::format("{0}: {1}", TextPlace(text, builder.errorAt()), builder.error()));
}

}  // namespace engine
