// Two rewards of mission levels beside the laps.
//   soundPlayer  the checkpoint voice on "Main Camera": a chime, a spoken word of praise shown
//                with the count of single checkpoints taken, both fading out
//   PrizeMoney   money packs placed in the level, paid once and remembered across runs under
//                "moneyPack" (one character per pack: "1" still there, "0" found)
//   MoneyPack    the pick-up volume of one pack: the car or the walker collects it
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/screen_elements.hpp"

namespace game {

class PlayerMoney;

class soundPlayer : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<soundPlayer>& t);

    engine::Ref<engine::TextMesh> count;
    engine::Ref<engine::TextMesh> award;
    engine::List<std::string> awards{"Awesome",     "Amazing", "Bang-up", "Great",
                                     "Groovy",      "Not Bad", "Good",    "Hot",
                                     "Good Enough", "Super",   "You Rock"};
    int cpAmount = 0;
    int cpPickedUp = 0;
    std::string lastCPname = "StartPoint";
    std::string voicePrefix = "voice_";  // the spoken word: this prefix and the word's sound name

    [[nodiscard]] const std::string& LastCPname() const noexcept { return lastCPname; }

    void Start() override;
    void Update() override;

    /// A single checkpoint named `checkPointName` was taken.
    void GotCheckPoint(const std::string& checkPointName);
    void ShowGUI();
    void HideGUI();

    /// The sound name of a praise word: "Not Bad" → "not_bad".
    [[nodiscard]] static std::string VoiceName(const std::string& word);

private:
    engine::Routine Say(std::shared_ptr<engine::AudioClip> word);
    void SetAlpha(float alpha);
    void PlaceTexts();

    std::vector<std::shared_ptr<engine::AudioClip>> voices_;  // one per praise word
    float fade_ = 0;  // seconds of the texts' fade still to run
};

class PrizeMoney : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<PrizeMoney>& t);

    int prizeAmount = 0;
    engine::Ref<PlayerMoney> money;
    engine::List<engine::Ref<engine::Transform>> pack;
    std::string moneyPack;

    void Awake() override;

    /// Pays `prizeAmount` and records every pack whose mesh is off as found.
    void GoldFind();
};

class MoneyPack : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MoneyPack>& t);

    engine::Ref<PrizeMoney> prizeMoney;
    float spinSpeed = 90;  // degrees per second

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
