#include "hunt/stats.hpp"

#include "shell/social_instance.hpp"

namespace game {

using namespace engine;

namespace {
// Texts of a row may be left out of the panel; the numbers still count.
void Write(const Ref<Text>& text, int value) {
    if (Text* t = text.Get()) t->text = std::to_string(value);
}
}  // namespace

void AnimalClass::Reflect(RecordBuilder<AnimalClass>& r) {
    r.Field("animalType", &AnimalClass::animalType)
        .Field("animalScore", &AnimalClass::animalScore)
        .Field("animalKillCount", &AnimalClass::animalKillCount)
        .Field("animalKillCountTxt", &AnimalClass::animalKillCountTxt)
        .Field("animalScoreSum", &AnimalClass::animalScoreSum)
        .Field("animalScoreSumTxt", &AnimalClass::animalScoreSumTxt);
}

void Stats::Reflect(TypeBuilder<Stats>& t) {
    t.Field("score", &Stats::score)
        .Field("scoreTableTxt", &Stats::scoreTableTxt)
        .Field("scoreScreenTxt", &Stats::scoreScreenTxt)
        .Field("animalEntity", &Stats::animalEntity)
        .Field("prefix", &Stats::prefix, FieldRole::Code)
        .Method("Kill", &Stats::Kill);
}

void Stats::Kill(Animal _animalType) {
    for (AnimalClass& row : animalEntity) {
        if (row.animalType != _animalType) continue;
        ++row.animalKillCount;
        Write(row.animalKillCountTxt, row.animalKillCount);
        row.animalScoreSum += row.animalScore;
        Write(row.animalScoreSumTxt, row.animalScoreSum);
        score += row.animalScore;
        Write(scoreTableTxt, score);
        break;
    }
    if (SocialInstance* social = SocialInstance::Instance(); social != nullptr && score > 0) {
        social->ReportScore(SocialInstance::LeaderboardId(), score);
    }
    scoreScreenTxt->text = prefix + std::to_string(score);
}

}  // namespace game
