/*
 * Adds up kills and points per kind of animal and writes them to a table and a score line. Kill
 * updates the first matching row and the total, then goes on to the score report and the score
 * line whether or not a row matched. The numbers are kept apart from the texts, which are only
 * written from them.
 */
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
    r.Field(ENGINE_NAMED(&AnimalClass::animalType))
        .Field(ENGINE_NAMED(&AnimalClass::animalScore))
        .Field(ENGINE_NAMED(&AnimalClass::animalKillCount))
        .Field(ENGINE_NAMED(&AnimalClass::animalKillCountTxt))
        .Field(ENGINE_NAMED(&AnimalClass::animalScoreSum))
        .Field(ENGINE_NAMED(&AnimalClass::animalScoreSumTxt));
}

void Stats::Reflect(TypeBuilder<Stats>& t) {
    t.Field(ENGINE_NAMED(&Stats::score))
        .Field(ENGINE_NAMED(&Stats::scoreTableTxt))
        .Field(ENGINE_NAMED(&Stats::scoreScreenTxt))
        .Field(ENGINE_NAMED(&Stats::animalEntity))
        .Field(ENGINE_NAMED(&Stats::prefix), FieldRole::Code)
        .Method(ENGINE_NAMED(&Stats::Kill));
}

void Stats::Kill(Animal _animalType) {
    for (AnimalClass& row : animalEntity) {
        if (row.animalType != _animalType) continue;
        // With animalScore 50, the second kill of a kind brings its row to 2 and 100, and adds 50
        // to the level's score.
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
    // This text must be set: it is written directly, not through Write.
    scoreScreenTxt->text = prefix + std::to_string(score);
}

}  // namespace game
