#include "engine/scene/blueprint.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string_view>

#include "engine/core/json_text.hpp"
#include "engine/core/json_tree.hpp"
#include "engine/core/log.hpp"
#include "engine/core/prefetch.hpp"
#include "engine/scene/value_json.hpp"

namespace engine {

namespace {

// Templates being read, to refuse a template that contains itself.
thread_local std::set<std::string> g_templatesInProgress;

std::string ReadFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxBlueprintFileBytes) {
        throw ParseError(
            fmt::format("{0}: the file holds {1} bytes, more than a scene or template may "
                        "({2} bytes)",
                        Printable(path.string()), size, kMaxBlueprintFileBytes));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ParseError(fmt::format("{0}: cannot open the file", Printable(path.string())));
    std::string text;
    if (!ec) {
        // In one read; a file that grew since its size was asked is read to its end below.
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.size() > kMaxBlueprintFileBytes) {
        throw ParseError(
            fmt::format("{0}: the file holds more than {1} bytes, more than a scene or "
                        "template may",
                        Printable(path.string()), kMaxBlueprintFileBytes));
    }
    return text;
}

// A template's name is a plain file name: no folders, no control characters, and short enough
// for the file system (NAME_MAX is 255 bytes, ".json" included).
bool IsTemplateName(std::string_view name) {
    if (name.empty() || name.size() > kMaxTemplateNameBytes) return false;
    if (name == "." || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == '/' || c == '\\';
    });
}

// Object paths to blueprint indices, without a memory block per entry: an open table of
// indices whose paths live in the blueprint's objects. Each slot keeps bits of its path's hash
// beside the index, so a probe reads another object's path only when those bits match.
class PathIndex {
public:
    explicit PathIndex(const std::vector<ObjectDef>& objects) : objects_(objects) {}
    void Reserve(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count) size *= 2;
        if (size > slots_.size()) Rehash(size);
    }
    /// Adds objects[index] under its path, unless the path is taken (the first one keeps it).
    void Add(int index) { Add(index, Hash(objects_[static_cast<std::size_t>(index)].path)); }
    /// Adds objects[from] to objects[to - 1] in that order, as Add one by one would. Their slots
    /// are scattered over the table: each is asked for a few objects ahead.
    void AddRange(std::size_t from, std::size_t to) {
        if (from >= to) return;
        Reserve(count_ + (to - from));
        std::vector<std::size_t> hashes(to - from);
        for (std::size_t i = from; i < to; ++i) hashes[i - from] = Hash(objects_[i].path);
        for (std::size_t i = from; i < to; ++i) {
            if (i + kPrefetchAhead < to)
                Prefetch(&slots_[hashes[i + kPrefetchAhead - from] & Mask()]);
            Add(static_cast<int>(i), hashes[i - from]);
        }
    }
    /// The index of the object at `path`, or −1.
    [[nodiscard]] int Find(std::string_view path) const {
        if (slots_.empty()) return -1;
        const std::size_t hash = Hash(path);
        for (std::size_t i = hash & Mask(); slots_[i].index >= 0; i = (i + 1) & Mask()) {
            if (slots_[i].tag == Tag(hash) &&
                objects_[static_cast<std::size_t>(slots_[i].index)].path == path)
                return slots_[i].index;
        }
        return -1;
    }
    void Clear() {
        std::vector<Slot>().swap(slots_);
        count_ = 0;
    }

private:
    struct Slot {
        int index = -1;  // −1: empty
        std::uint32_t tag = 0;
    };
    [[nodiscard]] static std::size_t Hash(std::string_view path) {
        return std::hash<std::string_view>{}(path);
    }
    [[nodiscard]] static std::uint32_t Tag(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    [[nodiscard]] std::size_t Mask() const { return slots_.size() - 1; }
    void Add(int index, std::size_t hash) {
        if (2 * (count_ + 1) > slots_.size()) {
            Rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        }
        const std::string& path = objects_[static_cast<std::size_t>(index)].path;
        std::size_t i = hash & Mask();
        for (; slots_[i].index >= 0; i = (i + 1) & Mask()) {
            if (slots_[i].tag == Tag(hash) &&
                objects_[static_cast<std::size_t>(slots_[i].index)].path == path)
                return;
        }
        slots_[i] = {index, Tag(hash)};
        ++count_;
    }
    void Rehash(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.index < 0) continue;
            const std::size_t hash = Hash(objects_[static_cast<std::size_t>(slot.index)].path);
            std::size_t i = hash & Mask();
            while (slots_[i].index >= 0) i = (i + 1) & Mask();
            slots_[i] = {slot.index, Tag(hash)};
            ++count_;
        }
    }

    const std::vector<ObjectDef>& objects_;
    std::vector<Slot> slots_;  // a power of two long, at most half full
    std::size_t count_ = 0;
};

void OffsetLocals(Value& v, int offset) {
    if (auto* r = std::get_if<RefValue>(&v.data)) {
        if (r->local >= 0) r->local += offset;
    } else if (auto* list = std::get_if<ValueList>(&v.data)) {
        for (Value& item : *list) OffsetLocals(item, offset);
    }
}

}  // namespace

// Reads one blueprint in two passes: the tree (names, paths, component types) first, so that
// references may point forward, then every field value, a budget of objects per step.
class BlueprintReader::Impl final : public ParseContext {
public:
    Impl(std::string text, std::string source, bool isTemplate)
        : text_(std::move(text)), isTemplate_(isTemplate) {
        bp_.source = std::move(source);
    }

    bool Step(std::size_t budget) {
        if (stage_ == 0) {
            try {
                json_ = JsonTree::Parse(text_, kMaxJsonDepth);
            } catch (const JsonTextError& e) {
                throw ParseError(fmt::format("{0}: malformed JSON at {1}", bp_.source, e.what()));
            }
            std::string().swap(text_);  // the text's memory goes back now, not with the reader
            Tree(json_.root());
            stage_ = 1;
            return false;
        }
        if (stage_ == 1) {
            for (std::size_t n = 0; next_ < pending_.size() && n < budget; ++n)
                ParseComponents(pending_[next_++]);
            if (next_ < pending_.size()) return false;
            for (Override& o : overrides_) ApplyOverride(o);
            // Read: the document goes now, in a few blocks.
            pending_ = {};
            overrides_ = {};
            json_ = JsonTree();
            byPath_.Clear();
            stage_ = 2;
        }
        return true;
    }

    float Progress() const {
        if (stage_ == 0) return 0.0f;
        if (stage_ == 2) return 1.0f;
        return 0.3f + 0.7f * static_cast<float>(next_) /
                          static_cast<float>(std::max<std::size_t>(1, pending_.size()));
    }

    Blueprint Take() { return std::move(bp_); }

private:
    // Every object's path goes into the table once they are all read (nothing looks one up
    // before): in index order, which gives each path the object that the order of the file,
    // templates' objects included, gives it first.
    void Tree(const JsonNode& root) {
        Objects(root);
        byPath_.AddRange(0, bp_.objects.size());
    }
    void Objects(const JsonNode& root) {
        if (isTemplate_) {
            if (!root.is_object()) throw Error("", "a template file holds one object");
            Collect(root, -1, "");
        } else {
            if (!root.is_object()) throw Error("", "a scene file holds {\"objects\": [...]}");
            for (const JsonNode& member : root.items()) {
                if (member.key() != "objects")
                    throw Error("", fmt::format("unknown key \"{0}\"", member.key()));
            }
            const JsonNode objects = root.find("objects");
            if (!objects.is_array()) throw Error("", "\"objects\" must be an array");
            bp_.objects.reserve(objects.size());
            for (const JsonNode& o : objects) Collect(o, -1, "");
        }
    }

public:
    // ParseContext
    RefValue ResolveObject(std::string_view path) override {
        std::string full;
        if (isTemplate_) {
            if (bp_.objects.empty()) throw ParseError("the template has no root");
            full =
                path == "." ? bp_.objects[0].path : bp_.objects[0].path + "/" + std::string(path);
        } else {
            full = std::string(path);
            if (!full.empty() && full.front() == '/') full.erase(0, 1);
        }
        const int found = byPath_.Find(full);
        if (found < 0) throw ParseError(fmt::format("there is no object at \"{0}\"", path));
        RefValue r;
        r.local = found;
        return r;
    }

    bool HasComponent(const RefValue& object, const TypeDesc& type, int ordinal) override {
        if (object.local < 0) return false;
        int seen = 0;
        for (const ComponentDef& c :
             bp_.objects[static_cast<std::size_t>(object.local)].components) {
            if (Accepts(type, *c.type) && seen++ == ordinal) return true;
        }
        return false;
    }

private:
    struct Pending {
        int object;
        JsonNode components;   // the "components" array of the object, or invalid
        std::size_t firstOwn;  // components before this index came from a template
    };
    struct Override {
        int root;
        std::string key;
        JsonNode fields;
    };

    ParseError Error(const std::string& path, const std::string& what) const {
        return ParseError(path.empty() ? fmt::format("{0}: {1}", bp_.source, what)
                                       : fmt::format("{0}: {1}: {2}", bp_.source, path, what));
    }

    static Vec3 ReadVec3(const JsonNode& j, const char* what) {
        if (!j.is_array() || j.size() != 3 ||
            !std::all_of(j.begin(), j.end(), [](const JsonNode& e) { return e.is_number(); })) {
            throw ParseError(fmt::format("\"{0}\" must be three numbers", what));
        }
        const Vec3 v{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        // 1e308 is a finite double but no float: the transform would hold an infinity.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            throw ParseError(fmt::format(
                "\"{0}\" must be three finite numbers within the range of a float", what));
        return v;
    }

    void Collect(const JsonNode& o, int parent, const std::string& parentPath) {
        if (!o.is_object()) throw Error(parentPath, "an object must be a JSON object");
        std::string name;
        if (const JsonNode it = o.find("name"); it.valid()) {
            if (!it.is_string()) throw Error(parentPath, "\"name\" must be a string");
            name = it.string();
        }
        const JsonNode templateName = o.find("template");
        if (name.empty() && templateName.is_string()) name = templateName.string();
        if (name.empty()) throw Error(parentPath, "an object needs a \"name\"");
        if (name.find('/') != std::string::npos || name.find('#') != std::string::npos)
            throw Error(parentPath, fmt::format("the name \"{0}\" may not hold '/' or '#'", name));
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;

        static constexpr std::string_view kKeys[] = {"active", "children", "components", "layer",
                                                     "name",   "position", "rotation",   "scale",
                                                     "set",    "tag",      "template"};  // sorted
        for (const JsonNode& member : o.items()) {
            if (!std::binary_search(std::begin(kKeys), std::end(kKeys), member.key()))
                throw Error(path, fmt::format("unknown key \"{0}\"", member.key()));
        }
        if (o.contains("set") && !templateName.valid())
            throw Error(path, "\"set\" is only for template instances");

        const int index = static_cast<int>(bp_.objects.size());
        std::size_t inherited = 0;
        if (templateName.valid()) {
            if (!templateName.is_string())
                throw Error(path, "\"template\" must be a template name");
            Splice(templateName.get<std::string>(), parent, path);
            inherited = bp_.objects[static_cast<std::size_t>(index)].components.size();
        } else {
            bp_.objects.push_back(ObjectDef{});
            bp_.objects.back().parent = parent;
        }
        ObjectDef& def = bp_.objects[static_cast<std::size_t>(index)];
        def.name = name;
        def.path = path;
        try {
            if (const JsonNode it = o.find("tag"); it.valid()) {
                if (!it.is_string()) throw ParseError("\"tag\" must be a string");
                def.tag = it.string();
            }
            if (const JsonNode it = o.find("layer"); it.valid()) {
                if (!it.is_number_integer() || it.get<int>() < 0 || it.get<int>() > 31)
                    throw ParseError("\"layer\" must be a whole number from 0 to 31");
                def.layer = it.get<int>();
            }
            if (const JsonNode it = o.find("active"); it.valid()) {
                if (!it.is_boolean()) throw ParseError("\"active\" must be true or false");
                def.active = it.get<bool>();
            }
            if (const JsonNode it = o.find("position"); it.valid())
                def.position = ReadVec3(it, "position");
            if (const JsonNode it = o.find("rotation"); it.valid())
                def.rotation = math::Euler(ReadVec3(it, "rotation"));
            if (const JsonNode it = o.find("scale"); it.valid()) def.scale = ReadVec3(it, "scale");
        } catch (const ParseError& e) {
            throw Error(path, e.what());
        }

        // Component types now (references may name them before their fields are read).
        const JsonNode components = o.find("components");
        if (components.valid()) {
            if (!components.is_array()) throw Error(path, "\"components\" must be an array");
            for (const JsonNode& c : components) {
                const JsonNode typeName = c.find("type");
                if (!typeName.is_string()) throw Error(path, "each component needs a \"type\"");
                const std::string_view type = typeName.string();
                const TypeInfo* info = TypeRegistry::Global().Find(type);
                if (info == nullptr)
                    throw Error(path, fmt::format("unknown component \"{0}\"", type));
                bp_.objects[static_cast<std::size_t>(index)].components.push_back(
                    ComponentDef{info, true, {}});
            }
        }
        pending_.push_back({index, components, inherited});
        if (const JsonNode it = o.find("set"); it.valid()) {
            if (!it.is_object()) throw Error(path, "\"set\" must map components to field values");
            for (const JsonNode& member : it.items())
                overrides_.push_back({index, std::string(member.key()), member.value()});
        }
        if (const JsonNode it = o.find("children"); it.valid()) {
            if (!it.is_array()) throw Error(path, "\"children\" must be an array");
            for (const JsonNode& child : it) Collect(child, index, path);
        }
    }

    // Copies a template's objects in under `parent`, re-pointing its internal references.
    void Splice(const std::string& name, int parent, const std::string& path) {
        std::shared_ptr<Asset> asset;
        try {
            asset = Engine::Current().assets().Find(Template::kAssetKind, name);
        } catch (const ParseError& e) {
            throw Error(path, fmt::format("template \"{0}\": {1}", name, e.what()));
        }
        auto prefab = std::dynamic_pointer_cast<Template>(asset);
        if (!prefab) throw Error(path, fmt::format("unknown template \"{0}\"", name));
        const int offset = static_cast<int>(bp_.objects.size());
        const auto& source = prefab->blueprint().objects;
        const std::string& sourceRoot = source.front().path;
        for (const ObjectDef& d : source) {
            ObjectDef copy = d;
            copy.parent = d.parent < 0 ? parent : d.parent + offset;
            copy.path = path + d.path.substr(sourceRoot.size());
            for (ComponentDef& c : copy.components) {
                for (FieldSet& f : c.fields) OffsetLocals(f.value, offset);
            }
            bp_.objects.push_back(std::move(copy));
        }
    }

    void SetField(ComponentDef& def, const std::string& path, std::string_view key,
                  const JsonNode& value) {
        const FieldInfo* field = def.type->FindField(key);
        if (field == nullptr)
            throw Error(path, fmt::format("{0} has no field \"{1}\"", def.type->name, key));
        Value parsed;
        try {
            parsed = ParseValue(value, *field->type, *this);
        } catch (const ParseError& e) {
            throw Error(path, fmt::format("{0}.{1}: {2}", def.type->name, key, e.what()));
        }
        for (FieldSet& f : def.fields) {
            if (f.field == field) {
                f.value = std::move(parsed);
                return;
            }
        }
        def.fields.push_back({field, std::move(parsed)});
    }

    void ParseComponents(const Pending& p) {
        if (!p.components.valid()) return;
        ObjectDef& def = bp_.objects[static_cast<std::size_t>(p.object)];
        std::size_t i = p.firstOwn;
        for (const JsonNode& c : p.components) {
            ComponentDef& cdef = def.components[i++];
            for (const JsonNode& member : c.items()) {
                const std::string_view key = member.key();
                const JsonNode value = member.value();
                if (key == "type") continue;
                if (key == "enabled") {
                    if (!value.is_boolean())
                        throw Error(def.path, fmt::format("{0}.enabled must be true or false",
                                                          cdef.type->name));
                    cdef.enabled = value.get<bool>();
                    continue;
                }
                SetField(cdef, def.path, key, value);
            }
        }
    }

    void ApplyOverride(const Override& o) {
        const ObjectDef& root = bp_.objects[static_cast<std::size_t>(o.root)];
        // "Child/Path/Type#n": the last segment names the component.
        const auto slash = o.key.rfind('/');
        const std::string childPath = slash == std::string::npos ? "" : o.key.substr(0, slash);
        std::string typeName = slash == std::string::npos ? o.key : o.key.substr(slash + 1);
        int ordinal = 0;
        if (const auto hash = typeName.find('#'); hash != std::string::npos) {
            ordinal = std::atoi(typeName.c_str() + hash + 1);
            typeName.resize(hash);
        }
        const std::string target = childPath.empty() ? root.path : root.path + "/" + childPath;
        const int found = byPath_.Find(target);
        if (found < 0)
            throw Error(
                root.path,
                fmt::format("\"set\": there is no object \"{0}\" in the instance", childPath));
        ObjectDef& def = bp_.objects[static_cast<std::size_t>(found)];
        ComponentDef* cdef = nullptr;
        int seen = 0;
        for (ComponentDef& c : def.components) {
            if (c.type->name == typeName && seen++ == ordinal) {
                cdef = &c;
                break;
            }
        }
        if (cdef == nullptr)
            throw Error(def.path, fmt::format("\"set\": the object has no {0}", typeName));
        if (!o.fields.is_object())
            throw Error(def.path, "\"set\" values must be objects of fields");
        for (const JsonNode& member : o.fields.items()) {
            const std::string_view key = member.key();
            const JsonNode value = member.value();
            if (key == "enabled" && value.is_boolean()) {
                cdef->enabled = value.get<bool>();
                continue;
            }
            SetField(*cdef, def.path, key, value);
        }
    }

    std::string text_;
    JsonTree json_;
    bool isTemplate_;
    int stage_ = 0;
    std::size_t next_ = 0;
    Blueprint bp_;
    PathIndex byPath_{bp_.objects};
    std::vector<Pending> pending_;
    std::vector<Override> overrides_;
};

BlueprintReader::BlueprintReader(std::string text, std::string source, bool isTemplate)
    : impl_(std::make_unique<Impl>(std::move(text), std::move(source), isTemplate)) {}
BlueprintReader::~BlueprintReader() = default;
BlueprintReader::BlueprintReader(BlueprintReader&&) noexcept = default;
BlueprintReader& BlueprintReader::operator=(BlueprintReader&&) noexcept = default;
bool BlueprintReader::Step(std::size_t budget) { return impl_->Step(budget); }
float BlueprintReader::progress() const { return impl_->Progress(); }
Blueprint BlueprintReader::Take() { return impl_->Take(); }

BlueprintReader BlueprintReader::ForScene(const SceneFiles& files, std::string_view name) {
    const auto path = files.ScenePath(name);
    return BlueprintReader(ReadFile(path), path.string(), false);
}

std::filesystem::path SceneFiles::ScenePath(std::string_view name) const {
    return root_ / (std::string(name) + ".json");
}

std::filesystem::path SceneFiles::TemplatePath(std::string_view name) const {
    return root_ / "templates" / (std::string(name) + ".json");
}

Blueprint SceneFiles::Read(const std::string& text, const std::string& source, bool isTemplate) {
    BlueprintReader reader(text, source, isTemplate);
    while (!reader.Step(static_cast<std::size_t>(-1))) {}
    return reader.Take();
}

Blueprint SceneFiles::ReadScene(std::string_view name) const {
    const auto path = ScenePath(name);
    return Read(ReadFile(path), path.string(), false);
}

Blueprint SceneFiles::ReadTemplate(std::string_view name) const {
    const auto path = TemplatePath(name);
    return Read(ReadFile(path), path.string(), true);
}

void SceneFiles::InstallTemplateLoader(Engine& engine) const {
    engine.assets().SetLoader(Template::kAssetKind, [files = *this](std::string_view name) {
        const std::string key(name);
        if (!IsTemplateName(key))
            throw ParseError(fmt::format("\"{0}\" is not a template name", Printable(key, 64)));
        std::error_code ec;
        if (!std::filesystem::exists(files.TemplatePath(key), ec) || ec)
            return std::shared_ptr<Asset>();
        if (g_templatesInProgress.contains(key))
            throw ParseError(fmt::format("template \"{0}\" contains itself", key));
        g_templatesInProgress.insert(key);
        try {
            auto prefab = std::make_shared<Template>(key, files.ReadTemplate(key));
            g_templatesInProgress.erase(key);
            return std::shared_ptr<Asset>(std::move(prefab));
        } catch (...) {
            g_templatesInProgress.erase(key);
            throw;
        }
    });
}

Instance Build(const Blueprint& blueprint, Scene& scene, const BuildOptions& options) {
    Engine& engine = Engine::Current();
    Instance out;
    out.objects.reserve(blueprint.objects.size());
    for (const ObjectDef& def : blueprint.objects) {
        GameObject& o = engine.BuildObject(def.name, scene);
        o.SetTag(def.tag);
        o.SetLayer(def.layer);
        o.SetActive(def.active);
        Transform* p = def.parent >= 0
                           ? &out.objects[static_cast<std::size_t>(def.parent)]->transform()
                           : options.parent;
        if (p != nullptr) o.transform().SetParent(p, false);
        const bool first = out.objects.empty();
        o.transform().SetLocalPosition(first && options.rootPosition ? *options.rootPosition
                                                                     : def.position);
        o.transform().SetLocalRotation(first && options.rootRotation ? *options.rootRotation
                                                                     : def.rotation);
        o.transform().SetLocalScale(def.scale);
        for (const ComponentDef& c : def.components) {
            Component& component = o.AddComponent(*c.type);
            if (!c.enabled) component.SetEnabled(false);
        }
        out.objects.push_back(&o);
    }
    // Every object exists now, so references inside the batch resolve.
    const ResolveContext ctx{&out.objects};
    for (std::size_t i = 0; i < blueprint.objects.size(); ++i) {
        const ObjectDef& def = blueprint.objects[i];
        GameObject& o = *out.objects[i];
        for (std::size_t k = 0; k < def.components.size(); ++k) {
            Component& component = *o.components()[k];
            for (const FieldSet& f : def.components[k].fields) {
                // Contained as Contain does; the callback's name is only made for a failure.
                try {
                    f.field->set(component, f.value, ctx);
                } catch (const std::exception& e) {
                    engine.ReportFailure(&component, "setting " + f.field->name, e.what());
                } catch (...) {
                    engine.ReportFailure(&component, "setting " + f.field->name, "unknown error");
                }
            }
        }
    }
    engine.FinishBuild(out.objects);
    return out;
}

namespace {
const Template& Require(const std::shared_ptr<const Template>& prefab) {
    if (!prefab) throw MissingReferenceError("the object template to create is none");
    if (prefab->blueprint().objects.empty())
        throw MissingReferenceError("the object template is empty");
    return *prefab;
}
Scene& TargetScene() {
    Engine& engine = Engine::Current();
    return engine.activeScene() != nullptr ? *engine.activeScene() : engine.CreateScene("Untitled");
}
}  // namespace

GameObject& Instantiate(const std::shared_ptr<const Template>& prefab, const Vec3& position,
                        const Quat& rotation) {
    BuildOptions options;
    options.rootPosition = &position;
    options.rootRotation = &rotation;
    return *Build(Require(prefab).blueprint(), TargetScene(), options).root();
}

GameObject& Instantiate(const std::shared_ptr<const Template>& prefab) {
    return *Build(Require(prefab).blueprint(), TargetScene()).root();
}

GameObject& Instantiate(const std::shared_ptr<const Template>& prefab, Transform& parent) {
    BuildOptions options;
    options.parent = &parent;
    return *Build(Require(prefab).blueprint(), TargetScene(), options).root();
}

}  // namespace engine
