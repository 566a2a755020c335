// Small shared types of the screen widgets: a rectangle and the nine text anchors.
#pragma once
#include "engine/core/math.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

/// An axis-aligned rectangle: corner (x, y) and size. On the screen it is in pixels with the
/// origin at the bottom-left corner and y up; immediate-mode rectangles (Gui) are measured
/// from the top-left corner with y down. Scene files write it as
/// {"x": 0, "y": 0, "width": 100, "height": 50}.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    static void Reflect(RecordBuilder<Rect>& r) {
        r.Field(ENGINE_NAMED(&Rect::x))
            .Field(ENGINE_NAMED(&Rect::y))
            .Field(ENGINE_NAMED(&Rect::width))
            .Field(ENGINE_NAMED(&Rect::height));
    }

    [[nodiscard]] constexpr float xMax() const noexcept { return x + width; }
    [[nodiscard]] constexpr float yMax() const noexcept { return y + height; }
    [[nodiscard]] constexpr Vec2 min() const noexcept { return {x, y}; }
    [[nodiscard]] constexpr Vec2 size() const noexcept { return {width, height}; }
    [[nodiscard]] constexpr Vec2 center() const noexcept {
        return {x + width * 0.5f, y + height * 0.5f};
    }
    /// The same pixels with a positive width and height (a negative scale mirrors a rectangle).
    [[nodiscard]] constexpr Rect Normalized() const noexcept {
        Rect r = *this;
        if (r.width < 0) {
            r.x += r.width;
            r.width = -r.width;
        }
        if (r.height < 0) {
            r.y += r.height;
            r.height = -r.height;
        }
        return r;
    }
    /// Inside, lower edges included and upper edges excluded.
    [[nodiscard]] constexpr bool Contains(Vec2 p) const noexcept {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Where a text sits in its box (or which point of it a position names).
// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
// clang-format on

}  // namespace engine

ENGINE_ENUM(engine::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft",
            "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
