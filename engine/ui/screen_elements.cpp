#include "engine/ui/screen_elements.hpp"

#include "engine/ui/ui_system.hpp"

namespace engine {

void ScreenText::Reflect(TypeBuilder<ScreenText>& t) {
    t.Field("text", &ScreenText::text)
        .Field("pixelOffset", &ScreenText::pixelOffset)
        .Field("fontSize", &ScreenText::fontSize)
        .Field("anchor", &ScreenText::anchor)
        .Field("color", &ScreenText::color);
}

Vec2 ScreenText::ScreenPosition() const {
    const Vec3 p = transform().position();
    return Vec2(p.x, p.y) * Screen::Size() + pixelOffset;
}

void ScreenPicture::Reflect(TypeBuilder<ScreenPicture>& t) {
    t.Field("texture", &ScreenPicture::texture)
        .Field("textureWidth", &ScreenPicture::textureWidth)
        .Field("textureHeight", &ScreenPicture::textureHeight)
        .Field("pixelInset", &ScreenPicture::pixelInset)
        .Field("color", &ScreenPicture::color);
}

Rect ScreenPicture::GetScreenRect() const {
    const Vec2 screen = Screen::Size();
    const Vec3 p = transform().position();
    const Vec3 s = transform().lossyScale();
    const Vec2 size = Vec2(s.x, s.y) * screen;
    const Vec2 corner = Vec2(p.x, p.y) * screen - size * 0.5f;
    return Rect{corner.x + pixelInset.x, corner.y + pixelInset.y, size.x + pixelInset.width,
                size.y + pixelInset.height}
        .Normalized();
}

void TextMesh::Reflect(TypeBuilder<TextMesh>& t) {
    t.Field("text", &TextMesh::text)
        .Field("color", &TextMesh::color)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("anchor", &TextMesh::anchor)
        .Field("fontSize", &TextMesh::fontSize);
}

}  // namespace engine
