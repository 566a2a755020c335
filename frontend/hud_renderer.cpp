/*
 * Draws the 2D layer over the scene with ImGui draw lists and the OpenGL 3 backend. BeginFrame
 * opens an ImGui frame, Draw fills the background list from the engine's UI data, and EndFrame
 * renders it, so the three must run in that order. Engine rectangles have y up and pass through
 * Top, while immediate-mode commands already have y down. The buffers items_, lines_, polygon_ and
 * legacy_ are reused between calls to spare allocations, so their content lasts until the next
 * fill.
 */
#include "frontend/hud_renderer.hpp"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/screen_elements.hpp"
#include "engine/ui/widgets.hpp"
#include "frontend/fill_shape.hpp"
#include "frontend/scene_renderer.hpp"

namespace frontend {

using engine::Color;
using engine::Rect;
using engine::TextAnchor;
using engine::Vec2;

// Sections: fonts · frame · text layout and drawing · pictures · canvases · legacy elements ·
// immediate-mode commands.

namespace {

// Prepared font sizes, pixels: a text draws from the nearest at or above its own size, so it
// is never blown up by more than the step between two of them.
constexpr float kFontSizes[] = {16, 26, 42, 68, 110};
constexpr float kDefaultTextPixels = 16;  // a text of font size 0

// Latin-1, dashes, quotes, the ellipsis, the euro sign and arrows: what the game's texts use.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC,
                                    0x20AC, 0x2190, 0x2193, 0x2212, 0x2212, 0};

// Clamps each channel to 0..1 and rounds it to a byte, so 0.5 becomes 128. The extra alpha
// multiplies the colour's own: 0.5 with alpha 0.5 gives 0.25, stored as 64.
ImU32 ToImColor(const Color& c, float alpha = 1) {
    auto channel = [](float v) {
        return static_cast<ImU32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fonts

std::string FindFontFile() {
    // A non-empty variable wins without a check that the file exists; a bad path shows up later,
    // when the constructor fails to load it.
    if (const char* env = std::getenv("HUNT4X4_FONT"); env != nullptr && *env != '\0') return env;
    for (const char* path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
          "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        // The error_code overload keeps an unreadable directory from throwing; the search goes on
        // with the next path.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

HudRenderer::HudRenderer(engine::Engine& engine, const std::string& fontFile) : engine_(engine) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    if (!fontFile.empty()) {
        for (float size : kFontSizes) {
            ImFont* f = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), size, &config, kGlyphRanges);
            if (f == nullptr) break;
            fonts_.push_back(f);
        }
        // All sizes or none: if one fails to load, the set is dropped, so FontFor never picks from
        // a partial range.
        if (fonts_.size() == std::size(kFontSizes)) {
            trueType_ = true;
        } else {
            engine::Log::Warning("the font {0} cannot be read; texts use the built-in font",
                                 fontFile);
            io.Fonts->Clear();
            fonts_.clear();
        }
    } else {
        engine::Log::Info(
            "no TrueType font found (install fonts-dejavu-core); texts use the built-in font");
    }
    // From here on fonts_ holds at least one font, which FontFor and largestFont rely on when they
    // call back().
    if (fonts_.empty()) fonts_.push_back(io.Fonts->AddFontDefault());

    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        // A constructor that throws never gets its destructor run, so the context has to be
        // destroyed here.
        ImGui::DestroyContext(context_);
        throw gl::ShaderError("the interface renderer cannot start on this OpenGL");
    }
    items_.reserve(128);
    lines_.reserve(16);
    polygon_.reserve(8);
}

HudRenderer::~HudRenderer() {
    ImGui::SetCurrentContext(context_);
    // The backend keeps its data in the ImGui context, so it must shut down while that context is
    // alive and current.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

// Takes the first font, in ascending size, that reaches 95% of the wanted height: 27 pixels asks
// for 25.65 and gets the 26 font, 28 asks for 26.6 and gets the 42. Sizes beyond the largest font,
// and all sizes with the built-in one, end at the last entry and are scaled.
const ImFont* HudRenderer::FontFor(float pixels) const noexcept {
    for (const ImFont* f : fonts_) {
        if (f->FontSize >= pixels * 0.95f) return f;
    }
    return fonts_.back();
}

const ImFont* HudRenderer::largestFont() const noexcept { return fonts_.back(); }

GLuint HudRenderer::fontAtlas() const noexcept {
    ImGui::SetCurrentContext(context_);
    // The backend keeps the GL texture name in ImGui's pointer-sized TexID. It is set once the
    // backend has uploaded the atlas, which the first BeginFrame brings about.
    return static_cast<GLuint>(reinterpret_cast<std::intptr_t>(ImGui::GetIO().Fonts->TexID));
}

// ---------------------------------------------------------------------------------------------
// Frame

void HudRenderer::BeginFrame(int screenWidth, int screenHeight, float seconds) {
    ImGui::SetCurrentContext(context_);
    width_ = std::max(screenWidth, 1);
    height_ = std::max(screenHeight, 1);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    // DisplaySize is already in pixels, so no further scaling for high-density displays may be
    // applied.
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui needs a positive time step, so zero, negative and NaN values count as a sixtieth of a
    // second.
    io.DeltaTime = seconds > 0 ? seconds : 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
}

void HudRenderer::Draw(const SceneScan& scan, const SceneRenderer& pictures) {
    ImGui::SetCurrentContext(context_);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // All four steps append to the same list, so call order is paint order: backdrops lie lowest,
    // then legacy elements, canvas graphics and immediate-mode controls.
    DrawBackdrops(list);
    DrawLegacy(list, scan, pictures);
    if (const auto* ui = engine_.GetSystem<engine::UiSystem>()) {
        ui->CollectDrawItems(items_);
        for (const engine::UiSystem::DrawItem& item : items_) DrawImage(list, item, pictures);
    }
    DrawGui(list);
}

void HudRenderer::EndFrame() {
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// ---------------------------------------------------------------------------------------------
// Text layout and drawing

void HudRenderer::Layout(const ImFont* font, float pixels, std::string_view text, float wrapWidth,
                         std::vector<TextLine>& lines) {
    // The lines hold pointers into text, not copies, so text must outlive them. A closing newline
    // adds an empty line: "ab\n" gives "ab" and "". A wrapWidth of 0 turns wrapping off.
    lines.clear();
    const char* p = text.data();
    const char* const end = p + text.size();
    const float scale = pixels / font->FontSize;
    for (;;) {
        // Searches by length because a string_view need not end in a NUL.
        const char* eol =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (eol == nullptr) eol = end;
        if (wrapWidth > 0 && p < eol) {
            const char* s = p;
            while (s < eol) {
                const char* cut = font->CalcWordWrapPositionA(scale, s, eol, wrapWidth);
                // A cut at s would leave s where it is, and the loop would never end.
                if (cut <= s) cut = s + 1;  // a box narrower than one character
                // Spaces at the break are left out of the line and its width, so centred and
                // right-aligned lines line up by their visible text.
                const char* e = cut;
                while (e > s && e[-1] == ' ') --e;
                lines.push_back({s, e, font->CalcTextSizeA(pixels, FLT_MAX, 0, s, e).x});
                // Spaces after the cut are skipped too, so a continued line does not start
                // indented.
                s = cut;
                while (s < eol && *s == ' ') ++s;
            }
        } else {
            lines.push_back({p, eol, font->CalcTextSizeA(pixels, FLT_MAX, 0, p, eol).x});
        }
        if (eol == end) break;
        p = eol + 1;
    }
}

// Draws text inside the box x0, y0 to x1, y1, in pixels with y down. Nothing is clipped: a block
// larger than the box runs over its edges, on both sides when centred. lines_ is overwritten.
void HudRenderer::DrawText(ImDrawList* list, std::string_view text, float pixels, unsigned color,
                           float x0, float y0, float x1, float y1, TextAnchor alignment,
                           bool wrap) {
    if (text.empty() || pixels < 1 || (color & IM_COL32_A_MASK) == 0) return;
    const ImFont* font = FontFor(pixels);
    Layout(font, pixels, text, wrap ? std::max(x1 - x0, 1.0f) : 0, lines_);
    // The alignment value is read as a 3 by 3 grid: 5 gives column 5 % 3 = 2, so 1.0 (right), and
    // row 5 / 3 = 1, so 0.5 (middle).
    const auto a = static_cast<int>(alignment);
    const float column = static_cast<float>(a % 3) * 0.5f;  // left, centre, right
    const float row = static_cast<float>(a / 3) * 0.5f;     // upper, middle, lower
    const float blockHeight = static_cast<float>(lines_.size()) * pixels;
    // Two 20-pixel lines in a box from 100 to 160 leave 20 spare; the middle row takes half, so y
    // starts at 110. Rounding to whole pixels keeps the glyphs sharp.
    float y = std::round(y0 + ((y1 - y0) - blockHeight) * row);
    for (const TextLine& line : lines_) {
        const float x = std::round(x0 + ((x1 - x0) - line.width) * column);
        if (line.end > line.begin)
            list->AddText(font, pixels, ImVec2(x, y), color, line.begin, line.end);
        y += pixels;
    }
}

// Finds the largest whole pixel size at which the wrapped text fits, by binary search, taking it
// that a size fits whenever a larger one does. The minimum is returned even when it does not fit.
// With limits 10 and 20 and 14 the largest that fits, it tries 10, 15, 12, 13 and 14.
float HudRenderer::BestFit(std::string_view text, float minPixels, float maxPixels, float width,
                           float height) {
    auto fits = [&](float pixels) {
        Layout(FontFor(pixels), pixels, text, width, lines_);
        if (static_cast<float>(lines_.size()) * pixels > height) return false;
        // Wrapping keeps most lines within the width, but a single character wider than the box
        // still sticks out and is caught here. Half a pixel is allowed for rounding.
        return std::all_of(lines_.begin(), lines_.end(),
                           [&](const TextLine& l) { return l.width <= width + 0.5f; });
    };
    int lo = static_cast<int>(std::floor(std::max(minPixels, 1.0f)));
    int hi = static_cast<int>(std::floor(std::max(maxPixels, static_cast<float>(lo))));
    if (!fits(static_cast<float>(lo))) return static_cast<float>(lo);
    while (lo < hi) {
        // Rounded up on purpose: with lo 13 and hi 14, rounding down would try 13 again and never
        // finish.
        const int mid = (lo + hi + 1) / 2;
        if (fits(static_cast<float>(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return static_cast<float>(lo);
}

// ---------------------------------------------------------------------------------------------
// Pictures

void HudRenderer::DrawFan(ImDrawList* list, const Rect& rect, GLuint texture, unsigned color) {
    // FillPolygon leaves the polygon empty when nothing shows; fewer than three points make no
    // triangle.
    if (polygon_.size() < 3) return;
    const ImTextureID id = texture != 0
                               ? reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture))
                               : ImGui::GetIO().Fonts->TexID;
    // Without a texture the fan samples the white pixel of the font atlas, so the plain colour
    // comes through.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    list->PushTextureID(id);
    const auto n = static_cast<int>(polygon_.size());
    // n points around the first make n - 2 triangles, so 5 points take 9 indices. The writes below
    // must match these counts exactly.
    list->PrimReserve((n - 2) * 3, n);
    // Read after PrimReserve, which may restart the vertex count, and before PrimWriteVtx, which
    // advances it.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (const Vec2& p : polygon_) {
        // Render textures keep OpenGL's rows, bottom first: v grows upward like y.
        const ImVec2 uv = texture != 0 ? ImVec2((p.x - rect.x) / std::max(rect.width, 1e-3f),
                                                (p.y - rect.y) / std::max(rect.height, 1e-3f))
                                       : white;
        list->PrimWriteVtx(ImVec2(p.x, Top(p.y)), uv, color);
    }
    for (int i = 1; i + 1 < n; ++i) {
        list->PrimWriteIdx(base);
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    list->PopTextureID();
}

void HudRenderer::DrawPicture(ImDrawList* list, const Rect& rect, GLuint texture, unsigned color) {
    if ((color & IM_COL32_A_MASK) == 0 || rect.width <= 0 || rect.height <= 0) return;
    if (texture == 0) {
        list->AddRectFilled(ImVec2(rect.x, Top(rect.yMax())), ImVec2(rect.xMax(), Top(rect.y)),
                            color);
        return;
    }
    // A textured picture is drawn as the largest centred disc: a 200 by 100 rectangle shows a
    // circle 100 wide with 50 free on either side. The corner radius of half the side makes the
    // square round.
    const float side = std::min(rect.width, rect.height);
    const Vec2 c = rect.center();
    const ImVec2 p0(c.x - side * 0.5f, Top(c.y + side * 0.5f)),
        p1(c.x + side * 0.5f, Top(c.y - side * 0.5f));
    // v runs from 1 at the top to 0 at the bottom because the texture's first row is its lowest.
    list->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)), p0,
                          p1, ImVec2(0, 1), ImVec2(1, 0), color, side * 0.5f,
                          ImDrawFlags_RoundCornersAll);
}

// ---------------------------------------------------------------------------------------------
// Canvases

void HudRenderer::DrawImage(ImDrawList* list, const engine::UiSystem::DrawItem& item,
                            const SceneRenderer& pictures) {
    // Text and Image are the graphics drawn here; other kinds fall through without output. The
    // item's alpha is multiplied into the graphic's own colour.
    const engine::Graphic* g = item.graphic;
    const ImU32 color = ToImColor(g->color, item.alpha);
    const Rect& r = item.rect;
    if (const auto* text = dynamic_cast<const engine::Text*>(g)) {
        // Canvas units → pixels: the text's frame says how many pixels a unit is here.
        const Vec2 screen{static_cast<float>(width_), static_cast<float>(height_)};
        const float unit = engine::ui_detail::FrameOf(text->gameObject(), screen).unit.y;
        // With 1.5 pixels to a unit, a font size of 20 becomes 30 pixels; the best-fit limits are
        // scaled the same way, since the box is in pixels.
        float pixels = static_cast<float>(text->fontSize) * unit;
        if (text->bestFit) {
            pixels = BestFit(text->text, static_cast<float>(text->minSize) * unit,
                             static_cast<float>(text->maxSize) * unit, r.width, r.height);
        }
        DrawText(list, text->text, pixels, color, r.x, Top(r.yMax()), r.xMax(), Top(r.y),
                 text->alignment, true);
        return;
    }
    const auto* image = dynamic_cast<const engine::Image*>(g);
    if (image == nullptr || (color & IM_COL32_A_MASK) == 0) return;
    const GLuint texture = image->sprite.empty() ? 0 : pictures.TextureOf(image->sprite);
    // A full image takes the ordinary path below; a smaller share is cut out as a polygon, and a
    // share of 0 draws nothing.
    if (image->imageType == engine::ImageType::Filled && image->fillAmount() < 1.0f) {
        FillPolygon(r, image->fillMethod, image->fillOrigin, image->fillClockwise,
                    image->fillAmount(), polygon_);
        DrawFan(list, r, texture, color);
        return;
    }
    DrawPicture(list, r, texture, color);
}

// ---------------------------------------------------------------------------------------------
// Legacy screen-space elements

void HudRenderer::DrawLegacy(ImDrawList* list, const SceneScan& scan,
                             const SceneRenderer& pictures) {
    if (engine_.GetSystem<engine::UiSystem>() == nullptr) return;  // placed in screen fractions
    // Each entry holds either a picture or a text and leaves the other pointer null, which tells
    // the drawing loop what to do.
    legacy_.clear();
    for (const engine::ScreenPicture* p : scan.screenPictures)
        legacy_.push_back({p->transform().position().z, nullptr, p});
    for (const engine::ScreenText* t : scan.screenTexts)
        legacy_.push_back({t->transform().position().z, t, nullptr});
    // Higher z is painted later and so lies on top. The sort must be stable: at equal z the texts,
    // added after the pictures, stay above them.
    std::stable_sort(legacy_.begin(), legacy_.end(),
                     [](const Legacy& a, const Legacy& b) { return a.z < b.z; });
    for (const Legacy& e : legacy_) {
        if (e.picture != nullptr) {
            const GLuint texture =
                e.picture->texture.empty() ? 0 : pictures.TextureOf(e.picture->texture);
            DrawPicture(list, e.picture->GetScreenRect(), texture, ToImColor(e.picture->color));
            continue;
        }
        const engine::ScreenText& t = *e.text;
        if (t.text.empty()) continue;
        const float pixels = t.fontSize > 0 ? static_cast<float>(t.fontSize) : kDefaultTextPixels;
        // Measured first because the anchor needs the size of the whole block. DrawText refills
        // lines_, so width and height are taken before it runs.
        Layout(FontFor(pixels), pixels, t.text, 0, lines_);
        float width = 0;
        for (const TextLine& l : lines_) width = std::max(width, l.width);
        const float height = static_cast<float>(lines_.size()) * pixels;
        // The anchor names the point of the text block that sits at the position.
        const auto a = static_cast<int>(t.anchor);
        const Vec2 at = t.ScreenPosition();
        // With the middle anchor, a block 80 wide at x 100 starts at 60. The box passed on is
        // exactly the block, so alignment shifts just the lines shorter than the widest.
        const float x0 = at.x - width * static_cast<float>(a % 3) * 0.5f;
        const float y0 = Top(at.y) - height * static_cast<float>(a / 3) * 0.5f;
        DrawText(list, t.text, pixels, ToImColor(t.color), x0, y0, x0 + width, y0 + height,
                 t.anchor, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Immediate-mode commands

void HudRenderer::DrawBackdrops(ImDrawList* list) {
    // Backdrops get a pass of their own ahead of everything else, wherever they stand in the
    // command list.
    const auto* ui = engine_.GetSystem<engine::UiSystem>();
    if (ui == nullptr) return;
    for (const engine::GuiCommand& c : ui->guiDrawList().commands()) {
        if (c.kind != engine::GuiCommandKind::Backdrop) continue;
        list->AddRectFilled(ImVec2(c.rect.x, c.rect.y),
                            ImVec2(c.rect.x + c.rect.width, c.rect.y + c.rect.height),
                            ToImColor(c.style.textColor));
    }
}

void HudRenderer::DrawGui(ImDrawList* list) {
    const auto* ui = engine_.GetSystem<engine::UiSystem>();
    if (ui == nullptr) return;
    const engine::GuiDrawList& gui = ui->guiDrawList();
    const auto* input = engine_.GetSystem<engine::InputSystem>();
    const Vec2 mouse = input != nullptr ? input->mousePosition() : Vec2(-1, -1);
    // Command rectangles count y downward while the mouse position counts upward, so the pointer
    // is flipped before the two are compared.
    const ImVec2 pointer(mouse.x, Top(mouse.y));
    const bool held = input != nullptr && input->GetMouseButton(0);
    for (const engine::GuiCommand& c : gui.commands()) {
        const std::string_view text = gui.TextOf(c);
        const ImVec2 p0(c.rect.x, c.rect.y), p1(c.rect.x + c.rect.width, c.rect.y + c.rect.height);
        const float pixels =
            c.style.fontSize > 0 ? static_cast<float>(c.style.fontSize) : kDefaultTextPixels;
        // Controls keep their text 4 pixels off each edge, so a box 100 wide leaves 92 for
        // wrapping; a label uses its full rectangle.
        const float pad = c.kind == engine::GuiCommandKind::Label ? 0.0f : 4.0f;
        // Cases that break go on to the text drawing after the switch; those that continue have no
        // text.
        switch (c.kind) {
            case engine::GuiCommandKind::Label: break;
            case engine::GuiCommandKind::Fill:
                list->AddRectFilled(p0, p1, ToImColor(c.style.textColor));
                continue;
            case engine::GuiCommandKind::Backdrop: continue;  // drawn first, under everything
            case engine::GuiCommandKind::Box:
                list->AddRectFilled(p0, p1, IM_COL32(0, 0, 0, 140), 3);
                list->AddRect(p0, p1, IM_COL32(255, 255, 255, 60), 3);
                break;
            case engine::GuiCommandKind::Button: {
                // The right and lower edges are excluded, so of two buttons meeting at x 100 a
                // pointer at 100 lights up just the second.
                const bool over =
                    pointer.x >= p0.x && pointer.x < p1.x && pointer.y >= p0.y && pointer.y < p1.y;
                // The held shade follows the state of mouse button 0 over this rectangle, so a
                // press begun elsewhere and dragged here shows it as well.
                const ImU32 fill =
                    over ? (held ? IM_COL32(30, 30, 30, 220) : IM_COL32(85, 85, 85, 220))
                         : IM_COL32(55, 55, 55, 210);
                list->AddRectFilled(p0, p1, fill, 4);
                list->AddRect(p0, p1, IM_COL32(255, 255, 255, 90), 4);
                break;
            }
        }
        DrawText(list, text, pixels, ToImColor(c.style.textColor), p0.x + pad, p0.y + pad,
                 p1.x - pad, p1.y - pad, c.style.alignment, c.style.wordWrap);
    }
}

}  // namespace frontend
