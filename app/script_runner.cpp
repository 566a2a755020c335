/*
 * Plays a parsed script against the current engine. The constructor sorts the steps into one queue
 * per clock: frame number, game time and real time. BeforeFrame must be called ahead of each
 * frame; it moves the drags under way, collects the steps that have fallen due and hands them to
 * Run, which queues input or acts on objects directly. A step that cannot be carried out throws,
 * and BeforeFrame turns that into a logged, counted failure and goes on with the next step. Quit
 * sets a flag that BeforeFrame reports through its result.
 */
#include "app/script_runner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/dump.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key.hpp"
#include "engine/scene/value_json.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace app {

using namespace engine;
using nlohmann::json;

namespace {

// Numbers compare with a small tolerance; everything else exactly.
bool Matches(const json& actual, const json& expected) {
    // The tolerance grows with the expected value: 0.0001 up to 1, but 0.2 for an expected 2000.
    // Arrays are compared item by item with the same rule, while numbers inside a JSON object must
    // be equal.
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>(), e = expected.get<double>();
        return std::fabs(a - e) <= 1e-4 * std::max(1.0, std::fabs(e));
    }
    if (actual.is_array() && expected.is_array()) {
        if (actual.size() != expected.size()) return false;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (!Matches(actual[i], expected[i])) return false;
        }
        return true;
    }
    return actual == expected;
}

// A number the parser has checked already; a float takes what does not fit as infinity.
float Number(const std::string& word) {
    return static_cast<float>(std::strtod(word.c_str(), nullptr));
}

// What a PATH and COMPONENT.NAME pair resolves to. The pointers are borrowed from the scene and
// used within a single step.
struct Member {
    GameObject* object = nullptr;
    Component* component = nullptr;
    std::string name;
};

}  // namespace

void ScriptRunner::Fail(const ScriptStep& step, const std::string& what) {
    ++failures_;
    Log::Error("{0}:{1}: {2} failed: {3}", script_.source, step.line, step.command, what);
}

InputSystem& ScriptRunner::Input() {
    InputSystem* input = Engine::Current().GetSystem<InputSystem>();
    // Thrown inside Run, this fails the step and names the cause.
    if (input == nullptr) throw std::runtime_error("this run has no input model");
    return *input;
}

void ScriptRunner::AdvanceDrags() {
    for (Drag& d : drags_) {
        if (d.step > d.frames) continue;
        // Runs from 0 at the start to 1 at the end: a drag from x 0 to 100 with frames 4 is at x
        // 25 on step 1. The parser refuses a drag of fewer than 1 frame, so there is no division
        // by zero.
        const float t = static_cast<float>(d.step) / static_cast<float>(d.frames);
        const Vec2 at = d.from + (d.to - d.from) * t;
        TouchPhase phase = d.step == 0 ? TouchPhase::Began : TouchPhase::Moved;
        Input().QueueTouch(d.finger, phase, at);
        // The finger lifts in the same call as its last move and at the same point, so the drag
        // ends exactly at its target.
        if (d.step == d.frames) Input().QueueTouch(d.finger, TouchPhase::Ended, at);
        ++d.step;
    }
    std::erase_if(drags_, [](const Drag& d) { return d.step > d.frames; });
}

ScriptRunner::ScriptRunner(Script script) : script_(std::move(script)) {
    // The queues hold indices into the step list, chosen by the numeric value of When.
    // BeforeFrame's array of times uses the same order, so the enum cannot be reordered alone.
    for (std::size_t i = 0; i < script_.steps.size(); ++i)
        queues_[static_cast<int>(script_.steps[i].when)].steps.push_back(i);
    // Time order; steps due at the same moment keep their file order.
    for (Queue& q : queues_) {
        std::stable_sort(q.steps.begin(), q.steps.end(), [this](std::size_t a, std::size_t b) {
            return script_.steps[a].at < script_.steps[b].at;
        });
    }
}

bool ScriptRunner::BeforeFrame(long long frame) {
    Engine& engine = Engine::Current();
    // Comes before the due steps, so a drag started by one of them is not moved twice in its first
    // frame.
    if (!drags_.empty()) AdvanceDrags();
    // The small margin covers rounding in summed frame times: a clock at 2.4999999999 still
    // reaches a step at 2.5. Frame numbers are whole and need none.
    const double now[3] = {static_cast<double>(frame), engine.clock().time + 1e-9,
                           engine.clock().realTime + 1e-9};
    due_.clear();
    for (int clock = 0; clock < 3; ++clock) {
        Queue& q = queues_[clock];
        // Several steps can fall due at once. The position only moves forward, so no step is taken
        // twice.
        while (q.next < q.steps.size() && now[clock] >= script_.steps[q.steps[q.next]].at)
            due_.push_back(q.steps[q.next++]);
    }
    // This also outranks the times within one clock: if "at 2.01" stands above "at 2.005" and both
    // fall due in the same frame, the one at 2.01 runs first.
    std::sort(due_.begin(), due_.end());  // file order among the clocks
    for (const std::size_t i : due_) {
        const ScriptStep& step = script_.steps[i];
        --remaining_;
        try {
            Run(step);
        } catch (const std::exception& e) {
            Fail(step, e.what());
        }
    }
    // A quit does not cut the loop short: steps due in the same frame but later in the file still
    // run.
    return !quit_;
}

void ScriptRunner::Run(const ScriptStep& step) {
    Engine& engine = Engine::Current();
    const auto& w = step.words;
    // Throws when nothing is found, so callers use the result without a null test.
    auto findObject = [&](const std::string& path) -> GameObject* {
        GameObject* o = engine.FindByPath(path);
        if (o == nullptr)
            throw std::runtime_error(fmt::format("there is no object at \"{0}\"", path));
        return o;
    };
    auto findMember = [&](const std::string& path, const std::string& member) {
        Member m;
        m.object = findObject(path);
        const auto dot = member.find('.');
        const std::string type = member.substr(0, dot);
        m.name = member.substr(dot + 1);
        // Takes the first component that is not destroyed and whose type name is exactly the one
        // written.
        for (const auto& c : m.object->components()) {
            if (!c->IsDestroyed() && c->TypeName() == type) {
                m.component = c.get();
                break;
            }
        }
        if (m.component == nullptr)
            throw std::runtime_error(fmt::format("\"{0}\" has no {1}", path, type));
        return m;
    };

    switch (step.kind) {
        case StepKind::Call: {
            Member m = findMember(w[0], w[1]);
            const MethodInfo* method = m.component->type()->FindMethod(m.name);
            if (method == nullptr)
                throw std::runtime_error(
                    fmt::format("{0} has no method {1}", m.component->TypeName(), m.name));
            // Tested against the type of the component actually found, which keeps params[i] below
            // in range.
            if (step.values.size() != method->params.size())
                throw std::runtime_error(fmt::format("{0} takes {1} argument(s), {2} given", m.name,
                                                     method->params.size(), step.values.size()));
            LiveParseContext live;
            std::vector<Value> args;
            for (std::size_t i = 0; i < step.values.size(); ++i)
                args.push_back(ParseValue(step.values[i], *method->params[i], live));
            // A failed call is counted here and not thrown, so BeforeFrame's handler does not
            // count it a second time.
            if (!engine.Contain(m.component, m.name,
                                [&] { method->invoke(*m.component, args, ResolveContext{}); }))
                ++failures_;
            break;
        }
        case StepKind::Set:
        case StepKind::Expect: {
            Member m = findMember(w[0], w[1]);
            const FieldInfo* field =
                m.component->type() ? m.component->type()->FindField(m.name) : nullptr;
            if (field == nullptr)
                throw std::runtime_error(
                    fmt::format("{0} has no field {1}", m.component->TypeName(), m.name));
            if (step.kind == StepKind::Set) {
                LiveParseContext live;
                field->set(*m.component, ParseValue(step.values[0], *field->type, live),
                           ResolveContext{});
            } else {
                // The field is turned into JSON by its own type and compared in that form, the
                // form the script's value already has.
                const json actual = ValueToJson(field->get(*m.component), *field->type);
                if (!Matches(actual, step.values[0]))
                    throw std::runtime_error(fmt::format("{0} {1} is {2}, expected {3}", w[0], w[1],
                                                         actual.dump(), step.values[0].dump()));
                Log::Info("{0}:{1}: expect {2} {3} = {4}: ok", script_.source, step.line, w[0],
                          w[1], actual.dump());
            }
            break;
        }
        case StepKind::Send: {
            GameObject* o = findObject(w[0]);
            // Without an argument the message carries an empty Value. With one, the JSON alone
            // decides its type, as no parameter type is looked up here.
            o->SendMessage(w[1], step.values.empty() ? Value{} : ParseAnyValue(step.values[0]));
            break;
        }
        case StepKind::Dump:
            if (!WriteDump(w[0])) ++failures_;
            break;
        case StepKind::Log: {
            // Words are joined with single spaces, so wider gaps in the script line shrink to one.
            std::string text;
            for (const auto& word : w) text += (text.empty() ? "" : " ") + word;
            Log::Info("{0}", text);
            break;
        }
        case StepKind::Quit: quit_ = true; break;
        case StepKind::Key: {
            const std::optional<Key> key = ParseKey(w[1]);
            if (!key) throw std::runtime_error(fmt::format("\"{0}\" is not a key", w[1]));
            // "press" passes both tests and queues the down before the up; "down" and "up" pass
            // one each. Buttons below work the same way.
            if (w[0] != "up") Input().QueueKeyDown(*key);
            if (w[0] != "down") Input().QueueKeyUp(*key);  // a press releases on the next frame
            break;
        }
        case StepKind::Button:
            if (w[1] != "up") Input().QueueButton(w[0], true);
            if (w[1] != "down") Input().QueueButton(w[0], false);
            break;
        case StepKind::Axis: Input().QueueAxis(w[0], Number(w[1])); break;
        case StepKind::Touch: {
            static const std::pair<const char*, TouchPhase> kPhases[] = {
                {"began", TouchPhase::Began},
                {"moved", TouchPhase::Moved},
                {"stationary", TouchPhase::Stationary},
                {"ended", TouchPhase::Ended},
                {"canceled", TouchPhase::Canceled}};
            // The starting value is overwritten in the loop, since the parser lets through just
            // the five names in the table.
            TouchPhase phase = TouchPhase::Began;
            for (const auto& [name, p] : kPhases) {
                if (w[1] == name) phase = p;
            }
            Input().QueueTouch(static_cast<int>(Number(w[0])), phase,
                               Vec2(Number(w[2]), Number(w[3])));
            break;
        }
        case StepKind::Drag: {
            Drag d;
            d.finger =
                7 + static_cast<int>(drags_.size());  // clear of fingers a script touches by hand
            d.from = Vec2(Number(w[0]), Number(w[1]));
            d.to = Vec2(Number(w[2]), Number(w[3]));
            d.frames = static_cast<int>(Number(w[4]));
            drags_.push_back(d);
            // The first touch has to be sent now, because this frame's regular advance took place
            // before the steps ran.
            AdvanceDrags();
            break;
        }
        case StepKind::Click: {
            GameObject* o = findObject(w[0]);
            if (auto* button = o->GetComponent<engine::Button>()) {
                // Fails the step, so a script cannot pass by clicking a button that a player could
                // not use.
                if (!button->IsInteractable())
                    throw std::runtime_error(
                        fmt::format("the button at \"{0}\" is not interactable", w[0]));
                button->Click();
            } else if (UiSystem* ui = engine.GetSystem<UiSystem>()) {
                // An object without a Button component is tapped through the widget system
                // instead.
                ui->TapObject(*o);
            } else {
                throw std::runtime_error("this run has no widget system");
            }
            break;
        }
    }
}

}  // namespace app
