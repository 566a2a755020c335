// The screen widgets, drawn with Dear ImGui's draw lists over the 3D picture, back to front:
//   1. legacy screen-space pictures and texts, in order of their transform's z;
//   2. the canvases' texts and images (UiSystem::CollectDrawItems), with their canvas groups'
//      alpha; images show their colour, a filled image the part fillAmount of it;
//   3. the immediate-mode labels, boxes and buttons of this frame's interface pass;
// except immediate-mode backdrops (a scope's bands), drawn first, under all of it.
// ImGui only draws here: the game's own input model decides what a click does.
//
// Pictures: a sprite or texture name that names a render texture (a camera's picture, such as
// the minimap) shows that picture, drawn as the disc inscribed in its rectangle; any other name
// shows the plain colour, as the game ships no image files.
//
// Text: a TrueType font (DejaVu Sans when installed) prepared at a few sizes, each text drawn
// from the nearest size at or above its own; ImGui's built-in font when no font file exists.
#pragma once
#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend/scene_scan.hpp"

struct ImDrawList;
struct ImFont;
struct ImGuiContext;

namespace frontend {

class SceneRenderer;

/// The font file the HUD uses: $HUNT4X4_FONT when set, else the first of the usual DejaVu Sans
/// places that exists; empty when none does.
[[nodiscard]] std::string FindFontFile();

/// One laid-out line of a text block.
struct TextLine {
    const char* begin;
    const char* end;
    float width;  // pixels
};

class HudRenderer {
public:
    /// Creates ImGui's context and its OpenGL 3 renderer (needs a current GL context), and loads
    /// `fontFile` (empty or unreadable: ImGui's own font, with a note in the log).
    HudRenderer(engine::Engine& engine, const std::string& fontFile);
    ~HudRenderer();
    HudRenderer(const HudRenderer&) = delete;
    HudRenderer& operator=(const HudRenderer&) = delete;

    /// Starts ImGui's frame: screen size in pixels, seconds since the last frame. After it the
    /// font atlas exists on the GPU.
    void BeginFrame(int screenWidth, int screenHeight, float seconds);
    /// Records every widget into the draw list.
    void Draw(const SceneScan& scan, const SceneRenderer& pictures);
    /// Draws the recorded lists into the bound framebuffer.
    void EndFrame();

    /// The largest prepared font (3D texts use it) and the atlas texture holding every size.
    [[nodiscard]] const ImFont* largestFont() const noexcept;
    [[nodiscard]] GLuint fontAtlas() const noexcept;
    /// True when a TrueType file was loaded.
    [[nodiscard]] bool hasTrueType() const noexcept { return trueType_; }

    /// Lays `text` out in lines: at each newline, and (when `wrapWidth` > 0) at word breaks so no
    /// line is wider than wrapWidth pixels. `lines` is refilled.
    static void Layout(const ImFont* font, float pixels, std::string_view text, float wrapWidth,
                       std::vector<TextLine>& lines);

private:
    /// The prepared font to draw `pixels`-high text from.
    [[nodiscard]] const ImFont* FontFor(float pixels) const noexcept;
    /// Draws a text block in a box given in ImGui's frame (top-left origin, y down).
    void DrawText(ImDrawList* list, std::string_view text, float pixels, unsigned color, float x0,
                  float y0, float x1, float y1, engine::TextAnchor alignment, bool wrap);
    /// The largest size from `minPixels` to `maxPixels` at which the text fits its box.
    [[nodiscard]] float BestFit(std::string_view text, float minPixels, float maxPixels,
                                float width, float height);
    /// A picture (a render texture as a disc, else a plain rectangle) in a screen rectangle.
    void DrawPicture(ImDrawList* list, const engine::Rect& rect, GLuint texture, unsigned color);
    /// A fan of screen points (y up) around points[0], textured by position in `rect` when
    /// `texture` is set.
    void DrawFan(ImDrawList* list, const engine::Rect& rect, GLuint texture, unsigned color);
    void DrawImage(ImDrawList* list, const engine::UiSystem::DrawItem& item,
                   const SceneRenderer& pictures);
    void DrawLegacy(ImDrawList* list, const SceneScan& scan, const SceneRenderer& pictures);
    void DrawGui(ImDrawList* list);
    /// The immediate-mode backdrops of this frame, under everything else.
    void DrawBackdrops(ImDrawList* list);
    [[nodiscard]] float Top(float y) const noexcept { return static_cast<float>(height_) - y; }

    engine::Engine& engine_;
    ImGuiContext* context_ = nullptr;
    std::vector<ImFont*> fonts_;  // ascending sizes
    bool trueType_ = false;
    int width_ = 1, height_ = 1;

    // Reused every frame.
    std::vector<engine::UiSystem::DrawItem> items_;
    std::vector<TextLine> lines_;
    std::vector<engine::Vec2> polygon_;
    struct Legacy {
        float z;
        const engine::ScreenText* text;  // one of the two is set
        const engine::ScreenPicture* picture;
    };
    std::vector<Legacy> legacy_;
};

}  // namespace frontend
