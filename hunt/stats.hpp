// The kill tally of a hunting level: per kind of animal how many were collected and what they
// brought, the level's score, and its report to the leaderboard after every collection.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"
#include "hunt/animal.hpp"

namespace game {

/// One row of the statistics table.
struct AnimalClass {
    Animal animalType = Animal::rabbit;
    int animalScore = 0;      // points per collected animal of this kind
    int animalKillCount = 0;  // collected so far
    engine::Ref<engine::Text> animalKillCountTxt;
    int animalScoreSum = 0;  // points from this kind so far
    engine::Ref<engine::Text> animalScoreSumTxt;

    static void Reflect(engine::RecordBuilder<AnimalClass>& r);
};

class Stats : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Stats>& t);

    int score = 0;
    engine::Ref<engine::Text> scoreTableTxt;
    engine::Ref<engine::Text> scoreScreenTxt;
    engine::List<AnimalClass> animalEntity;

    /// Counts one collected animal of `_animalType` in the first row of its kind, reports the
    /// score when the game services are there and it is above 0, and rewrites the score line.
    void Kill(Animal _animalType);

private:
    std::string prefix = "Score ";
};

}  // namespace game
