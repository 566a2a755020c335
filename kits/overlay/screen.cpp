/*
 * Builds overlay panels from the engine's canvas, layout, image, text and button components.
 * CreatePanel makes the root with its backdrop, and the other functions hang widgets below it.
 * AddWidget does the shared work of parent, scene, anchor, size and position; the text, box and
 * button builders add their component to its result.
 */
#include "kits/overlay/screen.hpp"

namespace kits::overlay {

using namespace engine;

GameObject& CreatePanel(const std::string& name, Color backdrop) {
    Engine& engine = Engine::Current();
    GameObject& root = engine.CreateObject(name);
    Canvas& canvas = root.AddComponent<Canvas>();
    canvas.referenceResolution = {1920, 1080};
    canvas.matchWidthOrHeight = 0.5f;
    canvas.sortingOrder = kSortingOrder;
    engine.DontDestroyOnLoad(root);
    // The root's scene is read after DontDestroyOnLoad, so the backdrop is created among the
    // surviving objects as well, not in the scene the root began in.
    GameObject& back = engine.CreateObject("Backdrop", root.scene());
    back.transform().SetParent(&root.transform(), false);
    RectLayout& layout = back.AddComponent<RectLayout>();
    layout.anchorMin = {0, 0};
    layout.anchorMax = {1, 1};
    layout.sizeDelta = {0, 0};
    Image& image = back.AddComponent<Image>();
    image.color = backdrop;
    return root;
}

GameObject& AddWidget(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                      Vec2 position) {
    GameObject& o = Engine::Current().CreateObject(name, parent.scene());
    o.transform().SetParent(&parent.transform(), false);
    RectLayout& layout = o.AddComponent<RectLayout>();
    // With both anchors at one point nothing stretches, so sizeDelta is the widget's whole size.
    layout.anchorMin = anchor;
    layout.anchorMax = anchor;
    layout.sizeDelta = size;
    layout.SetAnchoredPosition(position);
    return o;
}

Text& AddText(GameObject& parent, const std::string& name, const std::string& text, int fontSize,
              Vec2 anchor, Vec2 size, Vec2 position, Color color, TextAnchor alignment) {
    Text& t = AddWidget(parent, name, anchor, size, position).AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = alignment;
    t.raycastTarget = false;
    return t;
}

Image& AddBox(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position,
              Color color, bool catchesPresses) {
    Image& image = AddWidget(parent, name, anchor, size, position).AddComponent<Image>();
    image.color = color;
    image.raycastTarget = catchesPresses;
    return image;
}

Button& AddButton(GameObject& parent, const std::string& name, const std::string& label,
                  Vec2 anchor, Vec2 size, Vec2 position, std::function<void()> onClick) {
    GameObject& o = AddWidget(parent, name, anchor, size, position);
    o.AddComponent<Image>().color = Color{0.86f, 0.55f, 0.17f, 1};
    Button& button = o.AddComponent<Button>();
    button.AddListener(std::move(onClick));
    // The label covers the whole button, but AddText turns its raycastTarget off, so a press on
    // the letters still reaches the button's image.
    AddText(o, "Label", label, 40, {0.5f, 0.5f}, size, {0, 0}, Color{0.08f, 0.06f, 0.03f, 1});
    return button;
}

}  // namespace kits::overlay
