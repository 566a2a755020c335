/*
 * Turns scene names and build indices into loaded scenes: at once, at the end of the frame, or
 * spread over several frames. A request is resolved to a name, a BlueprintReader reads and checks
 * the file, and only then does Activate change the engine, so an unreadable file leaves the loaded
 * scenes as they were. Deferred work waits in pendingChange_ and operations_ until EndFrame
 * handles it. A failed load is logged, counted in loadErrors_ and passed to the failure
 * subscribers.
 */
#include "engine/scene/scene_manager.hpp"

#include <charconv>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/value_json.hpp"

namespace engine {

// The handle keeps an id, not a pointer, so it can outlive the scene and even the engine; the
// lookup is made afresh on each call.
Scene* AsyncOperation::scene() const noexcept {
    Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->FindScene(scene_) : nullptr;
}

SceneManager::SceneManager(Engine& engine, SceneFiles files)
    : engine_(engine), files_(std::move(files)) {
    // Scenes may contain template instances, so the loader has to be in place before the first
    // scene is read.
    files_.InstallTemplateLoader(engine);
    ReadBuildList();
}

SceneManager& SceneManager::Get() {
    SceneManager* manager = Engine::Current().GetSystem<SceneManager>();
    if (manager == nullptr) throw std::logic_error("no scene manager is installed");
    return *manager;
}

void SceneManager::ReadBuildList() {
    const auto path = files_.root() / "build.json";
    std::ifstream in(path, std::ios::binary);
    // A missing list is not an error: buildList_ stays empty, so every index is unknown while
    // plain names still resolve.
    if (!in) {
        Log::Warning("the build's scene list {0} is missing: scenes load by name only",
                     path.string());
        return;
    }
    try {
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        const nlohmann::json j = ParseJsonText(text);
        // at() throws when "scenes" is absent and get throws on an entry that is not a string, so
        // both end in the handler below, like malformed JSON.
        for (const auto& name : j.at("scenes")) buildList_.push_back(name.get<std::string>());
    } catch (const std::exception& e) {
        Log::Error("{0}: the scene list must be {{\"scenes\": [names...]}}: {1}", path.string(),
                   e.what());
        // Names read before the bad entry are dropped too; either the whole list is usable or no
        // index is.
        buildList_.clear();
    }
}

std::string SceneManager::NameAt(int buildIndex) const {
    // The empty string is the "no such scene" answer that LoadScene and QueueLoad test for.
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) return {};
    return buildList_[static_cast<std::size_t>(buildIndex)];
}

int SceneManager::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i) {
        // With a name listed twice the lower index is returned.
        if (buildList_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

std::string SceneManager::Resolve(std::string_view nameOrIndex) const {
    int index = 0;
    const auto [p, ec] =
        std::from_chars(nameOrIndex.data(), nameOrIndex.data() + nameOrIndex.size(), index);
    // The text counts as an index only if the parse consumes all of it: "2" gives the third listed
    // scene, "-1" gives empty, and "2nd" goes on as a name. A name is not looked up in the build
    // list, so an unlisted scene can still be loaded.
    if (ec == std::errc{} && p == nameOrIndex.data() + nameOrIndex.size()) return NameAt(index);
    // Only plain names: a name never reaches outside the scenes folder.
    if (nameOrIndex.empty() || nameOrIndex.find_first_of("/\\") != std::string_view::npos ||
        nameOrIndex.find("..") != std::string_view::npos) {
        return {};
    }
    return std::string(nameOrIndex);
}

void SceneManager::LoadScene(std::string_view name) {
    const std::string resolved = Resolve(name);
    if (resolved.empty()) {
        Log::Error("scene \"{0}\" is not in the build and cannot be loaded", name);
        ++loadErrors_;
        NotifyFailed(std::string(name));
        return;
    }
    // Only the request is recorded. A later call in the same frame replaces it, while a call that
    // fails to resolve leaves an earlier request in place.
    pendingChange_ = resolved;
}

void SceneManager::LoadScene(int buildIndex) {
    const std::string name = NameAt(buildIndex);
    if (name.empty()) {
        Log::Error("there is no scene at build index {0}", buildIndex);
        ++loadErrors_;
        NotifyFailed(std::to_string(buildIndex));
        return;
    }
    pendingChange_ = name;
}

Scene& SceneManager::Activate(const std::string& name, int buildIndex, const Blueprint& bp,
                              LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        // Walks a copy, so unloading scenes cannot disturb the list being iterated.
        for (Scene* s : std::vector<Scene*>(engine_.scenes())) engine_.UnloadScene(*s);
    }
    Scene& scene = engine_.CreateScene(name, buildIndex);
    // The new scene becomes active before Build, because Build runs the created callbacks and an
    // Instantiate called from one of them puts its copy in the active scene. An additive load
    // leaves the active scene alone.
    if (mode == LoadSceneMode::Single) {
        engine_.SetActiveScene(scene);
        engine_.MarkLevelLoaded();
    }
    Build(bp, scene);
    return scene;
}

bool SceneManager::LoadSceneNow(std::string_view nameOrIndex, LoadSceneMode mode) {
    const std::string name = Resolve(nameOrIndex);
    if (name.empty()) {
        Log::Error("scene \"{0}\" is not in the build", nameOrIndex);
        ++loadErrors_;
        NotifyFailed(std::string(nameOrIndex));
        return false;
    }
    Blueprint bp;
    try {
        BlueprintReader reader = BlueprintReader::ForScene(files_, name);
        // The largest possible budget asks for the whole file in one step; the loop covers a
        // reader that still needs another.
        while (!reader.Step(static_cast<std::size_t>(-1))) {}
        bp = reader.Take();
    } catch (const ParseError& e) {
        Log::Error("{0}", e.what());
        ++loadErrors_;
        NotifyFailed(name);
        // Nothing has been unloaded yet, so the game carries on in its current scenes.
        return false;
    }
    Scene& scene = Activate(name, IndexOf(name), bp, mode);
    NotifyLoaded(scene, mode);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::QueueLoad(std::string name, LoadSceneMode mode,
                                                        const std::string& unknown) {
    auto op = std::make_shared<AsyncOperation>();
    op->mode_ = mode;
    op->name_ = std::move(name);
    op->buildIndex_ = IndexOf(op->name_);
    // An unknown scene still gets a handle, already marked failed and never queued, so callers
    // need no null check.
    if (op->name_.empty()) {
        Log::Error("{0}", unknown);
        ++loadErrors_;
        op->failed_ = true;
        NotifyFailed(unknown);
        return op;
    }
    // Shared ownership keeps the load going even if the caller drops the handle.
    operations_.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    return QueueLoad(NameAt(buildIndex), mode,
                     fmt::format("there is no scene at build index {0}", buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
    return QueueLoad(Resolve(name), mode, fmt::format("scene \"{0}\" is not in the build", name));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->kind_ = AsyncOperation::Kind::Unload;
    op->name_ = std::string(name);
    if (Scene* s = GetSceneByName(name)) {
        // The id is fixed now, so a scene of the same name loaded before the end of the frame is
        // not unloaded by mistake.
        op->scene_ = s->id();
        operations_.push_back(op);
    } else {
        Log::Warning("scene \"{0}\" is not loaded and cannot be unloaded", name);
        op->failed_ = true;
    }
    return op;
}

Scene& SceneManager::GetSceneAt(int index) const {
    const auto& scenes = engine_.scenes();
    if (index < 0 || index >= static_cast<int>(scenes.size())) {
        ThrowIndexOutOfRange(
            index < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(index),
            scenes.size());
    }
    return *scenes[static_cast<std::size_t>(index)];
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (Scene* s : engine_.scenes()) {
        if (s->name() == name) return s;
    }
    return nullptr;
}

bool SceneManager::SetActiveScene(Scene& scene) {
    if (!scene.isLoaded()) return false;
    engine_.SetActiveScene(scene);
    // Reads the active scene back, so the result says whether the engine really switched.
    return engine_.activeScene() == &scene;
}

int SceneManager::SubscribeLoaded(const Component& owner, LoadedHandler handler) {
    // Both kinds of subscription draw from one counter, so a token is never shared between them.
    const int token = nextToken_++;
    subscriptions_.push_back({token, owner.id(), std::move(handler)});
    return token;
}

void SceneManager::UnsubscribeLoaded(int token) {
    std::erase_if(subscriptions_, [token](const Subscription& s) { return s.token == token; });
}

int SceneManager::SubscribeLoadFailed(const Component& owner, FailedHandler handler) {
    const int token = nextToken_++;
    failedSubscriptions_.push_back({token, owner.id(), std::move(handler)});
    return token;
}

void SceneManager::UnsubscribeLoadFailed(int token) {
    std::erase_if(failedSubscriptions_,
                  [token](const FailedSubscription& s) { return s.token == token; });
}

void SceneManager::NotifyFailed(const std::string& scene) {
    // The copy lets handlers change the subscriptions. One added during the pass waits for the
    // next failure; one removed during it is still called this time.
    const std::vector<FailedSubscription> current = failedSubscriptions_;
    for (const FailedSubscription& s : current) {
        Component* owner = detail::g_components ? detail::g_components->Get(s.owner) : nullptr;
        if (owner == nullptr) {
            UnsubscribeLoadFailed(s.token);
            continue;
        }
        engine_.Contain(owner, "scene load failed", [&] { s.handler(scene); });
    }
}

void SceneManager::NotifyLoaded(Scene& scene, LoadSceneMode mode) {
    // Handlers may subscribe or unsubscribe: walk a copy; skip owners destroyed meanwhile.
    const std::vector<Subscription> current = subscriptions_;
    const Id sceneId = scene.id();
    for (const Subscription& s : current) {
        Component* owner = detail::g_components ? detail::g_components->Get(s.owner) : nullptr;
        if (owner == nullptr) {
            UnsubscribeLoaded(s.token);
            continue;
        }
        // An earlier handler may have unloaded the scene, so it is found again by id before each
        // call, and the rest are skipped once it is gone.
        Scene* live = engine_.FindScene(sceneId);
        if (live == nullptr) return;
        engine_.Contain(owner, "scene loaded", [&] { s.handler(*live, mode); });
    }
}

void SceneManager::Advance(AsyncOperation& op) {
    if (op.done_ || op.failed_) return;
    if (op.kind_ == AsyncOperation::Kind::Unload) {
        // The scene may already have gone by another route; the operation completes all the same.
        if (Scene* s = engine_.FindScene(op.scene_)) engine_.UnloadScene(*s);
        op.progress_ = 1;
        op.done_ = true;
        return;
    }
    try {
        // The file is opened on the first step, not when queued, so a missing file shows up here
        // as a failed operation.
        if (!op.reader_) {
            op.reader_.emplace(BlueprintReader::ForScene(files_, op.name_));
        }
        if (op.progress_ < 0.9f) {
            const bool read = op.reader_->Step(ReadBudget());
            // Exactly 0.9 marks a finished read, which is why an unfinished one is capped at 0.89.
            // A reader at 0.5 gives 0.45; one at 0.995 would give 0.8955 and is held at 0.89.
            op.progress_ = read ? 0.9f : std::min(0.9f * op.reader_->progress(), 0.89f);
            if (!read) return;
        }
    } catch (const ParseError& e) {
        Log::Error("{0}", e.what());
        ++loadErrors_;
        op.failed_ = true;
        op.reader_.reset();
        NotifyFailed(op.name_);
        return;
    }
    // A single-mode load waits at 0.9 until its activation is allowed.
    if (!op.allowActivation_) return;
    // When activation is allowed, this runs in the same call as the last read step. The wait above
    // applies to additive loads as well.
    const Blueprint bp = op.reader_->Take();
    op.reader_.reset();
    Scene& scene = Activate(op.name_, op.buildIndex_, bp, op.mode_);
    // The handle is completed before the notice goes out, so a loaded handler that checks it sees
    // it done, with its scene.
    op.scene_ = scene.id();
    op.progress_ = 1;
    op.done_ = true;
    NotifyLoaded(scene, op.mode_);
}

std::size_t SceneManager::ReadBudget() const noexcept {
    // The background-loading priority trades frame time for loading speed.
    switch (Application::backgroundLoadingPriority()) {
        // SetReadBudget keeps the budget at 4 or more, so a quarter is still at least 1 and a
        // low-priority load cannot stall. The default 400 becomes 100, 200, 400 or 1600.
        case ThreadPriority::Low: return readBudget_ / 4;
        case ThreadPriority::BelowNormal: return readBudget_ / 2;
        case ThreadPriority::Normal: return readBudget_;
        case ThreadPriority::High: return readBudget_ * 4;
    }
    return readBudget_;
}

void SceneManager::EndFrame() {
    // Background work first, one step per operation per frame, in the order they were started.
    const auto current = operations_;
    // Handlers run from Advance may queue new operations, hence the copy; those take their first
    // step next frame.
    for (const auto& op : current) Advance(*op);
    std::erase_if(operations_, [](const auto& op) { return op->done_ || op->failed_; });

    if (pendingChange_) {
        // The request is cleared before loading, so a LoadScene call made by a callback during the
        // load is kept for the next frame. Running after the background work, this change also
        // replaces any scene just activated there.
        const std::string name = std::move(*pendingChange_);
        pendingChange_.reset();
        LoadSceneNow(name, LoadSceneMode::Single);
    }
}

}  // namespace engine
