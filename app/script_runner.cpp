#include "app/script_runner.hpp"

#include <cmath>

#include "app/dump.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/scene/value_json.hpp"

namespace app {

using namespace engine;
using nlohmann::json;

namespace {

// Numbers compare with a small tolerance; everything else exactly.
bool Matches(const json& actual, const json& expected) {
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
    if (input == nullptr) throw std::runtime_error("this run has no input model");
    return *input;
}

void ScriptRunner::AdvanceDrags() {
    for (Drag& d : drags_) {
        if (d.step > d.frames) continue;
        const float t = static_cast<float>(d.step) / static_cast<float>(d.frames);
        const Vec2 at = d.from + (d.to - d.from) * t;
        TouchPhase phase = d.step == 0 ? TouchPhase::Began : TouchPhase::Moved;
        Input().QueueTouch(d.finger, phase, at);
        if (d.step == d.frames) Input().QueueTouch(d.finger, TouchPhase::Ended, at);
        ++d.step;
    }
    std::erase_if(drags_, [](const Drag& d) { return d.step > d.frames; });
}

bool ScriptRunner::BeforeFrame(long long frame) {
    Engine& engine = Engine::Current();
    if (!drags_.empty()) AdvanceDrags();
    for (std::size_t i = 0; i < script_.steps.size(); ++i) {
        if (done_[i]) continue;
        const ScriptStep& step = script_.steps[i];
        bool due = false;
        switch (step.when) {
            case When::Frame: due = static_cast<double>(frame) >= step.at; break;
            case When::GameTime: due = engine.clock().time + 1e-9 >= step.at; break;
            case When::RealTime: due = engine.clock().realTime + 1e-9 >= step.at; break;
        }
        if (!due) continue;
        done_[i] = true;
        --remaining_;
        try {
            Run(step);
        } catch (const std::exception& e) {
            Fail(step, e.what());
        }
    }
    return !quit_;
}

void ScriptRunner::Run(const ScriptStep& step) {
    Engine& engine = Engine::Current();
    const auto& w = step.words;
    auto findObject = [&](const std::string& path) -> GameObject* {
        GameObject* o = engine.FindByPath(path);
        if (o == nullptr) throw std::runtime_error(fmt::format("there is no object at \"{0}\"", path));
        return o;
    };
    auto findMember = [&](const std::string& path, const std::string& member) {
        Member m;
        m.object = findObject(path);
        const auto dot = member.find('.');
        const std::string type = member.substr(0, dot);
        m.name = member.substr(dot + 1);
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

    const std::string& c = step.command;
    if (c == "call") {
        Member m = findMember(w[0], w[1]);
        const MethodInfo* method = m.component->type()->FindMethod(m.name);
        if (method == nullptr)
            throw std::runtime_error(fmt::format("{0} has no method {1}", m.component->TypeName(), m.name));
        if (step.values.size() != method->params.size())
            throw std::runtime_error(fmt::format("{0} takes {1} argument(s), {2} given", m.name,
                                                 method->params.size(), step.values.size()));
        LiveParseContext live;
        std::vector<Value> args;
        for (std::size_t i = 0; i < step.values.size(); ++i)
            args.push_back(ParseValue(step.values[i], *method->params[i], live));
        if (!engine.Contain(m.component, m.name, [&] { method->invoke(*m.component, args, ResolveContext{}); }))
            ++failures_;
    } else if (c == "set" || c == "expect") {
        Member m = findMember(w[0], w[1]);
        const FieldInfo* field = m.component->type() ? m.component->type()->FindField(m.name) : nullptr;
        if (field == nullptr)
            throw std::runtime_error(fmt::format("{0} has no field {1}", m.component->TypeName(), m.name));
        if (c == "set") {
            LiveParseContext live;
            field->set(*m.component, ParseValue(step.values[0], *field->type, live), ResolveContext{});
        } else {
            const json actual = ValueToJson(field->get(*m.component), *field->type);
            if (!Matches(actual, step.values[0]))
                throw std::runtime_error(fmt::format("{0} {1} is {2}, expected {3}", w[0], w[1], actual.dump(),
                                                     step.values[0].dump()));
            Log::Info("{0}:{1}: expect {2} {3} = {4}: ok", script_.source, step.line, w[0], w[1], actual.dump());
        }
    } else if (c == "send") {
        GameObject* o = findObject(w[0]);
        o->SendMessage(w[1], step.values.empty() ? Value{} : ParseAnyValue(step.values[0]));
    } else if (c == "dump") {
        if (!WriteDump(w[0])) ++failures_;
    } else if (c == "log") {
        std::string text;
        for (const auto& word : w) text += (text.empty() ? "" : " ") + word;
        Log::Info("{0}", text);
    } else if (c == "quit") {
        quit_ = true;
    } else if (c == "key") {
        const std::optional<Key> key = ParseKey(w[1]);
        if (!key) throw std::runtime_error(fmt::format("\"{0}\" is not a key", w[1]));
        if (w[0] != "up") Input().QueueKeyDown(*key);
        if (w[0] != "down") Input().QueueKeyUp(*key);  // a press releases on the next frame
    } else if (c == "button") {
        if (w[1] != "up") Input().QueueButton(w[0], true);
        if (w[1] != "down") Input().QueueButton(w[0], false);
    } else if (c == "axis") {
        Input().QueueAxis(w[0], std::stof(w[1]));
    } else if (c == "touch") {
        static const std::pair<const char*, TouchPhase> kPhases[] = {
            {"began", TouchPhase::Began}, {"moved", TouchPhase::Moved},
            {"stationary", TouchPhase::Stationary}, {"ended", TouchPhase::Ended},
            {"canceled", TouchPhase::Canceled}};
        TouchPhase phase = TouchPhase::Began;
        for (const auto& [name, p] : kPhases) {
            if (w[1] == name) phase = p;
        }
        Input().QueueTouch(std::stoi(w[0]), phase, Vec2(std::stof(w[2]), std::stof(w[3])));
    } else if (c == "drag") {
        Drag d;
        d.finger = 7 + static_cast<int>(drags_.size());  // clear of fingers a script touches by hand
        d.from = Vec2(std::stof(w[0]), std::stof(w[1]));
        d.to = Vec2(std::stof(w[2]), std::stof(w[3]));
        d.frames = std::stoi(w[4]);
        drags_.push_back(d);
        AdvanceDrags();
    } else if (c == "click") {
        GameObject* o = findObject(w[0]);
        if (auto* button = o->GetComponent<engine::Button>()) {
            if (!button->IsInteractable())
                throw std::runtime_error(fmt::format("the button at \"{0}\" is not interactable", w[0]));
            button->Click();
        } else if (UiSystem* ui = engine.GetSystem<UiSystem>()) {
            ui->TapObject(*o);
        } else {
            throw std::runtime_error("this run has no widget system");
        }
    }
}

}  // namespace app
