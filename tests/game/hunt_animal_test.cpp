// Animals and their spawn points: first placement, the alert and strike radii, damage through
// the hit zones, death, collection and revival at the farthest spawn point.
#include <set>

#include "economy/settings_keys.hpp"
#include "fixtures/hunt_level.hpp"
#include "hunt/damage.hpp"
#include "hunt/enemy_icon.hpp"
#include "hunt/hit_zones.hpp"
#include "hunt/spawn_points.hpp"
#include "hunt/stats.hpp"

using namespace engine;
using game::Enemy2;
using game::GameController2;

namespace {

const Vec3 kSpawnPoints[] = {{10, 0, 10}, {400, 0, 400}, {50, 0, 450}, {450, 0, 50}, {250, 0, 250}};
// Far from every spawn point, so only the animal a test brings over is within reach.
const Vec3 kMeadow{300, 0, 150};

// Level fixture for the animal tests. The helpers put the player on foot at a known place and stop
// the animals, so that a state change can be traced to what the test itself did. The nearest spawn
// point to the meadow, (250, 0, 250), is about 112 units off, well outside the alert radius of 20.
class AnimalTest : public hunt_fixture::HuntLevelTest {
protected:
    // The level with the player on foot in the meadow and every animal held still.
    GameController2& OpenOnFoot(float playTime = 0) {
        // A test that loops without resetting the runtime, such as the radius table, comes here
        // with it still running. Only the first call starts it; later ones just open the level
        // again.
        if (!runtime_) Start();
        // Stored before Open, so the value is already in the settings when the level's controller
        // comes up. Together with the kills it decides whether animals may attack.
        Settings::SetFloat(game::keys::kPlayTime, playTime);
        GameController2& controller = Open(1);
        controller.ExitCar();
        for (const char* name : {"Fox", "Wolf", "Fox2"}) Hold(Animal(name));
        MovePlayer(kMeadow);
        return controller;
    }
    // timethink counts down in seconds to the animal's next decision, so 1000 outlasts every test
    // here. A scare sets it anew (10 after a shot), which is why both speeds must be zero as well.
    static void Hold(Enemy2& animal) {
        animal.walkSpeed = animal.runSpeed = 0;
        animal.timethink = 1000;
    }
    // Places the player directly, with no walk in between, and runs one frame so the level can
    // react to the new position. Callers that count frames have to include this one.
    void MovePlayer(const Vec3& p) {
        GameController2::Instance()->playerFirstPerson->transform().SetPosition(p);
        Frames(1);
    }
    Vec3 PlayerPosition() {
        return GameController2::Instance()->playerFirstPerson->transform().position();
    }
    // Field finds the member by the name in the string, so renaming currentAnimation has to be
    // followed here, where the compiler gives no help.
    std::string State(const Enemy2& animal) {
        return Field<std::string>(animal, "currentAnimation");
    }
    // The direction is +z, against the -z normal that HitZone reports, so the two describe a
    // head-on hit.
    static kits::Bullet Shot(int damage) { return kits::Bullet{damage, 20, Vec3(0, 0, 1)}; }
    // Calls the zone's OnHit with a hand-made hit at the zone's centre instead of casting a ray,
    // so neither aim nor physics affects the damage. The object at the path must carry a component
    // of type Zone.
    template <typename Zone>
    void HitZone(const std::string& path, int damage) {
        GameObject& zone = Object(path);
        RaycastHit hit;
        hit.collider = zone.GetComponent<Collider>();
        hit.point = zone.transform().position();
        hit.normal = Vec3(0, 0, -1);
        zone.GetComponent<Zone>()->OnHit(hit, Shot(damage));
    }
};

}  // namespace

TEST_F(AnimalTest, FirstPlacementPutsEveryAnimalOnItsOwnSpawnPoint) {
    for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The old runtime has to go before Start, so that each seed places the animals from
        // scratch.
        runtime_.reset();
        Start(seed);
        Open(1);
        std::set<std::size_t> taken;
        for (const char* name : {"Fox", "Wolf", "Fox2"}) {
            const Vec3 p = Object(std::string("Animals/") + name).transform().position();
            // The array size, 5, stands for "no match" and fails the check below. The spawn points
            // are over 200 units apart, so the 0.2 tolerance can match one of them at most.
            std::size_t found = std::size(kSpawnPoints);
            for (std::size_t i = 0; i < std::size(kSpawnPoints); ++i) {
                if (math::Distance(p, kSpawnPoints[i]) < 0.2f) found = i;
            }
            EXPECT_LT(found, std::size(kSpawnPoints)) << name;
            // Two animals on one point would insert the same index, leaving fewer than three
            // entries.
            taken.insert(found);
        }
        EXPECT_EQ(taken.size(), 3u);  // two spawn points stay free
    }
}

TEST_F(AnimalTest, FarthestSpawnPointGoesToTheFirstOfEquals) {
    Open(1);
    GameObject& manager = engine().CreateObject("Ties");
    // The points become children of the manager in this order, and that order settles a tie. From
    // the origin they are 5, 10 and 10 away, so (10, 0, 0) wins over (-10, 0, 0).
    for (const Vec3& p : {Vec3(0, 0, 5), Vec3(10, 0, 0), Vec3(-10, 0, 0)}) {
        GameObject& point = engine().CreateObject("P");
        point.transform().SetPosition(p);
        point.transform().SetParent(&manager.transform());
    }
    // An animals parent without children: the component has nothing to place when it starts, and
    // only its choice of point is tested.
    Transform& noHerd = engine().CreateObject("NoHerd").transform();
    // Set up before it is created, as a scene file would.
    manager.SetActive(false);
    auto& spawns = manager.AddComponent<game::SpawnPoints>();
    spawns.animals = &noHerd;
    manager.SetActive(true);
    GameObject& player = engine().CreateObject("Player");
    struct Case {
        Vec3 player, expected;
    };
    // From (10, 0, 0) the distances are about 11.2, 0 and 20, so the third point wins. From (0, 0,
    // 100) they are 95 and twice about 100.5, a tie again, which goes to the earlier point.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}},    // a tie: the earlier point
        {{10, 0, 0}, {-10, 0, 0}},  // standing on a point never picks it
        {{-10, 0, 0}, {10, 0, 0}},
        {{0, 0, 100}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        player.transform().SetPosition(c.player);
        EXPECT_EQ(spawns.GetFarSpawnPoint(player.transform()), c.expected);
    }
    // Nothing farther than 0: the origin.
    GameObject& empty = engine().CreateObject("Empty");
    empty.SetActive(false);
    auto& none = empty.AddComponent<game::SpawnPoints>();
    none.animals = &noHerd;
    empty.SetActive(true);
    // The player still stands at (0, 0, 100) from the last case, so the origin can't be mistaken
    // for the player's own position.
    EXPECT_EQ(none.GetFarSpawnPoint(player.transform()), Vec3(0.0f));
}

TEST_F(AnimalTest, WanderingWalksOrRunsOrOnlyTurnsTowardARandomPoint) {
    struct Case {
        const char* state;
        float speed;  // units per second toward the destination
    };
    for (const Case& c : {Case{"walk", 3}, Case{"run", 5}, Case{"attack", 0}}) {
        SCOPED_TRACE(c.state);
        runtime_.reset();
        Start();
        // No frame runs yet, so the list of states can be replaced before the fox makes its first
        // decision. With a single entry the random choice has one outcome.
        Open(0);
        Enemy2& fox = Animal("Fox");
        fox.anims = {c.state};
        Frames(1);  // the first frame decides
        const Vec3 target = fox.targetPosition;
        // The destination is drawn in whole units, from 0 to 499 on both axes.
        EXPECT_EQ(target.x, std::floor(target.x));
        EXPECT_GE(target.x, 0.0f);
        EXPECT_LE(target.x, 499.0f);
        EXPECT_GE(target.z, 0.0f);
        EXPECT_LE(target.z, 499.0f);
        // At least 2.1 s until the next decision means the one second measured below falls within
        // a single decision, with one target and one state.
        EXPECT_GE(fox.timethink, 2.1f);
        EXPECT_LE(fox.timethink, 10.0f);
        EXPECT_EQ(Object("Animals/Fox").GetComponent<Animator>()->currentStateName(), c.state);
        Transform& t = Object("Animals/Fox").transform();
        EXPECT_EQ(target.y, t.position().y);  // all movement is horizontal
        const Vec3 from = t.position();
        // Taken before moving, to show that the animal turns even when it doesn't walk. A start at
        // 90 must end below 89; a start at 1.5 only has to end below 1, since there is little left
        // to turn.
        const float turnedBefore = math::Angle(t.forward(), math::Normalized(target - from));
        Frames(60);
        // 60 frames make one second, so the distance covered equals the speed: 3 units walking, 5
        // running, none in the attack state.
        EXPECT_NEAR(math::Distance(t.position(), from), c.speed, 0.1f);
        EXPECT_LT(math::Angle(t.forward(), math::Normalized(target - t.position())),
                  std::max(turnedBefore - 1.0f, 1.0f));
    }
}

TEST_F(AnimalTest, StandingAnimalSettlesFiveSecondsAfterItsFirstFrame) {
    Start();
    Open(0);
    Animal("Fox").anims = {"idle1"};
    const auto& body = *Object("Animals/Fox").GetComponent<Rigidbody>();
    Frames(1);  // placed on its spawn point
    const Vec3 where = Object("Animals/Fox").transform().position();
    // 295 frames in all, about 4.92 s, are just short of the five seconds; the 10 after them bring
    // it to about 5.08 s. The pair brackets the moment the body turns kinematic.
    Frames(294);
    EXPECT_FALSE(body.isKinematic());
    Frames(10);
    EXPECT_TRUE(body.isKinematic());
    EXPECT_EQ(Object("Animals/Fox").transform().position(), where);
    // Nothing moves while the game is paused.
    Animal("Wolf").anims = {"run"};
    // A running game would make the wolf decide at once. That timethink is still 0 at the end
    // shows that its countdown and its decisions stopped too, not just its movement.
    Animal("Wolf").timethink = 0;
    // Nearly zero counts as paused as well. Without that rule, 60 frames would add up to 0.005 s,
    // and a run at 5 units per second would shift the wolf by 0.025, enough to fail the exact
    // comparison.
    engine().SetTimeScale(0.005f);
    const Vec3 wolf = Object("Animals/Wolf").transform().position();
    Frames(60);
    EXPECT_EQ(Object("Animals/Wolf").transform().position(), wolf);
    EXPECT_FLOAT_EQ(Animal("Wolf").timethink, 0.0f);
}

TEST_F(AnimalTest, AFleeingAnimalIgnoresFurtherShotsUntilItsNextDecision) {
    GameController2& controller = OpenOnFoot();
    Enemy2& fox = Animal("Fox");
    controller.PlayerShoot();
    const Vec3 target = fox.targetPosition;
    Frames(30);
    controller.PlayerShoot();
    EXPECT_EQ(Vec2(fox.targetPosition.x, fox.targetPosition.z), Vec2(target.x, target.z));
    // 10 s from the first shot less 30 frames. Had the second shot counted, the value would be
    // back at 10.
    EXPECT_NEAR(fox.timethink, 9.5f, 0.05f);
    fox.timethink = 0;  // the next decision ends the flight
    Frames(1);
    EXPECT_FALSE(Field<bool>(fox, "panic"));
    // Moved far from 10 first, because a normal decision can also draw a value up to 10. The check
    // below can then only be met by the shot.
    fox.timethink = 1000;
    controller.PlayerShoot();
    EXPECT_TRUE(Field<bool>(fox, "panic"));
    EXPECT_FLOAT_EQ(fox.timethink, 10.0f);
}

TEST_F(AnimalTest, NearPlayerMakesAnimalsFleeChargeOrStrike) {
    struct Case {
        const char* name;
        const char* animal;
        float distance;
        float playTime;
        int kills;
        bool inCar;
        const char* state;  // "" when nothing happens
        bool panic;
        bool struck;
    };
    // The alert radius is exclusive: 20.0 does nothing, 19.9 scares. An attack needs all of these:
    // 5 s of play, more than three kills, a player on foot and an animal with an attack state. If
    // one is missing, the animal flees, however close it is.
    const Case cases[] = {
        {"exactly at the alert radius", "Fox", 20.0f, 0, 0, false, "", false, false},
        {"just inside it", "Fox", 19.9f, 0, 0, false, "run", true, false},
        {"predator before attacks are allowed", "Wolf", 10, 5, 3, false, "run", true, false},
        {"predator after the fourth kill charges", "Wolf", 10, 5, 4, false, "run", false, false},
        {"predator within its strike radius", "Wolf", 1.5f, 5, 4, false, "attack", false, true},
        {"predator near the car flees", "Wolf", 10, 5, 4, true, "run", true, false},
        {"no attack state: flees", "Fox", 1.5f, 5, 4, false, "run", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameController2& controller = OpenOnFoot(c.playTime);
        // Set after opening, since a new controller starts at 0 kills. Opening again also clears
        // the strike of an earlier case, which the later rows rely on.
        controller.kills = c.kills;
        if (c.inCar) controller.EnterCar();
        Frames(1);
        // Read only after the frame, because getting into the car can put the on-foot player
        // somewhere other than the meadow. The distance is measured from here.
        const Vec3 player = PlayerPosition();
        Enemy2& animal = Animal(c.animal);
        // Remembered for the row that expects no reaction: its state must stay whatever it was.
        const std::string before = State(animal);
        animal.transform().SetPosition(player + Vec3(c.distance, 0, 0));
        Frames(9);  // more than 0.1 s of physics steps
        EXPECT_EQ(State(animal), *c.state ? std::string(c.state) : before);
        EXPECT_EQ(Field<bool>(animal, "panic"), c.panic);
        EXPECT_EQ(controller.playerDamaged, c.struck);
        EXPECT_EQ(Object("HUD/Damaged").activeSelf(), c.struck);
        if (*c.state && !c.panic) {
            EXPECT_LT(math::Distance(animal.targetPosition, player), 1e-3f);  // toward the player
        }
        if (c.panic) {
            // Flight from a nearby player lasts 6 s, against 10 s after a shot. At most the 9
            // frames just run, 0.15 s, have been counted off.
            EXPECT_NEAR(animal.timethink, 6.0f, 0.15f);  // counting down from the flight time
        }
        EXPECT_EQ(engine().failureCount(), 0);
    }
}

TEST_F(AnimalTest, BodyAndHeadZonesPassOnceAndThreeTimesTheDamage) {
    GameController2& controller = OpenOnFoot();
    struct Hit {
        const char* animal;
        bool head;
        int hpAfter;
        int killsAfter;
    };
    // The rows build on one another, so their order matters. The fox goes 100, 60, 20, -20, and
    // health isn't clamped at zero. The wolf's single head hit takes 3 × 40 = 120 and also ends at
    // -20.
    const Hit hits[] = {
        {"Fox", false, 60, 0},  {"Fox", false, 20, 0},
        {"Fox", false, -20, 1}, {"Fox", false, -20, 1},  // a dead animal takes no more damage
        {"Fox", true, -20, 1},  {"Wolf", true, -20, 2},  // 120 at once
    };
    for (const Hit& h : hits) {
        const std::string zone = std::string("Animals/") + h.animal + (h.head ? "/Head" : "/Torso");
        if (h.head) {
            HitZone<game::Hit_Head>(zone, 40);
        } else {
            HitZone<game::Hit_Body>(zone, 40);
        }
        EXPECT_EQ(Animal(h.animal).hp, h.hpAfter) << zone;
        EXPECT_EQ(controller.kills, h.killsAfter) << zone;
    }
    // Every hit sounds at the point and leaves the kit's mark; a zone whose root carries no
    // animal does only that.
    GameObject& torso = Object("Animals/Fox2/Torso");
    // The zone finds its animal through rootObject, and the floor has none. Fox2 must keep its 100
    // even though its own torso was hit.
    torso.GetComponent<game::Hit_Body>()->rootObject = &Object("Floor");
    const int marks = torso.transform().childCount();
    HitZone<game::Hit_Body>("Animals/Fox2/Torso", 40);
    EXPECT_EQ(Animal("Fox2").hp, 100);
    EXPECT_EQ(torso.transform().childCount(), marks + 1);
    EXPECT_NE(engine().Find("One shot audio"), nullptr);
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(AnimalTest, DeathTurnsTheBodyIntoAnEnlargedPickUpZone) {
    GameController2& controller = OpenOnFoot();
    Enemy2& fox = Animal("Fox");
    // Exactly the full health: reaching 0 is already death, with no need to go below it.
    fox.ApplyDamage(100, Vec3(0));
    EXPECT_EQ(controller.kills, 1);
    auto& body = *Object("Animals/Fox").GetComponent<CapsuleCollider>();
    const auto& rb = *Object("Animals/Fox").GetComponent<Rigidbody>();
    EXPECT_TRUE(body.isTrigger());
    EXPECT_TRUE(body.enabled());
    // Twice the living radius of 0.5. As a trigger it no longer blocks the player, who can walk in
    // to collect it.
    EXPECT_FLOAT_EQ(body.radius(), 1.0f);
    EXPECT_FALSE(Object("Animals/Fox/Torso").GetComponent<Collider>()->enabled());
    EXPECT_FALSE(Object("Animals/Fox/Head").GetComponent<Collider>()->enabled());
    EXPECT_TRUE(rb.isKinematic());
    EXPECT_FLOAT_EQ(rb.drag(), 10.0f);
    EXPECT_EQ(rb.constraints(), RigidbodyConstraints::None);
    EXPECT_EQ(Object("Animals/Fox").GetComponent<Animator>()->currentStateName(), "death");
    // It lies still: no wandering, no flight from a shot.
    const Vec3 where = Object("Animals/Fox").transform().position();
    // Undoes Hold. With speed 0 and a long wait, the fox would lie still whether or not death
    // stops it, and the check would prove nothing.
    fox.runSpeed = 5;
    fox.timethink = 0;
    controller.PlayerShoot();
    Frames(60);
    EXPECT_EQ(Object("Animals/Fox").transform().position(), where);
    EXPECT_FALSE(Field<bool>(fox, "panic"));
}

TEST_F(AnimalTest, WalkingIntoTheCarcassCollectsItOnceAndItComesBackFarAway) {
    GameController2& controller = OpenOnFoot();
    Enemy2& fox = Animal("Fox");
    GameObject& foxObject = Object("Animals/Fox");
    // Eight units from the player: too far to be collected at once. It is inside the alert radius,
    // but with its speeds at zero the fox stays where it is put.
    const Vec3 carcass = kMeadow + Vec3(0, 0, 8);
    foxObject.transform().SetPosition(carcass);
    Frames(60);  // its indicators exist a second after the start
    ASSERT_TRUE(
        Field<Ref<GameObject>>(*foxObject.GetComponent<game::EnemyIcon>(), "indicatorNear"));
    // Keeps hold of the first marker itself. The reference turns false once that object is
    // destroyed, which the icon's own field couldn't show after it is replaced.
    Ref<GameObject> oldIndicator =
        Field<Ref<GameObject>>(*foxObject.GetComponent<game::EnemyIcon>(), "indicatorNear");
    fox.ApplyDamage(100, Vec3(0));
    EXPECT_TRUE(foxObject.activeSelf());  // dead, waiting for the player

    const Vec3 stand = Vec3(250, 0, 250);  // S4: the farthest point from here is S0
    MovePlayer(carcass);
    Frames(2);
    EXPECT_FALSE(foxObject.activeSelf());
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 500);
    EXPECT_EQ(Object("Stats").GetComponent<game::Stats>()->animalEntity[0].animalKillCount, 1);
    EXPECT_EQ(Object("HUD/Score").GetComponent<Text>()->text, "Score 10");
    EXPECT_FALSE(oldIndicator);
    EXPECT_EQ(controller.kills, 1);  // kills count deaths, not collections
    // The return point is the one farthest from the player, so the player has to be in place
    // before the animal comes back. S0 is about 339 units from here, the next two about 283.
    MovePlayer(stand);

    Frames(290);  // 4.9 s after the collection
    EXPECT_FALSE(foxObject.activeSelf());
    // Collection happened within the three frames spent at the carcass, so this makes 301 to 303
    // frames since then, just past the five seconds.
    Frames(10);
    ASSERT_TRUE(foxObject.activeSelf());
    EXPECT_EQ(fox.hp, 100);
    EXPECT_LT(math::Distance(foxObject.transform().position(), Vec3(10, 0, 10)), 0.5f);
    auto& body = *foxObject.GetComponent<CapsuleCollider>();
    const auto& rb = *foxObject.GetComponent<Rigidbody>();
    // From here on each change that death made is checked in reverse: solid again, radius 1 to
    // 0.5, hit zones on, drag 10 to 1, rotation locked about x and z. A new side effect of death
    // needs its counterpart here.
    EXPECT_FALSE(body.isTrigger());
    EXPECT_FLOAT_EQ(body.radius(), 0.5f);
    EXPECT_TRUE(Object("Animals/Fox/Torso").GetComponent<Collider>()->enabled());
    EXPECT_TRUE(Object("Animals/Fox/Head").GetComponent<Collider>()->enabled());
    EXPECT_FALSE(rb.isKinematic());
    EXPECT_FLOAT_EQ(rb.drag(), 1.0f);
    EXPECT_EQ(rb.constraints(),
              RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    // With the collected flag cleared, the next death can be collected again.
    EXPECT_FALSE(Field<bool>(fox, "getAnimal"));
    // Its marker makes a fresh pair of indicators a second after the revival.
    auto& icon = *foxObject.GetComponent<game::EnemyIcon>();
    EXPECT_TRUE(icon.enabled());
    Frames(66);
    EXPECT_TRUE(Field<Ref<GameObject>>(icon, "indicatorNear"));
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 500);  // paid once
    EXPECT_EQ(engine().failureCount(), 0);
}

TEST_F(AnimalTest, TwoRevivalsWhileThePlayerStandsStillShareTheFarthestPoint) {
    OpenOnFoot();
    // Unlike the first placement, a revival doesn't look for a free point. Both animals are
    // measured against the same player position and so get the same answer.
    MovePlayer(Vec3(400, 0, 400));  // S1: the farthest is S0
    for (const char* name : {"Fox", "Wolf"}) {
        Animal(name).ApplyDamage(100, Vec3(0));
        // Collects directly, without walking the player to either carcass, so the player stays put
        // for both revivals.
        Animal(name).GetAnimal();
    }
    Frames(310);
    for (const char* name : {"Fox", "Wolf"}) {
        EXPECT_LT(math::Distance(Object(std::string("Animals/") + name).transform().position(),
                                 Vec3(10, 0, 10)),
                  0.5f)
            << name;
    }
}

TEST_F(AnimalTest, DamageRelayHandsOverOnlyToThePlayerOnFoot) {
    GameController2& controller = OpenOnFoot();
    GameObject& relay = engine().CreateObject("Relay");
    // 30 units away, so that neither the car nor the player touches the relay until the test moves
    // them there.
    relay.transform().SetPosition(kMeadow + Vec3(30, 0, 0));
    relay.AddComponent<BoxCollider>().SetIsTrigger(true);
    relay.AddComponent<game::Damage>().rootObject = &Object("Animals/Fox");
    // The car's body is not the player.
    controller.playerCar->transform().SetPosition(kMeadow + Vec3(30, 0, 0));
    Frames(3);
    EXPECT_TRUE(Object("Animals/Fox").activeSelf());
    // Cleared away first, so that the player alone can set off the relay in the next step.
    controller.playerCar->transform().SetPosition(Vec3(100, 0, 100));
    // The relay does not ask whether the animal is dead.
    MovePlayer(kMeadow + Vec3(30, 0, 0));
    Frames(2);
    EXPECT_FALSE(Object("Animals/Fox").activeSelf());
    // The fox still had full health, yet the usual 500 is paid: the relay goes straight to
    // collection.
    EXPECT_EQ(Settings::GetInt(game::keys::kMoney, 0), 500);
    EXPECT_EQ(engine().failureCount(), 0);
}
