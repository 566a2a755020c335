/*
 * Praises the player for single checkpoints and records money packs that have been found.
 * GotCheckPoint picks a random word, shows it with the running count and starts a fade that Update
 * runs down, while a coroutine speaks the word a little later. On the other side, MoneyPack turns
 * its renderer off and calls PrizeMoney::GoldFind, which recognises found packs by that renderer
 * state. The saved string is tied to positions in the pack list, so reordering the list changes
 * which packs count as found.
 */
#include "mission/checkpoint_voice.hpp"

#include <cctype>

#include <fmt/format.h>

#include "economy/player_money.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

namespace {
constexpr const char* kMoneyPackKey = "moneyPack";
constexpr float kFadeSeconds = 2.5f;  // the texts fade out over this, seconds of game time
constexpr float kVoiceDelay = 0.35f;  // the word follows the chime
constexpr float kTextDistance = 6;    // world units in front of the camera
}  // namespace

// ---------------------------------------------------------------------------------------------
// soundPlayer

void soundPlayer::Reflect(TypeBuilder<soundPlayer>& t) {
    t.Field(ENGINE_NAMED(&soundPlayer::count), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::award), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::awards), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::cpAmount), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::cpPickedUp), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::lastCPname), FieldRole::Code)
        .Field(ENGINE_NAMED(&soundPlayer::voicePrefix))
        .Method(ENGINE_NAMED(&soundPlayer::GotCheckPoint))
        .Method(ENGINE_NAMED(&soundPlayer::ShowGUI))
        .Method(ENGINE_NAMED(&soundPlayer::HideGUI));
}

std::string soundPlayer::VoiceName(const std::string& word) {
    std::string out;
    for (const char c : word) {
        // isalnum and tolower are undefined for negative values, which a plain char may hold. Each
        // character gives exactly one, so "Bang-up" becomes "bang_up".
        const auto u = static_cast<unsigned char>(c);
        out.push_back(std::isalnum(u) != 0 ? static_cast<char>(std::tolower(u)) : '_');
    }
    return out;
}

void soundPlayer::Start() {
    if (GameObject* main = FindObject("MAIN")) {
        if (Transform* t = main->transform().Find("chepointCounter"))
            count = t->gameObject().GetComponent<TextMesh>();
        if (Transform* t = main->transform().Find("Award"))
            award = t->gameObject().GetComponent<TextMesh>();
    }
    // Counted once at the start, so the "of" number stays the same while taken checkpoints destroy
    // themselves.
    if (GameObject* checkpoints = FindObject("CheckPoints"))
        cpAmount = checkpoints->transform().childCount();
    count->text.clear();
    award->text.clear();
    // Filled in the order of awards, so one index serves both lists; a word whose clip does not
    // load still takes its slot. Changing awards after Start would put text and voice out of step.
    voices_.clear();
    for (const std::string& word : awards)
        voices_.push_back(Sounds::Load(voicePrefix + VoiceName(word)));
}

void soundPlayer::Update() {
    if (fade_ <= 0) return;
    // Clamped at zero so that the last step sets the alpha to exactly 0 and the early return takes
    // over. Halfway, with 1.25 s left of 2.5, the alpha is 0.5.
    fade_ = std::max(0.0f, fade_ - Time::DeltaTime());
    SetAlpha(fade_ / kFadeSeconds);
    PlaceTexts();
}

void soundPlayer::PlaceTexts() {
    // The texts float in the view of the camera this voice sits on, while they fade.
    const Transform& eye = transform();
    const Vec3 ahead = eye.position() + eye.forward() * kTextDistance;
    // Both texts are raised along the camera's own up axis, the word (1.1) above the count (0.5),
    // so they stay stacked in view when the camera tilts.
    if (TextMesh* text = award.Get()) {
        text->transform().SetPositionAndRotation(ahead + eye.up() * 1.1f, eye.rotation());
    }
    if (TextMesh* text = count.Get()) {
        text->transform().SetPositionAndRotation(ahead + eye.up() * 0.5f, eye.rotation());
    }
}

void soundPlayer::GotCheckPoint(const std::string& checkPointName) {
    AudioSource* audio = GetComponent<AudioSource>();
    if (audio != nullptr) audio->Play();
    // The same index picks the text here and the clip below, so the word shown is the word spoken.
    const int word = Random::Range(0, awards.Count());
    award->text = awards.at(word);
    cpPickedUp += 1;
    count->text = fmt::format("{0} of {1}", cpPickedUp, cpAmount);
    lastCPname = checkPointName;
    for (TextMesh* text : {count.Get(), award.Get()}) {
        if (auto* animator = text->gameObject().GetComponent<Animator>()) animator->Play("fadeOut");
    }
    // A checkpoint taken during an earlier fade starts again at full strength. The texts are
    // placed right away, not left at their old spot until the next Update.
    fade_ = kFadeSeconds;
    SetAlpha(1);
    PlaceTexts();
    // With no audio source or no clip for this word, the texts still appear and only the voice is
    // left out.
    if (audio != nullptr && word < static_cast<int>(voices_.size()) &&
        voices_[static_cast<std::size_t>(word)])
        StartCoroutine(Say(voices_[static_cast<std::size_t>(word)]), "Say");
}

// The clip is passed by value, so the coroutine shares its ownership across the wait. The audio
// source is looked up after the wait because it may have gone meanwhile.
Routine soundPlayer::Say(std::shared_ptr<AudioClip> word) {
    co_await WaitForSeconds(kVoiceDelay);
    if (AudioSource* audio = GetComponent<AudioSource>()) audio->PlayOneShot(std::move(word), 1);
}

void soundPlayer::SetAlpha(float alpha) {
    for (TextMesh* text : {count.Get(), award.Get()}) {
        if (text != nullptr) text->color.a = alpha;
    }
}

void soundPlayer::ShowGUI() {
    count->gameObject().SetActive(true);
    award->gameObject().SetActive(true);
}

void soundPlayer::HideGUI() {
    count->gameObject().SetActive(false);
    award->gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// PrizeMoney

void PrizeMoney::Reflect(TypeBuilder<PrizeMoney>& t) {
    t.Field(ENGINE_NAMED(&PrizeMoney::prizeAmount))
        .Field(ENGINE_NAMED(&PrizeMoney::money))
        .Field(ENGINE_NAMED(&PrizeMoney::pack))
        .Field(ENGINE_NAMED(&PrizeMoney::moneyPack), FieldRole::Code)
        .Method(ENGINE_NAMED(&PrizeMoney::GoldFind));
}

// Makes moneyPack at least as long as the pack list before anything indexes it, then removes the
// packs already found. A stored "10" in a level with four packs becomes "1011"; a longer string is
// kept whole, its extra characters unused here.
void PrizeMoney::Awake() {
    const std::size_t packs = pack.size();
    if (Settings::HasKey(kMoneyPackKey)) {
        moneyPack = Settings::GetString(kMoneyPackKey);
        // Packs added since the string was stored (or another level wrote it) are still there.
        if (moneyPack.size() < packs) {
            moneyPack.append(packs - moneyPack.size(), '1');
            Settings::SetString(kMoneyPackKey, moneyPack);
        }
    } else {
        moneyPack.assign(packs, '1');
        Settings::SetString(kMoneyPackKey, moneyPack);
    }
    for (std::size_t i = 0; i < packs; ++i) {
        Transform* p = pack[i].Get();
        if (p == nullptr || moneyPack[i] != '0') continue;
        // The renderer goes off as well as the object: if something activates the pack again,
        // MoneyPack ignores contacts while its renderer is off.
        if (auto* mesh = p->gameObject().GetComponent<MeshRenderer>()) mesh->SetEnabled(false);
        p->gameObject().SetActive(false);
    }
}

// Pays once per call, however many packs turn out to be hidden, then scans the list, since the
// caller does not say which pack it was. With the third of four packs just hidden, "1111" becomes
// "1101"; a '0' is not turned back here.
void PrizeMoney::GoldFind() {
    money->AddMoney(prizeAmount, false);
    for (std::size_t i = 0; i < pack.size() && i < moneyPack.size(); ++i) {
        const Transform* p = pack[i].Get();
        if (p == nullptr) continue;
        const auto* mesh = p->gameObject().GetComponent<MeshRenderer>();
        if (mesh == nullptr) continue;  // a pack without a renderer cannot be seen collected
        if (!mesh->enabled() && moneyPack[i] == '1') moneyPack[i] = '0';
    }
    // Stored at each pickup, not at the end of the level, so leaving midway keeps the record.
    Settings::SetString(kMoneyPackKey, moneyPack);
}

// ---------------------------------------------------------------------------------------------
// MoneyPack

void MoneyPack::Reflect(TypeBuilder<MoneyPack>& t) {
    t.Field(ENGINE_NAMED(&MoneyPack::prizeMoney)).Field(ENGINE_NAMED(&MoneyPack::spinSpeed));
}

void MoneyPack::Update() {
    // World space keeps the spin about the vertical even for a tilted pack; CheckCube turns about
    // its own axis instead.
    if (spinSpeed > 0) transform().Rotate(math::kUp, spinSpeed * Time::DeltaTime(), Space::World);
}

void MoneyPack::OnTriggerEnter(Collider& other) {
    const Rigidbody* body = other.attachedRigidbody();
    // Falls back to the collider's own object, so a walker without a rigidbody is recognised too.
    const GameObject& who = body != nullptr ? body->gameObject() : other.gameObject();
    if (!who.CompareTag("Player") && !who.CompareTag("PlayerFPS")) return;
    auto* mesh = GetComponent<MeshRenderer>();
    if (mesh == nullptr || !mesh->enabled()) return;  // already collected this step
    // Must come before GoldFind, which records only packs whose renderer is off; the other way
    // round the prize would be paid and the pack still stored as '1'.
    mesh->SetEnabled(false);
    prizeMoney->GoldFind();
    gameObject().SetActive(false);
}

}  // namespace game
