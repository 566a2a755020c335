/*
 * Turns reported hits into a crosshair marker, a puff and a message line. Report finds the current
 * instance and hands the hit to OnHit, which sets the counters and the end times that Update and
 * OnGUI later compare with the clock. Marker and message run on real time, so they expire even
 * when game time stands still. Update also polls the level controller until it can give its one
 * warning.
 */
#include "hunt/hit_feedback.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/scene/blueprint.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"
#include "hunt/enemy2.hpp"
#include "hunt/game_controller2.hpp"

namespace game {

using namespace engine;

namespace {
Ref<HitFeedback> g_feedback;
constexpr int kBody = 1, kHead = 2, kKill = 3;  // lastHit

const Color kBodyMarker{1, 1, 1, 1};
const Color kHeadMarker{1, 0.62f, 0.1f, 1};
const Color kKillMarker{1, 0.15f, 0.1f, 1};
const Color kOutline{0, 0, 0, 0.75f};

// "stag" → "Stag".
std::string KindName(Animal kind) {
    // The enumerator's value serves as an index into the reflected names, so a value outside the
    // list gives "Animal".
    const auto& names = EnumNames<Animal>::Get().values;
    const auto i = static_cast<std::size_t>(kind);
    std::string name = i < names.size() ? std::string(names[i]) : "Animal";
    // std::toupper is undefined for negative values, hence the cast to unsigned char.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// One diagonal stroke of the marker as a row of small squares from `a` to `b`.
void Stroke(Vec2 a, Vec2 b, float thick, const Color& color) {
    // At least two steps, so the division below never meets zero. An 18.5-pixel stroke 3 thick
    // gives 18.5 / 1.5, cut to 12 steps and so 13 overlapping squares.
    const int steps =
        std::max(2, static_cast<int>(glm::length(b - a) / std::max(1.0f, thick * 0.5f)));
    for (int i = 0; i <= steps; ++i) {
        const Vec2 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
        Gui::Fill(Rect{p.x - thick * 0.5f, p.y - thick * 0.5f, thick, thick}, color);
    }
}
}  // namespace

void HitFeedback::Reflect(TypeBuilder<HitFeedback>& t) {
    t.Field(ENGINE_NAMED(&HitFeedback::puffTemplate))
        .Field(ENGINE_NAMED(&HitFeedback::messageText))
        .Field(ENGINE_NAMED(&HitFeedback::markerSeconds))
        .Field(ENGINE_NAMED(&HitFeedback::messageSeconds))
        .Field(ENGINE_NAMED(&HitFeedback::puffSeconds))
        .Field(ENGINE_NAMED(&HitFeedback::markerSize))
        .Field(ENGINE_NAMED(&HitFeedback::killFormat))
        .Field(ENGINE_NAMED(&HitFeedback::predatorMessage))
        .Field(ENGINE_NAMED(&HitFeedback::lastHit), FieldRole::Code)
        .Field(ENGINE_NAMED(&HitFeedback::hits), FieldRole::Code)
        .Field(ENGINE_NAMED(&HitFeedback::kills), FieldRole::Code)
        .Field(ENGINE_NAMED(&HitFeedback::predatorsWarned), FieldRole::Code)
        .Method(ENGINE_NAMED(&HitFeedback::ShowMessage));
}

HitFeedback::~HitFeedback() {
    // Clears the global only if it still names this object; a newer instance that has taken over
    // in Awake stays current.
    if (g_feedback.id() == id()) g_feedback = nullptr;
}

HitFeedback* HitFeedback::Current() noexcept { return g_feedback.Get(); }

void HitFeedback::Report(const Enemy2& animal, Vec3 point, bool head) {
    if (HitFeedback* feedback = Current(); feedback != nullptr && feedback->isActiveAndEnabled())
        feedback->OnHit(animal, point, head);
}

void HitFeedback::Awake() {
    g_feedback = this;
    if (Text* line = messageText.Get()) line->text.clear();
}

void HitFeedback::OnHit(const Enemy2& animal, Vec3 point, bool head) {
    // The hit zone applies the damage before it reports, so `hp` already includes this shot.
    const bool killed = animal.hp <= 0;
    ++hits;
    // A kill outranks the zone: a fatal head shot is stored as 3, not 2.
    lastHit = killed ? kKill : (head ? kHead : kBody);
    markerUntil_ = Time::RealTime() + markerSeconds;
    if (puffTemplate) {
        GameObject& puff = Instantiate(puffTemplate, point, math::Identity());
        Destroy(puff, std::max(0.0f, puffSeconds));
    }
    if (killed) {
        ++kills;
        // fmt::runtime is needed because the format is an editable field, unknown at compile time.
        // With the default text, a stag worth 50 reads "Stag down! Walk into it to collect +50".
        ShowMessage(
            fmt::format(fmt::runtime(killFormat), KindName(animal.animal), animal.moneyAward));
    }
}

void HitFeedback::ShowMessage(const std::string& text) {
    Text* line = messageText.Get();
    if (line == nullptr) return;
    line->text = text;
    // A new line replaces the old one and gets the full time again.
    messageUntil_ = Time::RealTime() + messageSeconds;
}

bool HitFeedback::markerShown() const { return lastHit != 0 && Time::RealTime() < markerUntil_; }

void HitFeedback::Update() {
    const double now = Time::RealTime();
    if (Text* line = messageText.Get();
        line != nullptr && !line->text.empty() && now >= messageUntil_)
        line->text.clear();
    // The flag is set with the first warning, so the controller is not asked again after that.
    if (!predatorsWarned) {
        const GameController2* controller = GameController2::Instance();
        if (controller != nullptr && controller->CanAttack()) {
            predatorsWarned = true;
            ShowMessage(predatorMessage);
        }
    }
}

void HitFeedback::OnGUI() {
    if (!markerShown()) return;
    const UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) return;
    const Vec2 size = ui->screenSize();
    const Vec2 c{std::round(size.x * 0.5f), std::round(size.y * 0.5f)};
    const bool kill = lastHit == kKill;
    // Sized from the height alone, so the marker does not grow on wider screens. At 1080 pixels
    // `outer` is about 23.8 and `thick` 3; for a kill they are about 35.6 and 5.
    const float outer = size.y * markerSize * (kill ? 1.5f : 1.0f);
    const float inner = outer * 0.45f;
    const float thick = std::max(2.0f, std::round(size.y / (kill ? 240.0f : 360.0f)));
    const Color& color = kill ? kKillMarker : (lastHit == kHead ? kHeadMarker : kBodyMarker);
    // Four short diagonal strokes around the crosshair's gap, drawn on a dark outline.
    for (const float pass : {1.0f, 0.0f}) {
        // The first pass draws all four strokes 2 pixels thicker in the outline colour; the second
        // covers them, leaving a 1-pixel dark rim.
        for (const Vec2 d : {Vec2(1, 1), Vec2(1, -1), Vec2(-1, 1), Vec2(-1, -1)}) {
            Stroke(c + d * inner, c + d * outer, thick + pass * 2, pass > 0 ? kOutline : color);
        }
    }
}

}  // namespace game
